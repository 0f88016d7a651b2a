#!/usr/bin/env bash
# Checks the Debian packages that `make package` left in BUILD_DIR without installing them: the
# control fields (Depends computed, the server package free of Qt), the files each holds and
# the libraries they need, the launcher entry, the AppStream metadata and the manual pages as
# shipped, and lintian's verdict where lintian is installed (its errors fail, the rest is
# printed).
#
#   scripts/check-packages.sh BUILD_DIR
set -euo pipefail
build=${1:?usage: check-packages.sh BUILD_DIR}

fail() {
    echo "package check FAILED: $*" >&2
    exit 1
}

shopt -s nullglob
app_debs=("$build"/plotmere_*.deb)
scan_debs=("$build"/plotmere-scan_*.deb)
shopt -u nullglob
[ ${#app_debs[@]} -eq 1 ] || fail "expected one plotmere_*.deb in $build (run make package)"
[ ${#scan_debs[@]} -eq 1 ] || fail "expected one plotmere-scan_*.deb in $build (run make package)"
app_deb=${app_debs[0]}
scan_deb=${scan_debs[0]}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for deb in "$app_deb" "$scan_deb"; do
    echo "== $(basename "$deb")"
    dpkg-deb --info "$deb"
done

# --- control fields ---
app_depends=$(dpkg-deb --field "$app_deb" Depends)
scan_depends=$(dpkg-deb --field "$scan_deb" Depends)
# dpkg-shlibdeps puts the C library and the C++ runtime in; nobody types those by hand.
for depends in "$app_depends" "$scan_depends"; do
    grep -q 'libc6 (>=' <<<"$depends" || fail "Depends was not computed by dpkg-shlibdeps: $depends"
    grep -q 'libstdc++6' <<<"$depends" || fail "Depends lacks the C++ runtime: $depends"
done
grep -q 'libqt6widgets6' <<<"$app_depends" || fail "plotmere does not depend on Qt Widgets: $app_depends"
grep -qi 'qt' <<<"$scan_depends" && fail "plotmere-scan depends on Qt: $scan_depends"
[ "$(dpkg-deb --field "$app_deb" Provides)" = plotmere-scan ] || fail "plotmere does not provide plotmere-scan"

# --- contents ---
dpkg-deb --extract "$app_deb" "$work/app"
dpkg-deb --extract "$scan_deb" "$work/scan"
app_files=(
    usr/bin/plotmere usr/bin/plotmere-scan usr/lib/plotmere/libplotmere_core.so
    usr/share/plotmere/LICENCES.txt usr/share/plotmere/GETTING-STARTED.txt
    usr/share/plotmere/PRIVACY.txt usr/share/plotmere/plotmere.png
    usr/share/applications/com.brindlework.plotmere.desktop
    usr/share/metainfo/com.brindlework.plotmere.metainfo.xml
    usr/share/icons/hicolor/48x48/apps/plotmere.png usr/share/icons/hicolor/64x64/apps/plotmere.png
    usr/share/icons/hicolor/128x128/apps/plotmere.png usr/share/icons/hicolor/256x256/apps/plotmere.png
    usr/share/man/man1/plotmere.1.gz usr/share/man/man1/plotmere-scan.1.gz
    usr/share/bash-completion/completions/plotmere-scan
    usr/share/doc/plotmere/copyright usr/share/doc/plotmere/changelog.Debian.gz
)
for file in "${app_files[@]}"; do
    [ -f "$work/app/$file" ] || fail "plotmere lacks /$file"
done
scan_files=$(cd "$work/scan" && find . -type f | sort | tr '\n' ' ')
expected="./usr/bin/plotmere-scan ./usr/share/bash-completion/completions/plotmere-scan \
./usr/share/doc/plotmere-scan/changelog.Debian.gz ./usr/share/doc/plotmere-scan/copyright \
./usr/share/man/man1/plotmere-scan.1.gz "
[ "$scan_files" = "$expected" ] || fail "plotmere-scan holds: $scan_files"

# Every library resolves, with no search path of the build machine: the program finds its core
# library in the private folder beside it, the rest come from the system.
search_path() { readelf -d "$1" | sed -nE 's/.*\((RPATH|RUNPATH)\).*\[(.*)\]/\1 \2/p'; }
[ "$(search_path "$work/app/usr/bin/plotmere")" = 'RUNPATH $ORIGIN/../lib/plotmere' ] ||
    fail "plotmere's library search path is '$(search_path "$work/app/usr/bin/plotmere")'"
for binary in app/usr/bin/plotmere app/usr/bin/plotmere-scan app/usr/lib/plotmere/libplotmere_core.so \
    scan/usr/bin/plotmere-scan; do
    if [ "$binary" != app/usr/bin/plotmere ] && [ -n "$(search_path "$work/$binary")" ]; then
        fail "$binary carries a library search path: $(search_path "$work/$binary")"
    fi
    # Read whole before matching: grep -q ending a pipe early would fail it under pipefail.
    libraries=$(ldd "$work/$binary")
    grep -q 'not found' <<<"$libraries" && fail "$binary needs a library that is not found"
done
grep -qF "=> $work/app/usr/bin/../lib/plotmere/libplotmere_core.so" <<<"$(ldd "$work/app/usr/bin/plotmere")" ||
    fail "plotmere does not find its core library in /usr/lib/plotmere"
grep -q 'libQt' <<<"$(ldd "$work/scan/usr/bin/plotmere-scan")" && fail "plotmere-scan links Qt"
[ "$(stat -c %a "$work/app/usr/lib/plotmere/libplotmere_core.so")" = 644 ] || fail "the core library is executable"
"$work/scan/usr/bin/plotmere-scan" --version

# --- desktop integration as shipped ---
desktop=$work/app/usr/share/applications/com.brindlework.plotmere.desktop
if command -v desktop-file-validate >/dev/null; then
    desktop-file-validate "$desktop" || fail "desktop-file-validate"
else
    echo "desktop-file-validate not installed: the launcher entry is not validated"
fi
grep -qx 'Exec=plotmere %f' "$desktop" || fail "the launcher entry does not pass a folder"
grep -qx 'MimeType=inode/directory;' "$desktop" || fail "the launcher entry does not take folders"
if command -v appstreamcli >/dev/null; then
    appstreamcli validate --no-net "$work/app/usr/share/metainfo/com.brindlework.plotmere.metainfo.xml" ||
        fail "appstreamcli validate"
else
    echo "appstreamcli not installed: the AppStream metadata is not validated"
fi
if command -v man >/dev/null; then
    for page in plotmere plotmere-scan; do
        warnings=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l \
            "$work/app/usr/share/man/man1/$page.1.gz" 2>&1 >/dev/null)
        [ -z "$warnings" ] || fail "man $page: $warnings"
    done
fi

# --- lintian ---
if command -v lintian >/dev/null; then
    # Errors fail; warnings and notes are printed for whoever reads the log.
    lintian --fail-on error --allow-root "$app_deb" "$scan_deb" || fail "lintian reports errors"
else
    echo "lintian not installed: the packages' policy checks are skipped"
fi
echo "package check passed: $(basename "$app_deb") and $(basename "$scan_deb")"
