#!/usr/bin/python3
"""drive-installed.py PROGRAM DATA-FOLDER GRAB-TOOL GRAB-FOLDER

Uses an installed OrvaKimlik as an ordinary user would, on the current X display and D-Bus
session: it reads the windows through the accessibility interface that screen readers use
(AT-SPI; the program runs with QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1), and clicks and types with
xdotool.

It passes when the login dialog comes first and the demo account opens the main window; a
column mapping saved from the settings dialog lands in DATA-FOLDER (the user's data folder);
the About dialog names that file; and Qt's own file dialog of "Aktar" shows "Aç" and "Vazgeç",
the word of every other dialog.
GRAB-TOOL (orva_grab_desktop) saves the About dialog and the file dialog into GRAB-FOLDER.
"""
import os
import subprocess
import sys
import time

import pyatspi

PROGRAM, DATA_FOLDER, GRAB_TOOL, GRAB_FOLDER = sys.argv[1:5]
LOGIN_CAPTION = "Orva Bilişim"
MAIN_CAPTION = "Orva Zidizi Yazdırma Program V.:1.1"
FILE_DIALOG_CAPTION = "Excel Veri Dosyası Seçimi"
SAVED_MESSAGE = "Satır / Sütun Ayarları Kayıt Edildi!"
TYPED = "Kurs 2026 Ankara"

log = open(os.path.join(GRAB_FOLDER, "program.log"), "w")
program = subprocess.Popen([PROGRAM], stdout=log, stderr=subprocess.STDOUT)


def fail(message):
    print("FAIL: " + message)
    application = find_application(timeout=0)
    if application is not None:
        print("The program's windows as the accessibility interface shows them:")
        for depth, node in walk(application):
            print("  " * (depth + 1) + node.getRoleName() + " " + repr(node.name))
    program.kill()
    log.close()
    print(open(os.path.join(GRAB_FOLDER, "program.log")).read())
    sys.exit(1)


def walk(node, depth=0):
    yield depth, node
    for i in range(node.childCount):
        child = node.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def showing(node):
    return node.getState().contains(pyatspi.STATE_SHOWING)


def find_application(timeout=20):
    end = time.time() + timeout
    while True:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            child = desktop.getChildAtIndex(i)
            if child is not None and child.name == "OrvaKimlik":
                return child
        if time.time() >= end:
            return None
        time.sleep(0.2)


def wait_for(what, find, timeout=20):
    end = time.time() + timeout
    while time.time() < end:
        if program.poll() is not None:
            fail("the program ended (exit code %s) while waiting for %s" % (program.returncode, what))
        application = find_application(timeout=0)
        if application is not None:
            try:
                found = find(application)
            except Exception:  # a window that closes while it is read
                found = None
            if found:
                return found
        time.sleep(0.2)
    fail("no %s within %d s" % (what, timeout))


def window(caption):
    """The top-level window captioned CAPTION, while it shows."""
    def find(application):
        for i in range(application.childCount):
            child = application.getChildAtIndex(i)
            if child is not None and child.name == caption and showing(child):
                return child
        return None
    return find


def buttons(node):
    return [n for _, n in walk(node) if n.getRoleName() == "push button" and showing(n)]


def press(node, name):
    """Clicks the button with the mouse, in its middle."""
    matches = [b for b in buttons(node) if b.name == name]
    if not matches:
        fail("no button \"%s\" in \"%s\"; its buttons: %s" % (name, node.name, [b.name for b in buttons(node)]))
    box = matches[0].queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", str(box.x + box.width // 2), str(box.y + box.height // 2))
    xdotool("click", "1")


def xdotool(*arguments):
    return subprocess.run(["xdotool", *arguments], capture_output=True, text=True).stdout.strip()


def x_window(caption_start):
    ids = xdotool("search", "--all", "--onlyvisible", "--pid", str(program.pid), "--name", caption_start).split()
    return ids[0] if ids else None


def focus(caption_start):
    """Gives the window the keyboard, with or without a window manager."""
    wid = x_window(caption_start)
    if wid is None:
        fail("no X window \"%s…\" to type into" % caption_start)
    if subprocess.run(["xdotool", "windowactivate", "--sync", wid], capture_output=True).returncode != 0:
        xdotool("windowfocus", "--sync", wid)
    time.sleep(0.3)


def grab(caption_start, name):
    wid = x_window(caption_start)
    if wid is None:
        fail("no X window \"%s…\" to grab" % caption_start)
    time.sleep(0.5)  # let it paint
    path = os.path.join(GRAB_FOLDER, name)
    subprocess.run([GRAB_TOOL, "window", wid, path], check=False)
    print("grab: " + path)


def wait_for_file(path, timeout=10):
    end = time.time() + timeout
    while time.time() < end:
        if os.path.exists(path):
            return
        time.sleep(0.2)
    fail("%s was not written" % path)


# The login dialog comes first, the main window after the demo account.
login = wait_for("login dialog \"%s\"" % LOGIN_CAPTION, window(LOGIN_CAPTION))
if window(MAIN_CAPTION)(find_application()):
    fail("the main window shows before the login")
