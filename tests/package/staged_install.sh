#!/bin/sh
# A staged install (DESTDIR) of the configured build holds exactly the
# program and its desktop files, each named after the application
# identifier, and the desktop's validators accept them. A second
# configuration with another home domain (data files only, nothing
# compiled) names its files after its own identifier.
# Usage: staged_install.sh SOURCE_DIR BUILD_DIR PROJECT_VERSION PROGRAM
set -eu
src=$1 build=$2 version=$3 program=$4
work=$(mktemp -d "${TMPDIR:-/tmp}/veltrano-staged.XXXXXX")
trap 'rm -rf "$work"' EXIT
failed=0
fail() { echo "FAIL: $*" >&2; failed=1; }

# The files a staged install for identifier ID holds, one a line, sorted.
expected_files() {
  {
    [ "$2" = with-program ] && echo usr/bin/veltrano-desktop
    echo "usr/share/applications/$1.desktop"
    echo "usr/share/metainfo/$1.metainfo.xml"
    echo usr/share/man/man1/veltrano-desktop.1
    echo "usr/share/icons/hicolor/scalable/apps/$1.svg"
    for size in 16 24 32 48 64 128 256 512; do
      echo "usr/share/icons/hicolor/${size}x$size/apps/$1.png"
    done
  } | LC_ALL=C sort
}

contains() {  # FILE TEXT
  grep -qF -- "$2" "$1" || fail "$(basename "$1") does not contain: $2"
}

# check_tree ROOT IDENTIFIER HOME_DOMAIN with-program|data-only
check_tree() {
  root=$1 id=$2 domain=$3
  expected_files "$id" "$4" >"$work/expected"
  (cd "$root" && find . ! -type d | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
  diff -u "$work/expected" "$work/actual" >&2 || fail "the files installed under $root differ as shown above"

  entry="$root/usr/share/applications/$id.desktop"
  metainfo="$root/usr/share/metainfo/$id.metainfo.xml"
  [ -f "$entry" ] && [ -f "$metainfo" ] || return 0

  out=$(desktop-file-validate "$entry" 2>&1) || true
  [ -z "$out" ] || fail "desktop-file-validate: $out"
  # The AppStream file alone, then with the tree (its launchable names an
  # entry that is there).
  for check in "validate $metainfo" "validate-tree $root"; do
    # shellcheck disable=SC2086
    out=$(appstreamcli $check --no-net --pedantic --no-color 2>&1) && rc=0 || rc=$?
    if [ "$rc" -ne 0 ] || printf '%s\n' "$out" | grep -qE '^ *[EWIP]: '; then fail "appstreamcli $check: $out"; fi
  done

  # One identity: the entry's icon and window class and the AppStream id and
  # launchable all name the same application.
  # It takes the address of a link, and links of the application's own
  # scheme (the home domain's first label) come to it.
  for line in "Icon=$id" "StartupWMClass=$id" "Exec=veltrano-desktop %u" "TryExec=veltrano-desktop" \
    "MimeType=x-scheme-handler/${domain%%.*};"; do
    grep -qxF "$line" "$entry" || fail "$id.desktop lacks the line $line"
  done
  contains "$metainfo" "<id>$id</id>"
  contains "$metainfo" "<launchable type=\"desktop-id\">$id.desktop</launchable>"
  contains "$metainfo" "<url type=\"homepage\">https://$domain/</url>"
  contains "$metainfo" "<release version=\"$version\""
}

# This build, as a package installs it.
DESTDIR="$work/stage" cmake --install "$build" --prefix /usr >/dev/null
check_tree "$work/stage" com.veltrano.desktop veltrano.com with-program
cmp -s "$program" "$work/stage/usr/bin/veltrano-desktop" || fail "usr/bin/veltrano-desktop is not $program"

# Another home domain: configure only, without the GTK layer, and install
# the data files.
cmake -S "$src" -B "$work/other" -G Ninja -DVELTRANO_HOME_DOMAIN=example.com -DVELTRANO_WITH_GTK=OFF \
  -DBUILD_TESTING=OFF -DVELTRANO_BENCHMARKS=OFF >"$work/configure.log" 2>&1 ||
  { cat "$work/configure.log" >&2; exit 1; }
DESTDIR="$work/other-stage" cmake --install "$work/other" --prefix /usr >/dev/null
check_tree "$work/other-stage" com.example.desktop example.com data-only

# The package's version is the project's.
changelog_version=$(sed -n '1s/^[^ ]* (\([^)]*\)).*/\1/p' "$src/debian/changelog")
[ "$changelog_version" = "$version" ] ||
  fail "debian/changelog is at version $changelog_version, the project at $version"

# The program is hardened as the distribution's packages are, whoever
# builds it: position-independent, full RELRO bound at start, a stack
# protector and fortified C library calls (this build optimises).
installed="$work/stage/usr/bin/veltrano-desktop"
readelf -h "$installed" | grep -q 'Type: *DYN' || fail "veltrano-desktop is not position-independent"
readelf -d "$installed" | grep -q 'FLAGS_1.*PIE' || fail "veltrano-desktop is not marked PIE"
readelf -l "$installed" | grep -q 'GNU_RELRO' || fail "veltrano-desktop has no RELRO segment"
readelf -d "$installed" | grep -qE 'BIND_NOW|FLAGS.* NOW' || fail "veltrano-desktop is not bound at start (BIND_NOW)"
symbols=$(readelf --dyn-syms -W "$installed")
printf '%s\n' "$symbols" | grep -q '__stack_chk_fail' || fail "veltrano-desktop has no stack protector"
printf '%s\n' "$symbols" | grep -E '__[a-z0-9_]+_chk\b' | grep -qv '__stack_chk' ||
  fail "veltrano-desktop calls no fortified function"

exit $failed
