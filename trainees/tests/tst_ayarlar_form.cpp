/*
 * Drives the settings dialog TAyarlar_Form with QTest as an operator would. The tests check its
 * fixed layout, the filters on what can be typed, pasted or dropped into its edits, and what the
 * Kaydet button writes to the column-mapping file. init gives each test a fresh temporary program
 * folder and a newly shown dialog. cleanup closes the dialog and checks that closing destroyed it
 * and cleared the global Ayarlar_Form pointer. MessageBoxSpy records the boxes a save shows, so
 * saves and refusals are judged by their texts. Tests that reopen the dialog to read back what was
 * saved leave a dialog open at the end.
 */
#include "ColumnMapping.h"
#include "DataFiles.h"
#include "Fonts.h"
#include "Frm_Ayarlar_Form.h"
#include "MessageBoxSpy.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

namespace {

// The start-row edit comes first, then the nine column edits in Coloum1 to Coloum9 order.
// fillImportable relies on Edit8 being first and on the rest taking the letters A to I.
const QStringList checkedEdits = {QStringLiteral("Edit8"),           QStringLiteral("EditEgitimTuru"),
                                  QStringLiteral("EditBasTarihi"),   QStringLiteral("EditBitTarihi"),
                                  QStringLiteral("EditTc"),          QStringLiteral("EditIsim"),
                                  QStringLiteral("EditSertifikaNo"), QStringLiteral("EditVerTarihi"),
                                  QStringLiteral("EditGecTarihi"),   QStringLiteral("EditDogrulama")};
// The four extra-field edits, saved from Coloum10 on, with their "Serbest Metin" boxes saved as
// EK1 to EK4.
const QStringList extraEdits = {QStringLiteral("EditEk1"), QStringLiteral("EditEk2"), QStringLiteral("EditEk3"),
                                QStringLiteral("EditEk4")};

// A missing file reads as an empty array, so comparing before and after also shows that no file
// was written.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestAyarlarForm : public QObject
{
    Q_OBJECT

private:
    // Replaced in every init, so each test starts from an empty program folder.
    std::unique_ptr<QTemporaryDir> folder;
    // A QPointer becomes null when the dialog is destroyed. The tests use this to see that closing
    // deletes it.
    QPointer<TAyarlar_Form> dialog;

    QString mappingPath() const { return folder->filePath(ColumnMapping::fileName()); }

    // Returns null for an unknown name. frameAndLayout checks every edit it names exists before
    // other tests use them.
    QLineEdit *edit(const QString &name) const { return dialog->findChild<QLineEdit *>(name); }

    // Shows the dialog as the "Ayarlar" command does, but without its modal loop, so the
    // test can drive it.
    void open()
    {
        dialog = new TAyarlar_Form;
        dialog->show();
        // The window has to be exposed and active for key clicks, focus changes and the focus
        // checks to reach the edits.
        QVERIFY(QTest::qWaitForWindowExposed(dialog));
        dialog->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(dialog));
    }

