#!/usr/bin/env python3
"""Writes a token file and a condition file for trying out pellamor-run.

    make-tokens.py LINES OUTDIR [--seed N]

OUTDIR gets tokens.tkn (LINES token lines over seven columns: the dependent
variable and six factor groups, with their factor specifications) and
conditions.cnd (six groups; an OR recode and a NIL exclusion among them).
"""
import argparse
import os
import random

COLUMNS = ["ab", "mf", "xyz", "pqrs", "abz", "12345", "uvw"]

CONDITIONS = """(
; dependent variable, then six groups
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


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("lines", type=int)
    parser.add_argument("outdir")
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    rng = random.Random(args.seed)
    os.makedirs(args.outdir, exist_ok=True)

    rows = []
    for _ in range(args.lines):
        rows.append("(" + "".join(rng.choice(col) for col in COLUMNS))
    specs = ["; " + col[0] + col for col in COLUMNS]
    text = "\r\n".join(rows + ["; Factor specifications..."] + specs) + "\r\n"
    with open(os.path.join(args.outdir, "tokens.tkn"), "w", newline="") as f:
        f.write(text)
    with open(os.path.join(args.outdir, "conditions.cnd"), "w", newline="") as f:
        f.write(CONDITIONS.replace("\n", "\r\n"))


if __name__ == "__main__":
    main()
