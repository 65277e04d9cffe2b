#!/usr/bin/env bash
# The whole test suite on another platform: 64-bit Arm Linux (aarch64),
# big-endian IBM Z Linux (s390x) or 64-bit Windows, cross-compiled with
# Debian's toolchains and run under qemu-user or wine.
#
#   scripts/cross-test.sh aarch64|s390x|windows|all
#
# Each target's build lives in build/cross/TARGET: GoogleTest built for it
# from Debian's sources (once), the project (a Release shared build) and, for
# Windows, its own wine prefix. The example's images, made on the target, must
# be the host's bytes. Not built on these targets: the .NET assembly and the
# Python module (they need the target's Mono and Python), the benchmarks
# (measured on the host only), and the zelk tool with its command-line and
# picture tests (its simdjson has no Debian cross package).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD

usage() {
  echo "usage: $0 aarch64|s390x|windows|all" >&2
  exit 2
}
[ $# -eq 1 ] || usage
case "$1" in
  aarch64 | s390x | windows) targets=("$1") ;;
  all) targets=(aarch64 s390x windows) ;;
  *) usage ;;
esac

jobs=${ZELK_CROSS_JOBS:-$(nproc)}

# Debian's packages for each target.
packages=(cmake ninja-build g++ googletest)
for target in "${targets[@]}"; do
  case "$target" in
    aarch64) packages+=(g++-aarch64-linux-gnu qemu-user) ;;
    s390x) packages+=(g++-s390x-linux-gnu qemu-user) ;;
    windows) packages+=(g++-mingw-w64-x86-64-posix wine wine64) ;;
  esac
done
scripts/install-deps.sh "${packages[@]}"

# The reference images: the example built for and run on the host.
host=$root/build/cross/host
cmake -S . -B "$host" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZELK_BUILD_TESTS=OFF -DZELK_BUILD_TOOLS=OFF \
  -DZELK_BUILD_DOTNET=OFF -DZELK_BUILD_BENCH=OFF -DZELK_BUILD_PYTHON=OFF >/dev/null
cmake --build "$host" --target save_user_image -j "$jobs" >/dev/null
rm -rf "$host/example-output"
"$host/examples/save_user_image" "$host/example-output" >/dev/null

summary=()
for target in "${targets[@]}"; do
  dir=$root/build/cross/$target
  toolchain=$root/cmake/toolchains/$target.cmake
  mkdir -p "$dir"

  if [ "$target" = windows ]; then
    # One wine prefix per build tree, made once; no debug channels, no
    # prompts for the Mono and Gecko add-ons that the tests do not need.
    export WINEPREFIX=$dir/wine WINEARCH=win64 WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    # MinGW's runtime DLLs and the project's own, for every program run.
    runtime=$(dirname "$(x86_64-w64-mingw32-g++-posix -print-file-name=libstdc++-6.dll)")
    winpthread=$(dirname "$(x86_64-w64-mingw32-gcc-posix -print-file-name=libwinpthread-1.dll)")
    export WINEPATH="Z:$runtime;Z:$winpthread;Z:$dir/zelk"
    # A persistent server, and wine's own services started by wineboot (which
    # makes the prefix the first time): otherwise the first program of the
    # build's test discovery or of the ctest run starts them, they inherit its
    # output and the caller waits for them until its timeout.
    wineserver -p 2>/dev/null || true  # fails when one runs
    trap 'wineserver -k 2>/dev/null || true' EXIT
    wineboot </dev/null >/dev/null 2>&1
  fi

  # GoogleTest from Debian's sources, built once for the target.
  gtest=$dir/googletest
  if [ ! -f "$gtest/prefix/.complete" ]; then
    rm -rf "$gtest"
    cmake -S /usr/src/googletest -B "$gtest/build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
      -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$gtest/prefix" >/dev/null
    cmake --build "$gtest/build" -j "$jobs" >/dev/null
    cmake --install "$gtest/build" >/dev/null
    touch "$gtest/prefix/.complete"
  fi

  start=$SECONDS
  cmake -S . -B "$dir/zelk" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
    -DBUILD_SHARED_LIBS=ON -DCMAKE_FIND_ROOT_PATH="$gtest/prefix" \
    -DZELK_BUILD_TOOLS=OFF -DZELK_BUILD_DOTNET=OFF -DZELK_BUILD_PYTHON=OFF -DZELK_BUILD_BENCH=OFF \
    -DZELK_REFERENCE_IMAGES="$host/example-output" >/dev/null
  cmake --build "$dir/zelk" -j "$jobs" -- --quiet
  built=$SECONDS
  if [ "$target" = windows ]; then
    # The loader tests leave their directories behind on Windows, which
    # cannot delete a loaded DLL: those of the last run go now.
    find "$WINEPREFIX/drive_c/users" -maxdepth 3 -name 'zelk-loader-*' -exec rm -rf {} +
  fi
  # The whole log only when a test fails.
  if ! ctest --test-dir "$dir/zelk" -j "$jobs" --output-on-failure --no-tests=error >"$dir/ctest.log" 2>&1; then
    cat "$dir/ctest.log"
    echo "$target: tests failed" >&2
    exit 1
  fi
  tested=$SECONDS
  result=$(grep 'tests passed' "$dir/ctest.log")
  echo "$target: $result"
  summary+=("$target: build $((built - start)) s, tests $((tested - built)) s, $result")

  if [ "$target" = windows ]; then
    wineserver -k 2>/dev/null || true
    trap - EXIT
  fi
done
printf '%s\n' "${summary[@]}"
