#!/usr/bin/env bash
# Builds the program, starts it on a virtual X display (Xvfb) in a temporary
# application folder and saves a picture of its main window to the given file.
# The first start creates and seeds the database; the picture is taken on the
# second, as a user sees the program from then on.
#   scripts/screenshot.sh /tmp/brisvane.png      (BUILD_DIR=build by default)
# SCREENSHOT_KEYS: xdotool arguments run in the main window before the picture
# (e.g. "key ctrl+f type mül"); SCREENSHOT_TITLE: the window to picture instead
# of the main window (e.g. a dialog the keys opened).
set -euo pipefail
out="$(realpath -m "${1:?usage: scripts/screenshot.sh <picture.png>}")"
cd "$(dirname "$0")/.."
build="${BUILD_DIR:-build}"

./scripts/setup.sh imagemagick x11-utils xdotool fonts-liberation2
cmake -S . -B "$build" >/dev/null
cmake --build "$build" --target brisvane -j"$(nproc)" >/dev/null

# SCREENSHOT_FOLDER: a folder of your choice (it must not exist yet), so the
# picture's overview shows a path meant for readers.
if [ -n "${SCREENSHOT_FOLDER:-}" ]; then
  [ ! -e "$SCREENSHOT_FOLDER" ] || { echo "$SCREENSHOT_FOLDER exists already" >&2; exit 1; }
  mkdir -p "$SCREENSHOT_FOLDER"
  folder="$SCREENSHOT_FOLDER"
else
  folder="$(mktemp -d)"
fi
display=":$((90 + RANDOM % 100))"
xvfb_pid=""
app_pid=""
cleanup() {
  # The engine's lock files lie in the folder: it goes only after the program.
  if [ -n "$app_pid" ]; then
    kill -TERM "$app_pid" 2>/dev/null || true
    wait "$app_pid" 2>/dev/null || true
  fi
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null || true
  rm -rf "$folder"
}
trap cleanup EXIT

cp "$build/app/brisvane" "$folder/"
cp -a "$build/app/fb464" "$folder/"

Xvfb "$display" -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY="$display" QT_QPA_PLATFORM=xcb LC_ALL=C.UTF-8
for _ in $(seq 100); do xwininfo -root >/dev/null 2>&1 && break; sleep 0.1; done

# Waits until a top-level window with exactly this title is mapped and prints its id.
wait_for_window() {
  for _ in $(seq 300); do
    for id in $(xwininfo -root -tree 2>/dev/null | awk -v t="\"$1\":" 'index($0, t) { print $1 }'); do
      if xwininfo -id "$id" 2>/dev/null | grep -q 'IsViewable'; then
        echo "$id"
        return 0
      fi
    done
    sleep 0.1
  done
  echo "no window \"$1\" appeared" >&2
  return 1
}

# First start: the database is created and the program reports it in a box.
"$folder/brisvane" &
app_pid=$!
wait_for_window "Brisvane" >/dev/null
# Asked to end while the box is up, the program leaves through its event loop.
kill -TERM "$app_pid"
wait "$app_pid" || true
app_pid=""

"$folder/brisvane" &
app_pid=$!
window="$(wait_for_window "     Brisvane")"
sleep 1  # let it paint
if [ -n "${SCREENSHOT_KEYS:-}" ]; then
  xdotool windowactivate --sync "$window" 2>/dev/null || xdotool windowfocus --sync "$window"
  # shellcheck disable=SC2086 # the keys are a list of xdotool arguments
  xdotool ${SCREENSHOT_KEYS}
  sleep 1.5  # the search waits for the last key, then reads
fi
if [ -n "${SCREENSHOT_TITLE:-}" ]; then window="$(wait_for_window "$SCREENSHOT_TITLE")"; sleep 0.5; fi
import -window "$window" "$out"
echo "$out"