    void writeMapping(const QByteArray &bytes)
    {
        QFile file(mappingPath());
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

    // A mapping an import can use: start row 2, columns A to I, the extra fields J to M.
    void fillImportable()
    {
        edit(QStringLiteral("Edit8"))->setText(QStringLiteral("2"));
        for (int i = 1; i < checkedEdits.size(); ++i)
            edit(checkedEdits[i])->setText(QString(QChar(u'A' + i - 1)));
        for (int i = 0; i < extraEdits.size(); ++i)
            edit(extraEdits[i])->setText(QString(QChar(u'J' + i)));
    }

    void typeInto(const QString &name, const QString &keys)
    {
        QLineEdit *target = edit(name);
        // Focus first, so the key clicks pass through the edit's input filter just as typed text
        // does.
        target->setFocus();
        QTest::keyClicks(target, keys);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts are set before any dialog is built, so the geometry checks and grabs use the
        // design font.
        Fonts::registerWindowFonts();
        QApplication::setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
        // The program's own look, so that the grab shows what the operator sees.
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
    }

    void init()
    {
        folder = std::make_unique<QTemporaryDir>();
        // Points the mapping file at the temporary folder, which mappingPath relies on.
        OrvaApp::setProgramFolder(folder->path());
        open();
    }

    void cleanup()
    {
        if (dialog)
            dialog->close();
        QTRY_VERIFY(!dialog); // closing destroys the dialog
        // Checks that the global form pointer is cleared once the dialog is destroyed.
        QVERIFY(!Ayarlar_Form);
        OrvaApp::setProgramFolder(QString());
        // Undoes what readOnlyProgramFolderSavesToTheUsersFolder sets, even if that test stopped
        // halfway.
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        qunsetenv("XDG_DATA_HOME");
    }

    void frameAndLayout()
    {
        QCOMPARE(Ayarlar_Form, dialog.data());
        QCOMPARE(dialog->windowTitle(), QStringLiteral("Ayarlar"));
        QCOMPARE(dialog->size(), QSize(574, 444));
        // Equal minimum and maximum sizes keep the dialog from being resized.
        QCOMPARE(dialog->minimumSize(), dialog->maximumSize());
        QVERIFY(!(dialog->windowFlags() & (Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint)));
        QVERIFY(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        auto *pages = dialog->findChild<QTabWidget *>(QStringLiteral("PageControl1"));
        QCOMPARE(pages->geometry(), QRect(0, 8, 574, 435));
        QCOMPARE(pages->tabText(0), QStringLiteral("Satır / Sütun Ayarları"));
        QCOMPARE(pages->tabText(1), QStringLiteral("Kullanıcı Ayarları"));
        QVERIFY(pages->tabBar()->font().bold());
        QCOMPARE(pages->currentIndex(), 0);

        const QList<QPair<QString, QRect>> geometries = {{QStringLiteral("Edit8"), {176, 29, 81, 21}},
                                                         {QStringLiteral("EditTc"), {176, 137, 81, 21}},
                                                         {QStringLiteral("EditDogrulama"), {176, 272, 81, 21}},
                                                         {QStringLiteral("EditEk1"), {359, 29, 108, 21}},
                                                         {QStringLiteral("EditEk4"), {359, 110, 108, 21}}};
        for (const auto &[name, rect] : geometries)
            QCOMPARE(edit(name)->geometry(), rect);
        for (const QString &name : checkedEdits + extraEdits) {
            QVERIFY2(edit(name), qPrintable(name));
            QCOMPARE(edit(name)->height(), 21);
        }
        const QList<QPair<QString, int>> boxes = {{QStringLiteral("CheckBox1"), 33},
                                                  {QStringLiteral("CheckBox2"), 60},
                                                  {QStringLiteral("CheckBox3"), 87},
                                                  {QStringLiteral("CheckBox4"), 115}};
        for (const auto &[name, top] : boxes) {
            auto *box = dialog->findChild<QCheckBox *>(name);
            QCOMPARE(box->pos(), QPoint(470, top));
            QCOMPARE(box->text(), QStringLiteral("Serbest Metin"));
        }
        for (const auto &[name, left, caption] :
             {std::tuple {"Button3", 176, "Kaydet"}, std::tuple {"Button4", 360, "Kapat"}}) {
            auto *button = dialog->findChild<QPushButton *>(QLatin1String(name));
            QCOMPARE(button->geometry(), QRect(left, 328, 153, 41));
            QCOMPARE(button->text(), QLatin1String(caption));
            QVERIFY(button->font().bold());
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        auto *picture = dialog->TabSheet1->findChild<QLabel *>(QStringLiteral("Image2"));
        QCOMPARE(picture->geometry(), QRect(360, 139, 153, 156));
        QVERIFY(!picture->pixmap().isNull());
        const QList<QLabel *> labels = dialog->TabSheet1->findChildren<QLabel *>();
        QStringList captions;
        for (const QLabel *label : labels) {
            if (label->objectName().startsWith(QLatin1String("Label"))) {
                captions.append(label->text());
                QVERIFY(label->font().bold());
                QCOMPARE(label->font().pixelSize(), 13);
            }
        }
        QVERIFY(captions.contains(QStringLiteral("Vari Başlangıç Satırı :")));
        QVERIFY(captions.contains(QStringLiteral("Ek Bilgi 4 :")));
        // Exactly 14 "Label…" captions on the first tab, all bold at 13 pixels.
        QCOMPARE(captions.size(), 14);

        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        // The file name carries the platform name, so grabs from different platforms do not
        // overwrite each other.
        QVERIFY(dialog->grab().save(
            QStringLiteral(ORVA_GRAB_DIR "/ayarlar_form-%1.png").arg(QGuiApplication::platformName())));
    }

    void noFileShowsTheDefaults()
    {
        // With no mapping file, every checked edit shows "Boş Geldi" and every extra edit is
        // empty.
        for (const QString &name : checkedEdits)
            QCOMPARE(edit(name)->text(), QStringLiteral("Boş Geldi"));
        for (const QString &name : extraEdits)
            QVERIFY(edit(name)->text().isEmpty());
        for (const QCheckBox *box : dialog->findChildren<QCheckBox *>())
            QVERIFY(!box->isChecked());
    }

    // A mapping every import would stop on is refused, naming the field as the tab shows it; the
    // file stays as it was and the edit gets the focus.
    void aMappingNoImportCanUseIsNotSaved_data()
    {
        QTest::addColumn<QString>("editName");
        QTest::addColumn<QString>("value"); // "<default>": as loaded without a file
        QTest::addColumn<QString>("caption");
        // The "<default>" row writes and fills nothing, so the save meets the untouched default
        // start row.
        QTest::newRow("the defaults untouched") << QStringLiteral("Edit8") << QStringLiteral("<default>")
                                                << QStringLiteral("\"Vari Başlangıç Satırı\" hiç kaydedilmemiş");
        QTest::newRow("start row 0") << QStringLiteral("Edit8") << QStringLiteral("0")
                                     << QStringLiteral("\"Vari Başlangıç Satırı\"");
        QTest::newRow("extra field empty, free text unticked")
            << QStringLiteral("EditEk2") << QString() << QStringLiteral("\"Ek Bilgi 2\" boş");
        QTest::newRow("extra field no column, free text unticked")
            << QStringLiteral("EditEk4") << QStringLiteral("Merkez") << QStringLiteral("\"Ek Bilgi 4\" \"Merkez\"");
        QTest::newRow("letter outside A to Z")
            << QStringLiteral("EditIsim") << QStringLiteral("Ş") << QStringLiteral("\"Adı Soyadı\" \"Ş\"");
        QTest::newRow("asterisk") << QStringLiteral("EditGecTarihi") << QStringLiteral("*")
                                  << QStringLiteral("\"Geçerlilik Tarihi\" \"*\"");
    }
    void aMappingNoImportCanUseIsNotSaved()
    {
        QFETCH(QString, editName);
        QFETCH(QString, value);
        QFETCH(QString, caption);
        // The other rows start from a saved file and an importable form, then spoil the one edit
        // under test.
        if (value != QLatin1String("<default>")) {
            writeMapping("[EXCEL_COLOUMS]\nStartLine=7\n");
            fillImportable();
            edit(editName)->setText(value);
        }
        const QByteArray before = readRaw(mappingPath());
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        const QString text = spy.boxes().first().text;
        QVERIFY2(text.startsWith(QStringLiteral("Ayarlar kaydedilmedi: ") + caption), qPrintable(text));
        // The refusal leaves the file byte for byte as it was.
        QCOMPARE(readRaw(mappingPath()), before);
        // QTRY, because the focus may move to the edit only after the box has closed.
        QTRY_COMPARE(dialog->focusWidget(), edit(editName));

        // Mended, it is saved; an empty extra field with "Serbest Metin" ticked is a fixed text.
        fillImportable();
        edit(QStringLiteral("EditEk3"))->clear();
        dialog->CheckBox3->setChecked(true);
        spy.clear();
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!")));
        const ColumnMapping::File file(mappingPath());
        QCOMPARE(file.value(QStringLiteral("StartLine"), QString()), QStringLiteral("2"));
        QCOMPARE(file.value(QStringLiteral("Coloum12"), QStringLiteral("<none>")), QString());
        QCOMPARE(file.value(QStringLiteral("EK3"), QString()), QStringLiteral("1"));
    }

    void grabOfTheRefusal()
    {
        fillImportable();
        edit(QStringLiteral("EditEk2"))->clear();
        QImage grabbed;
        // The observer gets each box as it is shown. The zero-delay timer runs once the box's loop
        // is running, grabs it and accepts it, so the click can return.
        MessageBoxes::setObserver([&grabbed](QMessageBox &box) {
            QTimer::singleShot(0, &box, [&grabbed, &box] {
                grabbed = box.grab().toImage();
                box.accept();
            });
        });
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        // Cleared so that later tests' boxes are not grabbed.
        MessageBoxes::setObserver({});
        QVERIFY(!grabbed.isNull());
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        QVERIFY(
            grabbed.save(QStringLiteral(ORVA_GRAB_DIR "/ayarlar-refusal-%1.png").arg(QGuiApplication::platformName())));
    }

    void columnEditsFilterWhatIsTyped()
    {
        QLineEdit *column = edit(QStringLiteral("EditEgitimTuru"));
        column->setText(QStringLiteral("B"));
        column->setFocus();
        // Puts the cursor after the letter without selecting it, so Backspace would remove the
        // letter if the filter allowed it.
        column->end(false);
        // A digit, Backspace and the clipboard keys change nothing.
        QTest::keyClick(column, Qt::Key_5);
        QTest::keyClick(column, Qt::Key_Backspace);
        column->selectAll();
        QTest::keyClick(column, Qt::Key_X, Qt::ControlModifier);
        QTest::keyClick(column, Qt::Key_V, Qt::ControlModifier);
        QCOMPARE(column->text(), QStringLiteral("B"));
        // Delete on the selected letter empties the edit; a lower-case c shows as C.
        column->selectAll();
        QTest::keyClick(column, Qt::Key_Delete);
        QCOMPARE(column->text(), QString());
        QTest::keyClick(column, Qt::Key_C);
        QCOMPARE(column->text(), QStringLiteral("C"));
        // One letter at most here; a selected letter may still be typed over.
        QTest::keyClick(column, Qt::Key_D);
        // EditEgitimTuru takes one letter at most, so D is refused while C stands.
        QCOMPARE(column->text(), QStringLiteral("C"));
        column->selectAll();
        QTest::keyClick(column, Qt::Key_Asterisk);
        QCOMPARE(column->text(), QStringLiteral("*"));

        // The start row takes digits only, two at most.
        QLineEdit *start = edit(QStringLiteral("Edit8"));
        start->clear();
        // Only digits pass, and only two of them: "1x-3 9" keeps 1 and 3, and the 9 is refused.
        typeInto(QStringLiteral("Edit8"), QStringLiteral("1x-3 9"));
        QCOMPARE(start->text(), QStringLiteral("13"));
        QTest::keyClick(start, Qt::Key_Backspace);
        QCOMPARE(start->text(), QStringLiteral("1"));

        // Extra edits take anything.
        edit(QStringLiteral("EditEk2"))->clear();
        typeInto(QStringLiteral("EditEk2"), QStringLiteral("No: 12, a"));
        QCOMPARE(edit(QStringLiteral("EditEk2"))->text(), QStringLiteral("No: 12, a"));
    }

    // Typing, every paste and a drop obey the same rules: the start row takes two digits, a
    // column edit its letters in upper case up to its length, and nothing brings a line break.
    void everyWayInObeysTheTypingRules_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("way");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("expected");
        // Each case is text in and text expected. For example, "a b\r\nc*1" into EditTc loses the
        // line break and the digit and gains upper case, giving "A BC*". A break in an extra field
        // becomes one space, as "a\r\n\r\nb" gives "a b".
        const struct
        {
            const char *name, *text, *expected;
        } cases[] = {
            {"Edit8", "12345", "12"},
            {"Edit8", "a1-b2 3", "12"},
            {"EditEgitimTuru", "abc", "A"},
            {"EditEgitimTuru", "5\nk", "K"},
            {"EditTc", "a b\r\nc*1", "A BC*"},
            {"EditDogrulama", "ş\tğ", "Ş\tĞ"},
            {"EditEk1", "metin\nStartLine=99", "metin StartLine=99"},
            {"EditEk2", "a\r\n\r\nb", "a b"},
        };
        // Each way is run with every case, except where the filter below leaves a case out.
        for (const char *way : {"Shift+Insert", "context menu", "drop", "typed"}) {
            for (const auto &c : cases) {
                // Keys type only plain characters; a typed Tab or Enter moves on or does nothing.
                const QByteArray bytes(c.text);
                // A byte below 0x20, such as \n, \r or \t, keeps a case out of the typed way.
                const bool plain = std::all_of(bytes.begin(), bytes.end(), [](char b) { return b >= 0x20; });
                if (QByteArray(way) == "typed" && !plain)
                    continue;
                QTest::addRow("%s, %s: %s", way, c.name, c.text)
                    << QString::fromLatin1(c.name) << QString::fromLatin1(way) << QString::fromUtf8(c.text)
                    << QString::fromUtf8(c.expected);
            }
        }
        QTest::newRow("Ctrl+V, Edit8") << "Edit8"
                                       << "Ctrl+V"
                                       << "9x9x9" << QStringLiteral("99");
        // The length 3 is passed explicitly so the embedded NUL becomes part of the string.
        QTest::newRow("drop, NUL into EditEk3") << "EditEk3"
                                                << "drop" << QString::fromUtf16(u"a\0b", 3) << QStringLiteral("ab");
    }
    void everyWayInObeysTheTypingRules()
    {
        QFETCH(QString, name);
        QFETCH(QString, way);
        QFETCH(QString, text);
        QFETCH(QString, expected);
        QLineEdit *target = edit(name);
        target->clear();
        target->setFocus();
        // QTRY, because focus arrives through the event loop.
        QTRY_VERIFY(target->hasFocus());
        if (way == QLatin1String("typed")) {
            // Typing the same characters one by one.
            QTest::keyClicks(target, text);
        } else if (way == QLatin1String("drop")) {
            QMimeData data;
            data.setText(text);
            const QPoint centre = target->rect().center();
            // The drag events are sent directly, in the order a real drag delivers them. The
            // acceptance check shows the edit takes drops at all.
            QDragEnterEvent enter(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &enter);
            QVERIFY(enter.isAccepted());
            QDragMoveEvent move(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &move);
            QDropEvent drop(centre, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(target, &drop);
        } else {
            QGuiApplication::clipboard()->setText(text);
            // Waits until the clipboard reports the new text before pasting.
            QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
            if (way == QLatin1String("Shift+Insert")) {
                QTest::keyClick(target, Qt::Key_Insert, Qt::ShiftModifier);
            } else if (way == QLatin1String("Ctrl+V")) {
                QTest::keyClick(target, Qt::Key_V, Qt::ControlModifier);
            } else {
                // The menu's own Paste, found by the shortcut it shows, whatever its language.
                std::unique_ptr<QMenu> menu(target->createStandardContextMenu());
                const QString shortcut = QKeySequence(QKeySequence::Paste).toString(QKeySequence::NativeText);
                QAction *paste = nullptr;
                for (QAction *action : menu->actions()) {
                    // Actions of the standard menu end in a tab followed by the shortcut, so Paste
                    // is found whatever language the menu is in.
                    if (action->text().endsWith(QLatin1Char('\t') + shortcut))
                        paste = action;
                }
                QVERIFY(paste && paste->isEnabled());
                paste->trigger();
            }
        }
        QCOMPARE(target->text(), expected);
    }

    // A multi-line paste into a free-text field lands in the file as one value: the rest of it
    // never becomes a key of its own.
    void aPastedLineBreakCannotAddAKey()
    {
        fillImportable();
        edit(QStringLiteral("Edit8"))->setText(QStringLiteral("3"));
        dialog->CheckBox1->setChecked(true);
        QLineEdit *ek1 = edit(QStringLiteral("EditEk1"));
        ek1->clear();
        ek1->setFocus();
        // The pasted text holds a CRLF and lines that look like keys of the mapping file.
        QGuiApplication::clipboard()->setText(QStringLiteral("Kurs\r\nStartLine=99\nEK1=1"));
        QTest::keyClick(ek1, Qt::Key_Insert, Qt::ShiftModifier);
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!")));

        const QByteArray raw = readRaw(mappingPath());
        const QList<QByteArray> lines = raw.split('\n');
        // No carriage return reaches the file.
        QVERIFY2(!raw.contains('\r'), raw.constData());
        QCOMPARE(lines.count("StartLine=3"), 1);
        QCOMPARE(lines.count("EK1=1"), 1); // the ticked box's, not the pasted text's
        QVERIFY2(!lines.contains("StartLine=99"), raw.constData());
        const ColumnMapping::File file(mappingPath());
        QCOMPARE(file.value(QStringLiteral("StartLine"), QString()), QStringLiteral("3"));
        // The breaks become single spaces, so the whole paste is one Coloum10 value.
        QCOMPARE(file.value(QStringLiteral("Coloum10"), QString()), QStringLiteral("Kurs StartLine=99 EK1=1"));
    }

    // Esc would drop what was typed; only "Kapat" and the close box close the dialog.
    void escDoesNotClose()
    {
        edit(QStringLiteral("EditTc"))->setText(QStringLiteral("T"));
        // Esc is sent to two edits, a button and the dialog itself.
        for (QWidget *target : {static_cast<QWidget *>(edit(QStringLiteral("EditTc"))),
                                static_cast<QWidget *>(edit(QStringLiteral("EditEk1"))),
                                static_cast<QWidget *>(dialog->Button3), static_cast<QWidget *>(dialog.data())}) {
            target->setFocus();
            QTest::keyClick(target, Qt::Key_Escape);
        }
        dialog->PageControl1->setCurrentIndex(1);
        // The second tab's edit gets an Esc as well.
        QTest::keyClick(dialog->PageControl1->widget(1)->findChild<QLineEdit *>(QStringLiteral("cxTextEdit3")),
                        Qt::Key_Escape);
        // Leaves time for any queued close to happen before visibility is checked.
        QTest::qWait(50);
        QVERIFY(dialog && dialog->isVisible());
        dialog->PageControl1->setCurrentIndex(0);
        // Esc also wrote nothing.
        QVERIFY(!QFile::exists(mappingPath()));

        // The close box still closes it.
        dialog->close();
        QTRY_VERIFY(!dialog);
        open(); // for cleanup
    }

    void typedColumnsAreSavedAsTheyStand()
    {
        // AB in the unlimited identity-number edit.
        fillImportable();
        edit(QStringLiteral("EditTc"))->clear();
        // EditTc takes more than one letter, and typed lower case shows in upper case.
        typeInto(QStringLiteral("EditTc"), QStringLiteral("ab"));
        QCOMPARE(edit(QStringLiteral("EditTc"))->text(), QStringLiteral("AB"));
        edit(QStringLiteral("Edit8"))->setText(QStringLiteral("3"));
        edit(QStringLiteral("EditEk1"))->setText(QStringLiteral("  Ankara, Türkiye  "));
        dialog->CheckBox1->setChecked(true);

        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!")));

        const QByteArray raw = readRaw(mappingPath());
        // The saved values stand as typed, blanks around the fixed text included.
        QVERIFY2(raw.contains("Coloum4=AB\n"), raw.constData());
        QVERIFY2(raw.contains("Coloum10=  Ankara, Türkiye  \n"), raw.constData());
        const ColumnMapping::File file(mappingPath());
        QCOMPARE(ColumnMapping::wholeNumber(ColumnMapping::kodlandir(file.value(QStringLiteral("Coloum4"), QString()))),
                 12);
        QCOMPARE(
            ColumnMapping::wholeNumber(ColumnMapping::kodlandir(file.value(QStringLiteral("StartLine"), QString()))),
            3);

        // A fresh dialog reads the fixed text back without the blanks around it, comma kept.
        dialog->close();
        QTRY_VERIFY(!dialog);
        open();
        QCOMPARE(edit(QStringLiteral("EditEk1"))->text(), QStringLiteral("Ankara, Türkiye"));
        QCOMPARE(edit(QStringLiteral("EditTc"))->text(), QStringLiteral("AB"));
    }

    void anEmptyColumnRefusesTheSave()
    {
        // A file is written first, so "before" has content that the refusal must keep.
        writeMapping("[EXCEL_COLOUMS]\nStartLine=2\n");
        const QByteArray before = readRaw(mappingPath());
        fillImportable();
        edit(QStringLiteral("EditVerTarihi"))->clear();
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        // An empty column gives its own message, not the "Ayarlar kaydedilmedi" refusal.
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Excel Veri Sütunları Boş Bırakılamaz!")));
        QCOMPARE(readRaw(mappingPath()), before);

        edit(QStringLiteral("EditVerTarihi"))->setText(QStringLiteral("G"));
        spy.clear();
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!")));
    }

    void freeTextFlags_data()
    {
        QTest::addColumn<int>("clicks");
        QTest::addColumn<QString>("saved");
        QTest::newRow("never clicked") << 0 << QStringLiteral("0");
        QTest::newRow("ticked") << 1 << QStringLiteral("1");
        QTest::newRow("ticked then unticked") << 2 << QStringLiteral("0");
    }
    void freeTextFlags()
    {
        QFETCH(int, clicks);
        QFETCH(QString, saved);
        fillImportable();
        for (int i = 0; i < clicks; ++i)
            QTest::mouseClick(dialog->CheckBox3, Qt::LeftButton, {}, QPoint(6, dialog->CheckBox3->height() / 2));
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        const ColumnMapping::File file(mappingPath());
        QCOMPARE(file.value(QStringLiteral("EK3"), QString()), saved);
        // fillImportable leaves CheckBox1 unticked, so EK1 is saved as 0.
        QCOMPARE(file.value(QStringLiteral("EK1"), QString()), QStringLiteral("0"));
    }

    void fileValuesAreLoadedWithTheReadingRules()
    {
        dialog->close();
        QTRY_VERIFY(!dialog);
        // Keys in any case, a quoted start row, a lower-case column letter and a value padded with
        // blanks.
        writeMapping("[EXCEL_COLOUMS]\nek2=1\ncoloum11=   Ankara, Türkiye  \nSTARTLINE=\"4\"\nColoum1=c\nEK3=0\n");
        open();
        // The quotes around "4" are dropped.
        QCOMPARE(edit(QStringLiteral("Edit8"))->text(), QStringLiteral("4"));
        // A column letter read from the file keeps its case.
        QCOMPARE(edit(QStringLiteral("EditEgitimTuru"))->text(), QStringLiteral("c"));
        // Coloum2 is missing from the file, so its edit shows the default.
        QCOMPARE(edit(QStringLiteral("EditBasTarihi"))->text(), QStringLiteral("Boş Geldi"));
        QCOMPARE(edit(QStringLiteral("EditEk2"))->text(), QStringLiteral("Ankara, Türkiye"));
        QVERIFY(dialog->CheckBox2->isChecked());
        QVERIFY(!dialog->CheckBox3->isChecked());
    }

    void comingBackFromTheSecondTabReloads()
    {
        writeMapping("[EXCEL_COLOUMS]\nColoum1=E\nColoum10=metin\nEK1=0\n");
        // Switching to the second tab and back reloads the file written after the dialog opened.
        dialog->PageControl1->setCurrentIndex(1);
        dialog->PageControl1->setCurrentIndex(0);
        QCOMPARE(edit(QStringLiteral("EditEgitimTuru"))->text(), QStringLiteral("E"));

        edit(QStringLiteral("EditEgitimTuru"))->setText(QStringLiteral("K"));
        edit(QStringLiteral("EditEk1"))->setText(QStringLiteral("kaydedilmedi"));
        // Clicked near the left edge, where the indicator is.
        QTest::mouseClick(dialog->CheckBox1, Qt::LeftButton, {}, QPoint(6, dialog->CheckBox1->height() / 2));
        QVERIFY(dialog->CheckBox1->isChecked());
        // The tab bar is clicked so that the operator's path triggers the reload, not just
        // setCurrentIndex.
        QTest::mouseClick(dialog->PageControl1->tabBar(), Qt::LeftButton, {},
                          dialog->PageControl1->tabBar()->tabRect(1).center());
        QCOMPARE(dialog->PageControl1->currentIndex(), 1);
        QTest::mouseClick(dialog->PageControl1->tabBar(), Qt::LeftButton, {},
                          dialog->PageControl1->tabBar()->tabRect(0).center());
        // Typed texts go back to the file's values; the ticked box stays ticked.
        QCOMPARE(edit(QStringLiteral("EditEgitimTuru"))->text(), QStringLiteral("E"));
        QCOMPARE(edit(QStringLiteral("EditEk1"))->text(), QStringLiteral("metin"));
        // The reload does not touch the box's state.
        QVERIFY(dialog->CheckBox1->isChecked());
    }

    void kapatClosesWithoutAQuestionAndSavesNothing()
    {
        edit(QStringLiteral("EditTc"))->setText(QStringLiteral("T"));
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button4, Qt::LeftButton);
        QTRY_VERIFY(!dialog);
        // Kapat asks nothing.
        QVERIFY(spy.boxes().isEmpty());
        // Kapat writes no file.
        QVERIFY(!QFile::exists(mappingPath()));
        open(); // for cleanup
    }

    // An installed program folder: the administrator's mapping is the first default, and the
    // save goes to the user's data folder, starting from that file.
    void readOnlyProgramFolderSavesToTheUsersFolder()
    {
        QTemporaryDir home;
        // Redirects the user's data folder into a temporary directory.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        DataFiles::setProgramFolderWritableForTests(false);
        // The administrator's file has a comment line and a second section, which must reach the
        // user's copy.
        const QByteArray administrators = "; the centre's layout\n[EXCEL_COLOUMS]\nStartLine=3\nColoum1=B\nColoum2=C\n"
                                          "Coloum3=D\nColoum4=E\nColoum5=F\nColoum6=G\nColoum7=H\nColoum8=I\n"
                                          "Coloum9=J\nColoum10=Merkez\nEK1=1\nEK2=1\nEK3=1\nEK4=1\n[Yonetici]\nNot=1\n";
        writeMapping(administrators);
        dialog->close();
        QTRY_VERIFY(!dialog);
        open();
        QCOMPARE(edit(QStringLiteral("Edit8"))->text(), QStringLiteral("3"));
        QCOMPARE(edit(QStringLiteral("EditEk1"))->text(), QStringLiteral("Merkez"));

        edit(QStringLiteral("EditEk2"))->setText(QStringLiteral("Şube"));
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!")));

        // The administrator's file stays byte for byte as it was.
        QCOMPARE(readRaw(mappingPath()), administrators);
        const QString own = home.filePath(QStringLiteral("Orva Zidizi/OrvaKimlik/ColoumSettings.ini"));
        QCOMPARE(ColumnMapping::defaultPath(), own);
        const ColumnMapping::File saved(own);
        QCOMPARE(saved.value(QStringLiteral("StartLine"), QString()), QStringLiteral("3"));
        QCOMPARE(saved.value(QStringLiteral("Coloum11"), QString()), QStringLiteral("Şube"));
        QCOMPARE(saved.value(QStringLiteral("EK1"), QString()), QStringLiteral("1"));
        // The user's copy keeps the section the dialog does not edit.
        QVERIFY(readRaw(own).contains("[Yonetici]"));

        // The next opening reads the user's copy.
        dialog->close();
        QTRY_VERIFY(!dialog);
        open();
        QCOMPARE(edit(QStringLiteral("EditEk2"))->text(), QStringLiteral("Şube"));
    }

    void anUnwritableFolderGivesTheWriteError()
    {
        // Made unwritable in a way that also holds for root: the program folder's path runs
        // through a plain file.
        const QString blocker = folder->filePath(QStringLiteral("dosya"));
        QFile plain(blocker);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        // The program folder's path runs through a file, so ColoumSettings.ini cannot be created
        // under it.
        OrvaApp::setProgramFolder(blocker);
        fillImportable();
        MessageBoxSpy spy;
        QTest::mouseClick(dialog->Button3, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        const QStringList lines = spy.boxes().first().text.split(QLatin1Char('\n'));
        QCOMPARE(lines.first(),
                 QStringLiteral("Unable to write to ")
                     + QDir::toNativeSeparators(blocker + QStringLiteral("/ColoumSettings.ini")));
        // Two lines: the path that could not be written, then the reason.
        QVERIFY2(lines.size() == 2 && lines.last().contains(QStringLiteral("klasör bulunamadı")),
                 qPrintable(spy.boxes().first().text));
        // The dialog stays open after the error, so the operator's entries are not lost.
        QVERIFY(dialog->isVisible());
    }
};

QTEST_MAIN(TestAyarlarForm)
#include "tst_ayarlar_form.moc"
