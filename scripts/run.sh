#!/usr/bin/env bash
# Builds Pellamor and starts it on the shipped example token file.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DPELLAMOR_TESTS=OFF
cmake --build build -j"$(nproc)"
exec ./build/pellamor examples/tdeletion.tkn
