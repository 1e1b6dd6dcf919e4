#!/usr/bin/env bash
# phase.sh <name> <command...>: runs the command and prints how long it took, so
# that a slow build or test run says where its time went.
set -uo pipefail
name=$1
shift
start=$(date +%s)
"$@"
status=$?
echo "phase ${name}: $(( $(date +%s) - start )) s (exit ${status})"
exit $status
