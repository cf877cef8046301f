#!/usr/bin/env bash
# Makes the pictures of docs/screenshots/ on a virtual X display (Xvfb), each
# from a fresh application folder /opt/Brisvane with the example data (so the
# overview shows that path; it must not exist yet). Run as root:
#   scripts/make-screenshots.sh            (BUILD_DIR=build by default)
# Each picture is one function below; add one for every new view.
set -euo pipefail
cd "$(dirname "$0")/.."
out="docs/screenshots"
mkdir -p "$out"

# The main window with the example addresses.
main_window() {
  SCREENSHOT_FOLDER=/opt/Brisvane scripts/screenshot.sh "$out/main-window.png"
}

# The find bar over the address grid.
find_bar() {
  SCREENSHOT_FOLDER=/opt/Brisvane SCREENSHOT_KEYS="key ctrl+f type --delay 120 mül" \
    scripts/screenshot.sh "$out/find-bar.png"
}

# The form for one address with its contacts.
record_form() {
  SCREENSHOT_FOLDER=/opt/Brisvane SCREENSHOT_KEYS="key ctrl+Return" SCREENSHOT_TITLE="Address" \
    scripts/screenshot.sh "$out/record-form.png"
}

# The console of a running backup.
backup_console() {
  : # not made yet: it needs a way to start a backup from the script
}

main_window
find_bar
record_form
backup_console
ls -1 "$out"
