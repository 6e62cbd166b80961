#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing OrvaKimlik needs.
# Run as root on a fresh machine; running it again changes nothing.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # the sanitizer build of the suite and the fuzz harnesses: clang, its sanitizer and libFuzzer
  # run-times, and the symbolizer that puts names and lines in their reports
  clang libclang-rt-14-dev llvm
  # Qt 6: widgets, SQL, printing, SVG for the button pictures, image format plug-ins
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libqt6sql6-sqlite qt6-image-formats-plugins libgl-dev
  # the account database: PostgreSQL and SQL Server (ODBC through FreeTDS) drivers; the
  # PostgreSQL server the account tests start on loopback (with a certificate made by openssl);
  # the system's certificate authorities, which a server link is verified against by default
  libqt6sql6-psql libqt6sql6-odbc unixodbc tdsodbc postgresql ca-certificates
  # below the drivers, for the statement time-outs: libpq's socket, the ODBC statement handle
  libpq-dev unixodbc-dev
  # the column mapping file's INI reader and writer; the workbook readers
  libsimpleini-dev libzip-dev libexpat1-dev libfreexl-dev libgsf-1-dev
  # real writers of the test workbooks
  libxlsxwriter-dev python3-xlwt python3-openpyxl python3-odf
  # benchmarks; libgsf's command-line tool takes an .xls file's stream out as the import's floor
  libbenchmark-dev libgsf-bin
  # fonts the windows and layouts are designed in: Tahoma (Wine's), Arial and Times (Liberation)
  fonts-wine fonts-liberation fontconfig
  # mends Wine Tahoma's capital dotted I at build time
  python3-fonttools
  # a real X server for the GUI tests, and a look at its windows
  xvfb xauth x11-utils xdotool
  # the updater's HTTP and FTP transfers, the signatures of releases (Ed25519), and the FTP(S)
  # and HTTPS servers its tests start on loopback with a certificate made by openssl; strace
  # shows that a new program is synced to disk before and after it replaces the old one
  libcurl4-openssl-dev libsodium-dev python3-pyftpdlib python3-openssl openssl strace
  # the photos' face detector (OpenCV's cascade classifier and the cascade files it reads);
  # real faces for its tests (astronaut.png of scikit-image's data)
  libopencv-objdetect-dev libopencv-imgproc-dev opencv-data python3-skimage
  # report engine: QR codes; the readers that check printed output (zbar, poppler); benchmarks
  libqrencode-dev zbar-tools poppler-utils libbenchmark-dev
  # Qt's own dialogs in Turkish
  qt6-translations-l10n
  # the Debian package: its dependencies computed from the binaries, its checks, and the test
  # that uses the installed program through the accessibility interface (AT-SPI)
  dpkg-dev lintian desktop-file-utils appstream hicolor-icon-theme
  dbus dbus-bin at-spi2-core python3-pyatspi gir1.2-atspi-2.0
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
