#!/usr/bin/env bash
# Holds the tree's format: every hand-written C++ file as clang-format writes it
# with the tree's .clang-format. Lists the files that differ and fails on any.
#
#   scripts/check-format.sh [source root]
#   clang-format -i FILE...      # what puts a listed file right
set -euo pipefail
root=${1:-$(dirname "$0")/..}
cd "$root"
if ! command -v clang-format >/dev/null; then
  echo "clang-format is missing: scripts/setup.sh installs it" >&2
  exit 1
fi
if git rev-parse --is-inside-work-tree >/dev/null 2>&1; then
  # Files not yet added count too, so that a developer's own run catches a new file before
  # CI does; a file deleted but not yet committed is left out.
  list() {
    git ls-files -z --cached --others --exclude-standard -- '*.cpp' '*.h' '*.cc' '*.hpp' |
      while IFS= read -r -d '' f; do if [ -f "$f" ]; then printf '%s\0' "$f"; fi; done
  }
else
  list() { find . -path ./build -prune -o -path './build-*' -prune -o \
    \( -name '*.cpp' -o -name '*.h' -o -name '*.cc' -o -name '*.hpp' \) -print0; }
fi
drifted=$(list | xargs -0 -P "$(nproc)" -n 40 clang-format --dry-run 2>&1 |
  sed -n 's/^\(.*\):[0-9]*:[0-9]*: warning: code should be clang-formatted.*/\1/p' | sort -u)
if [ -n "$drifted" ]; then
  echo "These files differ from .clang-format (clang-format -i puts them right):"
  echo "$drifted"
  exit 1
fi
echo "every C++ file is formatted"
