#!/usr/bin/env bash
# check-install.sh BUILD_DIR: installs the build into a fresh prefix and checks that the
# installed program folder holds exactly what the build puts into build/bin, and that
# OrvaKimlik and the batch tool start there.
# What the build puts there is CMake's list BUILD_DIR/program-folder-files.txt: files that a
# user saved in build/bin (a column mapping, the account database, templates) are no build
# outputs, and are neither expected in the installed folder nor taken for missing ones.
set -euo pipefail
build=$1
here=$(cd "$(dirname "$0")" && pwd)
list="$build/program-folder-files.txt"
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
[ -s "$list" ] || { echo "FAIL: $list is missing: configure the build first"; exit 1; }
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in OrvaKimlik OrvaUpGrade orvakimlik-batch orvakimlik-render IcebergClassico.qss; do
  grep -qxF "$file" "$list" || { echo "FAIL: $file is not among the program folder's files"; exit 1; }
done
while IFS= read -r file; do
  [ -e "$build/bin/$file" ] || { echo "FAIL: $file is listed but the build did not make it"; exit 1; }
done <"$list"
# The installed folder has every file the build made beside the programs, and nothing else.
if ! diff <(sort "$list") <(cd "$prefix" && find . -type f -printf '%P\n' | sort); then
  echo "FAIL: the installed folder differs from the build's program folder (left: built, right: installed)"
  exit 1
fi
# The batch tool runs from the installed folder without a display.
env -u DISPLAY "$prefix/orvakimlik-batch" --help | grep -q "^Kullanım: orvakimlik-batch" \
  || { echo "FAIL: the installed orvakimlik-batch does not run"; exit 1; }
# ... and hands "render" to the installed orvakimlik-render, which reports the missing template.
render=$(env -u DISPLAY "$prefix/orvakimlik-batch" render "$prefix/yok.fr3" "$prefix/yok.xlsx" \
  --out "$prefix/yok.pdf" --account "$prefix/yok.json" 2>&1 || true)
grep -q "Şablon dosyası bulunamadı" <<<"$render" \
  || { echo "FAIL: the installed orvakimlik-batch does not start orvakimlik-render: $render"; exit 1; }
"$here/check-login.sh" "$prefix/OrvaKimlik"
