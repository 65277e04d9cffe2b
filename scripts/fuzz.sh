#!/usr/bin/env bash
# Builds the fuzz preset (Clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs every fuzz target for SECONDS each
# (default 60), all at once, so that the run takes SECONDS however few the
# cores are (FUZZ_JOBS=N runs at most N at a time instead). Each target
# starts from its committed corpus (fuzz/corpus/TARGET) in a working copy under
# build/fuzz/corpus/, so the committed seeds stay small. A crash, leak,
# time-out or broken promise is kept under build/fuzz/findings/ and fails
# the script.
#
#   scripts/fuzz.sh            # 60 s per target
#   scripts/fuzz.sh 1200       # a longer run
#   FUZZ_TARGETS="get_v113 c_api" scripts/fuzz.sh 600
set -euo pipefail
cd "$(dirname "$0")/.."

seconds=${1:-60}
targets=(${FUZZ_TARGETS:-get_user get_trajectories get_cams get_v113 update_user update_trajectories update_cams
         c_api document check pictures})
parallel=${FUZZ_JOBS:-${#targets[@]}}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

out=build/fuzz
findings=$out/findings
mkdir -p "$findings" "$out/logs"
started=$out/logs/started
touch "$started"

# The longest input each target takes; documents long enough to nest past
# the parser's depth.
max_len() {
  case $1 in
    document) echo 65536 ;;
    update_*|c_api) echo 4096 ;;
    check|pictures) echo 1024 ;;
    *) echo 512 ;;
  esac
}

run() {
  local target=$1 corpus=$out/corpus/$1
  mkdir -p "$corpus"
  cp -n fuzz/corpus/"$target"/* "$corpus"/ 2>/dev/null || true
  local dict=()
  [ -f fuzz/"$target".dict ] && dict=(-dict=fuzz/"$target".dict)
  "$out"/fuzz/zelk_fuzz_"$target" "$corpus" "${dict[@]}" -max_total_time="$seconds" \
    -max_len="$(max_len "$target")" -rss_limit_mb=2560 -malloc_limit_mb=1024 -timeout=60 \
    -print_final_stats=1 -artifact_prefix="$findings/$target-" >"$out/logs/$target.log" 2>&1
}

pids=()
names=()
for target in "${targets[@]}"; do
  while [ "$(jobs -rp | wc -l)" -ge "$parallel" ]; do wait -n || true; done
  run "$target" &
  pids+=($!)
  names+=("$target")
done

failed=0
for i in "${!pids[@]}"; do
  target=${names[$i]}
  status=0
  wait "${pids[$i]}" || status=$?
  runs=$(grep -a 'stat::number_of_executed_units' "$out/logs/$target.log" | awk '{print $2}')
  printf '%-20s %12s executions  status %s\n' "$target" "${runs:-?}" "$status"
  if [ "$status" -ne 0 ]; then
    failed=1
    grep -aE 'ERROR|broken promise|SUMMARY' "$out/logs/$target.log" | head -5 >&2 || true
  fi
done
new=$(find "$findings" -type f -newer "$started")
if [ -n "$new" ]; then
  echo "fuzz findings kept in $findings/:" >&2
  echo "$new" >&2
  failed=1
fi
exit "$failed"
