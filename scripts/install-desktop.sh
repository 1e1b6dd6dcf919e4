#!/usr/bin/env bash
# install-desktop.sh [build folder]
# Installs the menu entries of the five programs, with their icons and the
# file types each opens, for the user who runs it: into $XDG_DATA_HOME
# (default ~/.local/share) as applications/quorl-<program>.desktop,
# icons/hicolor/scalable/apps/quorl-<program>.svg and mime/packages/quorl.xml.
# The entries start the programs of the build folder; an entry whose program
# is not built yet stays hidden until it is (TryExec). Running it again
# refreshes them.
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
mime="$data/mime"
mkdir -p "$apps" "$icons" "$mime/packages"
for program in boardeditor photoplotter circuiteditor symbolutility packager; do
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
cp "$root/scripts/desktop/quorl-mime.xml" "$mime/packages/quorl.xml.tmp"
mv "$mime/packages/quorl.xml.tmp" "$mime/packages/quorl.xml"
if command -v update-mime-database > /dev/null 2>&1; then
  update-mime-database "$mime" > /dev/null 2>&1 || true
fi
if command -v update-desktop-database > /dev/null 2>&1; then
  update-desktop-database -q "$apps" || true
fi
echo "Menu entries of the five programs installed in $apps"
