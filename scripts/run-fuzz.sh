#!/usr/bin/env bash
# run-fuzz.sh <target> <seed corpus folder> <seconds>
# Runs a libFuzzer target for a bounded time over a scratch copy of its seed
# corpus, so that a short run in the test suite never writes into the sources.
# A leak fails the run like a crash (the target reads the tree's leak
# suppressions on its own); the input that failed is kept in the folder the
# script was started from, or in FUZZ_ARTIFACTS when that is set.
set -euo pipefail
target=$(realpath "$1"); seeds=$2; seconds=$3
artifacts=$(realpath "${FUZZ_ARTIFACTS:-.}")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/corpus" "$work/home/.config" "$work/home/runtime"
chmod 700 "$work/home/runtime"
# Whatever the target writes stays in the scratch folder, never the home folder.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_RUNTIME_DIR="$work/home/runtime"
if [ -d "$seeds" ]; then
  cp -r "$seeds"/. "$work/corpus/" 2>/dev/null || true
fi
cd "$work"
"$target" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 \
  -max_len=65536 -print_final_stats=0 -artifact_prefix="$artifacts/$(basename "$target")-" \
  "$work/corpus"
