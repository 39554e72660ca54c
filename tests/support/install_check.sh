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
# The program's name is a link to the executable, which sits beside its roles' libraries in a folder
# of its own; run through the link, it opens those and no others: a backup with nothing to back up,
# and the window on a display that is not there, in a home of their own.
test -L "$prefix/bin/quillmar"
program=$(readlink -f "$prefix/bin/quillmar")
folder=$(dirname "$program")
mkdir "$root/home"
run() {
  (cd "$root" && HOME="$root/home" XDG_DATA_HOME= XDG_CONFIG_HOME= QT_QPA_PLATFORM=xcb DISPLAY=:97 \
    WAYLAND_DISPLAY= LD_DEBUG=libs "$prefix/bin/quillmar" "$@" 2>&1 || true)
}
said=$(run --backup --manual)
echo "$said" | grep -qF "calling init: $folder/libquillmar-backup.so"
said=$(run)
echo "$said" | grep -qF "calling init: $folder/libquillmar-window.so"
echo "$said" | grep -qx "Quillmar non può aprire la sua finestra: nessuna sessione grafica raggiungibile."
test -s "$prefix/share/icons/hicolor/scalable/apps/org.quillmar.Quillmar.svg"
entry="$prefix/share/applications/org.quillmar.Quillmar.desktop"
desktop-file-validate "$entry"
grep -qx 'Icon=org.quillmar.Quillmar' "$entry"
grep -qxF "Exec=\"$prefix/bin/quillmar\"" "$entry"
