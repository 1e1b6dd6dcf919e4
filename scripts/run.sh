#!/usr/bin/env bash
# run.sh [build folder] [--program <name>] [documents...]
# Starts one of the five programs from a build folder (the board editor unless
# --program names another: boardeditor, photoplotter, circuiteditor,
# symbolutility, packager) with the documents after it ("-p" before
# documents asks to print them).
set -euo pipefail
build=${1:-build}
shift || true
program=boardeditor
if [ "${1:-}" = "--program" ]; then
  program=${2:-}
  shift 2 || shift
fi
case "$program" in
  boardeditor|photoplotter|circuiteditor|symbolutility|packager) ;;
  *)
    echo "No program \"$program\": the programs are boardeditor, photoplotter, circuiteditor," \
         "symbolutility and packager." >&2
    exit 2
    ;;
esac
exe="$build/$program/$program"
if [ ! -x "$exe" ]; then
  echo "$program is not built in $build/; run 'make run' or 'make build' first." >&2
  exit 1
fi
exec "$exe" "$@"
