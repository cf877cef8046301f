#!/usr/bin/env bash
# Builds the Debian package from a configured build folder and checks it the
# way a user meets it: its file list and control fields, lintian, and the
# unpacked program started as an unprivileged user with an empty home folder,
# nothing installed system-wide. Run as root (setpriv changes the user).
#   tests/package/check-package.sh [build-folder]
set -euo pipefail
cd "$(dirname "$0")/../.."
build="$(realpath "${1:-build}")"
nobody=65534

fail() { echo "package check: FAIL: $*" >&2; exit 1; }
pass() { echo "package check: ok: $*"; }

work="$(mktemp -d)"
app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill -KILL "$app_pid" 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

cmake --build "$build" -j"$(nproc)" >/dev/null
(cd "$work" && cpack --config "$build/CPackConfig.cmake" -B "$work/out" >/dev/null)
deb="$(ls "$work"/out/brisvane_*.deb)"
[ -f "$deb" ] || fail "no package was made"
pass "built $(basename "$deb")"

# --- Control fields ---------------------------------------------------------
depends="$(dpkg-deb -f "$deb" Depends)"
for p in libfbclient2 firebird3.0-server-core firebird3.0-utils qt6-qpa-plugins fonts-liberation2 \
    libqt6widgets6 libc6; do
  [[ ", $depends," == *", $p"[\ ,]* ]] || fail "Depends lacks $p: $depends"
done
pass "Depends: $depends"

# --- File list ----------------------------------------------------------------
files="$(dpkg-deb -c "$deb" | awk '{ sub(/^\./, "", $6); print $6 }')"
expected=(
  /usr/bin/brisvane
  /usr/lib/brisvane/brisvane
  /usr/lib/brisvane/brisvane.installed
  /usr/lib/brisvane/fb464/firebird.conf
  /usr/lib/brisvane/fb464/libfbclient.so
  /usr/lib/brisvane/fb464/gbak
  /usr/lib/brisvane/fb464/plugins
  /usr/lib/brisvane/fb464/intl
  /usr/lib/brisvane/fb464/firebird.msg
  /usr/share/applications/brisvane.desktop
  /usr/share/metainfo/org.brisvane.Brisvane.metainfo.xml
  /usr/share/man/man1/brisvane.1.gz
  /usr/share/doc/brisvane/copyright
  /usr/share/doc/brisvane/changelog.gz
  /usr/share/icons/hicolor/scalable/apps/brisvane.svg
)
for size in 16 32 48 64 128 256; do expected+=("/usr/share/icons/hicolor/${size}x${size}/apps/brisvane.png"); done
for f in "${expected[@]}"; do
  grep -qx "$f" <<<"$files" || fail "the package lacks $f"
done
# Nothing outside /usr, and no database or settings of the build machine.
if grep -v '^/usr/' <<<"$files" | grep -qv '^/$'; then fail "files outside /usr: $(grep -v '^/usr/' <<<"$files")"; fi
if grep -qiE '\.(fdb|fdk|ini)$' <<<"$files"; then fail "a database or settings file is packaged"; fi
pass "file list (${#expected[@]} expected entries)"

# --- lintian ------------------------------------------------------------------
if command -v lintian >/dev/null; then
  lintian --fail-on error --suppress-tags-from-file tests/package/lintian-accepted "$deb" ||
    fail "lintian reports errors"
  pass "lintian: no errors"
fi
if command -v appstreamcli >/dev/null; then
  appstreamcli validate --no-net packaging/brisvane.metainfo.xml >/dev/null || fail "AppStream metadata invalid"
  pass "AppStream metadata valid"
fi

# --- The unpacked program, as a normal user -----------------------------------
root="$work/root"
dpkg-deb -x "$deb" "$root"
chmod 755 "$work"
home="$work/home"
mkdir -p "$home"
chown "$nobody:$nobody" "$home"
version="$(dpkg-deb -f "$deb" Version)"
# The user's command line: no groups, a clean environment, no display.
user_command=(setpriv --reuid="$nobody" --regid="$nobody" --clear-groups
  env -i HOME="$home" PATH=/usr/bin:/bin LANG=C.UTF-8 QT_QPA_PLATFORM=offscreen)
program="$root/usr/bin/brisvane"

# The version on the command line, without a display or a window.
version_home="$work/version-home"
mkdir -p "$version_home" && chown "$nobody:$nobody" "$version_home"
set +e
out="$(timeout 20 "${user_command[@]}" HOME="$version_home" "$program" --version 2>&1)"
status=$?
set -e
[ $status -eq 0 ] && [[ $out == *"$version"* ]] || fail "--version printed \"$out\" (status $status)"
pass "--version: $out"

# First start: the database is made in the user's data folder, the program's
# folder stays untouched, and the program ends cleanly when asked to.
database="$home/.local/share/Brisvane/VIDURIVUVUZARI.FDB"
# setpriv and env replace themselves, so the process id is the program's.
"${user_command[@]}" "$program" >"$work/first-start.log" 2>&1 &
app_pid=$!
for _ in $(seq 600); do
  [ -f "$database" ] && break
  kill -0 "$app_pid" 2>/dev/null || { cat "$work/first-start.log" >&2; fail "the program ended on its first start"; }
  sleep 0.1
done
[ -f "$database" ] || { cat "$work/first-start.log" >&2; fail "no database at $database"; }
sleep 1
kill -TERM "$app_pid"
status=0
for _ in $(seq 300); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
if kill -0 "$app_pid" 2>/dev/null; then fail "the program did not end on SIGTERM"; fi
wait "$app_pid" || status=$?
app_pid=""
[ $status -eq 0 ] || { cat "$work/first-start.log" >&2; fail "the program ended with status $status"; }
[ "$(stat -c %u "$database")" = "$nobody" ] || fail "the database does not belong to the user"
[ -d "$home/.local/share/Brisvane/.firebird-lock" ] || fail "no lock folder in the user's data folder"
[ ! -e "$database.under-construction" ] || fail "the database was left under construction"
changed="$(find "$root" -newer "$deb" ! -type d | head)"
[ -z "$changed" ] || fail "the program wrote into its own folder: $changed"
pass "first start as user $nobody made $database and ended on SIGTERM"
