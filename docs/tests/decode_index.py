#!/usr/bin/python3
"""A reader of the index files written from docs/formats.md alone (standard library only).

Usage: decode_index.py META_FILE [MIN_DA MAX_DA]
Prints one line per peptide of the window, as PeptideWindow lists them:
    identifier  mass  previous.PEPTIDE.next  accessions...
and checks what the page promises along the way (sizes, order, lists, checksum, mass-to-peptide
pair), failing with a message on the first thing that does not hold.
"""
import os
import struct
import sys

MASK = (1 << 64) - 1
K = 0x9E3779B97F4A7C15


class FormatError(Exception):
    pass


def check(cond, what):
    if not cond:
        raise FormatError(what)


def read(path):
    with open(path, "rb") as f:
        return f.read()


def residue_space(fasta_path):
    """The residue space of a FASTA file and the accession of each protein."""
    space, accessions, protein = bytearray(), [], None
    with open(fasta_path, "rb") as f:
        for line in f:
            line = line.rstrip(b"\n")
            if line.startswith(b">"):
                if protein is not None:
                    space += protein
                space += b"\0" * 8
                protein = bytearray()
                accessions.append(line[1:].replace(b"\t", b" ").split(b" ")[0].decode())
                continue
            for c in line:
                if c in b" \t\r\v\f":
                    continue
                if c == ord("*"):
                    continue  # only ever the end of a sequence in a database the build took
                protein.append(c - 32 if ord("a") <= c <= ord("z") else c)
    if protein is not None:
        space += protein
    space += b"\0" * 8
    return bytes(space), accessions


def checksum(space):
    h = (K ^ len(space)) & MASK
    i = 0
    while i + 8 <= len(space):
        (w,) = struct.unpack_from("<Q", space, i)
        h = ((h ^ w) * K) & MASK
        h ^= h >> 29
        i += 8
    (w,) = struct.unpack("<Q", space[i:] + b"\0" * (8 - (len(space) - i)))
    h = ((h ^ w) * K) & MASK
    h ^= h >> 32
    return h


def read_meta(path):
    data = read(path)
    check(len(data) >= 558, "meta file shorter than its head")
    head = dict(zip(("head_size", "multiplier", "generated", "distinct", "masses", "min_mass", "max_mass",
                     "min_len", "max_len"), struct.unpack_from("<9I", data, 0)))
    head["db"] = data[36:295].split(b"\0")[0].decode()
    head["enzyme"] = data[295:554].split(b"\0")[0].decode()
    head["ranges"], head["missed"], head["mono"], head["lists"] = data[554:558]
    check(head["head_size"] == 558 and head["multiplier"] == 100000, "meta head size or multiplier")
    check(len(data) == 558 + 20 * head["ranges"], "meta file size is not 558 + 20 x ranges")
    items = [dict(zip(("generated", "distinct", "masses", "lo", "hi"), struct.unpack_from("<5I", data, 558 + 20 * n)))
             for n in range(head["ranges"])]
    check(sum(i["distinct"] for i in items) == head["distinct"], "distinct counts of the items")
    check(sum(i["generated"] for i in items) == head["generated"], "generated counts of the items")
    return head, items


def read_source(path):
    settings = {}
    if os.path.exists(path):
        for line in open(path):
            key, sep, value = line.partition(" = ")
            if sep:
                settings[key] = value.rstrip("\n")
    return settings


