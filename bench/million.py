#!/usr/bin/env python3
"""Times the program on a million tokens against a bare editor and R.

    python3 bench/million.py [--lines N] [--step-lines N] [--build-dir DIR]
                             [--cpu N] [--no-build]

Builds pellamor-run and bare-editor in Release, makes the data with
tools/make-tokens.py, and runs every program pinned to one core:
  - pellamor-run on LINES tokens over six groups: the time of each phase
    (open, check tokens, create cells) and the peak memory of the whole run;
  - bare-editor on the same file: a plain QPlainTextEdit holding the text,
    its time and peak memory;
  - pellamor-run --up-down on STEP-LINES tokens over eight groups (about 7200
    cells), and, when Rscript is installed, R's glm stepping over the same
    cells (bench/glm-steps.R).
"""
import argparse
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
PHASE = re.compile(r"^([A-Za-z][A-Za-z ]*): ([0-9.]+) s \(processor ([0-9.]+) s\)")


def build(build_dir):
    subprocess.run(["cmake", "-S", ROOT, "-B", build_dir, "-DCMAKE_BUILD_TYPE=Release"],
                   check=True, stdout=subprocess.DEVNULL)
    subprocess.run(["cmake", "--build", build_dir, "-j3", "--target", "pellamor-run", "bare-editor"],
                   check=True, stdout=subprocess.DEVNULL)


def run(command, cpu):
    """Runs command on one core; returns its phase times and peak memory in MiB."""
    env = dict(os.environ, QT_QPA_PLATFORM="offscreen")
    child = subprocess.Popen(command, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, env=env,
                             preexec_fn=lambda: os.sched_setaffinity(0, {cpu}))
    err = child.stderr.read().decode("utf-8", "replace")
    _, status, usage = os.wait4(child.pid, 0)
    child.returncode = os.waitstatus_to_exitcode(status)
    if child.returncode not in (0,):
        sys.exit("%s failed (%d):\n%s" % (" ".join(command), child.returncode, err))
    phases = {}
    for line in err.splitlines():
        match = PHASE.match(line)
        if match:
            phases[match.group(1)] = (float(match.group(2)), float(match.group(3)))
    return phases, usage.ru_maxrss / 1024.0, err


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--lines", type=int, default=1000000)
    parser.add_argument("--step-lines", type=int, default=200000)
    parser.add_argument("--build-dir", default=os.path.join(ROOT, "build-rel"))
    parser.add_argument("--cpu", type=int, default=max(os.sched_getaffinity(0)))
    parser.add_argument("--no-build", action="store_true")
    args = parser.parse_args()

    if not args.no_build:
        build(args.build_dir)
    runner = os.path.join(args.build_dir, "tools", "pellamor-run")
    bare = os.path.join(args.build_dir, "bench", "bare-editor")
    maker = os.path.join(ROOT, "tools", "make-tokens.py")

    with tempfile.TemporaryDirectory(prefix="pellamor-bench-") as work:
        six = os.path.join(work, "six")
        eight = os.path.join(work, "eight")
        subprocess.run([sys.executable, maker, str(args.lines), six], check=True)
        subprocess.run([sys.executable, maker, str(args.step_lines), eight, "--groups", "8"],
                       check=True)
        tokens = os.path.join(six, "tokens.tkn")
        print("%d tokens over 6 groups (%.1f MB), one core (cpu %d)"
              % (args.lines, os.path.getsize(tokens) / 1e6, args.cpu))
        print("  %-28s %9s %10s" % ("", "wall", "processor"))

        def show(name, times):
            print("  %-28s %7.3f s %8.3f s" % (name, times[0], times[1]))

        phases, peak, _ = run([runner, tokens, os.path.join(six, "conditions.cnd"),
                               "--app-values", "a", "--cells-only"], args.cpu)
        bare_phases, bare_peak, _ = run([bare, tokens], args.cpu)
        missing = (float("nan"), float("nan"))
        for name in ("open documents", "check tokens", "create cells"):
            show(name, phases.get(name, missing))
        check, create = phases.get("check tokens", missing), phases.get("create cells", missing)
        show("check + create", (check[0] + create[0], check[1] + create[1]))
        show("bare editor, open", bare_phases.get("bare editor", missing))
        print("  %-28s %7.1f MiB" % ("peak memory", peak))
        print("  %-28s %7.1f MiB" % ("bare editor, peak memory", bare_peak))
        print("  %-28s %7.1f MiB" % ("peak above the bare editor", peak - bare_peak))

        step_tokens = os.path.join(eight, "tokens.tkn")
        phases, _, err = run([runner, step_tokens, os.path.join(eight, "conditions.cnd"),
                              "--app-values", "a", "--up-down"], args.cpu)
        cells = re.search(r"(\d+) cells created", err)
        print("%d tokens over 8 groups, %s cells" % (args.step_lines, cells.group(1) if cells else "?"))
        show("up and down", phases.get("analysis", missing))
        if shutil.which("Rscript"):
            _, _, err = run(["Rscript", os.path.join(ROOT, "bench", "glm-steps.R"), step_tokens],
                            args.cpu)
            r_cells = re.search(r"R cells: (\d+)", err)
            r_time = re.search(r"R glm stepping: ([0-9.]+) s", err)
            print("  %-28s %7.3f s            (%s cells)"
                  % ("R glm, up and down", float(r_time.group(1)) if r_time else float("nan"),
                     r_cells.group(1) if r_cells else "?"))
        else:
            print("  R glm: Rscript not installed (apt-get install r-base-core)")

if __name__ == "__main__":
    main()
