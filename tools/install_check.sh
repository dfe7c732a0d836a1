#!/usr/bin/env bash
# Installs the suite into a temporary prefix, builds the example consumer against that copy
# only (find_package and pkg-config), and runs both on an index of a tiny FASTA.
# Usage: tools/install_check.sh BUILD_DIR
set -euo pipefail
BUILD_DIR=$(cd "$1" && pwd)
SRC=$(cd "$(dirname "$0")/.." && pwd)
WORK=$(mktemp -d /tmp/install_check.XXXXXX)
trap 'rm -rf "$WORK"' EXIT
PREFIX=$WORK/prefix

cmake --install "$BUILD_DIR" --prefix "$PREFIX" >/dev/null
echo "installed into a temporary prefix: $(find "$PREFIX" -type f | wc -l) files"

# Only what a caller includes is installed, and each installed header compiles on its own from the
# one include folder (so none of them needs a header that was left out).
for internal in MassSort.h DigestCore.h ProteinWorkers.h RangePipeline.h MemoryRandomReader.h; do
    if [ -n "$(find "$PREFIX/include" -name "$internal")" ]; then
        echo "install check: the library-internal header $internal was installed" >&2
        exit 1
    fi
done
ace_cflags=$(pkg-config --cflags ACE 2>/dev/null || true)
headers=0
while IFS= read -r header; do
    # shellcheck disable=SC2086
    printf '#include <%s>\n' "${header#"$PREFIX/include/"}" |
        g++ -std=c++17 -fsyntax-only -x c++ - -I"$PREFIX/include" $ace_cflags ||
        { echo "install check: $header does not compile on its own" >&2; exit 1; }
    headers=$((headers + 1))
done < <(find "$PREFIX/include" -name '*.h' | sort)
echo "install check: $headers installed headers, each compiles on its own"

cmake -S "$SRC/examples/search_consumer" -B "$WORK/cmake-build" -DCMAKE_PREFIX_PATH="$PREFIX" >/dev/null
cmake --build "$WORK/cmake-build" >/dev/null
# shellcheck disable=SC2046
g++ -std=c++17 -O2 "$SRC/examples/search_consumer/consumer.cpp" -o "$WORK/consumer-pc" \
    $(PKG_CONFIG_PATH="$PREFIX/lib/pkgconfig" pkg-config --cflags --libs weighmap) -Wl,-rpath,"$PREFIX/lib"

mkdir "$WORK/index"
cd "$WORK/index"
printf '>P0 first protein\nMKWVTFISLLLLFSSAYSRGVFRRDTHKSEIAHR\n>P1 second protein\nFKDLGEEHFKGLVLIAFSQYLQQCPFDEHVKLVNELTEFAK\n>P2 third protein\nLVNELTEFAKTCVADESHAGCEK\n' > tiny.fasta
"$PREFIX/bin/IndexBuild" --quiet --mass2pep tiny.fasta >/dev/null

expected='GVFRRDTHK      1096.58898  proteins: 0
LVNELTEFAK     1144.61279  proteins: 1 2
DTHKSEIAHR     1174.58430  proteins: 0
FKDLGEEHFK     1230.60327  proteins: 1'
for consumer in "$WORK/cmake-build/consumer" "$WORK/consumer-pc"; do
    got=$("$consumer" ./ tiny.Trypsin.mono.meta 1000 1300)
    if [ "$got" != "$expected" ]; then
        printf 'install check: %s printed\n%s\nexpected\n%s\n' "$consumer" "$got" "$expected" >&2
        exit 1
    fi
done
echo "install check: the consumer built with find_package and with pkg-config lists the expected peptides"

# The Python package from the prefix alone (Debian's python3), when it was built.
if [ -d "$PREFIX/lib/python3/dist-packages/peptideindex" ]; then
    got=$(PYTHONPATH="$PREFIX/lib/python3/dist-packages" /usr/bin/python3 -c '
import peptideindex
index = peptideindex.Index("tiny.Trypsin.mono.meta")
for pep in index.window(1000, 1300):
    print(pep.sequence, " ".join(pep.protein_names))
print(peptideindex.__file__)')
    want="GVFRRDTHK P0
LVNELTEFAK P1 P2
DTHKSEIAHR P0
FKDLGEEHFK P1
$PREFIX/lib/python3/dist-packages/peptideindex/__init__.py"
    if [ "$got" != "$want" ]; then
        printf 'install check: the installed Python package printed\n%s\nexpected\n%s\n' "$got" "$want" >&2
        exit 1
    fi
    echo "install check: the installed Python package reads the index"
fi
