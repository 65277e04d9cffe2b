#!/usr/bin/env bash
# The main job: builds zelk and runs the example, which saves a finalized user
# configuration image and the motion table images, loads them back and prints them;
# then shows the zelk tool at work on the machine that examples/machine.json describes,
# and names the web layer's npm package and viewer page, which the build made.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
build/default/examples/save_user_image build/default/example-output

# The tool: build the machine, look at it, compare it with a variant that has
# one field set, and take its motion tables to a v1.13 image and back.
out=build/default/example-output
zelk=build/default/tools/zelk/zelk
step() {
  printf '\n$ zelk %s\n' "$*"
  status=0
  "$zelk" "$@" || status=$?
  printf '(exit status %d)\n' "$status"
}
# -o with a trailing slash names the directory of the machine's images, made if it is not there.
step build examples/machine.json -o "$out/machine/" --factory "$out/factory_config.bin" --finalize
[ "$status" -eq 0 ]
step info "$out/machine/user.bin" "$out/machine/trajectory.bin" "$out/machine/cam.bin"
[ "$status" -eq 0 ]
step set "$out/machine/user.bin" 'glidon_init_x[3]=0.36' -o "$out/variant-user.bin"
[ "$status" -eq 0 ]
step diff "$out/machine/user.bin" "$out/variant-user.bin"
[ "$status" -eq 1 ]  # different
step migrate --to-v113 --traj "$out/machine/trajectory.bin" --cam "$out/machine/cam.bin" -o "$out/machine/v113.bin"
[ "$status" -eq 0 ]
step migrate "$out/machine/v113.bin" --traj "$out/back-trajectory.bin" --cam "$out/back-cam.bin"
[ "$status" -eq 0 ]
step diff "$out/machine/trajectory.bin" "$out/back-trajectory.bin"
[ "$status" -eq 0 ]  # the same tables
step diff "$out/machine/cam.bin" "$out/back-cam.bin"
[ "$status" -eq 0 ]

# The machine as pictures: one self-contained page, and the floor map alone.
step report "$out/machine/user.bin" "$out/machine/trajectory.bin" "$out/machine/cam.bin" \
  --factory "$out/factory_config.bin" -o "$out/machine/report.html"
[ "$status" -eq 0 ]
step plot "$out/machine/user.bin" --factory "$out/factory_config.bin" -o "$out/machine/floor.svg"
[ "$status" -eq 0 ]
printf '\nreport: %s\nfloor map: %s\n' "$(realpath "$out/machine/report.html")" "$(realpath "$out/machine/floor.svg")"

# The web layer: the npm package that the build packed (install it with
# `npm install PATH`).
printf 'npm package: %s\n' "$(realpath build/default/web/zelk-*.tgz)"
# The viewer page: open it in a browser, from this folder or any static host.
printf 'viewer page: %s\n' "$(realpath build/default/web/page/index.html)"