def decode(meta_path):
    folder = os.path.dirname(meta_path) or "."
    stem = meta_path[:-len(".meta")]
    head, items = read_meta(meta_path)
    settings = read_source(meta_path + ".source")
    fasta = os.path.join(folder, settings.get("database_file", head["db"] + ".fasta"))
    space, accessions = residue_space(fasta)
    if settings:
        check(int(settings["residue_space"]) == len(space), "residue_space of the source record")
        check(int(settings["residue_checksum"], 16) == checksum(space), "residue_checksum of the source record")
    masses = {}
    if "aa_masses" in settings:
        for pair in settings["aa_masses"].split():
            letter, mass = pair.split(":")
            masses[letter] = float(mass)
    kind = "mono" if head["mono"] else "average"
    m2p_stem = os.path.join(folder, f"{head['db']}.{head['enzyme']}.{kind}")
    peptides, first_id = [], 0
    for n, item in enumerate(items):
        if head["lists"]:
            recs = read(f"{stem}.{n}.pep.ex.dat")
            lists = read(f"{stem}.{n}.pep2pro.dat")
            check(len(recs) == 19 * item["distinct"], f"range {n}: records file size")
        else:
            recs = read(f"{stem}.{n}.pep.dat")
            check(len(recs) == 10 * item["distinct"], f"range {n}: records file size")
        offset = 0
        for k in range(item["distinct"]):
            if head["lists"]:
                mass, pos, protein, list_at, length, missed, rng = struct.unpack_from("<IIIIBBB", recs, 19 * k)
                check(rng == n and list_at == offset, f"range {n} record {k}: range number or list offset")
                (count,) = struct.unpack_from("<I", lists, offset)
                proteins = struct.unpack_from(f"<{count}I", lists, offset + 4)
                offset += 4 + 4 * count
                check(count > 0 and proteins[0] == protein and list(proteins) == sorted(set(proteins))
                      and proteins[-1] < len(accessions), f"range {n} record {k}: protein list")
            else:
                mass, pos, length, missed = struct.unpack_from("<IIBB", recs, 10 * k)
                check(missed & 0x80, f"range {n} record {k}: the mark bit")
                missed &= 0x7F
                proteins = ()
            seq = space[pos:pos + length]
            check(len(seq) == length and b"\0" not in seq, f"range {n} record {k}: residues outside a protein")
            check(item["lo"] <= mass <= item["hi"] + 1, f"range {n} record {k}: mass outside its range")
            check(head["min_len"] <= length <= head["max_len"] and missed <= head["missed"],
                  f"range {n} record {k}: length or missed cleavages outside the windows")
            if masses:
                weighed = sum(masses[chr(c)] for c in seq)
                check(abs(weighed * 100000 - mass) <= length * 0.5 + 1, f"range {n} record {k}: stored mass")
            prev = chr(space[pos - 1]) if space[pos - 1] else "-"
            nxt = chr(space[pos + length]) if space[pos + length] else "-"
            # A peptide-only index has no flanks to show (PeptideWindow lists the bare sequence).
            shown = f"{prev}.{seq.decode()}.{nxt}" if head["lists"] else seq.decode()
            peptides.append((first_id + k, mass, shown, [accessions[p] for p in proteins]))
        if head["lists"]:
            check(offset == len(lists), f"range {n}: protein list file size")
        own = [p[1] for p in peptides[first_id:]]
        check(own == sorted(own), f"range {n}: records not in mass order")
        if os.path.exists(f"{m2p_stem}.{n}.mass2pep.idx"):
            idx, ids = read(f"{m2p_stem}.{n}.mass2pep.idx"), read(f"{m2p_stem}.{n}.mass2pep.dat")
            check(len(ids) == 4 * item["distinct"] and len(idx) == 8 * item["masses"], f"range {n}: mass-to-peptide sizes")
            entries = [struct.unpack_from("<II", idx, 8 * j) for j in range(len(idx) // 8)]
            for j, (m, start) in enumerate(entries):
                end = entries[j + 1][1] if j + 1 < len(entries) else len(ids) // 4
                for e in range(start, end):
                    (pid,) = struct.unpack_from("<I", ids, 4 * e)
                    check(pid == first_id + e and peptides[pid][1] == m, f"range {n}: mass-to-peptide entry {e}")
        first_id += item["distinct"]
    return peptides


def main():
    peptides = decode(sys.argv[1])
    lo = round(float(sys.argv[2]) * 100000) if len(sys.argv) > 2 else 0
    hi = round(float(sys.argv[3]) * 100000) if len(sys.argv) > 3 else 2**32
    for pid, mass, seq, names in peptides:
        if lo <= mass <= hi:
            print(pid, f"{mass / 100000:.5f}", seq, *names)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except FormatError as e:
        sys.exit(f"decode_index.py: {sys.argv[1]}: {e}")
    except struct.error as e:
        sys.exit(f"decode_index.py: {sys.argv[1]}: a file ends inside a record or list ({e})")
