#!/usr/bin/env bash
# Format and static-analysis checks of all of the project's C and C++ code.
# Needs the compile database of the default build (scripts/test.sh makes it);
# the fuzz targets' database comes from configuring the fuzz preset, which
# builds nothing.
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' '*.c' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files clean"

# -Wno-unknown-warning-option: the compile database is GCC's, and clang-tidy
# does not know every GCC warning flag in it.
tidy() {
  local database=$1
  shift
  printf '%s\n' "$@" | xargs -P "$(nproc)" -n 1 clang-tidy -p "$database" --quiet \
    --extra-arg=-Wno-unknown-warning-option 2>/dev/null
}

mapfile -t units < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'examples/*.cpp' 'bench/*.cpp' \
  'python/src/*.cpp' 'tools/*.cpp' 'tests/*.cpp' 'bindings/*.cpp' 'support/*.cpp' 'web/*.cpp')
tidy build/default "${units[@]}"
echo "clang-tidy: ${#units[@]} files clean"

cmake --preset fuzz -DCMAKE_EXPORT_COMPILE_COMMANDS=ON > /dev/null
mapfile -t fuzz_units < <(git ls-files -co --exclude-standard -- 'fuzz/*.cpp')
tidy build/fuzz "${fuzz_units[@]}"
echo "clang-tidy (fuzz targets): ${#fuzz_units[@]} files clean"
