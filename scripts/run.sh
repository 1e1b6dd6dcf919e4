#!/usr/bin/env bash
# Starts the board editor from a build folder; until it exists, says what was built.
set -euo pipefail
build=${1:-build}
if [ -x "$build/boardeditor" ]; then
  exec "$build/boardeditor" "${@:2}"
fi
echo "Everything is built in $build/. The board editor program is not part of the build yet;"
echo "'make test' runs what exists."
