/*
 * Drives the template chooser form, TTasarim_Form, through Qt Test. Each slot builds the form over
 * a folder of .fr3 files and the fixture's trainee and account datasets, acts as an operator would
 * with clicks, double-clicks and keys, and then checks the list, the preview pages, the message
 * boxes and the designer hook. initTestCase fills one shared temporary folder and a seven-row
 * trainee table. cleanup undoes the global state the slots change and checks that no modal window
 * is left open. A modal window is handled by arming whenModal before the action that opens it,
 * because that action blocks until the window closes.
 */
#include "DataFiles.h"
#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "Frm_Tasarim_Form.h"
#include "MessageBoxSpy.h"
#include "ModalWindows.h"
#include "OrvaApp.h"
#include "PrintCheckDialog.h"
#include "PrintFixtures.h"
#include "ReportPreview.h"
#include "TemplateDesigner.h"
#include "TemplateFile.h"
#include "TraineeGrid.h"

#include <QAction>
#include <QFileDialog>
#include <QFileIconProvider>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

using namespace PrintFixtures;

namespace {

// A template whose one band prints the given text once per ticked trainee.
ReportTemplate labelled(const QString &label)
{
    // The label comes before the field expression, so each printed line reads as the label, a
    // space and the row's value. Tests compare lines such as "A KURSİYER 1", and the leading
    // letter tells which template produced a page.
    return cardTemplate(
        {text(QStringLiteral("Memo1"), QRectF(0, 0, 120, 6), label + QStringLiteral(" [frxDBDataset1.\"ISIM\"]"))});
}

// Writes raw bytes with no template check, so broken or non-template files can be put into the
// folder. A failing QVERIFY returns from this helper only, and the failure is recorded.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// Types PATH into the file dialog's name field, as a user does, and confirms it.
void chooseFile(QFileDialog *dialog, const QString &path)
{
    // Looks the name field up by its object name inside the widget-based dialog. If it is not
    // found, QVERIFY ends the helper before anything is typed.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    // Clears every view's selection so that Return acts on the typed path and not on an entry
    // highlighted in a view.
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    name->setText(path);
    QTest::keyClick(name, Qt::Key_Return);
}

// Returns the list's line texts in display order, for comparison with expected name lists.
QStringList listed(const TTasarim_Form &form)
{
    QStringList names;
    for (int i = 0; i < form.IEFileListBox1->count(); ++i)
        names.append(form.IEFileListBox1->item(i)->text());
    return names;
}

} // namespace

class TestTasarimForm : public QObject
{
    Q_OBJECT

private:
    // The trainee rows shared by every slot. Some slots change a tick and set it back.
    TraineeTable m_table;
    // Initialised after m_table because members follow their declaration order, so the address
    // taken here is of a constructed table.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    // Created once for the whole run, filled in initTestCase and used by the slots that don't make
    // their own folder.
    QTemporaryDir m_dir;

    // Hands out pointers to the members, so a change a slot makes to m_table is seen by a form
    // already built (the tick change in doubleClickPreviewsOnlyTheChosenTemplate relies on this).
    ReportDatasets datasets() const { return {&m_trainees, &m_account}; }

    // What the preview opened by ACT showed, page by page; the preview is closed again.
    QList<QStringList> previewOf(const std::function<void()> &act)
    {
        // Each page becomes one string list. An empty report yields one page with no texts, {{}},
        // which is distinct from the "(no preview)" sentinel returned when no preview opened at
        // all.
        QList<QStringList> pages;
        // Shared with whenModal, which sets it when the preview appears, so the result can tell
        // "opened and empty" from "never opened".
        auto seen = std::make_shared<bool>(false);
        const QPointer<QTimer> watch = whenModal<ReportPreview>(
            [&pages](ReportPreview *preview) {
                // Keeps only TextItem entries, in item order; items of other kinds on the page are
                // skipped.
                for (const PreparedPage &page : preview->preparedReport().pages) {
                    QStringList texts;
                    for (const PageItem &item : page.items) {
                        if (const auto *text = std::get_if<TextItem>(&item))
                            texts.append(text->plainText());
                    }
                    pages.append(texts);
                }
                // Closing the preview makes its modal loop return, so act() below can finish.
                preview->findChild<QAction *>(QStringLiteral("actionClose"))->trigger();
            },
            seen);
        // Blocks inside the preview's event loop while the callback above reads and closes it.
        act();
        if (!*seen) {
            // The watch timer was never used, so it is deleted here and cannot fire on a window
            // opened by a later test. If it is already gone, the QPointer yields null and the
            // delete does nothing.
            delete watch.data();
            return {{QStringLiteral("(no preview)")}};
        }
        return pages;
    }

