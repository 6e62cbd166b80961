#!/usr/bin/env bash
# check-install.sh BUILD_DIR: installs the build into a fresh prefix and checks that the
# installed program folder holds the programs and their files and that OrvaKimlik starts there.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in OrvaKimlik IcebergClassico.qss; do
  [ -e "$prefix/$file" ] || { echo "FAIL: $file is not in the installed program folder"; ls -la "$prefix"; exit 1; }
done
# Whatever the build folder has beside the programs, the installed folder has too.
# The embedded account database is made by the program on its first start, not installed.
for file in "$build"/bin/*; do
  case "$(basename "$file")" in OrvaKimlik.sqlite*) continue ;; esac
  [ -e "$prefix/$(basename "$file")" ] || { echo "FAIL: $(basename "$file") was not installed"; exit 1; }
done
# The batch tool runs from the installed folder without a display.
env -u DISPLAY "$prefix/orvakimlik-batch" --help | grep -q "^Kullanım: orvakimlik-batch" \
  || { echo "FAIL: the installed orvakimlik-batch does not run"; exit 1; }
"$here/check-login.sh" "$prefix/OrvaKimlik"
