"""Builds zelk._zelk through the project's own CMake build.

    /usr/bin/python3 -m venv --system-site-packages .venv
    .venv/bin/python -m pip install --no-build-isolation ./python

The module and the library it links are compiled by CMake with the flags of
the library's build (a Release build: the library's own options, nothing
restated here), in a temporary build tree, so nothing is left in the source
tree. It needs CMake, a C++20 compiler and, for the interpreter that runs the
install, pybind11 and numpy (Debian: cmake g++ python3-dev python3-pybind11
python3-numpy python3-wheel).

An sdist carries the library's sources beside the package (library/), so that
it builds where this repository is not.
"""

import atexit
import os
import re
import shutil
import subprocess
import sys
import tempfile
from pathlib import Path

from setuptools import Extension, setup
from setuptools.command.build_ext import build_ext
from setuptools.command.sdist import sdist

here = Path(__file__).resolve().parent

DEBIAN_PACKAGES = "cmake g++ python3-dev python3-pybind11 python3-numpy python3-wheel"


PIP_PACKAGES = "pybind11 numpy wheel setuptools cmake"


def fail(what: str) -> None:
    sys.exit(f"zelk: {what}\n  interpreter: {sys.executable} (Python {sys.version.split()[0]})\n"
             f"  on Debian: apt-get install {DEBIAN_PACKAGES}, then install with that interpreter, in a virtual\n"
             f"  environment made with --system-site-packages and with pip's --no-build-isolation\n"
             f"  with pip: {sys.executable} -m pip install {PIP_PACKAGES}, then install zelk with\n"
             f"  --no-build-isolation (a C++20 compiler is needed either way)")


def project_root() -> Path:
    """The CMake project: this repository, or the copy inside an sdist."""
    for root in (here.parent, here / "library"):
        if (root / "CMakeLists.txt").is_file() and (root / "include" / "zelk").is_dir():
            return root
    fail(f"no zelk library sources beside {here} (neither ../CMakeLists.txt nor library/)")
    raise AssertionError  # fail() does not return


# What the build needs from the interpreter that runs it, checked before pip
# gets as far as the metadata (which needs wheel).
missing = []
for needed in ("pybind11", "numpy", "wheel"):
    try:
        __import__(needed)
    except ImportError:
        missing.append(needed)
if missing:
    fail(f"installing zelk needs {', '.join(missing)} for this interpreter, which it lacks")

root = project_root()
version = re.search(r"project\(zelk VERSION (\d+\.\d+\.\d+)", (root / "CMakeLists.txt").read_text())
if version is None:
    fail(f"no project version in {root / 'CMakeLists.txt'}")

# setuptools' own build and metadata directories, outside the source tree.
scratch = Path(tempfile.mkdtemp(prefix="zelk-setup-"))
atexit.register(shutil.rmtree, scratch, True)


class CMakeBuild(build_ext):
    """Builds the module target of the CMake project and puts the module
    where setuptools packs the wheel from."""

    def run(self) -> None:
        import pybind11
        cmake = shutil.which("cmake")
        if cmake is None:
            fail("building the module needs CMake 3.25 or later on PATH")
        jobs = os.environ.get("ZELK_BUILD_JOBS", "2")
        with tempfile.TemporaryDirectory(prefix="zelk-cmake-") as build:
            subprocess.run([
                cmake, "-S", str(root), "-B", build,
                "-DCMAKE_BUILD_TYPE=Release",
                # The library compiled into the module (position-independent, as
                # a module must be), not a shared library beside it.
                "-DBUILD_SHARED_LIBS=OFF", "-DCMAKE_POSITION_INDEPENDENT_CODE=ON",
                "-DZELK_BUILD_PYTHON=ON", "-DZELK_BUILD_TESTS=OFF", "-DZELK_BUILD_EXAMPLES=OFF",
                "-DZELK_BUILD_TOOLS=OFF", "-DZELK_BUILD_DOTNET=OFF", "-DZELK_BUILD_BENCH=OFF",
                "-DZELK_BUILD_WEB=OFF", "-DZELK_WARNINGS_AS_ERRORS=OFF",
                f"-DPython_EXECUTABLE={sys.executable}", f"-Dpybind11_DIR={pybind11.get_cmake_dir()}",
            ], check=True)
            subprocess.run([cmake, "--build", build, "--target", "zelk_python", "-j", jobs], check=True)
            built = next((Path(build) / "python" / "zelk").glob("_zelk*"))
            target = Path(self.get_ext_fullpath("zelk._zelk"))
            target.parent.mkdir(parents=True, exist_ok=True)
            shutil.copyfile(built, target)


class LibrarySdist(sdist):
    """An sdist with the library's sources in library/, as project_root() finds them."""

    def make_release_tree(self, base_dir: str, files: list) -> None:
        super().make_release_tree(base_dir, files)
        if root == here / "library":
            return  # an sdist of an sdist: the copy is among the files already
        library = Path(base_dir) / "library"
        for part in ("CMakeLists.txt", "cmake", "include", "src", "support", "python/CMakeLists.txt",
                     "python/src", "python/zelk"):
            source, target = root / part, library / part
            if source.is_dir():
                shutil.copytree(source, target, ignore=shutil.ignore_patterns("__pycache__"))
            else:
                target.parent.mkdir(parents=True, exist_ok=True)
                shutil.copyfile(source, target)


setup(
    version=version.group(1),
    packages=["zelk"],
    package_data={"zelk": ["py.typed", "*.pyi"]},
    ext_modules=[Extension("zelk._zelk", sources=[])],
    cmdclass={"build_ext": CMakeBuild, "sdist": LibrarySdist},
    options={"build": {"build_base": str(scratch / "build")}, "egg_info": {"egg_base": str(scratch)}},
)
