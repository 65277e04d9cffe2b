#!/usr/bin/env bash
# Every test: the release build (GCC, shared library) with the format and
# static-analysis checks, then the sanitizer build (Clang with AddressSanitizer
# and UndefinedBehaviorSanitizer, static library).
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
scripts/fuzz.sh
