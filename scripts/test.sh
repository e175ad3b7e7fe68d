#!/usr/bin/env bash
# Builds Pellamor with AddressSanitizer and UndefinedBehaviorSanitizer and runs
# every test, together with a repeatable run of each fuzz target (built with
# clang in build-fuzz; see fuzz/run-fixed.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_COMPILER=clang++ \
      -DPELLAMOR_FUZZ=ON -DPELLAMOR_TESTS=OFF
cmake --build build-fuzz -j"$(nproc)"
cmake -S . -B build-tests -DCMAKE_BUILD_TYPE=Debug -DPELLAMOR_SANITIZE=ON -DPELLAMOR_TESTS=ON \
      -DPELLAMOR_FUZZ_BUILD_DIR="$PWD/build-fuzz"
cmake --build build-tests -j"$(nproc)"
cd build-tests
QT_QPA_PLATFORM=offscreen ctest --output-on-failure --no-label-summary -j"$(nproc)"
