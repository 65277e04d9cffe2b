#!/usr/bin/env bash
# The tarball installed by npm into a fresh folder, offline, and a TypeScript
# program compiled against it with tsc --strict (the compiler pinned in
# web/tools's lock file) and run on the native build's trajectory table; then
# the JavaScript examples of docs/web.md, run there on the native build's images.
#
#   install_consumer.sh NODE NPM TARBALL TSC NATIVE_DIRECTORY DOCS_PAGE WORK_DIRECTORY
set -euo pipefail
node=$1 npm=$2 tarball=$3 tsc=$4 native=$5 docs=$6 work=$7
trajectory=$native/machine/trajectory.bin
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
grep -qx "held axes true trajectory" output.txt
grep -qx "address 10.0.0.1" output.txt
grep -qx "out_of_range getSystemSettings VornUserConfig" output.txt

# The page's examples, each a module of its own, with the images they name.
cp "$native/machine/user.bin" "$native/machine/trajectory.bin" .
awk -v dir="$work" '/^```js$/ { n++; out = sprintf("%s/doc_example_%d.mjs", dir, n); next }
                    /^```$/ { out = ""; next }
                    out != "" { print > out }' "$docs"
examples=(doc_example_*.mjs)
[ "${#examples[@]}" -ge 3 ] || { echo "docs/web.md: fewer than 3 JavaScript examples" >&2; exit 1; }
for example in "${examples[@]}"; do
  echo "== $example"
  "$node" "$example" | tee "$example.out"
done
grep -qx "user" doc_example_1.mjs.out
cmp -s user.bin user-edited.bin && { echo "the first example changed nothing" >&2; exit 1; }
grep -qx "out_of_range updateFeedbackSettings feedbackAry" doc_example_3.mjs.out
grep -qx "true" doc_example_4.mjs.out
