#!/usr/bin/env bash
# The demo: the system's whole job on a real proteome, as a new user would run it.
set -euo pipefail
BUILD_DIR=$1; DEMO_DIR=$2; DB_GZ=$3
ABS_BIN=$(cd "$BUILD_DIR/bin" && pwd)
SHARE=$(cd "$(dirname "$0")/../share" && pwd)
mkdir -p "$DEMO_DIR"
DEMO=$(cd "$DEMO_DIR" && pwd)
now() { date +%s.%N; }
took() { awk -v a="$1" -v b="$(now)" 'BEGIN { printf "(%.2f s)\n", b - a }'; }

echo "== Step 1: peptide masses from the amino-acid table"
echo "   PepMass weighs residue sums; the built-in table equals the shipped share/aa.ini, and an"
echo "   edited copy changes a residue (here carbamidomethyl cysteine, C = 160.03065 Da). The (int)"
echo "   columns are sums of the residues' integer masses (1e-5 Da units, each truncated); the index"
echo "   stores a peptide's exact mass rounded to 1e-5 Da instead (SAMPLER: 78439014, not 78439010)."
PEPTIDES="SAMPLER LVNELTEFAK HLVDEPQNLIK YLYEIAR CAMPLER"
"$ABS_BIN/PepMass" $PEPTIDES
sed 's/^C=Cys Cysteine [^ ]* [^ ]*/C=Cys Cysteine_CAM 160.03065 160.1598/' "$SHARE/aa.ini" > "$DEMO/aa_cam.ini"
"$ABS_BIN/PepMass" --aa "$DEMO/aa_cam.ini" CAMPLER
echo

echo "== Step 2: the tryptic peptide index and mass-to-peptide index of $DB_GZ"
echo "   20,000 UniProt proteins are digested with trypsin (up to 3 missed cleavages, 4-100 residues,"
echo "   400-10000 Da), sorted by mass, identical peptides collapsed with their protein lists, and"
echo "   every distinct mass mapped to its first peptide identifier."
gzip -dc "$DB_GZ" > "$DEMO/DB.fasta"
t=$(now)
# The step log and text dumps go to the current directory: keep them in the demo folder.
(cd "$DEMO" && "$ABS_BIN/IndexBuild" --mass2pep DB.fasta | sed 's/^/   /')
echo "   $(took "$t")"
echo
echo "   How the index was made, as it records it (PeptideWindow --info):"
"$ABS_BIN/PeptideWindow" --info "$DEMO/DB.Trypsin.mono.meta" | sed 's/^/     /'
echo

echo "== Step 3: reading a mass window back as a search program does (1000.450-1000.455 Da)"
echo "   Through the peptide index (binary search on mass), with flanking residues and proteins:"
"$ABS_BIN/PeptideWindow" --mmap --limit 10 "$DEMO/DB.Trypsin.mono.meta" 1000.450 1000.455
echo "   The same window through the mass-to-peptide index (first identifier of each mass, then its run):"
"$ABS_BIN/PeptideWindow" --mmap --mass2pep --limit 3 "$DEMO/DB.Trypsin.mono.meta" 1000.450 1000.455
echo

echo "== Step 4: answering a query file with IndexPeek"
echo "   The query asks for every peptide of 1500-1501 Da that contains a tryptophan (W), with all"
echo "   columns; IndexPeek writes them tab-separated to window.txt."
cat > "$DEMO/window.pquery" <<QUERY
[query]
path = $DEMO/
meta_name = DB.Trypsin.mono.meta
result_file = window.txt
min_mass = 1500
max_mass = 1501
sub_string = W
QUERY
sed 's/^/     /' "$DEMO/window.pquery"
t=$(now)
"$ABS_BIN/IndexPeek" "$DEMO/window.pquery" </dev/null 2>&1 | tr '\r' '\n' | grep -v -e Processing -e '^$' | sed 's/^/     /'
echo "   $(took "$t")"
echo "   First lines of window.txt:"
head -6 "$DEMO/window.txt" | sed 's/^/     /'
echo "   $(( $(wc -l < "$DEMO/window.txt") - 1 )) peptides written."
echo

echo "== Step 5: modified peptides answered from the same unmodified index"
echo "   Oxidised M and phosphorylated S/T/Y (at most 2 per peptide) at 1500.70-1500.71 Da: each"
echo "   combination of modifications is a shifted window on the unmodified masses (ProForma notation)."
"$ABS_BIN/PeptideWindow" --mmap --limit 5 --var-mod Oxidation@M --var-mod Phospho@STY --max-mods 2 \
    "$DEMO/DB.Trypsin.mono.meta" 1500.70 1500.71 | sed 's/^/     /'

PYPKG="$(dirname "$ABS_BIN")/python"
if [ -d "$PYPKG/peptideindex" ] && [ -x /usr/bin/python3 ]; then
    echo
    echo "== Step 6: the same index from Python (import peptideindex; numpy columns of a 1000-Da window)"
    PYTHONPATH="$PYPKG" /usr/bin/python3 - "$DEMO/DB.Trypsin.mono.meta" <<'PY' | sed 's/^/     /'
import sys, peptideindex
index = peptideindex.Index(sys.argv[1])
ids, masses, lengths, first_protein = index.window_arrays(1000, 2000)
print(f"{len(index)} peptides, {index.enzyme}, {index.cleave_way}, up to {index.missed_cleavages} missed cleavages")
print(f"[1000, 2000] Da: {len(ids)} peptides, mean length {lengths.mean():.1f}")
pep = index[int(ids[0])]
print(f"first: {pep.prev}.{pep.sequence}.{pep.next} {pep.mass:.5f} Da in {', '.join(pep.protein_names[:2])}")
PY
fi
