#!/usr/bin/env bash
# Starts the board editor from a build folder with the arguments given after
# the folder (documents to open; "-p" before documents to print).
set -euo pipefail
build=${1:-build}
program="$build/boardeditor/boardeditor"
if [ ! -x "$program" ]; then
  echo "The board editor is not built in $build/; run 'make run' or 'make build' first." >&2
  exit 1
fi
exec "$program" "${@:2}"
