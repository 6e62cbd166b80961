#!/usr/bin/env bash
# check_durable_install.sh TST_UPGRADE: runs the updater's download test under strace and checks,
# in the system calls it made, that the new program reached the disk before it replaced the old
# one (fsync of the downloaded file, then the rename), with the program folder synced after the
# rename, so that a power cut at any moment leaves a whole program under its name; and that the
# version was recorded the same way, only after the program was in place.
set -euo pipefail
test_binary=$1
log=$(mktemp)
trap 'rm -f "$log"' EXIT
# LeakSanitizer cannot run under ptrace; in a sanitizer build the same test runs untraced with
# the leak check as tst_upgrade, so here, and only here, it is off.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" QT_QPA_PLATFORM=offscreen strace -f -qq -y -e trace=fsync,fdatasync,rename,renameat,renameat2 -o "$log" \
  "$test_binary" "downloadInstallsStartsAndRecords:replaces the installed program" >/dev/null
/usr/bin/python3 - "$log" <<'PY'
import os, re, sys

calls = []
for line in open(sys.argv[1], encoding="utf-8", errors="replace"):
    m = re.search(r"\b(f(?:data)?sync)\((\d+)<([^>]*)>\)\s*=\s*(-?\d+)", line)
    if m:
        calls.append(("sync", m.group(3), int(m.group(4))))
        continue
    m = re.search(r"\b(rename(?:at2?)?)\((.*)\)\s*=\s*(-?\d+)", line)
    if m:
        paths = re.findall(r'"((?:[^"\\]|\\.)*)"', m.group(2))
        if len(paths) >= 2:
            calls.append(("rename", (paths[0], paths[1]), int(m.group(3))))


def replaced(suffix, name):
    found = [i for i, c in enumerate(calls)
             if c[0] == "rename" and c[2] == 0 and c[1][0].endswith(suffix) and c[1][1].endswith("/" + name)]
    if len(found) != 1:
        sys.exit("FAIL: expected one rename of a new %s into place, found %d" % (name, len(found)))
    return found[0]


def check(at, what):
    source, target = calls[at][1]
    folder = os.path.dirname(target)
    problems = []
    if not any(c[0] == "sync" and c[2] == 0 and c[1] == source for c in calls[:at]):
        problems.append("the new %s was not synced before the rename" % what)
    if not any(c[0] == "sync" and c[2] == 0 and c[1] == folder for c in calls[at + 1:]):
        problems.append("the folder of the %s was not synced after the rename" % what)
    return problems


program = replaced(".indiriliyor", "OrvaKimlik")
record = replaced(".kaydediliyor", "Orva Zidizi.ini")
problems = check(program, "program") + check(record, "recorded version")
if record < program:
    problems.append("the version was recorded before the program was in place")
if problems:
    sys.exit("FAIL: " + "; ".join(problems))
print("PASS: fsync(%s), rename -> %s, fsync(folder); then the recorded version the same way"
      % (os.path.basename(calls[program][1][0]), calls[program][1][1]))
PY
