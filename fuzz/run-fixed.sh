#!/usr/bin/env bash
# One repeatable run of a fuzz target, as the tests make it:
#   fuzz/run-fixed.sh BINARY NAME RUNS
# replays the committed corpus fuzz/corpus/NAME, then explores until RUNS
# inputs have run, from seed 1. Any finding fails; its input is kept as
# findings/NAME-* beside the binary.
set -euo pipefail
binary=$1
name=$2
runs=$3
here=$(cd "$(dirname "$0")" && pwd)
findings="$(dirname "$binary")/findings"
mkdir -p "$findings"
# New inputs go to a scratch folder: the committed corpus is only read.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Comparison operands include heap addresses, which differ between runs:
# they would steer the mutations differently each time.
options=(-seed=1 -runs="$runs" -use_cmp=0 -max_len=4096 -timeout=30 -rss_limit_mb=4096
         -detect_leaks=0 -print_final_stats=1 -artifact_prefix="$findings/$name-")
if [ -f "$here/$name.dict" ]; then
    options+=(-dict="$here/$name.dict")
fi
export QT_QPA_PLATFORM=offscreen QT_HASH_SEED=0
export ASAN_OPTIONS=detect_leaks=0 UBSAN_OPTIONS=print_stacktrace=1
# Addresses steer hashing and layout inside the toolkit; without address-space
# randomisation the same commit takes the same course.
exec setarch "$(uname -m)" -R "$binary" "${options[@]}" "$scratch" "$here/corpus/$name"
