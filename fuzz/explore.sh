#!/usr/bin/env bash
# Open-ended fuzzing by hand, for the longer searches:
#   fuzz/explore.sh TARGET [SECONDS] [JOBS]
# TARGET is tokenfile, conditions, cellfile or road; SECONDS defaults to 600,
# JOBS to 1. Builds the fuzz targets in build-fuzz (clang), then explores from
# a new random seed, starting from the committed corpus and from what earlier
# explorations kept in fuzz/work/TARGET. Findings land in fuzz/findings/.
# Turn each into a regression test with its smallest input (libFuzzer's
# -minimize_crash=1 shrinks it), and add that input to fuzz/corpus/TARGET.
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:?usage: fuzz/explore.sh TARGET [SECONDS] [JOBS]}
seconds=${2:-600}
jobs=${3:-1}
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DPELLAMOR_FUZZ=ON -DPELLAMOR_TESTS=OFF >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target "fuzz_$target"
mkdir -p "fuzz/work/$target" fuzz/findings
options=(-max_total_time="$seconds" -max_len=4096 -timeout=30 -rss_limit_mb=4096
         -artifact_prefix="$PWD/fuzz/findings/$target-")
if [ -f "fuzz/$target.dict" ]; then
    options+=(-dict="fuzz/$target.dict")
fi
if [ "$jobs" -gt 1 ]; then
    options+=(-jobs="$jobs" -workers="$jobs")
fi
export QT_QPA_PLATFORM=offscreen
export LSAN_OPTIONS=suppressions=$PWD/tests/lsan.supp
exec "build-fuzz/fuzz/fuzz_$target" "${options[@]}" "fuzz/work/$target" "fuzz/corpus/$target"
