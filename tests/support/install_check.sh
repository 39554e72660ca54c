#!/bin/sh
# `cmake --install` into a fresh prefix (one with a space, as a home folder may have): the program,
# its launcher entry and its icon land where desktops look, and the entry is valid and names them.
set -eu
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
prefix="$root/my apps"
cmake --install "$build" --prefix "$prefix" >/dev/null
test -x "$prefix/bin/quillmar"
test -s "$prefix/share/icons/hicolor/scalable/apps/org.quillmar.Quillmar.svg"
entry="$prefix/share/applications/org.quillmar.Quillmar.desktop"
desktop-file-validate "$entry"
grep -qx 'Icon=org.quillmar.Quillmar' "$entry"
grep -qxF "Exec=\"$prefix/bin/quillmar\"" "$entry"