    // Double-clicks the line of NAME (or the empty part of the list) with BUTTON and returns
    // what the preview showed, page by page; the preview is closed again.
    QList<QStringList> previewByDoubleClick(TTasarim_Form &form, const QString &name,
                                            Qt::MouseButton button = Qt::LeftButton)
    {
        QListWidget *list = form.IEFileListBox1;
        // The default point is 5 px above the bottom of the viewport, in the empty area below the
        // few lines these folders hold, so an empty NAME double-clicks on no line.
        QPoint where(list->viewport()->width() / 2, list->viewport()->height() - 5);
        if (!name.isEmpty()) {
            const auto items = list->findItems(name, Qt::MatchExactly);
            // An unknown name returns an empty list without clicking. This differs from both the
            // sentinel and {{}}.
            if (items.isEmpty())
                return {};
            where = list->visualItemRect(items.first()).center();
        }
        // As a real double-click: the first click selects the line.
        return previewOf([list, button, where] {
            QTest::mouseClick(list->viewport(), button, {}, where);
            QTest::mouseDClick(list->viewport(), button, {}, where);
            QTest::mouseRelease(list->viewport(), button, {}, where);
        });
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts are registered before any form exists, because layout compares pixel sizes and
        // measures label text widths.
        Fonts::registerWindowFonts();
        // Trainees 1 to 7, all ticked except number 2, so six rows print. For example, A.fr3 fills
        // one page with five of them and a second page with the seventh.
        for (int i = 1; i <= 7; ++i)
            addTrainee(m_table, i, i != 2);
        // Saved with the extension in three different cases, and one name has spaces and non-ASCII
        // letters; all three must still be listed.
        TemplateFile::save(labelled(QStringLiteral("A")), m_dir.filePath(QStringLiteral("A.fr3")));
        TemplateFile::save(labelled(QStringLiteral("B")), m_dir.filePath(QStringLiteral("b-Sertifika.FR3")));
        TemplateFile::save(labelled(QStringLiteral("C")), m_dir.filePath(QStringLiteral("Kart Ön Yüz.Fr3")));
        writeFile(m_dir.filePath(QStringLiteral("Bozuk.fr3")), "<report version=\"1\">\n<page>\n<band height=\"x\"/>");
        // The hidden file, the .txt file, the .bak file and the directory named like a template
        // must all stay out of the list.
        writeFile(m_dir.filePath(QStringLiteral(".gizli.fr3")), TemplateFile::toXml(labelled(QStringLiteral("H"))));
        writeFile(m_dir.filePath(QStringLiteral("notlar.txt")), "x");
        writeFile(m_dir.filePath(QStringLiteral("A.fr3.bak")), "x");
        QDir(m_dir.path()).mkdir(QStringLiteral("klasor.fr3"));
    }

    void cleanup()
    {
        // Undoes the overrides and the designer hook some slots set, so a failing slot cannot leak
        // them into the next.
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        qunsetenv("XDG_DATA_HOME");
        TTasarim_Form::setDesigner({});
        // A modal window still open here would mean a whenModal callback never closed what it
        // opened.
        QVERIFY(!QApplication::activeModalWidget());
    }

    void layout_data()
    {
        // One row per widget: its object name, geometry, text, font pixel size and boldness.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QRect>("geometry");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("pixelSize");
        QTest::addColumn<bool>("bold");

        QTest::newRow("Label1") << "Label1" << QRect(8, 12, 291, 14)
                                << "Yazdırmak İstediğiniz Sertifika Formunu Seçiniz!" << 12 << true;
        // The list is neither a label nor a tool button, so its text column is never compared.
        QTest::newRow("IEFileListBox1") << "IEFileListBox1" << QRect(8, 48, 378, 329) << "" << 12 << false;
        QTest::newRow("JvBitBtn2") << "JvBitBtn2" << QRect(8, 383, 107, 34) << "Form Düzenle" << 11 << false;
        QTest::newRow("JvBitBtn1") << "JvBitBtn1" << QRect(240, 383, 146, 34) << "Kapat" << 11 << false;
    }

