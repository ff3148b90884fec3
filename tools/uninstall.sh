#!/usr/bin/env bash
# Removes what the last install from BUILD_DIR put in place: every file of its
# install_manifest.txt, under the DESTDIR that install had (install_destdir.txt,
# so an uninstall never reaches past a staged tree), then each folder
# an install recorded making (install_folders.txt) that is then empty, deepest
# first. Nothing else is touched: a folder that holds anything else stays.
#   uninstall.sh BUILD_DIR
set -u
build="${1:?usage: uninstall.sh BUILD_DIR}"
manifest="$build/install_manifest.txt"
if [ ! -f "$manifest" ]; then
  echo "uninstall: $manifest not found: nothing was installed from this build" >&2
  exit 1
fi
destdir=""
[ -f "$build/install_destdir.txt" ] && destdir="$(head -n1 "$build/install_destdir.txt")"
status=0
while IFS= read -r name || [ -n "$name" ]; do  # the manifest has no newline after its last line
  [ -n "$name" ] || continue
  file="$destdir$name"
  if [ -L "$file" ] || [ -f "$file" ]; then
    rm -f -- "$file" && echo "Removed $file" || status=1
  elif [ -e "$file" ]; then
    echo "uninstall: $file is no longer a file; left as it is" >&2
  fi
done <"$manifest"
if [ -f "$build/install_folders.txt" ]; then
  # Longest names first, so a folder goes before its parent.
  while IFS= read -r folder || [ -n "$folder" ]; do
    [ -n "$folder" ] && [ -d "$folder" ] || continue
    rmdir -- "$folder" 2>/dev/null && echo "Removed $folder/"
  done < <(awk '{ print length($0) "\t" $0 }' "$build/install_folders.txt" | sort -rn | cut -f2-)
fi
exit $status
