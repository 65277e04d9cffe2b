#!/usr/bin/env bash
# The native build's images, which the package's tests compare with: the
# example's stand-in factory image, the machine that the zelk tool builds from
# examples/machine.json, its motion tables as a v1.13 image, and the check's
# findings on it.
#
#   native_images.sh SAVE_USER_IMAGE ZELK MACHINE_JSON OUTPUT_DIRECTORY
set -euo pipefail
save_user_image=$1 zelk=$2 machine=$3 out=$4
rm -rf "$out"
mkdir -p "$out"
"$save_user_image" "$out" > /dev/null
"$zelk" build "$machine" -o "$out/machine/" --factory "$out/factory_config.bin" --finalize
"$zelk" migrate --to-v113 --traj "$out/machine/trajectory.bin" --cam "$out/machine/cam.bin" -o "$out/machine/v113.bin"
status=0
"$zelk" check --json "$out/machine/user.bin" "$out/machine/trajectory.bin" "$out/machine/cam.bin" \
  --factory "$out/factory_config.bin" > "$out/check.json" || status=$?
[ "$status" -le 1 ]  # 1: a finding fails, which the tests compare too
