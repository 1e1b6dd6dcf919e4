#!/usr/bin/env bash
# fuzz-all.sh <sanitizer build folder> <seconds per target>
# Runs every fuzz target of the build in turn, leak detection on, then the
# schematic editor's random editing runs. The inputs that failed are kept in
# <build>/fuzz-artifacts; a failed editing run prints its seed and steps.
set -euo pipefail
build=$(realpath "$1"); seconds=$2
root=$(cd "$(dirname "$0")/.." && pwd)
export FUZZ_ARTIFACTS="$build/fuzz-artifacts"
mkdir -p "$FUZZ_ARTIFACTS"
failed=()
for t in "$build"/tests/fuzz/fuzz_*; do
  [ -f "$t" ] && [ -x "$t" ] || continue
  name=$(basename "$t")
  echo "== $name ($seconds s)"
  QT_QPA_PLATFORM=offscreen "$root/scripts/run-fuzz.sh" "$t" "$root/tests/fuzz/corpus/$name" "$seconds" ||
    failed+=("$name")
done
# The schematic editor's random editing runs (generated sheets edited through
# the sheet window as a person edits them), seed after seed for as long.
editor_tests="$build/tests/schematic/editor/test_schematic_editor"
if [ -x "$editor_tests" ]; then
  echo "== random editing runs ($seconds s)"
  QUORL_RANDOM_EDIT_SECONDS=$seconds QT_QPA_PLATFORM=offscreen "$editor_tests" \
    --gtest_filter='RandomEditorRuns.*' || failed+=("random editing runs")
fi
if [ ${#failed[@]} -gt 0 ]; then
  echo "Failed: ${failed[*]} (inputs in $FUZZ_ARTIFACTS)"
  exit 1
fi
