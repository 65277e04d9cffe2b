"""Builds zelk._zelk with the zelk library compiled in.

    python3 -m pip install --no-build-isolation ./python

needs a C++20 compiler and Debian's python3-pybind11, python3-numpy and
python3-dev. The library is compiled from this repository's sources with the
options of its CMake build that decide results (-ffp-contract=off, never
-ffast-math).
"""

import os
import re
import sys
from pathlib import Path

from pybind11.setup_helpers import ParallelCompile, Pybind11Extension, build_ext
from setuptools import setup

here = Path(__file__).resolve().parent
root = here.parent

version = re.search(r"project\(zelk VERSION (\d+)\.(\d+)\.(\d+)", (root / "CMakeLists.txt").read_text())
if version is None:
    sys.exit("setup.py: no project version in CMakeLists.txt")
major, minor, patch = version.groups()

# setuptools takes sources by relative paths only.
library_sources = sorted(os.path.relpath(path, here) for path in (root / "src").rglob("*.cpp"))

ParallelCompile("ZELK_BUILD_JOBS", default=2).install()

module = Pybind11Extension(
    "zelk._zelk",
    ["src/zelk_module.cpp", *library_sources],
    cxx_std=20,
    include_dirs=[str(root / "include"), str(root / "src")],
    define_macros=[
        ("ZELK_STATIC", None),
        ("ZELK_BUILDING", None),
        ("ZELK_PROJECT_VERSION_MAJOR", major),
        ("ZELK_PROJECT_VERSION_MINOR", minor),
        ("ZELK_PROJECT_VERSION_PATCH", patch),
    ],
    extra_compile_args=["-O2", "-ffp-contract=off"],
    libraries=["dl"] if sys.platform.startswith("linux") else [],
)

setup(version=f"{major}.{minor}.{patch}", packages=["zelk"], package_data={"zelk": ["py.typed", "*.pyi"]}, ext_modules=[module],
      cmdclass={"build_ext": build_ext})
