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
# The program's name is a link to the executable, which sits beside its window library in a folder
# of its own; run through the link, it opens that library and no other (here it stops at once on a
# display that is not there, in a home of its own).
test -L "$prefix/bin/quillmar"
program=$(readlink -f "$prefix/bin/quillmar")
test -f "$(dirname "$program")/libquillmar-window.so"
mkdir "$root/home"
said=$(cd "$root" && HOME="$root/home" XDG_DATA_HOME= XDG_CONFIG_HOME= QT_QPA_PLATFORM=xcb DISPLAY=:97 \
  WAYLAND_DISPLAY= LD_DEBUG=libs "$prefix/bin/quillmar" 2>&1 || true)
echo "$said" | grep -qF "calling init: $(dirname "$program")/libquillmar-window.so"
echo "$said" | grep -qx "Quillmar non può aprire la sua finestra: nessuna sessione grafica raggiungibile."
test -s "$prefix/share/icons/hicolor/scalable/apps/org.quillmar.Quillmar.svg"
entry="$prefix/share/applications/org.quillmar.Quillmar.desktop"
desktop-file-validate "$entry"
grep -qx 'Icon=org.quillmar.Quillmar' "$entry"
grep -qxF "Exec=\"$prefix/bin/quillmar\"" "$entry"
