#!/usr/bin/env python3
"""Times opening a token file that is one very long line against one of the
same size in short lines.

    python3 bench/long-line.py [--sizes N,N,...] [--no-wrap] [--build-dir DIR]
                               [--cpu N] [--no-build] [--platform NAME]

Builds open-file in Release and, for each size (characters, default 200000,
400000 and 1000000), writes two token files: one line of that many characters
without a blank, and the same number of characters as short token lines. Each
is opened by open-file, pinned to one core, with the text wrapped as by
default (--no-wrap: with wrapping switched off in the preferences); the time
is up to the moment the program answers again with the window painted.
--platform chooses the toolkit's platform (default offscreen; xcb shows the
windows on $DISPLAY, for instance an Xvfb server).
"""
import argparse
import os
import string
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LETTERS = (string.ascii_lowercase * 4)[:78]


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j3", "--target", "open-file"],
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


def run(program, path, cpu, env):
    """Opens path on one core; returns the wall and processor seconds."""
    child = subprocess.run([program, path], stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                           env=env, preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    err = child.stderr.decode("utf-8", "replace")
    if child.returncode != 0:
        sys.exit("open-file %s failed (%d):\n%s" % (path, child.returncode, err))
    for line in err.splitlines():
        if line.startswith("open: "):
            fields = line.split()
            return float(fields[1]), float(fields[4])
    sys.exit("open-file %s printed no time:\n%s" % (path, err))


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
    program = os.path.join(args.build_dir, "bench", "open-file")

    with tempfile.TemporaryDirectory(prefix="pellamor-bench-") as work:
        # Settings of their own, so that the user's preferences do not count.
        config = os.path.join(work, "config")
        os.makedirs(os.path.join(config, "Pellamor"))
        with open(os.path.join(config, "Pellamor", "Pellamor.conf"), "w") as out:
            out.write("[General]\nWrapText=%s\n" % ("false" if args.no_wrap else "true"))
        env = dict(os.environ, QT_QPA_PLATFORM=args.platform, XDG_CONFIG_HOME=config)
        print("Opening a token file, one core (cpu %d), platform %s, wrapping %s"
              % (args.cpu, args.platform, "off" if args.no_wrap else "on"))
        print("  %12s %20s %20s" % ("characters", "one line", "short lines"))
        for size in (int(s) for s in args.sizes.split(",")):
            one, short = write_files(work, size)
            one_time = run(program, one, args.cpu, env)
            short_time = run(program, short, args.cpu, env)
            print("  %12d %8.3f s (%.3f s) %8.3f s (%.3f s)"
                  % (size, one_time[0], one_time[1], short_time[0], short_time[1]))
        print("  (wall time, processor time in brackets)")


if __name__ == "__main__":
    main()