focus("Orva Bili")
xdotool("type", "--delay", "30", "demo")
xdotool("key", "Tab")
xdotool("type", "--delay", "30", "demo")
xdotool("key", "Tab", "space")
main = wait_for("main window after the demo login", window(MAIN_CAPTION))
print("PASS: the demo account logs in to the installed program")
wait_for_file(os.path.join(DATA_FOLDER, "OrvaKimlik.sqlite"))
print("PASS: the embedded account database is in the user's data folder")

# A mapping saved from the settings dialog: a usable mapping set into the left column (start
# row, then the nine columns A to I, top to bottom), the first extra field's "Serbest Metin"
# ticked and a fixed text typed into that field (the right column's top edit), then "Kaydet".
# The tab refuses a mapping no import could use.
press(main, "Ayarlar")
settings = wait_for("settings dialog \"Ayarlar\"", window("Ayarlar"))
dialog_x = settings.queryComponent().getExtents(pyatspi.DESKTOP_COORDS).x
edits = []
columns = []
free_text_boxes = []
for _, node in walk(settings):
    if not showing(node):
        continue
    box = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    if node.getRoleName() == "text":
        (edits if box.x - dialog_x > 300 else columns).append((box.y, node))
    elif node.getRoleName() == "check box" and node.name == "Serbest Metin":
        free_text_boxes.append((box.y, node))
if not edits or len(columns) != 10 or not free_text_boxes:
    fail("the settings dialog lacks its edits: %d left, %d right, %d boxes"
         % (len(columns), len(edits), len(free_text_boxes)))
for value, (_, node) in zip(["2"] + [chr(ord("A") + i) for i in range(9)], sorted(columns, key=lambda p: p[0])):
    node.queryEditableText().setTextContents(value)
for _, node in edits:
    node.queryEditableText().setTextContents("")
top_box = min(free_text_boxes, key=lambda pair: pair[0])[1]
extent = top_box.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
focus("Ayarlar")
xdotool("mousemove", "--sync", str(extent.x + 6), str(extent.y + extent.height // 2))
xdotool("click", "1")
for _, node in sorted(free_text_boxes, key=lambda p: p[0])[1:]:
    extent = node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    xdotool("mousemove", "--sync", str(extent.x + 6), str(extent.y + extent.height // 2))
    xdotool("click", "1")
first_extra = min(edits, key=lambda pair: pair[0])[1]
first_extra.queryComponent().grabFocus()
time.sleep(0.3)
xdotool("type", "--delay", "30", TYPED)
press(settings, "Kaydet")


def saved_message(application):
    for _, node in walk(application):
        if node.name == SAVED_MESSAGE and showing(node):
            box = node
            while box is not None and box.getRoleName() not in ("alert", "dialog"):
                box = box.parent
            return box
    return None


message = wait_for("message \"%s\"" % SAVED_MESSAGE, saved_message)
ok = buttons(message)
if len(ok) != 1:
    fail("the message box has not one button but %s" % [b.name for b in ok])
press(message, ok[0].name)
mapping = os.path.join(DATA_FOLDER, "ColoumSettings.ini")
wait_for_file(mapping)
content = open(mapping, encoding="utf-8").read()
if "Coloum10=" + TYPED not in content or "StartLine=2" not in content or "EK1=1" not in content:
    fail("the saved mapping lacks the typed text:\n" + content)
print("PASS: the mapping saved from the settings dialog is in " + mapping)
press(settings, "Kapat")
wait_for("settings dialog to close", lambda application: not window("Ayarlar")(application))

# The About dialog names the files in use.
press(main, "Bilgi")
about = wait_for("About dialog \"Bilgi\"", window("Bilgi"))
texts = []
for _, node in walk(about):
    try:
        text = node.queryText()
        texts.append(text.getText(0, text.characterCount))
    except NotImplementedError:
        pass
shown_mapping = "~" + mapping[len(os.environ["HOME"]):] if mapping.startswith(os.environ["HOME"] + "/") else mapping
if not any(shown_mapping in text for text in texts):
    fail("the About dialog does not name %s: %s" % (mapping, texts))
print("PASS: the About dialog names the mapping in use")
grab("Bilgi", "package-about-xcb.png")
press(about, "Kapat")
wait_for("About dialog to close", lambda application: not window("Bilgi")(application))

# Qt's own file dialog in Turkish, although the program runs under the C locale.
press(main, "Aktar")
dialog = wait_for("file dialog \"%s\"" % FILE_DIALOG_CAPTION, window(FILE_DIALOG_CAPTION))
names = [b.name for b in buttons(dialog)]
for expected in ("Aç", "Vazgeç"):
    if expected not in names:
        fail("the file dialog has no button \"%s\"; its buttons: %s" % (expected, names))
print("PASS: the file dialog's buttons read %s" % names)
grab("Excel Veri Dosyas", "package-file-dialog-xcb.png")
press(dialog, "Vazgeç")
wait_for("file dialog to close", lambda application: not window(FILE_DIALOG_CAPTION)(application))

program.terminate()
program.wait(timeout=10)
log.close()
print("PASS: the installed OrvaKimlik works for an ordinary user")
