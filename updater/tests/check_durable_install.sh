#!/usr/bin/env bash
# check_durable_install.sh TST_UPGRADE: runs the updater's download test under strace and checks,
# in the system calls it made, that the new program reached the disk before it replaced the old
# one (fsync of the downloaded file, then the rename), with the program folder synced before and
# after the rename, so that a power cut at any moment leaves a whole program under its name.
set -euo pipefail
test_binary=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# LeakSanitizer cannot run under ptrace; in a sanitizer build the same test runs untraced with
# the leak check as tst_upgrade, so here, and only here, it is off.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=offscreen strace -f -qq -y -e trace=fsync,fdatasync,rename,renameat,renameat2,linkat -o "$log" \
  "$test_binary" "downloadInstallsStartsAndRecords:replaces the installed program" >/dev/null
/usr/bin/python3 - "$log" <<'PY'
import os, re, sys

# Qt writes a temporary file unnamed (O_TMPFILE) and links its name in later, so the file may be
# synced under its descriptor before it has the name it is renamed from; linkat tells which.
calls = []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.search(r"\b(f(?:data)?sync)\((\d+)<([^>]*)>(?:\(deleted\))?\)\s*=\s*(-?\d+)", line)
    if m:
        calls.append(("sync", (m.group(2), m.group(3)), int(m.group(4))))
        continue
    m = re.search(r'\blinkat\(.*"/proc/self/fd/(\d+)".*"((?:[^"\\]|\\.)*)".*\)\s*=\s*(-?\d+)', line)
    if m:
        calls.append(("link", (m.group(1), m.group(2)), int(m.group(3))))
        continue
    m = re.search(r"\b(rename(?:at2?)?)\((.*)\)\s*=\s*(-?\d+)", line)
    if m:
        paths = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))
        if len(paths) >= 2:
            calls.append(("rename", (paths[0], paths[1]), int(m.group(3))))

installs = [i for i, c in enumerate(calls)
            if c[0] == "rename" and c[1][0].endswith(".indiriliyor") and c[1][1].endswith("/OrvaKimlik") and c[2] == 0]
if len(installs) != 1:
    sys.exit("FAIL: expected one rename of a downloaded program into place, found %d" % len(installs))
at = installs[0]
source, target = calls[at][1]
folder = os.path.dirname(target)
descriptors = {c[1][0] for c in calls[:at] if c[0] == "link" and c[1][1] == source and c[2] == 0}
synced_file = any(c[0] == "sync" and c[2] == 0
                  and (c[1][1] == source or (c[1][0] in descriptors and c[1][1].startswith(folder + "/#")))
                  for c in calls[:at])
folder_before = any(c[0] == "sync" and c[1][1] == folder and c[2] == 0 for c in calls[:at])
folder_after = any(c[0] == "sync" and c[1][1] == folder and c[2] == 0 for c in calls[at + 1:])
problems = []
if not synced_file:
    problems.append("the downloaded file was not synced before the rename")
if not folder_before:
    problems.append("the program folder was not synced before the rename")
if not folder_after:
    problems.append("the program folder was not synced after the rename")
if problems:
    sys.exit("FAIL: " + "; ".join(problems))
print("PASS: fsync(%s), fsync(%s), rename -> %s, fsync(%s)" % (os.path.basename(source), folder, target, folder))
PY