    void layout()
    {
        QFETCH(QString, name);
        QFETCH(QRect, geometry);
        QFETCH(QString, text);
        QFETCH(int, pixelSize);
        QFETCH(bool, bold);
        // Each data row builds a fresh form, so the window-level checks below repeat for every
        // row.
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        QCOMPARE(form.windowTitle(), QStringLiteral("Sertifika Formları"));
        QCOMPARE(form.size(), QSize(394, 425));
        // Equal minimum and maximum sizes mean the window cannot be resized.
        QCOMPARE(form.minimumSize(), form.maximumSize());
        // Without close or min/max hints, the window can only be left through its own buttons.
        QVERIFY(!(form.windowFlags() & (Qt::WindowCloseButtonHint | Qt::WindowMinMaxButtonsHint)));
        auto *widget = form.findChild<QWidget *>(name);
        QVERIFY(widget);
        QCOMPARE(widget->geometry(), geometry);
        QCOMPARE(widget->font().pixelSize(), pixelSize);
        QCOMPARE(widget->font().bold(), bold);
        if (auto *label = qobject_cast<QLabel *>(widget)) {
            QCOMPARE(label->text(), text);
            // The label's whole text must fit inside its width at its own font.
            QVERIFY(label->fontMetrics().horizontalAdvance(text) <= geometry.width());
        }
        if (auto *button = qobject_cast<QToolButton *>(widget)) {
            QCOMPARE(button->text(), text);
            QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
        }
        // Tab order: the list, "Kapat", "Form Düzenle".
        auto nextTabStop = [](QWidget *from) {
            // Walks the focus chain, skipping widgets that don't take Tab focus. If none takes it,
            // the walk comes back to the starting widget and returns it.
            QWidget *next = from->nextInFocusChain();
            while (next != from && !(next->focusPolicy() & Qt::TabFocus))
                next = next->nextInFocusChain();
            return next;
        };
        QCOMPARE(nextTabStop(form.IEFileListBox1), form.JvBitBtn1);
        QCOMPARE(nextTabStop(form.JvBitBtn1), form.JvBitBtn2);
        QCOMPARE(form.JvBitBtn1->iconSize(), QSize(24, 24));
    }

    void listsTemplateFilesOfTheFolder()
    {
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        // Sorted without regard to case. If capitals sorted first, "Bozuk.fr3" would come before
        // "b-Sertifika.FR3". Compared case-blind, '-' comes before 'o', which puts "b-Sertifika"
        // first.
        QCOMPARE(listed(form),
                 (QStringList {QStringLiteral("A.fr3"), QStringLiteral("b-Sertifika.FR3"), QStringLiteral("Bozuk.fr3"),
                               QStringLiteral("Kart Ön Yüz.Fr3")}));
        QCOMPARE(form.IEFileListBox1->selectionMode(), QAbstractItemView::SingleSelection);
        // The expected line height. With a font 15 px high, max(15, 17) + 10 gives 27 px.
        const int lineHeight = std::max(form.IEFileListBox1->fontMetrics().height(), 17) + 10;
        for (int i = 0; i < form.IEFileListBox1->count(); ++i) {
            QVERIFY(!form.IEFileListBox1->item(i)->icon().isNull());
            QCOMPARE(form.IEFileListBox1->visualItemRect(form.IEFileListBox1->item(i)).height(), lineHeight);
        }
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        form.IEFileListBox1->setCurrentRow(1);
        // The saved image, with the second line selected, is for checking the look by eye.
        form.grab().save(grabPath(QStringLiteral("tasarim_form-%1.png").arg(QGuiApplication::platformName())));
    }

    // An installed program folder: the user's own templates are listed with it, and the
    // user's copy of a template stands for the program folder's. A writable program folder
    // lists its own files alone.
    void readOnlyProgramFolderListsTheUsersTemplatesToo_data()
    {
        QTest::addColumn<bool>("writable");
        QTest::addColumn<QStringList>("names");
        QTest::addColumn<QString>("kart");
        // Read-only: the user folder's Benim.fr3 joins the list, and Kart.fr3 appears once, loaded
        // from the user's copy.
        QTest::newRow("read-only") << false
                                   << QStringList {QStringLiteral("A.fr3"), QStringLiteral("Benim.fr3"),
                                                   QStringLiteral("Kart.fr3")}
                                   << "USER";
        // Writable: only the program folder's two files are listed, and Kart.fr3 is the program's.
        QTest::newRow("writable") << true << QStringList {QStringLiteral("A.fr3"), QStringLiteral("Kart.fr3")}
                                  << "PROGRAM";
    }

