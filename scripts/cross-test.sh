#!/usr/bin/env bash
# The whole test suite on another platform: 64-bit Arm Linux (aarch64),
# big-endian IBM Z Linux (s390x), 64-bit Windows (windows, x64) or 32-bit
# Windows (windows-x86), cross-compiled with Debian's toolchains and run under
# qemu-user or wine.
#
#   scripts/cross-test.sh aarch64|s390x|windows|windows-x86|all
#
# 32-bit Windows programs need Debian's wine32 (of the i386 architecture,
# which the script adds when it installs packages). Where they cannot run, the
# script says so and runs only the x86 checks that run no Windows program:
# zelk.dll's import and export tables.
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
  echo "usage: $0 aarch64|s390x|windows|windows-x86|all" >&2
  exit 2
}
[ $# -eq 1 ] || usage
case "$1" in
  aarch64 | s390x | windows | windows-x86) targets=("$1") ;;
  all) targets=(aarch64 s390x windows windows-x86) ;;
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
    windows-x86) packages+=(g++-mingw-w64-i686-posix wine) ;;
  esac
done
scripts/install-deps.sh "${packages[@]}"
# 32-bit wine where the machine takes it; without it only the x86 checks
# that run no program are made (see below).
if [[ " ${targets[*]} " == *" windows-x86 "* ]]; then
  scripts/install-deps.sh wine32:i386 || echo "windows-x86: wine32 could not be installed" >&2
