#!/usr/bin/env bash
# check-package.sh BUILD_DIR GRAB_DIR [unpack]: makes the Debian package from the build and
# checks it (lintian without error or warning, the menu entries and AppStream metadata valid,
# dependencies computed from the binaries, the icons in every size). Then it installs it: with
# dpkg when run as root on a machine that does not have the package yet, removing it again at
# the end; otherwise, or with "unpack", it unpacks it into a scratch root whose program folder
# it makes read-only. It starts the installed OrvaKimlik under the C locale as an ordinary user
# (nobody, with a home of its own, when run as root) on the current X display and uses it as
# that user would (tools/drive-installed.py).
set -euo pipefail
build=$(cd "$1" && pwd)
grabs=$2
mode=${3:-install}
here=$(cd "$(dirname "$0")" && pwd)
name=orvakimlik
prefix=/opt/OrvaKimlik

scratch=$(mktemp -d /tmp/orva-package.XXXXXX)
chmod 755 "$scratch"
installed=
cleanup() {
  if [ -n "$installed" ]; then
    flock /run/lock/orvakimlik-package-test.lock dpkg --purge "$name" >/dev/null 2>&1 || true
  fi
  chmod -R u+w "$scratch" 2>/dev/null || true
  rm -rf "$scratch"
}
trap cleanup EXIT
fail() { echo "FAIL: $*"; exit 1; }
mkdir -p "$grabs"

# The package, made from the build as `cmake --build build --target package` makes it.
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$scratch/package" >"$scratch/cpack.log" 2>&1 \
  || { cat "$scratch/cpack.log"; fail "cpack could not make the package"; }
deb=$(ls "$scratch"/package/${name}_*.deb)
echo "package: $(basename "$deb"), $(du -h "$deb" | cut -f1)"

echo "lintian:"
lintian --fail-on error,warning --display-info "$deb" || fail "lintian reports an error or a warning"

depends=$(dpkg-deb -f "$deb" Depends)
echo "Depends: $depends"
for library in libqt6core6 libqt6widgets6 libqt6sql6 libcurl4 libqrencode4 libzip4 libopencv-objdetect opencv-data; do
  [[ $depends == *"$library"* ]] || fail "Depends lacks $library: shlibdeps did not look at the binaries"
done

contents="$scratch/contents"
dpkg-deb -x "$deb" "$contents"
# The program folder holds what `cmake --install` gives, nothing more and nothing less.
diff <(sort "$build/program-folder-files.txt") <(cd "$contents$prefix" && find . -type f -printf '%P\n' | sort) \
  || fail "the package's program folder differs from the build's list (left: built, right: packaged)"
for entry in "$contents"/usr/share/applications/*.desktop; do
  desktop-file-validate "$entry" || fail "$(basename "$entry") is not a valid desktop entry"
  program=$(sed -n 's/^Exec=//p' "$entry")
  [ -x "$contents$program" ] || fail "$(basename "$entry") starts $program, which the package does not hold"
done
appstreamcli validate --no-net "$contents"/usr/share/metainfo/*.xml || fail "the AppStream metadata is not valid"
for icon in tr.orva.OrvaKimlik tr.orva.OrvaUpGrade; do
  [ -f "$contents/usr/share/icons/hicolor/scalable/apps/$icon.svg" ] || fail "no scalable icon $icon"
  for side in 16 22 24 32 48 64 128 256; do
    png="$contents/usr/share/icons/hicolor/${side}x${side}/apps/$icon.png"
    [ -f "$png" ] || fail "no $side px icon $icon"
    size=$(/usr/bin/python3 -c 'import struct,sys; d=open(sys.argv[1],"rb").read(24); print("%dx%d" % struct.unpack(">II", d[16:24]))' "$png")
    [ "$size" = "${side}x${side}" ] || fail "$png is $size, not ${side}x${side}"
  done
done
QT_QPA_PLATFORM=offscreen "$build/tests/orva_grab_desktop" menu-entry "$contents/usr/share/applications/tr.orva.OrvaKimlik.desktop" \
  "$grabs/package-menu-entry.png" "$contents/usr/share/icons" || fail "the menu entry's icon is not found"

# Installed as a centre's administrator installs it, or unpacked where that is not possible.
if [ "$mode" != unpack ] && [ "$(id -u)" = 0 ] && ! dpkg-query -W -f='${Status}' "$name" 2>/dev/null | grep -q "ok installed"; then
  for _ in $(seq 1 60); do
    if flock /run/lock/orvakimlik-package-test.lock dpkg -i "$deb" >"$scratch/dpkg.log" 2>&1; then
      installed=yes
      break
    fi
    grep -q "lock" "$scratch/dpkg.log" || { cat "$scratch/dpkg.log"; fail "dpkg -i failed"; }
    sleep 5
  done
  [ -n "$installed" ] || { cat "$scratch/dpkg.log"; fail "dpkg stayed locked"; }
  root=
  echo "installed with dpkg -i"
else
  root="$scratch/root"
  cp -a "$contents" "$root"
  chmod -R a-w "$root$prefix"
  echo "unpacked into $root"
fi

# An ordinary user with a home of its own; the X display's cookie goes with it.
home="$scratch/home"
mkdir -p "$home" "$scratch/runtime" "$scratch/bin" "$scratch/grabs"
cp "$here/drive-installed.py" "$build/tests/orva_grab_desktop" "$scratch/bin/"
if [ "$(id -u)" = 0 ]; then
  user=nobody
  as_user=(runuser -u "$user" --)
else
  user=$(id -un)
  as_user=()
fi
if [ -n "${XAUTHORITY:-}" ] && [ -f "$XAUTHORITY" ]; then
  cp "$XAUTHORITY" "$home/.Xauthority"
fi
chmod 700 "$scratch/runtime"
[ "$(id -u)" = 0 ] && chown -R "$user" "$home" "$scratch/runtime" "$scratch/grabs"
if "${as_user[@]}" test -w "$root$prefix"; then
  fail "the program folder $root$prefix is writable for $user: nothing would show the user's data folder at work"
fi

data="$home/.local/share/Orva Zidizi/OrvaKimlik"
status=0
"${as_user[@]}" env -i HOME="$home" PATH=/usr/bin:/bin DISPLAY="$DISPLAY" XAUTHORITY="$home/.Xauthority" \
  XDG_RUNTIME_DIR="$scratch/runtime" LANG=C LC_ALL=C QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  dbus-run-session -- /usr/bin/python3 "$scratch/bin/drive-installed.py" \
  "$root$prefix/OrvaKimlik" "$data" "$scratch/bin/orva_grab_desktop" "$scratch/grabs" 2>"$scratch/session.log" \
  || status=$?
cp "$scratch"/grabs/*.png "$grabs/" 2>/dev/null || true
if [ "$status" != 0 ]; then
  cat "$scratch/session.log"
  fail "the installed OrvaKimlik did not work for $user"
fi
for file in ColoumSettings.ini OrvaKimlik.sqlite; do
  [ ! -e "$root$prefix/$file" ] || fail "$file was written into the program folder"
done
echo "PASS: the package installs, and OrvaKimlik runs from it for an ordinary user"