    void readOnlyProgramFolderListsTheUsersTemplatesToo()
    {
        QFETCH(bool, writable);
        QFETCH(QStringList, names);
        QFETCH(QString, kart);
        QTemporaryDir program;
        QTemporaryDir home;
        // Set before DataFiles::userFolder is read below, so the user folder lands inside a
        // temporary home.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        DataFiles::setProgramFolderWritableForTests(writable);
        const QString user = DataFiles::userFolder();
        // The user folder may not exist yet, so it is created before templates are saved into it.
        QVERIFY(QDir().mkpath(user));
        TemplateFile::save(labelled(QStringLiteral("A")), program.filePath(QStringLiteral("A.fr3")));
        TemplateFile::save(labelled(QStringLiteral("PROGRAM")), program.filePath(QStringLiteral("Kart.fr3")));
        TemplateFile::save(labelled(QStringLiteral("USER")), QDir(user).filePath(QStringLiteral("Kart.fr3")));
        TemplateFile::save(labelled(QStringLiteral("M")), QDir(user).filePath(QStringLiteral("Benim.fr3")));

        MessageBoxSpy boxes;
        TTasarim_Form form(datasets(), nullptr, program.path());
        QCOMPARE(listed(form), names);
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QStringList> pages = previewByDoubleClick(form, QStringLiteral("Kart.fr3"));
        QVERIFY(!pages.isEmpty());
        // The label of the first printed line tells which of the two Kart.fr3 copies was loaded.
        QCOMPARE(pages.first().first(), kart + QStringLiteral(" KURSİYER 1"));
        // The folder of the loaded path has to agree with that label.
        QCOMPARE(QFileInfo(form.reportPath()).absolutePath(), kart == QLatin1String("USER") ? user : program.path());
        QVERIFY(boxes.boxes().isEmpty());
    }

    void emptyFolderListsNothing()
    {
        QTemporaryDir empty;
        TTasarim_Form form(datasets(), nullptr, empty.path());
        // An empty folder gives an empty list rather than an error box.
        QCOMPARE(form.IEFileListBox1->count(), 0);
    }

    void doubleClickPreviewsOnlyTheChosenTemplate()
    {
        MessageBoxSpy boxes;
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QList<QStringList> a = previewByDoubleClick(form, QStringLiteral("A.fr3"));
        QCOMPARE(a.size(), 2); // six ticked rows: five and one
        // The first page opens with trainee 1; trainee 2 is unticked and so skipped.
        QCOMPARE(a.at(0).first(), QStringLiteral("A KURSİYER 1"));
        QCOMPARE(a.at(1), QStringList {QStringLiteral("A KURSİYER 7")});
        // The rows are read when the preview opens: a tick changed since is seen.
        m_table.setValue(0, Field::SEC, false);
        // With row 0 also unticked, only trainees 3 to 7 remain, and those five rows fit on one
        // page.
        const QList<QStringList> b = previewByDoubleClick(form, QStringLiteral("b-Sertifika.FR3"));
        // The tick is restored before the comparison, because a failing QCOMPARE returns at once
        // and would leave m_table changed for later slots.
        m_table.setValue(0, Field::SEC, true);
        QCOMPARE(b,
                 (QList<QStringList> {{QStringLiteral("B KURSİYER 3"), QStringLiteral("B KURSİYER 4"),
                                       QStringLiteral("B KURSİYER 5"), QStringLiteral("B KURSİYER 6"),
                                       QStringLiteral("B KURSİYER 7")}}));
        QVERIFY(boxes.boxes().isEmpty());
        // A preview does not close the chooser.
        QVERIFY(form.isVisible());
    }

    // Only the left button opens a template: a double-click of the right or middle button, as
    // when reaching for a context menu, does nothing.
    void onlyALeftDoubleClickPreviews()
    {
        MessageBoxSpy boxes;
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        for (const Qt::MouseButton button : {Qt::RightButton, Qt::MiddleButton})
            QCOMPARE(previewByDoubleClick(form, QStringLiteral("A.fr3"), button),
                     QList<QStringList> {{QStringLiteral("(no preview)")}});
        // No template was loaded by the right or middle double-clicks.
        QVERIFY(form.frxReport1().isEmpty());
        // A left double-click afterwards still previews A.fr3 on its usual two pages.
        QCOMPARE(previewByDoubleClick(form, QStringLiteral("A.fr3")).size(), 2);
        QVERIFY(boxes.boxes().isEmpty());
    }

