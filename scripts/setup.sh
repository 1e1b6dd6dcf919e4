#!/usr/bin/env bash
# Installs the Debian 12 packages the build and the tests need, when any is
# missing, and makes the German locale (a decimal comma) available: the tests
# also run under it, so that no number in a file or a field follows the locale.
#
# With "--desktop <build folder>" it then also installs the menu entries,
# icons and file types of the five programs for the user who runs it
# (scripts/install-desktop.sh); "make run" and "make desktop" ask for that,
# "make build" and "make test" never do, so they leave the home folder alone.
set -euo pipefail

desktop_build=""
if [ "${1:-}" = "--desktop" ]; then
  desktop_build=${2:-build}
fi

packages=(
  build-essential cmake ninja-build ccache pkg-config bison
  clang libclang-rt-14-dev lld clang-format
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libgl-dev libxkbcommon-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-liberation fontconfig locales
  xvfb xauth libx11-dev libxtst-dev shared-mime-info desktop-file-utils
  gerbv hp2xx python3-ezdxf emf2svg qpdf poppler-utils pstoedit
)
# The locale with a decimal comma that the sanitized test run uses.
test_locale=de_DE.UTF-8

sudo=""
if [ "$(id -u)" -ne 0 ]; then
  sudo="sudo"
fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "Installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  $sudo apt-get update -q
  $sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
fi

# locale -a spells it "de_DE.utf8".
if ! locale -a 2>/dev/null | grep -qix 'de_DE\.utf-\?8'; then
  echo "Generating the locale $test_locale"
  if grep -q "^# *$test_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    $sudo sed -i "s/^# *$test_locale UTF-8/$test_locale UTF-8/" /etc/locale.gen
  elif ! grep -q "^$test_locale UTF-8" /etc/locale.gen 2>/dev/null; then
    echo "$test_locale UTF-8" | $sudo tee -a /etc/locale.gen > /dev/null
  fi
  $sudo locale-gen
fi

if [ -n "$desktop_build" ]; then
  "$(dirname "$0")/install-desktop.sh" "$desktop_build"
fi
