#!/usr/bin/env bash
# scripts/install-desktop-entry, run with a home of its own: the entry it writes is valid, its
# Exec line starts the given program with a kavvo: link even from a path that needs quoting,
# the icon is in the user's hicolor theme, and kavvo: links go to the entry.
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/../.." && pwd)
work=$(mktemp -d)
trap 'rm -rf -- "$work"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

home=$work/home
mkdir -p "$home"
# A stand-in for kavvo that records its arguments, in a folder whose name needs quoting.
folder="$work/build \"x\" \$HOME \\ \`y\`"
mkdir -p "$folder"
program=$folder/kavvo
printf '#!/bin/sh\nprintf "%%s\\n" "$@" > "%s/started"\n' "$work" > "$program"
chmod +x "$program"

run_install() {
  env -i PATH="$PATH" HOME="$home" bash "$source_dir/scripts/install-desktop-entry" "$program" >/dev/null ||
    fail "the install step failed"
}
run_install
run_install # running it again replaces what it wrote
entry=$home/.local/share/applications/app.kavvo.Kavvo.desktop
[ -f "$entry" ] || fail "no entry at $entry"
[ "$(find "$home/.local/share/applications" -name '.app.kavvo.Kavvo.*' | wc -l)" -eq 0 ] || fail "a temporary file was left"
[ -f "$home/.local/share/icons/hicolor/scalable/apps/app.kavvo.Kavvo.svg" ] || fail "no icon"
grep -qx 'MimeType=x-scheme-handler/kavvo;' "$entry" || fail "the entry claims no kavvo: links"
grep -qx 'Icon=app.kavvo.Kavvo' "$entry" || fail "the entry names no icon"
# Kavvo's windows carry WM_CLASS "kavvo", "Kavvo": the entry must name that class.
grep -qx 'StartupWMClass=Kavvo' "$entry" || fail "the entry names no window class of Kavvo's windows"

if command -v desktop-file-validate >/dev/null; then
  desktop-file-validate "$entry" || fail "desktop-file-validate refused the entry"
else
  echo "desktop-file-validate is not installed: the entry was not validated"
fi
if command -v xdg-mime >/dev/null; then
  handler=$(env -i PATH="$PATH" HOME="$home" XDG_DATA_DIRS="$home/.local/share" \
    xdg-mime query default x-scheme-handler/kavvo)
  [ "$handler" = app.kavvo.Kavvo.desktop ] || fail "kavvo: links go to '$handler'"
fi
if command -v gio >/dev/null; then
  env -i PATH="$PATH" HOME="$home" gio launch "$entry" kavvo://share >/dev/null 2>&1 || fail "gio could not launch the entry"
  for _ in $(seq 50); do [ -f "$work/started" ] && break; sleep 0.1; done
  [ -f "$work/started" ] || fail "the entry's Exec line did not start the program"
  [ "$(cat "$work/started")" = kavvo://share ] || fail "the program got '$(cat "$work/started")'"
fi
echo "ok"
