#!/usr/bin/env bash
# Format and static-analysis checks of the project's own code. Needs the
# compile database of the default build (scripts/test.sh makes it).
set -euo pipefail
cd "$(dirname "$0")/.."

mapfile -t sources < <(git ls-files -co --exclude-standard -- '*.cpp' '*.hpp' '*.c' '*.h')
clang-format --dry-run --Werror "${sources[@]}"
echo "clang-format: ${#sources[@]} files clean"

mapfile -t units < <(git ls-files -co --exclude-standard -- 'src/*.cpp' 'examples/*.cpp' 'bench/*.cpp' \
  'python/src/*.cpp')
printf '%s\n' "${units[@]}" | xargs -P "$(nproc)" -n 1 clang-tidy -p build/default --quiet 2>/dev/null
echo "clang-tidy: ${#units[@]} files clean"
