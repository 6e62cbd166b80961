#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing OrvaKimlik needs.
# Run as root on a fresh machine; running it again changes nothing.
set -euo pipefail
export DEBIAN_FRONTEND=noninteractive

packages=(
  # toolchain
  build-essential cmake ninja-build pkg-config git
  # Qt 6: widgets, SQL, printing, SVG for the button pictures, image format plug-ins
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev libqt6svg6 qt6-qpa-plugins
  libqt6sql6-sqlite qt6-image-formats-plugins libgl-dev
  # the account database: PostgreSQL and SQL Server (ODBC through FreeTDS) drivers; the
  # PostgreSQL server the account tests start on loopback
  libqt6sql6-psql libqt6sql6-odbc unixodbc tdsodbc postgresql
  # the column mapping file's INI reader and writer; the workbook readers
  libsimpleini-dev libzip-dev libexpat1-dev libfreexl-dev libgsf-1-dev
  # real writers of the test workbooks
  libxlsxwriter-dev python3-xlwt python3-openpyxl python3-odf
  # benchmarks
  libbenchmark-dev
  # fonts the windows and layouts are designed in: Tahoma (Wine's), Arial and Times (Liberation)
  fonts-wine fonts-liberation fontconfig
  # mends Wine Tahoma's capital dotted I at build time
  python3-fonttools
  # a real X server for the GUI tests, and a look at its windows
  xvfb xauth x11-utils xdotool
  # the updater's HTTP and FTP transfers, and the FTP server its tests start on loopback
  libcurl4-openssl-dev python3-pyftpdlib
  # the photos' face detector (OpenCV's cascade classifier and the cascade files it reads);
  # real faces for its tests (astronaut.png of scikit-image's data)
  libopencv-objdetect-dev libopencv-imgproc-dev opencv-data python3-skimage
  # report engine: QR codes; the readers that check printed output (zbar, poppler); benchmarks
  libqrencode-dev zbar-tools poppler-utils libbenchmark-dev
)

missing=()
for package in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed" || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
