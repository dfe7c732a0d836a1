#!/usr/bin/python3
"""Each program's man page names exactly the options its --help lists.

Usage: manpage_options.py BIN_DIR MAN1_DIR
"""
import os
import re
import subprocess
import sys

PROGRAMS = ["IndexBuild", "PeptideWindow", "IndexPeek", "PepMass", "SeqConvert"]
OPTION = re.compile(r"(?<![\w-])--[a-z][a-z0-9-]*")
# IndexPeek takes its settings from a query file: its keys are its options.
QUERY_KEY = re.compile(r"(?<![\w.])[a-z]+(?:_[a-z0-9]+)+\b", re.IGNORECASE)


def man_text(path):
    with open(path) as f:
        text = f.read()
    # troff: "\-" is a hyphen, "\fB" and the like switch fonts
    return re.sub(r"\\f[BIRP]", "", text.replace("\\-", "-"))


def main():
    bin_dir, man_dir = sys.argv[1], sys.argv[2]
    failures = 0
    for program in PROGRAMS:
        page = os.path.join(man_dir, program + ".1")
        if not os.path.exists(page):
            print(f"{program}: no man page {page}")
            failures += 1
            continue
        help_text = subprocess.run([os.path.join(bin_dir, program), "--help"], capture_output=True, text=True,
                                   check=True).stdout
        pattern = QUERY_KEY if program == "IndexPeek" else OPTION
        in_help, in_man = set(pattern.findall(help_text)), set(pattern.findall(man_text(page)))
        if not in_help:
            print(f"{program}: --help lists no option")
            failures += 1
        elif in_help != in_man:
            print(f"{program}: only in --help: {sorted(in_help - in_man)}; only in the man page: {sorted(in_man - in_help)}")
            failures += 1
        else:
            print(f"{program}: {len(in_help)} options, the same in --help and the man page")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
