#!/usr/bin/env python3
"""Writes a token file and a condition file for trying out pellamor-run.

    make-tokens.py LINES OUTDIR [--seed N] [--groups N]

OUTDIR gets tokens.tkn (LINES token lines: the dependent variable and six
factor groups, with their factor specifications) and conditions.cnd (the six
groups; an OR recode and a NIL exclusion among them). --groups 7 or 8 adds
columns of three and five factors, taken as they are (8 groups give 7200
cells once every combination occurs).
"""
import argparse
import os
import random

COLUMNS = ["ab", "mf", "xyz", "pqrs", "abz", "12345", "uvw"]
EXTRA_COLUMNS = ["ghi", "jklmn"]

CONDITIONS = """(
; dependent variable, then the factor groups
(1)
(2)
(3 (x (OR (COL 3 x) (COL 3 y)))
   (z (ELSEWHERE)))
(4)
(5 (NIL (COL 5 z)))
(6)
(7)
)
"""
EXTRA_CONDITIONS = ["(8)\n", "(9)\n"]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lines", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--groups", type=int, default=6, choices=[6, 7, 8])
    args = parser.parse_args()
    extra = args.groups - 6
    columns = COLUMNS + EXTRA_COLUMNS[:extra]
    conditions = CONDITIONS
    if extra:
        closing = conditions.rindex(")")
        conditions = conditions[:closing] + "".join(EXTRA_CONDITIONS[:extra]) + conditions[closing:]
    rng = random.Random(args.seed)
    os.makedirs(args.outdir, exist_ok=True)

    rows = []
    for _ in range(args.lines):
        rows.append("(" + "".join(rng.choice(col) for col in columns))
    specs = ["; " + col[0] + col for col in columns]
    text = "\r\n".join(rows + ["; Factor specifications..."] + specs) + "\r\n"
    with open(os.path.join(args.outdir, "tokens.tkn"), "w", newline="") as f:
        f.write(text)
    with open(os.path.join(args.outdir, "conditions.cnd"), "w", newline="") as f:
        f.write(conditions.replace("\n", "\r\n"))


if __name__ == "__main__":
    main()
