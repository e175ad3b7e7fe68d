#!/usr/bin/env python3
"""Times opening a token file that is one very long line, and Replace All in
it, against a file of the same size in short lines.

    python3 bench/long-line.py [--sizes N,N,...] [--no-wrap] [--build-dir DIR]
                               [--cpu N] [--no-build] [--platform NAME]

Builds open-file and replace-all in Release and, for each size (characters,
default 200000, 400000 and 1000000), writes two token files: one line of that
many characters without a blank, and the same number of characters as short
token lines, the letters a to z repeated in both. Each file is opened by
open-file, and by replace-all, which then replaces every "q" by "Q" (one
character in 26) with Wrap Around on from the top. Both run pinned to one
core, with the text wrapped as by default (--no-wrap: with wrapping switched
off in the preferences); each time is up to the moment the program answers
again with the window painted. --platform chooses the toolkit's platform
(default offscreen; xcb shows the windows on $DISPLAY, for instance an Xvfb
server).
"""
import argparse
import os
import re
import string
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LETTERS = (string.ascii_lowercase * 4)[:78]
TIME = re.compile(r"^\w+: ([0-9.]+) s \(processor ([0-9.]+) s\)(.*)$", re.M)


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j3", "--target", "open-file", "replace-all"],
                   check=True, stdout=subprocess.DEVNULL)


def write_files(folder, size):
    """One line of size characters, and short lines of as many characters in all."""
    one = os.path.join(folder, "one-line-%d.tkn" % size)
    with open(one, "wb") as out:
        out.write(b"(" + (LETTERS * (size // len(LETTERS) + 1))[:size - 1].encode())
    short = os.path.join(folder, "short-lines-%d.tkn" % size)
    with open(short, "wb") as out:
        line = "(" + LETTERS[:77] + "\r\n"   # 78 characters in the editor
        whole, rest = divmod(size, 78)
        out.write((line * whole + ("(" + LETTERS)[:rest]).encode())
    return one, short


def run(command, cpu, env):
    """Runs command on one core; returns the wall and processor seconds and
    the rest of the line that reports them."""
    child = subprocess.run(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           env=env, preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    err = child.stderr.decode("utf-8", "replace")
    if child.returncode != 0:
        sys.exit("%s failed (%d):\n%s" % (" ".join(command), child.returncode, err))
    match = TIME.search(err)
    if not match:
        sys.exit("%s printed no time:\n%s" % (" ".join(command), err))
    return float(match.group(1)), float(match.group(2)), match.group(3).strip(", ")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--sizes", default="200000,400000,1000000")
    parser.add_argument("--no-wrap", action="store_true")
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-rel"))
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    parser.add_argument("--no-build", action="store_true")
    parser.add_argument("--platform", default="offscreen")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    programs = os.path.join(args.build_dir, "bench")

    with tempfile.TemporaryDirectory(prefix="pellamor-bench-") as work:
        # Settings of their own, so that the user's preferences do not count.
        config = os.path.join(work, "config")
        os.makedirs(os.path.join(config, "Pellamor"))
        with open(os.path.join(config, "Pellamor", "Pellamor.conf"), "w") as out:
            out.write("[General]\nWrapText=%s\n" % ("false" if args.no_wrap else "true"))
        env = dict(os.environ, QT_QPA_PLATFORM=args.platform, XDG_CONFIG_HOME=config)
        print("A token file, one core (cpu %d), platform %s, wrapping %s"
              % (args.cpu, args.platform, "off" if args.no_wrap else "on"))
        print("  %12s %-12s %20s %20s" % ("characters", "", "opening", "Replace All"))
        for size in (int(s) for s in args.sizes.split(",")):
            for name, path in zip(("one line", "short lines"), write_files(work, size)):
                opening = run([os.path.join(programs, "open-file"), path], args.cpu, env)
                replacing = run([os.path.join(programs, "replace-all"), path, "q", "Q"],
                                args.cpu, env)
                print("  %12s %-12s %8.3f s (%.3f s) %8.3f s (%.3f s)  %s"
                      % (size if name == "one line" else "", name, opening[0], opening[1],
                         replacing[0], replacing[1], replacing[2]))
        print("  (wall time, processor time in brackets)")


if __name__ == "__main__":
    main()
