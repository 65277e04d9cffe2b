#!/usr/bin/env bash
# Installs the Debian packages that building and testing zelk needs, when any
# is missing: through apt-get when run as root, otherwise it names them.
#
#   scripts/install-deps.sh              the project's packages
#   scripts/install-deps.sh PACKAGE...   just these (the cross-target toolchains;
#                                        wine32:i386 adds the i386 architecture)
set -euo pipefail

project=(cmake ninja-build pkgconf g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
         clang-format clang-tidy
         libcli11-dev libsimdjson-dev
         chromium libxml2-utils libpng-dev)
# The API reference of the public headers, with every warning an error.
project+=(doxygen)
# The zelk tool's tests: jq in its pipes, and a JSON Schema validator for its document schemas.
project+=(jq python3-jsonschema)
# Its manual page and shell completions, loaded by the shells they are for.
project+=(groff-base man-db bash zsh fish)
# Its signal tests, which land each signal at each step of writing an output.
project+=(strace)
# The .NET assembly (Mono's compiler and the 4.7.2 reference assemblies) and its NUnit suite.
project+=(mono-devel mono-mcs mono-runtime nunit-console libnunit-cil-dev)
# Its NuGet package: zelk.dll for Windows x64 and x86 (MinGW-w64), packed by
# nuget; its consumer test builds an old-style project with Mono's xbuild.
project+=(g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix nuget mono-xbuild)

# The Python module, its tests (typing checked by mypy, DataFrames by pandas),
# its pip install and its sdist, for Debian's python3.
project+=(python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
          python3-pip python3-venv python3-setuptools python3-wheel python3-build python3-mypy python3-pandas)
# The docstrings' sections, checked by numpydoc's own validation.
project+=(python3-numpydoc)

if [ $# -gt 0 ]; then packages=("$@"); else packages=("${project[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  # A package of the i386 architecture (wine32:i386 for 32-bit Windows
  # programs) needs that architecture beside the machine's own.
  if [[ " ${missing[*]}" == *":i386"* ]] && ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
