#!/usr/bin/env bash
# install-desktop.sh [build folder]
# Installs the menu entries of the board editor and the photoplotter, with
# their icons, for the user who runs it: into $XDG_DATA_HOME (default
# ~/.local/share) as applications/quorl-<program>.desktop and
# icons/hicolor/scalable/apps/quorl-<program>.svg. The entries start the
# programs of the build folder; an entry whose program is not built yet stays
# hidden until it is (TryExec). Running it again refreshes them.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-build}
case "$build" in
  /*) ;;
  *) build="$root/$build" ;;
esac
data=${XDG_DATA_HOME:-$HOME/.local/share}
apps="$data/applications"
icons="$data/icons/hicolor/scalable/apps"
mkdir -p "$apps" "$icons"
for program in boardeditor photoplotter; do
  exe="$build/$program/$program"
  # Exec quotes the path: inside the quotes \, ", ` and $ take a backslash,
  # and every backslash is then doubled once more as in any string value.
  quoted=$exe
  quoted=${quoted//\\/\\\\\\\\}
  quoted=${quoted//\"/\\\\\"}
  quoted=${quoted//\`/\\\\\`}
  quoted=${quoted//\$/\\\\\$}
  while IFS= read -r line; do
    case "$line" in
      Exec=@PROGRAM@*) printf 'Exec="%s"%s\n' "$quoted" "${line#Exec=@PROGRAM@}" ;;
      TryExec=@PROGRAM@) printf 'TryExec=%s\n' "${exe//\\/\\\\}" ;;
      *) printf '%s\n' "$line" ;;
    esac
  done < "$root/scripts/desktop/$program.desktop" > "$apps/quorl-$program.desktop.tmp"
  mv "$apps/quorl-$program.desktop.tmp" "$apps/quorl-$program.desktop"
  cp "$root/resources/$program/icons/application.svg" "$icons/quorl-$program.svg"
done
if command -v update-desktop-database > /dev/null 2>&1; then
  update-desktop-database -q "$apps" || true
fi
echo "Menu entries of the board editor and the photoplotter installed in $apps"