    void nothingSelectedOrVanishedFileShowsAnEmptyReport()
    {
        MessageBoxSpy boxes;
        QTemporaryDir dir;
        TemplateFile::save(labelled(QStringLiteral("G")), dir.filePath(QStringLiteral("Gidecek.fr3")));
        TTasarim_Form form(datasets(), nullptr, dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // A double-click on the empty part of the list opens the preview with the initial report:
        // one page, no text.
        QCOMPARE(previewByDoubleClick(form, QString()), QList<QStringList> {{}});
        QVERIFY(form.frxReport1().isEmpty());
        // The file is removed after the list was filled, and its line stays in the list.
        QVERIFY(QFile::remove(dir.filePath(QStringLiteral("Gidecek.fr3"))));
        // The vanished file also gives the empty page, and no error box appears.
        QCOMPARE(previewByDoubleClick(form, QStringLiteral("Gidecek.fr3")), QList<QStringList> {{}});
        QVERIFY(boxes.boxes().isEmpty());
    }

    void brokenTemplateIsReportedAndTheChooserStays()
    {
        MessageBoxSpy boxes;
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The sentinel shows that no preview window opened for the broken file.
        QCOMPARE(previewByDoubleClick(form, QStringLiteral("Bozuk.fr3")),
                 QList<QStringList> {{QStringLiteral("(no preview)")}});
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(boxes.texts().first().startsWith(QStringLiteral("Şablon dosyası okunamadı: %1, satır 3: ")
                                                      .arg(m_dir.filePath(QStringLiteral("Bozuk.fr3")))),
                 qPrintable(boxes.texts().first()));
        QVERIFY(form.isVisible());
        // A failed load leaves nothing loaded.
        QVERIFY(form.frxReport1().isEmpty());
    }

    // Brackets nested ten thousand deep once overflowed the stack while the report was
    // prepared: now an error box names the file, the object and the limit.
    void templateNestedTooDeepIsReportedAndTheChooserStays()
    {
        MessageBoxSpy boxes;
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Derin.fr3"));
        // An empty label keeps the band's single text object, which is then overwritten with the
        // deep expression.
        ReportTemplate deep = labelled(QString());
        // The result is "[" followed by 10000 "(" then "1", 10000 ")" and "]".
        std::get<TextObject>(deep.pages[0].bands[0].objects[0].content).text = QStringLiteral("[")
            + QStringLiteral("(").repeated(10000) + QStringLiteral("1") + QStringLiteral(")").repeated(10000)
            + QStringLiteral("]");
        TemplateFile::save(deep, path);
        TTasarim_Form form(datasets(), nullptr, dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        QCOMPARE(previewByDoubleClick(form, QStringLiteral("Derin.fr3")),
                 QList<QStringList> {{QStringLiteral("(no preview)")}});
        QCOMPARE(boxes.texts().size(), 1);
        // The expression opens with 10000 parentheses, so position 65 is the first parenthesis
        // past the limit of 64 levels. The band and object names come from the fixture template.
        QVERIFY2(boxes.texts().first().startsWith(
                     QStringLiteral("Şablon hazırlanamadı: %1: MasterData1.Memo1: İfade hatası, 65. karakterde iç içe "
                                    "en çok 64 düzey olabilir")
                         .arg(QDir::toNativeSeparators(path))),
                 qPrintable(boxes.texts().first()));
        QVERIFY(form.isVisible());
    }

    void formDuzenleHandsTheLoadedTemplateToTheDesigner()
    {
        MessageBoxSpy boxes;
        QStringList calls;
        // The hook gets the loaded report and its path by reference. The recorder keeps the file
        // name and the first object's text, or an empty text when there is no page or no object.
        TTasarim_Form::setDesigner([&calls](QWidget *, ReportTemplate &report, QString &path, const ReportDatasets &) {
            const auto &band = report.pages.empty() ? DataBand() : report.pages[0].bands[0];
            calls.append(QFileInfo(path).fileName() + QLatin1Char('|')
                         + (band.objects.empty() ? QString() : std::get<TextObject>(band.objects[0].content).text));
        });
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Nothing selected: the initial empty report.
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        // Row 0 is A.fr3, so this click hands over that template and its path.
        form.IEFileListBox1->setCurrentRow(0);
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        // A vanished file: whatever was loaded last, with the file it came from.
        form.IEFileListBox1->addItem(QStringLiteral("Yok.fr3"));
        form.IEFileListBox1->setCurrentRow(form.IEFileListBox1->count() - 1);
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        QCOMPARE(calls,
                 (QStringList {QStringLiteral("|"), QStringLiteral("A.fr3|A [frxDBDataset1.\"ISIM\"]"),
                               QStringLiteral("A.fr3|A [frxDBDataset1.\"ISIM\"]")}));
        QVERIFY(boxes.boxes().isEmpty());

        // With no hook set, the button shows a single message box instead.
        TTasarim_Form::setDesigner({});
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        QCOMPARE(boxes.texts(), QStringList {QStringLiteral("Form tasarımcısı bu sürümde bulunmuyor.")});
    }

    // Enter on the list opens the selected template, as a double-click does; with nothing
    // selected, the empty report.
    void enterPreviewsTheSelectedTemplate_data()
    {
        QTest::addColumn<int>("key");
        QTest::newRow("Return") << int(Qt::Key_Return);
        QTest::newRow("keypad Enter") << int(Qt::Key_Enter);
    }

    void enterPreviewsTheSelectedTemplate()
    {
        QFETCH(int, key);
        MessageBoxSpy boxes;
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The window is activated so that key clicks reach the list.
        form.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&form));
        QListWidget *list = form.IEFileListBox1;
        QTRY_VERIFY(list->hasFocus()); // the chooser opens with the list's keys ready
        // Nothing is selected yet, so Enter opens the empty report, one page with no text.
        QCOMPARE(previewOf([&] { QTest::keyClick(list, Qt::Key(key)); }), QList<QStringList> {{}});
        // Down to the second line, "b-Sertifika.FR3", as the operator moves with the keys.
        QTest::keyClick(list, Qt::Key_Home);
        QTest::keyClick(list, Qt::Key_Down);
        QCOMPARE(list->currentItem()->text(), QStringLiteral("b-Sertifika.FR3"));
        QVERIFY(list->currentItem()->isSelected());
        const QList<QStringList> pages = previewOf([&] { QTest::keyClick(list, Qt::Key(key)); });
        // b-Sertifika.FR3 prints the same six ticked rows as A.fr3, on two pages.
        QCOMPARE(pages.size(), 2);
        QCOMPARE(pages.at(0).first(), QStringLiteral("B KURSİYER 1"));
        // The loaded path is the full path in the folder, not the bare name.
        QCOMPARE(form.reportPath(), m_dir.filePath(QStringLiteral("b-Sertifika.FR3")));
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(form.isVisible());
    }

