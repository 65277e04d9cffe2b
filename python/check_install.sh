#!/usr/bin/env bash
# Installs the module as docs/python.md says, into a new virtual environment, from
# the source tree itself, and checks that the install left nothing in the tree;
# then builds an sdist and installs that into a second environment. Each
# installed module runs a round trip from outside the source tree.
#   check_install.sh PYTHON WORK_DIR
set -euo pipefail
python=$1
work=$2
root=$(cd "$(dirname "$0")/.." && pwd)

rm -rf "$work"
mkdir -p "$work"
# What the tree holds besides its tracked files, ignored files included.
leftovers() { git -C "$root" status --porcelain --ignored --untracked-files=all -- python; }
before=$(leftovers)

round_trip() {
  (cd "$work" && "$1" - <<'PY'
import sys
import numpy as np
import zelk

assert zelk.__file__.startswith(sys.prefix), zelk.__file__
image = bytearray(zelk.ZelkTrajSize)
points = np.linspace(0.0, 1.0, 7000).reshape(1000, 7)
record = zelk.ZelkTrajectoryData(active_axis=[True] * 7, traj_points=points)
assert zelk.update_trajectory_settings(image, 1, [record]) == 1
back = zelk.get_trajectory_settings(bytes(image))[0]
assert zelk.equal_as_stored(record, back), "round trip"
print("installed zelk", zelk.__version__, "from", zelk.__file__)
PY
  )
}

# The commands as docs/python.md gives them (the block that it leaves to this
# test), run from the root, with the environment in WORK_DIR and this PYTHON.
install=$(awk '/^<!-- run-by: python_install -->$/ { found = 1; next }
               found && /^```/ { if (open) exit; open = 1; next }
               open { print }' "$root/docs/python.md")
[ -n "$install" ] || { echo "docs/python.md gives no install commands for python_install" >&2; exit 1; }
install=${install//\/usr\/bin\/python3/$python}
install=${install//.venv/$work/venv}
(cd "$root" && PIP_QUIET=1 PIP_NO_INDEX=1 bash -euo pipefail -c "$install")
round_trip "$work/venv/bin/python"
after=$(leftovers)
if [ "$before" != "$after" ]; then
  echo "the install left files in the source tree:" >&2
  diff <(echo "$before") <(echo "$after") >&2 || true
  exit 1
fi

# The sdist, built as Debian's python3-build makes it, and installed from it.
"$python" -m build --sdist --no-isolation --outdir "$work/dist" "$root/python" >/dev/null
after=$(leftovers)
[ "$before" = "$after" ] || { echo "building the sdist left files in the source tree" >&2; exit 1; }
"$python" -m venv --system-site-packages "$work/venv-sdist"
"$work/venv-sdist/bin/python" -m pip install --quiet --no-build-isolation --no-index "$work"/dist/zelk-*.tar.gz
round_trip "$work/venv-sdist/bin/python"

# The licence travels with the package: named in its metadata, its text in the dist-info.
for venv in venv venv-sdist; do
  "$work/$venv/bin/python" - <<'PY'
from importlib import metadata
meta = metadata.metadata("zelk")
assert meta["License"] == "Apache-2.0", meta["License"]
assert "License :: OSI Approved :: Apache Software License" in meta.get_all("Classifier"), "classifier"
assert meta["Author"], "author"
files = [f for f in metadata.files("zelk") or [] if f.name == "LICENSE"]
assert files and "Apache License" in files[0].read_text(), "no LICENSE in the installed package"
PY
done

# An interpreter without the build's packages is refused before anything is
# built, with the advice in Debian's terms and in pip's.
"$python" -m venv "$work/venv-bare"
if refusal=$(cd "$root" && "$work/venv-bare/bin/python" -m pip install --no-build-isolation --no-index ./python 2>&1); then
  echo "an interpreter without pybind11 and numpy installed zelk" >&2
  exit 1
fi
for advice in "apt-get install" "venv-bare/bin/python -m pip install pybind11 numpy"; do
  grep -q -- "$advice" <<<"$refusal" || { echo "the refusal does not say \"$advice\":" >&2; echo "$refusal" >&2; exit 1; }
done
