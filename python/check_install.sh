#!/usr/bin/env bash
# Installs the module as the README says, into a new virtual environment, and
# runs a round trip with it from outside the source tree. The install builds
# from a copy of the sources, so that nothing of an earlier build is reused
# and nothing is left in the source tree.
#   check_install.sh PYTHON WORK_DIR
set -euo pipefail
python=$1
work=$2
root=$(cd "$(dirname "$0")/.." && pwd)

rm -rf "$work"
mkdir -p "$work/tree"
(cd "$root" && cp -r --parents CMakeLists.txt include src python/setup.py python/pyproject.toml python/src \
  python/zelk "$work/tree")
"$python" -m venv --system-site-packages "$work/venv"
cd "$work/tree"
"$work/venv/bin/python" -m pip install --quiet --no-build-isolation --no-index ./python
cd "$work"
"$work/venv/bin/python" - <<'PY'
import numpy as np
import zelk

assert zelk.__file__.startswith(__import__("sys").prefix), zelk.__file__
image = bytearray(zelk.ZelkTrajSize)
points = np.linspace(0.0, 1.0, 7000).reshape(1000, 7)
zelk.update_trajectory_settings(image, 1, [zelk.ZelkTrajectoryData(active_axis=[True] * 7, traj_points=points)])
back = zelk.get_trajectory_settings(bytes(image))[0].traj_points
assert np.array_equal(back, points.astype(np.float32)), "round trip"
print("installed zelk", zelk.__version__, "from", zelk.__file__)
PY
