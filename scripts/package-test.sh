#!/usr/bin/env bash
# Builds the Debian package in the build folder, installs it with apt-get, runs the installed
# program as an unprivileged user of its own (render, catalogue, the window from the menu entry
# under Xvfb), checks the user's book, the entries, lintian, appstreamcli and
# desktop-file-validate, removes the package and checks the book is still there.
# Needs root (CI is a throwaway machine). Prints one PASSED or FAILED line at the end.
source "$(dirname "$0")/common.sh"

TEST_USER=corvane-pkgtest
WORK=$(mktemp -d /tmp/corvane-package-test.XXXXXX)
chmod 755 "$WORK"
STEP="start"
XVFB_PID=""
WINDOW_PID=""

finish() {
  local status=$?
  [ -n "$WINDOW_PID" ] && kill "$WINDOW_PID" 2>/dev/null && wait "$WINDOW_PID" 2>/dev/null
  [ -n "$XVFB_PID" ] && kill "$XVFB_PID" 2>/dev/null && wait "$XVFB_PID" 2>/dev/null
  if [ "$status" -eq 0 ]; then
    echo "PACKAGE TEST PASSED: $DEB ($SIZE bytes; lintian: $LINTIAN_SUMMARY)"
  else
    echo "PACKAGE TEST FAILED at: $STEP"
  fi
  rm -rf "$WORK"
  exit "$status"
}
trap finish EXIT
fail() { echo "package test: $*" >&2; exit 1; }
step() { STEP=$1; echo "== $1"; }

[ "$(id -u)" -eq 0 ] || fail "must run as root (it installs the package and makes a user)"

step "build the package"
cd "$BUILD"
rm -f corvane_*.deb
cpack -G DEB >"$WORK/cpack.log" 2>&1 || { cat "$WORK/cpack.log"; fail "cpack failed"; }
VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' CMakeCache.txt)
DEB=corvane_${VERSION}_amd64.deb
[ -f "$DEB" ] || fail "no $DEB after cpack (found: $(ls ./*.deb 2>/dev/null))"
SIZE=$(stat -c %s "$DEB")
dpkg-deb -f "$DEB"
DEPENDS=$(dpkg-deb -f "$DEB" Depends)
for needed in libqt6widgets6 libsqlcipher libpq5 fonts-arphic-uming fonts-noto-cjk qt6-translations-l10n qt6-qpa-plugins; do
  grep -q "$needed" <<<"$DEPENDS" || fail "Depends lacks $needed: $DEPENDS"
done
grep -q cups-client <<<"$(dpkg-deb -f "$DEB" Recommends)" || fail "cups-client is not recommended"

step "lintian"
lintian -I --fail-on error --tag-display-limit 0 "$DEB" >"$WORK/lintian.log" 2>&1 || {
  cat "$WORK/lintian.log"; fail "lintian reports errors"; }
cat "$WORK/lintian.log"
LINTIAN_SUMMARY="$(grep -c '^E:' "$WORK/lintian.log") errors, $(grep -c '^W:' "$WORK/lintian.log") warnings, $(grep -c '^I:' "$WORK/lintian.log") infos"

step "install with apt-get"
if dpkg-query -W -f='${Status}' corvane 2>/dev/null | grep -q 'install ok installed'; then
  apt-get remove -y -qq corvane >/dev/null
fi
cp "$DEB" "$WORK/"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "$WORK/$DEB" >"$WORK/apt.log" 2>&1 || {
  cat "$WORK/apt.log"; fail "apt-get install failed"; }
for f in /usr/bin/corvane /usr/bin/corvane-mkdb /usr/share/applications/corvane.desktop \
         /usr/share/metainfo/com.corvane.Corvane.metainfo.xml /usr/share/icons/hicolor/scalable/apps/corvane.svg \
         /usr/share/icons/hicolor/48x48/apps/corvane.png /usr/share/man/man1/corvane.1.gz \
         /usr/share/man/man1/corvane-mkdb.1.gz "/usr/share/corvane/help/使用帮助.html"; do
  [ -f "$f" ] || fail "the package did not install $f"
done
[ "$(/usr/bin/corvane --version)" = "corvane $(dpkg-query -W -f='${Version}' corvane)" ] ||
  fail "corvane --version says '$(/usr/bin/corvane --version)', the package is $(dpkg-query -W -f='${Version}' corvane)"
grep -q "版本 $VERSION" "/usr/share/corvane/help/使用帮助.html" || fail "the help document does not tell the version"

step "appstreamcli validate and desktop-file-validate"
# --no-net: the home page is not fetched; everything else is checked.
appstreamcli validate --no-net /usr/share/metainfo/com.corvane.Corvane.metainfo.xml || fail "appstreamcli validate"
desktop-file-validate /usr/share/applications/corvane.desktop || fail "desktop-file-validate"

