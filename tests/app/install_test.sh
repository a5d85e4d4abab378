#!/usr/bin/env bash
# Installs a build into a temporary prefix and checks what an installed copy needs: the
# program folder complete and read-only, a library search path that never means the current
# folder, the launcher, the desktop entry and the icon, and that installing again works.
# Usage: install_test.sh <build folder>
set -euo pipefail
build=$1
prefix=$(mktemp -d)
trap 'chmod -R u+w "$prefix"; rm -rf "$prefix"' EXIT
fail() { echo "FAIL: $*" >&2; exit 1; }

cmake --install "$build" --prefix "$prefix" > /dev/null
lib=$prefix/lib/lumerel

# The program folder: the program, its library, the shipped text files and pictures, the
# folder of saved lists; none of the files the program writes while it runs.
[ -x "$lib/lumerel" ] || fail "no program in $lib"
for f in libpixlode.so libpixlode.so.1 Fotos.lst Favorites.lst English.ini Help/index.html \
         Cursors/252.png Icons/lumerel-48.png thumb.dat; do
  [ -e "$lib/$f" ] || fail "missing from the program folder: $f"
done
[ -d "$lib/Batch" ] || fail "no Batch folder"
for f in Confyg.ini Recent.lst temp.jpg CalenPhoto.bmp; do
  [ ! -e "$lib/$f" ] || fail "a file written at run time is installed: $f"
done
writable=$(find "$lib" ! -type l -perm /222 | head -n 3)
[ -z "$writable" ] || fail "writable entries in the program folder: $writable"

# The library comes from the program's own folder, and only from there: an empty entry in
# the search path would mean the current folder.
runpath=$(readelf -d "$lib/lumerel" | sed -n 's/.*(RUNPATH).*\[\(.*\)\]/\1/p')
[ -n "$runpath" ] || fail "no library search path"
case ":$runpath:" in *::*) fail "empty entry in the search path '$runpath'" ;; esac
IFS=: read -r -a entries <<< "$runpath"
for e in "${entries[@]}"; do [ "$e" = '$ORIGIN' ] || fail "search path entry '$e'"; done
libs=$(ldd "$lib/lumerel")
grep -qF "libpixlode.so.1 => $lib/libpixlode.so.1" <<< "$libs" || fail "libpixlode.so not found beside the program"

# The launcher, the desktop entry that starts it, and the icon it names.
[ -x "$prefix/bin/lumerel" ] || fail "no launcher"
desktop=$prefix/share/applications/lumerel.desktop
grep -qx "Exec=\"$prefix/bin/lumerel\"" "$desktop" || fail "the desktop entry does not start $prefix/bin/lumerel"
grep -qx "Icon=lumerel" "$desktop" || fail "the desktop entry names no icon"
for size in 48 64 128 256; do
  [ -f "$prefix/share/icons/hicolor/${size}x${size}/apps/lumerel.png" ] || fail "no ${size}x${size} icon"
done
if command -v desktop-file-validate > /dev/null; then desktop-file-validate "$desktop"; fi

# Installing again replaces the read-only copy (a file of another date is copied anew).
touch -d 2000-01-01 "$lib/Fotos.lst"
cmake --install "$build" --prefix "$prefix" > /dev/null || fail "installing again failed"
[ "$(date -r "$lib/Fotos.lst" +%Y)" != 2000 ] || fail "installing again left the old file"
writable=$(find "$lib" ! -type l -perm /222 | head -n 3)
[ -z "$writable" ] || fail "writable entries after installing again: $writable"
echo "installed layout OK"
