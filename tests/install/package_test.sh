#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package from the build tree, with cpack, and checks it as
# a user's machine would meet it: what it holds, what it depends on, what
# lintian says, and the packaged programs unpacked into a throw-away root.
set -euo pipefail
build=$(realpath "$1")
version=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Under the strictest umask: the package's folders must come out 0755 all
# the same.
if ! (umask 077 && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out") >"$work/cpack.log" 2>&1; then
  cat "$work/cpack.log"
  echo "FAILED: cpack -G DEB"
  exit 1
fi
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAILED: cpack made one .deb: ${debs[*]}"; exit 1; }
deb=${debs[0]}

fail=0
check() { if ! eval "$1"; then echo "FAILED: $2"; fail=1; fi; }

dpkg-deb --contents "$deb" | awk '{print $NF}' >"$work/contents"
holds() { grep -qxE "\\./usr/$1" "$work/contents"; }
for program in recorder converter; do
  check "holds 'bin/$program'" "usr/bin/$program in the package"
  check "holds 'share/applications/$program.desktop'" "$program.desktop in the package"
  check "holds 'share/man/man1/$program.1.gz'" "manual page of $program in the package"
  for icon in scalable/apps/audiotools-$program.svg {48x48,128x128}/apps/audiotools-$program.png; do
    check "holds 'share/icons/hicolor/$icon'" "icon hicolor/$icon in the package"
  done
  check "holds 'share/metainfo/example.quillmoor.$program.metainfo.xml'" "$program's AppStream metainfo in the package"
  check "holds 'share/bash-completion/completions/$program'" "$program's bash completion in the package"
done
check "holds 'lib/([a-z0-9_-]+/)?audiotools/libcom.so'" "libcom.so in a private folder"
check "holds 'share/doc/audiotools/copyright'" "copyright file in the package"
check "holds 'share/doc/audiotools/changelog.gz'" "changelog in the package"
check "! grep -vxE '\\./|\\./usr/.*' '$work/contents'" "everything under /usr"

depends=$(dpkg-deb --field "$deb" Depends)
# Found by dpkg-shlibdeps, and what the programs load themselves.
for package in 'libc6' 'libqt6widgets6' 'libpulse0' 'libavcodec[0-9]+' 'libavformat[0-9]+' 'qt6-qpa-plugins'; do
  check "grep -qE '(^|, )$package( |,|\$)' <<<'$depends'" "Depends names $package: $depends"
done

# Qt's own dialogs speak Chinese only with Qt's translations.
check "grep -qE '(^|, )qt6-translations-l10n(,|\$)' <<<'$(dpkg-deb --field "$deb" Recommends)'" \
  "Recommends names qt6-translations-l10n"

# Neither errors nor warnings; lintian's own note about running as root is
# about the machine, not the package.
if ! lintian --fail-on error,warning "$deb" 2> >(grep -v 'running with root privileges' >&2); then
  echo "FAILED: lintian found errors or warnings"
  fail=1
fi

dpkg -x "$deb" "$work/root"
# What a software centre and a desktop read: no error and no warning.
for program in recorder converter; do
  entry=$work/root/usr/share/applications/$program.desktop
  metainfo=$work/root/usr/share/metainfo/example.quillmoor.$program.metainfo.xml
  check "desktop-file-validate '$entry'" "packaged $program.desktop passes desktop-file-validate"
  check "appstreamcli validate --no-net '$metainfo' >'$work/appstream.log' 2>&1 || { cat '$work/appstream.log'; false; }" \
    "packaged $program metainfo passes appstreamcli validate"
  # The metainfo names the entry the package installs, and its release is
  # the package's.
  check "grep -qF '<launchable type=\"desktop-id\">$program.desktop</launchable>' '$metainfo'" \
    "$program metainfo launches $program.desktop"
  check "grep -qF '<release version=\"$version\"' '$metainfo'" "$program metainfo names release $version"
done
check "grep -qx 'Exec=converter --window %F' '$work/root/usr/share/applications/converter.desktop'" \
  "converter.desktop hands the files it is opened with to the window"
for program in recorder converter; do
  packaged=$work/root/usr/bin/$program
  # No display and the X11 platform: a program that started Qt would fail.
  answer() { env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$packaged" "$@" 2>&1; }
  check "[ \"\$(answer --version)\" = '$program $version' ]" "packaged $program --version prints '$program $version'"
  # Every reader reads to the end: under pipefail, one that stopped early
  # (grep -q, head) would fail the writer with SIGPIPE.
  check "answer --help | sed -n 1p | grep -x 'usage: $program .*' >/dev/null" "packaged $program --help prints its usage"
  check "! readelf -d '$packaged' | grep -F '$build' >/dev/null" \
    "packaged $program does not look for libraries in the build tree"
  check "ldd '$packaged' | grep -F 'libcom.so => $work/root/usr/' >/dev/null" \
    "packaged $program loads the packaged libcom.so"
done

# At start the packaged converter writes wavdest.ax from itself into the
# user's data folder and loads it, against the packaged libcom.so.
home=$work/home
mkdir -p "$home"
env HOME="$home" XDG_DATA_HOME= QT_QPA_PLATFORM=offscreen LD_DEBUG=files LD_DEBUG_OUTPUT="$work/ld" \
  "$work/root/usr/bin/converter" >/dev/null 2>&1 &
converter=$!
# The module is loaded through the descriptor it was checked through, so the
# loader names it /proc/self/fd/N; the process's maps name the file.
module_loaded() { grep -qsF "$home/.local/share/audiotools/system/wavdest.ax" "/proc/$converter/maps"; }
loaded=false
for _ in $(seq 200); do
  if module_loaded; then loaded=true; break; fi
  kill -0 $converter 2>/dev/null || break
  sleep 0.05
done
kill $converter 2>/dev/null || true
wait $converter 2>/dev/null || true
check "$loaded" "packaged converter loads the wavdest.ax it wrote"
# (The throw-away root may itself lie inside the build tree.)
check "! grep -hsF 'calling init: $build/' '$work'/ld.* | grep -vF 'calling init: $work/' >/dev/null" \
  "packaged converter loads nothing from the build tree"

# The packaged converter carries its English: its command line speaks it
# unless the desktop's first language is Chinese.
mkdir -p "$work/empty" "$work/out"
nothing_to_convert() {
  env -u LANGUAGE -u LC_ALL -u LC_MESSAGES HOME="$home" XDG_DATA_HOME= "$@" \
    "$work/root/usr/bin/converter" -o "$work/out" "$work/empty" 2>&1 >/dev/null
}
check "[ \"\$(nothing_to_convert LANG=en_US.UTF-8)\" = 'No files to convert' ]" "packaged converter speaks English"
check "[ \"\$(nothing_to_convert LANG=C LANGUAGE=zh)\" = '没有可转换的文件' ]" "packaged converter speaks Chinese"

[ $fail -eq 0 ] && echo "package: all checks passed"
exit $fail