step "a fresh unprivileged user"
id "$TEST_USER" >/dev/null 2>&1 || useradd -m -s /bin/bash "$TEST_USER"
USER_HOME=$(getent passwd "$TEST_USER" | cut -d: -f6)
rm -rf "$USER_HOME"/.local "$USER_HOME"/.config "$USER_HOME"/Desktop "$USER_HOME"/*.pdf
mkdir -p "$USER_HOME/Desktop" && chown "$TEST_USER:" "$USER_HOME/Desktop"
BOOK="$USER_HOME/.local/share/corvane/data.mdb"
# Runs a command as the user with a clean environment, in the home folder; no process in between.
as_user() {
  (cd "$USER_HOME" && setpriv --reuid="$TEST_USER" --regid="$TEST_USER" --init-groups \
    env -i HOME="$USER_HOME" USER="$TEST_USER" PATH=/usr/bin:/bin LANG=C.UTF-8 ${DISPLAY:+DISPLAY=$DISPLAY} "$@")
}

step "installed corvane render as the user"
as_user corvane render --window dd --template 1 --pdf out.pdf >"$WORK/render.out" 2>"$WORK/render.err" || {
  cat "$WORK/render.out" "$WORK/render.err"; fail "corvane render failed"; }
[ -f "$BOOK" ] || fail "no book at $BOOK after the first render"
[ "$(stat -c %U "$BOOK")" = "$TEST_USER" ] || fail "$BOOK is not the user's"
grep -qF "$BOOK" "$WORK/render.err" || fail "the first start did not say where the book is: $(cat "$WORK/render.err")"
[ -s "$USER_HOME/out.pdf" ] || fail "render wrote no PDF"
as_user corvane render --window dd --template 1 --pdf out.pdf >/dev/null 2>"$WORK/render2.err" || fail "second render failed"
! grep -qF "$BOOK" "$WORK/render2.err" || fail "the second start told about the book again: $(cat "$WORK/render2.err")"

step "installed corvane catalogue as the user"
as_user corvane catalogue --window dd >"$WORK/catalogue.json" || fail "corvane catalogue failed"
/usr/bin/python3 -c 'import json,sys; json.load(open(sys.argv[1]))' "$WORK/catalogue.json" ||
  fail "catalogue did not print JSON"

step "the window from the menu entry's Exec line under Xvfb"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -ac 3>"$WORK/display" 2>"$WORK/xvfb.log" &
XVFB_PID=$!
for _ in $(seq 100); do [ -s "$WORK/display" ] && break; sleep 0.1; done
[ -s "$WORK/display" ] || fail "Xvfb did not start: $(cat "$WORK/xvfb.log")"
export DISPLAY=":$(cat "$WORK/display")"
EXEC=$(sed -n 's/^Exec=//p' /usr/share/applications/corvane.desktop | sed 's/ %[fFuUick]//g')
[ -n "$EXEC" ] || fail "the menu entry has no Exec line"
# Waits for the main window (992 × 685) of the program whose process is $WINDOW_PID.
wait_for_window() {
  for _ in $(seq 120); do
    kill -0 "$WINDOW_PID" 2>/dev/null || fail "the window's program ended: $(cat "$WORK/window.err")"
    xwininfo -root -tree 2>/dev/null | grep -q '992x685' && return 0
    sleep 0.5
  done
  fail "no main window appeared within a minute: $(cat "$WORK/window.err")"
}
stop_window() { kill "$WINDOW_PID"; wait "$WINDOW_PID" 2>/dev/null || true; WINDOW_PID=""; }
# shellcheck disable=SC2086  # Exec is a command line: split as a launcher splits it
as_user $EXEC 2>"$WORK/window.err" &
WINDOW_PID=$!
wait_for_window
MENU_ENTRY="$USER_HOME/.local/share/applications/corvane.desktop"
DESKTOP_ENTRY="$USER_HOME/Desktop/Corvane快递单打印软件(专业版).desktop"
for entry in "$MENU_ENTRY" "$DESKTOP_ENTRY"; do
  [ -f "$entry" ] || fail "the program did not write $entry"
  grep -qx 'Exec="/usr/bin/corvane"' "$entry" || fail "$entry does not start the installed program: $(grep ^Exec "$entry")"
  grep -qx 'Icon=corvane' "$entry" || fail "$entry does not name the installed icon"
  desktop-file-validate "$entry" || fail "desktop-file-validate $entry"
done
stop_window
touch -d 2001-02-03 "$MENU_ENTRY" "$DESKTOP_ENTRY"
# Again from the entry the program wrote, in the folder it names: same program, same options,
# so neither entry is rewritten.
as_user sh -c "cd \"\$(sed -n 's/^Path=//p' \"$MENU_ENTRY\")\" && exec /usr/bin/corvane" 2>"$WORK/window.err" &
WINDOW_PID=$!
wait_for_window
for entry in "$MENU_ENTRY" "$DESKTOP_ENTRY"; do
  [ "$(stat -c %Y "$entry")" = "$(date -d 2001-02-03 +%s)" ] || fail "$entry was rewritten though nothing changed"
done
stop_window
BOOK_SUM=$(sha256sum "$BOOK")

step "remove the package"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq corvane >"$WORK/apt.log" 2>&1 || {
  cat "$WORK/apt.log"; fail "apt-get remove failed"; }
[ ! -e /usr/bin/corvane ] || fail "/usr/bin/corvane is still there"
[ "$(sha256sum "$BOOK")" = "$BOOK_SUM" ] || fail "the user's book changed or went with the package"
STEP="done"
