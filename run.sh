#!/usr/bin/env bash
# Sets up a fresh Debian 12 machine, builds the application folder build/app/
# and starts the program (on a virtual display when there is none).
set -euo pipefail
cd "$(dirname "$0")"
./scripts/setup.sh
cmake -S . -B build >/dev/null
cmake --build build -j"$(nproc)"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display found: starting Brisvane on a virtual X display (Xvfb)."
  exec xvfb-run -a -s "-screen 0 1280x1024x24" build/app/brisvane "$@"
fi
exec build/app/brisvane "$@"
