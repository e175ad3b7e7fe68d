#!/usr/bin/env python3
"""Writes the shipped example study, examples/tdeletion.tkn.

    make-example.py [OUTFILE]

A made-up study of final t/d deletion: each token is drawn at random (with a
fixed seed, so the file comes out the same every time) from a logistic model
in which the following segment, the morphology and the style favour or
disfavour deletion and the speaker's age has no effect at all. An analysis of
the file therefore converges, and stepping selects the real effects and drops
the age group. Run it again after changing the model, then check the example
with the program (tests/engine/tst_example.cpp runs it through the engine).
"""
import math
import os
import random
import sys

SEED = 1515
TOKENS = 400

# Each column: its factors, with their weights on the logit scale (positive
# favours deletion) and how often each occurs.
FOLLOWING = {"c": (1.1, 0.45), "v": (-0.9, 0.40), "p": (-0.6, 0.15)}
MORPHOLOGY = {"m": (0.6, 0.6), "p": (-0.6, 0.4)}
AGE = {"y": (0.0, 0.5), "o": (0.0, 0.5)}
STYLE = {"c": (0.5, 0.55), "f": (-0.5, 0.45)}
INPUT = 0.1

WORDS = {"m": ["mist", "west", "hand", "old", "last", "just", "fast", "round", "kind", "cold"],
         "p": ["kept", "told", "passed", "missed", "walked", "packed", "moved", "called"]}
NEXT = {"c": ["by", "then", "to", "for", "like", "the", "she"],
        "v": ["us", "end", "and", "on", "it", "up", "of"],
        "p": ["."]}

HEADER = """\
; A made-up study of final t/d deletion in an English town: %d tokens,
; written by tools/make-example.py.
; Columns: 1 deletion (d deleted, t retained), 2 following segment
; (c consonant, v vowel, p pause), 3 morphology (m monomorpheme, p past),
; 4 speaker age (y young, o old), 5 style (c casual, f formal).
; After two blanks, the word and what follows it.
"""

SPECS = ["/dt", "/cvp", "/mp", "/yo", "/cf"]


def pick(rng, factors):
    r = rng.random()
    for factor, (_, share) in factors.items():
        r -= share
        if r < 0:
            return factor
    return factor


def token(rng):
    following = pick(rng, FOLLOWING)
    morphology = pick(rng, MORPHOLOGY)
    age = pick(rng, AGE)
    style = pick(rng, STYLE)
    logit = (INPUT + FOLLOWING[following][0] + MORPHOLOGY[morphology][0] + AGE[age][0]
             + STYLE[style][0])
    deleted = rng.random() < 1 / (1 + math.exp(-logit))
    word = rng.choice(WORDS[morphology])
    after = rng.choice(NEXT[following])
    gloss = word + after if after == "." else word + " " + after
    return "(%s%s%s%s%s  %s" % ("d" if deleted else "t", following, morphology, age, style, gloss)


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(here, "..", "examples", "tdeletion.tkn")
    rng = random.Random(SEED)
    lines = (HEADER % TOKENS).splitlines()
    lines += [token(rng) for _ in range(TOKENS)]
    lines += ["; Factor specifications..."] + ["; " + spec for spec in SPECS]
    with open(out, "w", encoding="utf-8", newline="") as f:
        f.write("\r\n".join(lines) + "\r\n")


if __name__ == "__main__":
    main()
