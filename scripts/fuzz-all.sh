#!/usr/bin/env bash
# fuzz-all.sh <sanitizer build folder> <seconds per target>
set -euo pipefail
build=$1; seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
status=0
for t in "$build"/tests/fuzz/fuzz_*; do
  [ -x "$t" ] || continue
  name=$(basename "$t")
  echo "== $name ($seconds s)"
  QT_QPA_PLATFORM=offscreen "$root/scripts/run-fuzz.sh" "$t" "$root/tests/fuzz/corpus/$name" "$seconds" || status=1
done
exit $status
