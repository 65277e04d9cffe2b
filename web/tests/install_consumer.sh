#!/usr/bin/env bash
# The tarball installed by npm into a fresh folder, offline, and a TypeScript
# program compiled against it with tsc --strict (the compiler pinned in
# web/tools's lock file) and run on the native build's trajectory table.
#
#   install_consumer.sh NODE NPM TARBALL TSC TRAJECTORY_IMAGE WORK_DIRECTORY
set -euo pipefail
node=$1 npm=$2 tarball=$3 tsc=$4 trajectory=$5 work=$6
here=$(dirname "$0")
if [ ! -x "$tsc" ]; then
  echo "no TypeScript compiler at $tsc: run scripts/install-deps.sh, which installs web/tools's npm packages" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
cp "$here/consumer/consumer.ts" "$here/consumer/node.d.ts" "$here/consumer/tsconfig.json" "$work/"
printf '{ "name": "consumer", "private": true, "type": "module" }\n' > "$work/package.json"
cd "$work"
"$npm" install --offline --no-audit --no-fund --cache "$work/npm-cache" "$tarball"
"$tsc" -p .
"$node" out/consumer.js "$trajectory" | tee output.txt
grep -qx "1 circle 1 12 3 0.10000000149011612" output.txt
grep -qx "axes 12" output.txt
grep -qx "address 10.0.0.1" output.txt
grep -qx "out_of_range getSystemSettings VornUserConfig" output.txt
