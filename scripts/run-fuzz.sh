#!/usr/bin/env bash
# run-fuzz.sh <target> <seed corpus folder> <seconds>
# Runs a libFuzzer target for a bounded time over a scratch copy of its seed
# corpus, so that a short run in the test suite never writes into the sources,
# and removes the copy afterwards.
set -euo pipefail
target=$1; seeds=$2; seconds=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus"
# What the target's toolkit keeps at run time stays in the scratch folder too.
mkdir -m 700 "$work/run"
export XDG_RUNTIME_DIR="$work/run"
if [ -d "$seeds" ]; then
  cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
fi
origin=$(pwd)
cd "$work"
# Not exec'd: the scratch folder is removed when the run ends. The input of a
# failure is kept in the folder the run was started from.
status=0
"$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=0 "$work/corpus" || status=$?
if [ "$status" -ne 0 ]; then
  for f in crash-* leak-* timeout-* oom-*; do
    [ -e "$f" ] && cp "$f" "$origin/" && echo "kept $origin/$f"
  done
fi
cd /
exit $status
