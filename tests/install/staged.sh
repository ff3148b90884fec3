#!/usr/bin/env bash
# The install as a distribution's package build makes it: staged in DESTDIR with
# prefix /usr and stripped. The installed tree passes the validators
# (appstreamcli validate --pedantic, desktop-file-validate, appstream-util
# validate-relax where it is packaged) and lintian-style checks (stripped
# programs, no empty folders, plain permissions, everything under /usr); the
# desktop entry, the icon and the metainfo go by one id. Uninstalling removes
# exactly what was installed and the folders the install made, and a reinstall
# after it, or over an install, leaves nothing behind either.
#   staged.sh BUILD_DIR SOURCE_DIR
set -u
build="$(realpath "$1")"
source="$(realpath "$2")"
fail() { echo "FAIL $*" >&2; exit 1; }
for tool in appstreamcli desktop-file-validate file readelf; do
  command -v "$tool" >/dev/null || fail "$tool is not installed (make deps installs it)"
done

tmp="$(mktemp -d "${TMPDIR:-/tmp}/staged.XXXXXX")"
trap 'rm -rf "$tmp"' EXIT
stage="$tmp/stage"
install() {
  DESTDIR="$stage" cmake --install "$build" --prefix /usr --strip >"$tmp/install.log" 2>&1 ||
    fail "cmake --install: $(cat "$tmp/install.log")"
}
uninstall() { bash "$source/tools/uninstall.sh" "$build" >"$tmp/uninstall.log" 2>&1 || fail "uninstall: $(cat "$tmp/uninstall.log")"; }
nothing_left() {  # nothing_left WHEN: the stage is gone, as it was before the install
  [ ! -e "$stage" ] || fail "$1: left behind: $(cd "$stage" && find . -mindepth 1 | sort | tr '\n' ' ')"
}

install
usr="$stage/usr"
id=org.pxt_edit.pxt_edit
app="$usr/share/applications/$id.desktop"
meta="$usr/share/metainfo/$id.metainfo.xml"
[ -s "$app" ] && [ -s "$meta" ] || fail "no $id desktop entry and metainfo: $(cd "$stage" && find . -type f | sort)"

# The validators, on the files as installed.
out="$(appstreamcli validate --no-net --pedantic "$meta" 2>&1)" || fail "appstreamcli validate: $out"
# AppStream before 1.0 does not know <developer> yet; that one note is all it may say.
extra="$(grep -E '^[EWIP]: ' <<<"$out" | grep -v 'unknown-tag developer$')"
[ -z "$extra" ] || fail "appstreamcli validate: $out"
out="$(appstreamcli validate-tree --no-net --pedantic "$stage" 2>&1)" || fail "appstreamcli validate-tree: $out"
out="$(desktop-file-validate "$app" 2>&1)" && [ -z "$out" ] || fail "desktop-file-validate: $out"
if command -v appstream-util >/dev/null; then
  out="$(appstream-util validate-relax --nonet "$meta" 2>&1)" || fail "appstream-util validate-relax: $out"
fi

# One id: the metainfo's, its launchable's, the entry's name and its icon's.
grep -q "<id>$id</id>" "$meta" || fail "metainfo id is not $id"
grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$meta" || fail "metainfo launches no $id.desktop"
grep -qx "Icon=$id" "$app" || fail "the entry's icon is not $id: $(grep '^Icon' "$app")"
icons="$(cd "$usr/share/icons/hicolor" && ls -d */apps/* | sed 's#.*/##' | sort -u)"
[ "$icons" = "$id.png" ] || fail "icons installed: $icons"
# The metainfo: both licences, the developer, every installed program, the version.
for want in '<project_license>MIT</project_license>' '<metadata_license>CC0-1.0</metadata_license>' \
            '<developer id=' '<content_rating type="oars-1.1"/>'; do
  grep -qF "$want" "$meta" || fail "metainfo lacks $want"
done
provided="$(sed -n 's#.*<binary>\(.*\)</binary>.*#\1#p' "$meta" | sort | tr '\n' ' ')"
installed="$(ls "$usr/bin" | sort | tr '\n' ' ')"
[ "$provided" = "$installed" ] || fail "metainfo provides $provided; installed: $installed"
version="$("$build/pxt_edit" --version | sed 's/^pxt_edit //')"
grep -q "<release version=\"$version\" date=\"[0-9-]*\"/>" "$meta" || fail "no release $version in the metainfo"
grep -q "Copyright (c) .* The PXT_EDIT developers" "$source/LICENSE" && grep -q "^MIT License" "$source/LICENSE" ||
  fail "LICENSE is not the MIT licence of The PXT_EDIT developers"

# Lintian-style checks of the tree.
for program in "$usr"/bin/*; do
  file -b "$program" | grep -q 'ELF.*, stripped' || fail "$(basename "$program") is not stripped: $(file -b "$program")"
  readelf -S "$program" | grep -qE '\.(symtab|debug_)' && fail "$(basename "$program") keeps symbols"
  [ "$(stat -c %a "$program")" = 755 ] || fail "$(basename "$program") has mode $(stat -c %a "$program")"
done
odd="$(find "$stage" -type f ! -path "$usr/bin/*" ! -perm 644)"
[ -z "$odd" ] || fail "data files not 0644: $odd"
empty="$(find "$stage" -type d -empty)"
[ -z "$empty" ] || fail "empty folders: $empty"
outside="$(cd "$stage" && find . -mindepth 1 -maxdepth 1 ! -name usr)"
[ -z "$outside" ] || fail "installed outside /usr: $outside"

# Uninstall: exactly what was installed, and the folders the install made.
uninstall
nothing_left "after an uninstall"
# A reinstall, an install over it and one uninstall: still nothing left.
install
install
uninstall
nothing_left "after an install over an install and an uninstall"
# What the install did not put there stays, with the folders it needs.
install
echo mine >"$usr/share/applications/other.desktop"
uninstall
[ "$(cd "$stage" && find . -mindepth 1 | sort | tr '\n' ' ')" = "./usr ./usr/share ./usr/share/applications ./usr/share/applications/other.desktop " ] ||
  fail "uninstall touched what it did not install: $(cd "$stage" && find . -mindepth 1 | sort | tr '\n' ' ')"
echo "ok   staged install: validators pass, one application id, stripped, no empty folders; uninstall and reinstall leave nothing behind"