    // "Farklı Kaydet" in the designer: the copy is in the list, chosen, when the designer
    // closes; the chooser opens it at once.
    void aCopySavedFromTheDesignerIsListedAtOnce()
    {
        MessageBoxSpy boxes;
        QTemporaryDir dir;
        TemplateFile::save(labelled(QStringLiteral("A")), dir.filePath(QStringLiteral("A.fr3")));
        TemplateFile::save(labelled(QStringLiteral("Z")), dir.filePath(QStringLiteral("Z.fr3")));
        // The real designer is used here instead of a recording hook.
        TTasarim_Form::setDesigner(&TemplateDesigner::design);
        TTasarim_Form form(datasets(), nullptr, dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // Row 0 is A.fr3, so the copy saved below holds template A.
        form.IEFileListBox1->setCurrentRow(0);
        const QString copy = dir.filePath(QStringLiteral("B Kopya.fr3"));
        auto designed = std::make_shared<bool>(false);
        whenModal<TemplateDesigner>(
            [&](TemplateDesigner *designer) {
                // Armed inside the designer's callback so it catches the file dialog that Save As
                // opens next.
                whenModal<QFileDialog>([&](QFileDialog *dialog) { chooseFile(dialog, copy); });
                // Blocks until chooseFile has accepted the typed path.
                designer->findChild<QAction *>(QStringLiteral("actionSaveAs"))->trigger();
                designer->findChild<QAction *>(QStringLiteral("actionClose"))->trigger();
            },
            designed);
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        QVERIFY(*designed);
        // On failure, the texts of any message boxes are printed to explain the missing file.
        QVERIFY2(QFileInfo::exists(copy), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        // The copy takes its sorted place between A.fr3 and Z.fr3.
        QCOMPARE(listed(form),
                 (QStringList {QStringLiteral("A.fr3"), QStringLiteral("B Kopya.fr3"), QStringLiteral("Z.fr3")}));
        QCOMPARE(form.IEFileListBox1->selectedItems().size(), 1);
        QCOMPARE(form.IEFileListBox1->selectedItems().first()->text(), QStringLiteral("B Kopya.fr3"));
        // The copy prints as template A does.
        QCOMPARE(previewByDoubleClick(form, QStringLiteral("B Kopya.fr3")).value(0).value(0),
                 QStringLiteral("A KURSİYER 1"));

        // Closed without saving: the line chosen before stays chosen.
        form.IEFileListBox1->setCurrentRow(2);
        // The designer is closed at once, without saving.
        whenModal<TemplateDesigner>([](TemplateDesigner *designer) {
            designer->findChild<QAction *>(QStringLiteral("actionClose"))->trigger();
        });
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        // No file was written, so the list still holds three lines.
        QCOMPARE(form.IEFileListBox1->count(), 3);
        QCOMPARE(form.IEFileListBox1->selectedItems().value(0)->text(), QStringLiteral("Z.fr3"));
        QVERIFY(boxes.boxes().isEmpty());
    }

    // From the main window: a double-click on a trainee's problem in the check window makes
    // that trainee the table's current row, and the grid behind the windows shows it.
    void problemDoubleClickShowsTheTraineeInTheGrid()
    {
        QTemporaryDir folder;
        TemplateFile::save(labelled(QStringLiteral("A")), folder.filePath(QStringLiteral("A.fr3")));
        OrvaApp::setProgramFolder(folder.path());
        TAna_Form main;
        for (int number = 1; number <= 3; ++number)
            addTrainee(*main.FDMemTable1, number, true);
        // Row index 1, trainee 2, gets the long name, and the check window is expected to list one
        // problem line for that trainee.
        main.FDMemTable1->setValue(1, Field::ISIM, QStringLiteral("MUHAMMED ALİ ABDÜLKADİR KARAHASANOĞLU"));
        // Starting on row 0 makes the later move to row 1 observable.
        main.FDMemTable1->setCurrentRow(0);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QTableView *grid = main.cxGrid1->view();
        QTRY_COMPARE(grid->currentIndex().row(), 0);

        int current = -1;
        int shown = -1;
        QStringList lines;
        auto checked = std::make_shared<bool>(false);
        whenModal<TTasarim_Form>([&](TTasarim_Form *chooser) {
            // The chooser has to work on the main window's own table, or the grid could not follow
            // it.
            QCOMPARE(chooser->traineeTable(), main.FDMemTable1);
            whenModal<PrintCheckDialog>(
                [&](PrintCheckDialog *check) {
                    QTableWidget *table = check->problemTable;
                    for (int line = 0; line < table->rowCount(); ++line)
                        lines.append(table->item(line, 0)->text() + QLatin1Char('|') + table->item(line, 2)->text());
                    // Double-clicks column 3 of the first problem line. The current row and the
                    // grid are read while the windows are still open.
                    const QPoint where = table->visualItemRect(table->item(0, 3)).center();
                    QTest::mouseClick(table->viewport(), Qt::LeftButton, {}, where);
                    QTest::mouseDClick(table->viewport(), Qt::LeftButton, {}, where);
                    QTest::mouseRelease(table->viewport(), Qt::LeftButton, {}, where);
                    current = main.FDMemTable1->currentRow();
                    QTRY_COMPARE(grid->currentIndex().row(), 1);
                    shown = grid->currentIndex().row();
                    main.grab().save(grabPath(QStringLiteral("grid_follows_the_check.png")));
                    // Cancel closes the check window, so the Return press returns. Kapat then
                    // closes the chooser, so the main click returns.
                    QTest::mouseClick(check->cancelButton, Qt::LeftButton);
                },
                checked);
            chooser->IEFileListBox1->setCurrentRow(0);
            QTest::keyClick(chooser->IEFileListBox1, Qt::Key_Return);
            QTest::mouseClick(chooser->JvBitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(main.JvBitBtn7, Qt::LeftButton);
        OrvaApp::setProgramFolder(QString());
        QVERIFY(*checked);
        QCOMPARE(lines, QStringList {QStringLiteral("2|İSİM SOYİSİM")});
        QCOMPARE(current, 1);
        QCOMPARE(shown, 1);
        // Waits for the global instance pointer to be cleared once the chooser is gone.
        QTRY_VERIFY(!Tasarim_Form);
    }

    // From the main window: the preview is named after the template, and its PDF export is
    // confirmed on the main window's status line, which stays when the preview is gone.
    void aSavedDocumentIsConfirmedOnTheMainWindow()
    {
        QTemporaryDir folder;
        // The template's file name is what the preview title is checked against.
        TemplateFile::save(labelled(QStringLiteral("A")), folder.filePath(QStringLiteral("Kartlar.fr3")));
        OrvaApp::setProgramFolder(folder.path());
        TAna_Form main;
        for (int number = 1; number <= 2; ++number)
            addTrainee(*main.FDMemTable1, number, true);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        const QString target = folder.filePath(QStringLiteral("kartlar-cikti.pdf"));

        QString title;
        auto previewed = std::make_shared<bool>(false);
        whenModal<TTasarim_Form>([&](TTasarim_Form *chooser) {
            whenModal<ReportPreview>(
                [&](ReportPreview *preview) {
                    title = preview->windowTitle();
                    // Armed before the export action opens the file dialog; the target is typed in
                    // and the dialog accepted without keys.
                    whenModal<QFileDialog>([&](QFileDialog *dialog) {
                        dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(target);
                        // QFileDialog declares done protected, so the call goes through the public
                        // QDialog declaration. The call is virtual, so the file dialog's own
                        // override still runs.
                        static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
                    });
                    preview->findChild<QAction *>(QStringLiteral("actionExportPdf"))->trigger();
                    // The preview is closed right after the export. The status message checked
                    // below has to outlast it.
                    preview->reject();
                },
                previewed);
            chooser->IEFileListBox1->setCurrentRow(0);
            QTest::keyClick(chooser->IEFileListBox1, Qt::Key_Return);
            QTest::mouseClick(chooser->JvBitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(main.JvBitBtn7, Qt::LeftButton);
        OrvaApp::setProgramFolder(QString());
        QVERIFY(*previewed);
        QVERIFY2(title.contains(QStringLiteral("Kartlar")), qPrintable(title));
        QVERIFY(QFileInfo::exists(target));
        const QString message = main.statusLine->currentMessage();
        QVERIFY2(message.contains(QStringLiteral("kartlar-cikti.pdf")), qPrintable(message));
        QTRY_VERIFY(!Tasarim_Form);
    }

    void kapatClosesAndDestroys()
    {
        // Allocated on the heap because Kapat destroys the form. The QPointer becomes null when
        // that happens.
        QPointer<TTasarim_Form> form = new TTasarim_Form(datasets(), nullptr, m_dir.path());
        // The constructor makes the new form the global Tasarim_Form.
        QCOMPARE(Tasarim_Form, form.data());
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
        QTest::mouseClick(form->JvBitBtn1, Qt::LeftButton);
        // Waits until the form has been destroyed.
        QTRY_VERIFY(form.isNull());
        QVERIFY(!Tasarim_Form);
    }

    void sertifikaYazOpensTheChooserModally()
    {
        TAna_Form main;
        addTrainee(*main.FDMemTable1, 1, true);
        AccountRow account;
        account.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA MERKEZ"));
        // Gives the second dataset a row, so its KURS_ADI can be read back below.
        main.frxDBDataset2->setRow(account);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        QString folder;
        bool modal = false;
        whenModal<TTasarim_Form>([&](TTasarim_Form *chooser) {
            folder = chooser->folder();
            // The chooser has to be both modal and the global instance.
            modal = chooser->isModal() && chooser == Tasarim_Form;
            // Kapat ends the chooser's modal loop, so the main button's click returns.
            QTest::mouseClick(chooser->JvBitBtn1, Qt::LeftButton);
        });
        QTest::mouseClick(main.JvBitBtn7, Qt::LeftButton);
        QVERIFY(modal);
        // The chooser lists the program folder.
        QCOMPARE(folder, OrvaApp::programFolder());
        QTRY_VERIFY(!Tasarim_Form);
        // The main window's datasets are the ones templates see.
        const ReportDatasets published = main.reportDatasets();
        // Exactly two datasets, in this order, with the names that template expressions refer to.
        QCOMPARE(published.size(), 2);
        QCOMPARE(published[0]->name(), QStringLiteral("frxDBDataset1"));
        QCOMPARE(published[0]->rowCount(), 1);
        QCOMPARE(published[1]->name(), QStringLiteral("frxDBDataset2"));
        QCOMPARE(published[1]->value(0, published[1]->fieldIndex(QStringLiteral("KURS_ADI"))).toString(),
                 QStringLiteral("ORVA MERKEZ"));
    }
};

// Creates the application object and runs the private slots in declaration order, with
// initTestCase first and cleanup after each slot.
QTEST_MAIN(TestTasarimForm)
#include "tst_tasarim_form.moc"
