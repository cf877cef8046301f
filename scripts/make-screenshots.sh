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

# The conflict list after a sync. A conflict needs a server, so the window's
# sync test makes one against its own Radicale and pictures the list offscreen.
sync_conflicts() {
  local build="${BUILD_DIR:-build}" locks
  cmake -S . -B "$build" >/dev/null
  cmake --build "$build" --target tst_syncwindow -j"$(nproc)" >/dev/null
  locks="$(mktemp -d)"
  BRISVANE_GUIDE_PICTURES="$PWD/$out" FIREBIRD_LOCK="$locks" QT_QPA_PLATFORM=offscreen LC_ALL=C.UTF-8 \
    "$build/tests/app/tst_syncwindow" "conflictIsListedAndDecided:keep mine" >/dev/null
  rm -rf "$locks"
}

main_window
find_bar
record_form
sync_conflicts
backup_console
ls -1 "$out"