fi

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

  runs=yes  # whether the target's programs run here
  # The previous target's DLL folders are not this one's: a 32-bit wineboot
  # that finds the 64-bit runtime on WINEPATH makes a prefix with no system
  # DLLs, where no program starts.
  unset WINEPATH
  case "$target" in
    windows) triple=x86_64-w64-mingw32 winearch=win64 ;;
    windows-x86) triple=i686-w64-mingw32 winearch=win32 ;;
    *) triple= ;;
  esac
  if [ -n "$triple" ]; then
    # One wine prefix per build tree, made once; no debug channels, no
    # prompts for the Mono and Gecko add-ons that the tests do not need.
    export WINEPREFIX=$dir/wine WINEARCH=$winearch WINEDEBUG=-all WINEDLLOVERRIDES='mscoree,mshtml='
    # MinGW's runtime DLLs (which the test programs use; zelk.dll carries
    # its own) and the project's DLLs, for every program run.
    runtime=$(dirname "$(${triple}-g++-posix -print-file-name=libstdc++-6.dll)")
    winpthread=$(dirname "$(${triple}-gcc-posix -print-file-name=libwinpthread-1.dll)")
    wine_runtime="Z:$runtime;Z:$winpthread"
    # A persistent server, and wine's own services started by wineboot (which
    # makes the prefix the first time): otherwise the first program of the
    # build's test discovery or of the ctest run starts them, they inherit its
    # output and the caller waits for them until its timeout.
    wineserver -p 2>/dev/null || true  # fails when one runs
    trap 'wineserver -k 2>/dev/null || true' EXIT
    # A wine that hangs instead of starting (seen with a new 32-bit prefix)
    # counts as one that cannot run the programs: every call here is bounded.
    timeout 300 wineboot </dev/null >/dev/null 2>&1 || true
    # Whether wine runs a program of this architecture at all: 32-bit ones
    # need wine32, which not every machine can install. A 64-bit prefix made
    # before wine32 was installed lacks its 32-bit half, and then no program
    # starts: such a prefix is made again, once.
    probe=$dir/probe
    mkdir -p "$probe"
    printf 'int main(void) { return 0; }\n' >"$probe/probe.c"
    "${triple}-gcc-posix" -o "$probe/probe.exe" "$probe/probe.c"
    if ! timeout 120 wine "$probe/probe.exe" </dev/null >/dev/null 2>&1; then
      # The server saves the registry into the prefix as it exits: wait for it.
      wineserver -k 2>/dev/null || true
      timeout 60 wineserver -w 2>/dev/null || true
      rm -rf "$WINEPREFIX"
      wineserver -p 2>/dev/null || true
      timeout 300 wineboot </dev/null >/dev/null 2>&1 || true
    fi
    if ! timeout 120 wine "$probe/probe.exe" </dev/null >/dev/null 2>&1; then
      wineserver -k 2>/dev/null || true
      runs=no
      echo "$target: wine cannot run $target programs on this machine (for x86: Debian's wine32, of the" \
        "i386 architecture); only zelk.dll's import and export tables are checked" >&2
    fi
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

  # The builds of the target: a tree, whether the library is shared, the
  # targets built ("" for all) and the tests run ("" for all). One shared
  # build with the whole suite, except on 32-bit Windows: its GCC unwinder
  # (DWARF-2 tables, registered per module) cannot carry an exception out of
  # a DLL that holds its own runtime, as zelk.dll does, so the C++ API's
  # failures never reach a caller there. The C++ suite runs against the
  # static library, and the shared zelk.dll, for C and .NET, is tested
  # through the C ABI: the C test, the load path, its tables, the example.
  dll_tests='^(c_api\.[a-z_]+|exported_symbols|imported_dlls|dotnet_native_load|example_images)$'
  dll_targets='zelk zelk_c_api_test zelk_load_native save_user_image'
  builds=()
  if [ "$target" = windows-x86 ]; then
    [ "$runs" = no ] || builds+=("zelk|OFF||^package_consumers$")
    builds+=("zelk-dll|ON|$dll_targets|$dll_tests")
  else
    builds+=("zelk|ON||")
  fi
  if [ "$runs" = no ]; then
    # Only what inspects zelk.dll without running it.
    builds=("zelk-dll|ON|zelk|^(exported_symbols|imported_dlls)$")
  fi
  # On Windows the .NET part is the native load path (the assembly itself
  # is built and tested on the host).
  dotnet=OFF
  [ -z "$triple" ] || dotnet=ON
  for build in "${builds[@]}"; do
    IFS='|' read -r tree shared only tests_run <<<"$build"
    # The DLLs of this build tree, where its programs look for zelk.dll.
    [ -z "$triple" ] || export WINEPATH="$wine_runtime;Z:$dir/$tree"
    start=$SECONDS
    cmake -S . -B "$dir/$tree" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
      -DBUILD_SHARED_LIBS="$shared" -DCMAKE_FIND_ROOT_PATH="$gtest/prefix" \
      -DZELK_BUILD_TOOLS=OFF -DZELK_BUILD_DOTNET="$dotnet" -DZELK_BUILD_PYTHON=OFF -DZELK_BUILD_BENCH=OFF \
      -DZELK_REFERENCE_IMAGES="$host/example-output" >/dev/null
    built_targets=()
    [ -z "$only" ] || built_targets=(--target $only)
    cmake --build "$dir/$tree" -j "$jobs" "${built_targets[@]}" -- --quiet
    built=$SECONDS
    if [ -n "$triple" ] && [ -d "$WINEPREFIX/drive_c/users" ]; then
      # The loader tests leave their directories behind on Windows, which
      # cannot delete a loaded DLL: those of the last run go now. (A prefix
      # where no program could start has no users' folder.)
      find "$WINEPREFIX/drive_c/users" -maxdepth 3 -name 'zelk-loader-*' -exec rm -rf {} +
    fi
    selection=()
    case "$tests_run" in
      "") ;;
      ^package_consumers\$) selection=(-E "$tests_run") ;;  # the shared consumer: see above
      *) selection=(-R "$tests_run") ;;
    esac
    # The whole log only when a test fails. Wine under load now and then
    # fails to start a program at all ("ShellExecuteEx failed"), before any
    # of the test's code runs: only then are the failed tests run again, one
    # at a time, and the rerun decides (a test that fails in its own code
    # fails there again).
    retried=""
    rm -f "$dir/$tree.rerun.log"
    if ! ctest --test-dir "$dir/$tree" -j "$jobs" --output-on-failure --no-tests=error "${selection[@]}" \
      >"$dir/$tree.ctest.log" 2>&1; then
      if [ -n "$triple" ] && grep -q 'ShellExecuteEx failed' "$dir/$tree.ctest.log" &&
        ctest --test-dir "$dir/$tree" --rerun-failed --output-on-failure >"$dir/$tree.rerun.log" 2>&1; then
        retried=" ($(grep -c '^ *[0-9]*/[0-9]* Test' "$dir/$tree.rerun.log") run again after wine failed to start them)"
      else
        cat "$dir/$tree.ctest.log"
        [ ! -f "$dir/$tree.rerun.log" ] || cat "$dir/$tree.rerun.log"
        echo "$target ($tree): tests failed" >&2
        exit 1
      fi
    fi
    rm -f "$dir/$tree.rerun.log"
    tested=$SECONDS
    result=$(grep 'tests passed' "$dir/$tree.ctest.log")$retried
    [ "$runs" = yes ] || result="$result (the tables only: no $target program runs here)"
    label=$target
    [ "${#builds[@]}" -eq 1 ] || label="$target ($([ "$shared" = ON ] && echo zelk.dll || echo static))"
    echo "$label: $result"
    summary+=("$label: build $((built - start)) s, tests $((tested - built)) s, $result")
  done

  if [ -n "$triple" ]; then
    wineserver -k 2>/dev/null || true
    trap - EXIT
  fi
done
printf '%s\n' "${summary[@]}"
