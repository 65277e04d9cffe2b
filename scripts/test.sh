#!/usr/bin/env bash
# Every test: the release build (GCC, shared library) with the format and
# static-analysis checks, then the sanitizer build (Clang with AddressSanitizer
# and UndefinedBehaviorSanitizer, static library), then the suite on the
# cross targets.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
jobs=$(nproc)

cmake --preset default
cmake --build --preset default
scripts/lint.sh
ctest --preset default -j "$jobs"
# The Python module's tests (only the release build has the module).
build/default/python/run-pytest tests/python

cmake --preset asan
cmake --build --preset asan
ctest --preset asan -j "$jobs"

# The same suite cross-compiled for 64-bit Arm and big-endian IBM Z Linux
# (under qemu-user) and for Windows (under wine).
scripts/cross-test.sh all
scripts/fuzz.sh
