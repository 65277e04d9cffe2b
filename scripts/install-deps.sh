#!/usr/bin/env bash
# Installs the Debian packages that building and testing zelk needs, when any
# is missing: through apt-get when run as root, otherwise it names them.
#
#   scripts/install-deps.sh              the project's packages
#   scripts/install-deps.sh PACKAGE...   just these (the cross-target toolchains)
set -euo pipefail

project=(cmake ninja-build g++ clang libclang-rt-dev libgtest-dev libgmock-dev libbenchmark-dev
         clang-format clang-tidy
         libcli11-dev libsimdjson-dev
         chromium libxml2-utils libpng-dev)
# The .NET assembly (Mono's compiler and the 4.7.2 reference assemblies) and its NUnit suite.
project+=(mono-devel mono-mcs mono-runtime nunit-console libnunit-cil-dev)

# The Python module, its tests (typing checked by mypy, DataFrames by pandas),
# its pip install and its sdist, for Debian's python3.
project+=(python3 python3-dev pybind11-dev python3-pybind11 python3-numpy python3-pytest
          python3-pip python3-venv python3-setuptools python3-wheel python3-build python3-mypy python3-pandas)

if [ $# -gt 0 ]; then packages=("$@"); else packages=("${project[@]}"); fi

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
[ ${#missing[@]} -eq 0 ] && exit 0

if [ "$(id -u)" -eq 0 ]; then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -q
  apt-get install -y -q --no-install-recommends "${missing[@]}"
else
  echo "missing Debian packages: ${missing[*]}" >&2
  echo "install them with: sudo apt-get install ${missing[*]}" >&2
  exit 1
fi
