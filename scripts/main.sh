#!/usr/bin/env bash
# The main job: builds zelk and runs the example, which saves a finalized user
# configuration image and the motion table images, loads them back and prints them.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake --preset default
cmake --build --preset default
build/default/examples/save_user_image build/default/example-output
