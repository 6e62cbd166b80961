// The designer driven through its widgets: open a layout, move an object with the keyboard and
// the mouse, edit text and font, undo and redo, save and reload; add every kind of object, save
// as a new file and preview over the trainees; unsaved changes are asked about on closing.

#include "DataFiles.h"
#include "DesignerCanvas.h"
#include "DesignerFixtures.h"
#include "DesignerPanels.h"
#include "Fonts.h"
#include "Frm_Tasarim_Form.h"
#include "MessageBoxSpy.h"
#include "ModalWindows.h"
#include "OrvaApp.h"
#include "ReportPreview.h"
#include "TemplateDesigner.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>

#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>

using namespace DesignerFixtures;

// Registering ObjectRef and RichTextObject as metatypes is what lets QTest::addColumn and QFETCH
// carry them as test data in grabs_data and richTextSurvivesTheEditor_data.
Q_DECLARE_METATYPE(ObjectRef)
Q_DECLARE_METATYPE(RichTextObject)

namespace {

// Looks the object up by object name among all descendants of PARENT, so the first match wins if
// two share a name. A missing name ends the whole test run through qFatal, not just the current
// test, so the result is never null.
template<typename T> T *child(QWidget *parent, const char *name)
{
    T *found = parent->findChild<T *>(QLatin1String(name));
    if (!found)
        qFatal("no %s", name);
    return found;
}

// A disabled action is reported as a failure with the action's name and is then not triggered.
// QVERIFY2 only leaves this helper, so the calling test goes on with its next step.
void trigger(TemplateDesigner &designer, const char *action)
{
    QAction *found = child<QAction>(&designer, action);
    QVERIFY2(found->isEnabled(), action);
    found->trigger();
}

// The result of TemplateFile::load is not looked at. A file that cannot be read shows up only as a
// report that differs from what the comparison expects.
ReportTemplate loaded(const QString &path)
{
    ReportTemplate report;
    TemplateFile::load(report, path);
    return report;
}

// The first text object of the first page, whatever layout it is.
ObjectRef firstText(const ReportTemplate &report)
{
    // Bands are searched in order, and objects within each band in order, so the text drawn
    // earliest on the first band that has one is chosen. A page without any text object gives a
    // default ObjectRef, which editSaveReload rejects through isValid.
    const auto &bands = report.pages.at(0).bands;
    for (int b = 0; b < int(bands.size()); ++b) {
        for (int i = 0; i < int(bands[size_t(b)].objects.size()); ++i) {
            if (std::holds_alternative<TextObject>(bands[size_t(b)].objects[size_t(i)].content))
                return {0, b, i};
        }
    }
    return {};
}

ReportObject &objectAt(ReportTemplate &report, ObjectRef ref)
{
    // Indexes without checks, so REF must name an existing object. It returns a reference into
    // REPORT, so edits through it change that report in place.
    return report.pages[size_t(ref.page)].bands[size_t(ref.band)].objects[size_t(ref.index)];
}

// Types PATH into the file dialog's name field, as a user does, and confirms it.
void chooseFile(QFileDialog *dialog, const QString &path)
{
    // The field is found by its Qt object name, so this only works when the dialog is built from
    // Qt's own widgets. With no such field the check fails and nothing is typed.
    auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    QVERIFY(name);
    name->setFocus();
    // What typing does: the name replaces any file picked in the list.
    for (QAbstractItemView *view : dialog->findChildren<QAbstractItemView *>())
        if (view->selectionModel())
            view->selectionModel()->clearSelection();
    // The full path is typed, not just a name, so the dialog's current folder does not decide
    // where the file goes.
    name->setText(path);
    // Return accepts the dialog just as the Save or Open button would.
    QTest::keyClick(name, Qt::Key_Return);
}

// Replaces the content of a spin box as a user types it, and confirms with Enter.
void typeInto(QAbstractSpinBox *box, double value)
{
    box->setFocus();
    // Ctrl+A selects the old value, so the typed text replaces it instead of being added to it.
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    // The value is written in the box's own locale. Under a locale with a decimal comma, 12.25 is
    // typed as "12,25", which the box then parses back to 12.25.
    QTest::keyClicks(box, box->locale().toString(value));
    // Enter commits the value, which is what turns the edit into a change of the document.
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

// All tests share one trainee table of three rows, one account row and one temporary folder. The
// folder holds the fixture templates, the per-test copies, the settings file and the logo.
class TestTemplateDesigner : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    // Built with a pointer to m_table, which is declared just above and so already exists when
    // this member is constructed.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    // Removed with everything in it when the test object is destroyed. Every copy the tests save
    // lives here.
    QTemporaryDir m_dir;
    // Filled in by initTestCase. Tests that pick a picture in a file dialog type this path.
    QString m_pngPath;

    // Pointers to this object's members, so no designer built from them may outlive the test
    // object.
    ReportDatasets datasets() const { return {&m_trainees, &m_account}; }

    QString copyOf(const QString &source, const QString &name)
    {
        const QString path = m_dir.filePath(name);
        // QFile::copy does not overwrite an existing file, and several rows reuse the same copy
        // name, so the old copy is removed first.
        QFile::remove(path);
        if (!QFile::copy(source, path))
            qFatal("cannot copy %s", qPrintable(source));
        // Owner read and write are set because a source from an installed program folder may be
        // read-only. Without this the copy would inherit that and saving to it would fail.
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
        return path;
    }

    void show(TemplateDesigner &designer)
    {
        // A fixed size keeps the canvas layout, and so the mouse positions and the saved grabs,
        // the same on every run.
        designer.resize(1280, 900);
        designer.show();
        // Input is only sent once the window is exposed. Keys and clicks sent before that can be
        // lost.
        QVERIFY(QTest::qWaitForWindowExposed(&designer));
    }

    // Selects REF with Tab, as a keyboard user would.
    void tabTo(TemplateDesigner &designer, ObjectRef ref)
    {
        DesignerCanvas *canvas = designer.canvas();
        canvas->setFocus();
        // Each Tab moves the selection on by one. The 200-press cap ends the loop when REF is
        // never reached, and the check below then reports it.
        for (int i = 0; i < 200 && canvas->selection() != ref; ++i)
            QTest::keyClick(canvas, Qt::Key_Tab);
        QVERIFY(canvas->selection() == ref);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The file dialogs remember their folders in the user's settings: a file of the test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        // Registered before any designer is built, so text is laid out with the same fonts on
        // every machine.
        Fonts::registerWindowFonts();
        for (int i = 1; i <= 3; ++i)
            addTrainee(m_table, i, true);
        AccountRow account;
        account.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA MERKEZ"));
        m_account.setRow(account);
        // Two fixture templates are written once here. Later tests never edit these files
        // directly; they open copies made with copyOf.
        TemplateFile::save(cardLayout(), m_dir.filePath(QStringLiteral("kart-kaynak.fr3")));
        TemplateFile::save(everyKind(), m_dir.filePath(QStringLiteral("her-tur.fr3")));
        QImage logo(120, 60, QImage::Format_ARGB32);
        // A 120 × 60 logo, so a test can check the picture's size after it is loaded.
        logo.fill(QColor(200, 30, 40, 200));
        m_pngPath = m_dir.filePath(QStringLiteral("logo.png"));
        QVERIFY(logo.save(m_pngPath, "PNG"));
    }

    // Every test must leave no modal window behind. A dialog whose whenModal handler never closed
    // it makes this check fail.
    void cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

    void editSaveReload_data()
    {
        QTest::addColumn<QString>("source");
        // The card fixture always gives a row, whatever program templates are present.
        QTest::newRow("card fixture") << m_dir.filePath(QStringLiteral("kart-kaynak.fr3"));
        for (const QString &path : programTemplates())
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << path;
    }

    void editSaveReload()
    {
        QFETCH(QString, source);
        MessageBoxSpy boxes;
        // Edits go to a copy, so the source file is never changed and every data row starts from
        // the same bytes.
        const QString path = copyOf(source, QStringLiteral("duzenlenen.fr3"));
        const ReportTemplate original = loaded(path);
        const ObjectRef target = firstText(original);
        QVERIFY(target.isValid());

        // The window title carries the file name, checked next.
        TemplateDesigner designer(original, path, datasets());
        show(designer);
        QVERIFY(designer.windowTitle().startsWith(QStringLiteral("Form Düzenle - duzenlenen.fr3")));
        tabTo(designer, target);

        // Two millimetres to the right on the one-millimetre grid, a tenth down with Ctrl.
        DesignerCanvas *canvas = designer.canvas();
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Right);
        QTest::keyClick(canvas, Qt::Key_Down, Qt::ControlModifier);

        ObjectPanel *panel = designer.objectPanel();
        panel->textContent->setFocus();
        QTest::keyClick(panel->textContent, Qt::Key_A, Qt::ControlModifier);
        // Ctrl+A first, so the typed line replaces all the old text of the object.
        QTest::keyClicks(panel->textContent, QStringLiteral("Belge: [frxDBDataset1.\"TC\"]"));
        typeInto(panel->fontSize, 9);
        // The click lands near the left edge, at mid-height, where the check box's indicator is
        // drawn.
        QTest::mouseClick(panel->fontItalic, Qt::LeftButton, {}, QPoint(5, panel->fontItalic->height() / 2));

        // The expected report is built by hand from the original, applying each edit the test just
        // made through the widgets.
        ReportTemplate expected = original;
        ReportObject &object = objectAt(expected, target);
        object.box.translate(2.0, 0.1);
        // The moved corner goes through roundMillimetres before comparing, so a sum such as a
        // whole number plus 0.1 does not fail on binary fractions. The width and height are left
        // as they were.
        object.box = QRectF(roundMillimetres(object.box.left()), roundMillimetres(object.box.top()), object.box.width(),
                            object.box.height());
        auto &text = std::get<TextObject>(object.content);
        text.text = QStringLiteral("Belge: [frxDBDataset1.\"TC\"]");
        text.font.points = 9;
        // Expected as the opposite of the original. A template whose text is already italic must
        // end up upright.
        text.font.italic =
            !std::get<TextObject>(objectAt(const_cast<ReportTemplate &>(original), target).content).font.italic;
        // The whole report is compared, so any change beyond the four edits, on any object, fails
        // the test.
        QVERIFY(designer.document()->report() == expected);
        QVERIFY(designer.isWindowModified());
        // Keys, typing and each font change are steps of their own: move, move, move, text,
        // size, italic.
        QCOMPARE(designer.document()->undoStack()->count(), 6);

        // Undo everything, then redo everything.
        for (int i = 0; i < 6; ++i)
            trigger(designer, "actionUndo");
        QVERIFY(designer.document()->report() == original);
        // After six undos the undo stack is back at its clean point, so the window must no longer
        // show itself as modified.
        QVERIFY(!designer.isWindowModified());
        // The panel must follow undo as well, not just the document.
        QCOMPARE(panel->textContent->toPlainText(),
                 std::get<TextObject>(objectAt(const_cast<ReportTemplate &>(original), target).content).text);
        for (int i = 0; i < 6; ++i)
            trigger(designer, "actionRedo");
        QVERIFY(designer.document()->report() == expected);
        QCOMPARE(panel->fontSize->value(), 9.0);

        // Saving over an existing path asks nothing: no message box may appear.
        trigger(designer, "actionSave");
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(!designer.isWindowModified());
        // Reloading proves that every edit, including the rounded position, survives the file
        // format.
        QVERIFY(loaded(path) == expected);
        designer.close();
        // Closing after a save must not ask about unsaved changes.
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(designer.wasSaved());
    }

    void newTemplateWithEveryKindSavedAsAndPreviewed()
    {
        MessageBoxSpy boxes;
        // The chooser's report object starts empty: the designer opens a new template.
        TemplateDesigner designer(ReportTemplate(), QString(), datasets());
        show(designer);
        QVERIFY(designer.windowTitle().startsWith(QStringLiteral("Form Düzenle - Yeni şablon")));
        const ReportTemplate &report = designer.document()->report();
        // A new template is one A4 portrait page in millimetres, 210 × 297, with 10 mm on every
        // side and a single band.
        QCOMPARE(report.pages.size(), size_t(1));
        const PageSettings &settings = report.pages[0].settings;
        QCOMPARE(settings.pageSize(), QSizeF(210, 297));
        QCOMPARE(settings.orientation, PageOrientation::Portrait);
        QCOMPARE(settings.margins, QMarginsF(10, 10, 10, 10));
        QCOMPARE(report.pages[0].bands.size(), size_t(1));
        QVERIFY(!designer.document()->isModified());

        ObjectPanel *panel = designer.objectPanel();
        trigger(designer, "actionAddText");
        // The picker only chooses a field. The button below inserts it into the text as
        // [frxDBDataset1."ISIM"] after the typed "Ad: ", as checked further down.
        panel->fieldPicker->setCurrentText(QStringLiteral("frxDBDataset1.ISIM"));
        QTest::keyClicks(panel->textContent, QStringLiteral("Ad: "));
        QTest::mouseClick(panel->insertFieldButton, Qt::LeftButton);
        trigger(designer, "actionAddRichText");
        // The handler is registered before the action runs, because the file dialog opens modally
        // and blocks inside trigger until it is closed.
        whenModal<QFileDialog>([this](QFileDialog *dialog) { chooseFile(dialog, m_pngPath); });
        trigger(designer, "actionAddPicture");
        trigger(designer, "actionAddFieldPicture");
        trigger(designer, "actionAddQrCode");
        // Clear of the red picture, so that the code reads black on white.
        typeInto(panel->leftEdit, 150);

        const auto &objects = report.pages[0].bands[0].objects;
        QCOMPARE(objects.size(), size_t(5));
        const auto &memo = std::get<TextObject>(objects[0].content);
        QCOMPARE(objects[0].name, QStringLiteral("Memo1"));
        QCOMPARE(memo.text, QStringLiteral("Ad: [frxDBDataset1.\"ISIM\"]"));
        QVERIFY(memo.font == TemplateDocument::defaultFont());
        QCOMPARE(memo.font.family, QStringLiteral("Arial"));
        QCOMPARE(memo.font.points, 10.0);
        QVERIFY(std::holds_alternative<RichTextObject>(objects[1].content));
        const auto &picture = std::get<PictureObject>(objects[2].content);
        QCOMPARE(picture.image.size(), QSize(120, 60));
        // The 120 × 60 picture gets a 40 × 20 mm box, keeping its 2 : 1 proportions.
        QCOMPARE(objects[2].box.size(), QSizeF(40, 20));
        QCOMPARE(std::get<PictureObject>(objects[3].content).field, QStringLiteral("RESIM"));
        QCOMPARE(std::get<QrCodeObject>(objects[4].content).expression,
                 QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">"));
        // Each new object lies where no other one starts.
        QSet<QPair<double, double>> corners;
        for (const ReportObject &object : objects)
            corners.insert({object.box.left(), object.box.top()});
        QCOMPARE(corners.size(), 5);
        QCOMPARE(objects[4].box.left(), 150.0);

        // Save as: a new name without the extension gets ".fr3".
        const QString saved = m_dir.filePath(QStringLiteral("Yeni Kart.fr3"));
        whenModal<QFileDialog>(
            [this](QFileDialog *dialog) { chooseFile(dialog, m_dir.filePath(QStringLiteral("Yeni Kart"))); });
        trigger(designer, "actionSave");
        // On failure the message is the text of every box shown so far, one per line.
        QVERIFY2(QFileInfo::exists(saved), qPrintable(boxes.texts().join(QLatin1Char(10))));
        // After Save As the document follows the new file, and the title shows its name.
        QCOMPARE(designer.document()->path(), saved);
        QVERIFY(designer.windowTitle().startsWith(QStringLiteral("Form Düzenle - Yeni Kart.fr3")));
        QVERIFY(loaded(saved) == report);

        // The preview shows the design over the trainees: three ticked rows, three bands.
        QStringList texts;
        QStringList codes;
        // The handler runs while the preview is modal. It reads the prepared page, renders it,
        // saves a grab and decodes the QR codes.
        whenModal<ReportPreview>([&](ReportPreview *preview) {
            const PreparedPage &page = preview->preparedReport().pages.at(0);
            for (const PageItem &item : page.items) {
                if (const auto *text = std::get_if<TextItem>(&item))
                    texts.append(text->plainText());
            }
            const QImage image = PageRenderer().renderImage(page, 300);
            image.save(grabPath(QStringLiteral("designer_new_template_preview.png")));
            codes = decodeQr(image, QStringLiteral("designer-preview.png"));
            // Rejecting closes the preview, so trigger returns and cleanup finds no modal window
            // left.
            preview->reject();
        });
        trigger(designer, "actionPreview");
        // Only the texts holding "Ad: " are kept, one per trainee and in table order.
        QCOMPARE(texts.filter(QStringLiteral("Ad: ")),
                 (QStringList {QStringLiteral("Ad: KURSİYER 1"), QStringLiteral("Ad: KURSİYER 2"),
                               QStringLiteral("Ad: KURSİYER 3")}));
        // zbar reads every code of the page, one after the other.
        const QString decoded = codes.join(QString());
        // Exactly three links, and each trainee number appears in one of them, so every row got
        // its own code.
        QCOMPARE(decoded.count(QStringLiteral("https://")), 3);
        for (int i = 1; i <= 3; ++i)
            QVERIFY2(decoded.contains(QStringLiteral("https://dogrula.example/%1").arg(i)), qPrintable(decoded));
        QVERIFY(boxes.boxes().isEmpty());
        designer.close();
        QVERIFY(boxes.boxes().isEmpty());
    }

    void previewNamesAnUnusableExpression()
    {
        MessageBoxSpy boxes;
        TemplateDesigner designer(ReportTemplate(), QString(), datasets());
        show(designer);
        trigger(designer, "actionAddText");
        QTest::keyClicks(designer.objectPanel()->textContent, QStringLiteral("[frxDBDataset1.\"AD\"]"));
        // The text names a field the dataset does not have, so preview is refused with a message
        // instead of opening.
        trigger(designer, "actionPreview");
        QCOMPARE(boxes.texts(),
                 QStringList {QStringLiteral("MasterData1.Memo1: \"frxDBDataset1\" veri kümesinde \"AD\" alanı yok: "
                                             "frxDBDataset1.\"AD\"")});
        // The design is untouched and the designer still open.
        QVERIFY(designer.isVisible());
        QCOMPARE(std::get<TextObject>(designer.document()->report().pages[0].bands[0].objects[0].content).text,
                 QStringLiteral("[frxDBDataset1.\"AD\"]"));
        // The new text is unsaved, so closing asks; the answer No closes the window without
        // writing a file.
        boxes.answerNext(QMessageBox::No);
        designer.close();
        QVERIFY(!designer.isVisible());
    }

    void closingWithUnsavedChangesAsks_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<bool>("closes");
        QTest::addColumn<bool>("fileChanged");
        // Each row gives the answer to the close question, whether the window then closes, and
        // whether the file on disk changes.
        QTest::newRow("Yes saves and closes") << int(QMessageBox::Yes) << true << true;
        QTest::newRow("No closes without saving") << int(QMessageBox::No) << true << false;
        QTest::newRow("Cancel stays open") << int(QMessageBox::Cancel) << false << false;
    }

    void closingWithUnsavedChangesAsks()
    {
        QFETCH(int, answer);
        QFETCH(bool, closes);
        QFETCH(bool, fileChanged);
        MessageBoxSpy boxes;
        const QString path = copyOf(m_dir.filePath(QStringLiteral("kart-kaynak.fr3")), QStringLiteral("kapat.fr3"));
        // The file's bytes before any edit, so a later comparison can tell whether anything was
        // written.
        const QByteArray before = [&] {
            QFile file(path);
            file.open(QIODevice::ReadOnly);
            return file.readAll();
        }();
        TemplateDesigner designer(loaded(path), path, datasets());
        show(designer);

        // Unchanged: closes without a question.
        designer.close();
        QVERIFY(!designer.isVisible());
        QVERIFY(boxes.boxes().isEmpty());

        // The same designer object is shown again after being closed, and it keeps its document.
        show(designer);
        tabTo(designer, {0, 0, 1});
        QTest::keyClick(designer.canvas(), Qt::Key_Delete);
        // One object fewer than the card fixture's band holds, so the deletion is in the document.
        QCOMPARE(designer.document()->report().pages[0].bands[0].objects.size(), size_t(10));
        // The answer is queued before Escape, because the question box is modal and the spy
        // answers it when it opens.
        boxes.answerNext(QMessageBox::StandardButton(answer));
        // Escape closes the way the close box does.
        QTest::keyClick(&designer, Qt::Key_Escape);
        QCOMPARE(boxes.boxes().size(), 1);
        QCOMPARE(boxes.boxes().first().caption, QStringLiteral("Form Düzenle"));
        QCOMPARE(
            boxes.boxes().first().text,
            QStringLiteral("\"kapat.fr3\" şablonunda kaydedilmemiş değişiklikler var. Kaydetmek istiyor musunuz?"));
        QCOMPARE(boxes.boxes().first().buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(designer.isVisible(), !closes);
        QFile file(path);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The bytes change only for Yes. No and Cancel leave the file exactly as it was copied.
        QCOMPARE(file.readAll() != before, fileChanged);
        if (fileChanged)
            QCOMPARE(loaded(path).pages[0].bands[0].objects.size(), size_t(10));
        if (!closes) {
            // The edit is still there to be saved.
            QCOMPARE(designer.document()->report().pages[0].bands[0].objects.size(), size_t(10));
            // After undo the document is clean again, so this close asks nothing and the box count
            // stays at one.
            trigger(designer, "actionUndo");
            designer.close();
            QCOMPARE(boxes.boxes().size(), 1);
            QVERIFY(!designer.isVisible());
        }
    }

    void mouseMovesWithSnappingAndResizes()
    {
        const QString path = copyOf(m_dir.filePath(QStringLiteral("kart-kaynak.fr3")), QStringLiteral("fare.fr3"));
        TemplateDesigner designer(loaded(path), path, datasets());
        show(designer);
        DesignerCanvas *canvas = designer.canvas();
        const ObjectRef memo1 {0, 0, 1};
        // Used to turn millimetre offsets into pixels on the canvas at its current zoom.
        const double scale = canvas->pixelsPerMm();

        // A click on Memo1 selects it although the card background lies under it.
        const QPoint centre = canvas->widgetBox(memo1).center();
        QTest::mouseClick(canvas, Qt::LeftButton, {}, centre);
        QVERIFY(canvas->selection() == memo1);
        QCOMPARE(designer.objectPanel()->nameEdit->text(), QStringLiteral("Memo1"));

        // Dragged 5.3 mm right and 2.2 mm down, it lands on the grid: 38, 26.
        const QPoint target = centre + QPoint(qRound(5.3 * scale), qRound(2.2 * scale));
        QTest::mousePress(canvas, Qt::LeftButton, {}, centre);
        // Five intermediate moves, so the canvas sees a drag in steps rather than a single jump to
        // the end point.
        for (int i = 1; i <= 5; ++i)
            QTest::mouseMove(canvas, centre + (target - centre) * i / 5);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, target);
        // Read again on every call, so each check sees the box as it is now.
        const auto box = [&] { return designer.document()->object(memo1)->box; };
        QCOMPARE(box(), QRectF(38, 26, 25, 4));
        // The whole drag is one step.
        QCOMPARE(designer.document()->undoStack()->count(), 1);

        // The bottom-right handle, with a grid of 0.5 mm: 25 × 4 becomes 30.5 × 6.
        typeInto(child<QDoubleSpinBox>(&designer, "gridStep"), 0.5);
        QCOMPARE(canvas->gridStep(), 0.5);
        // One pixel beyond the bottom-right corner, on the resize handle rather than inside the
        // box.
        const QPoint corner = canvas->widgetBox(memo1).bottomRight() + QPoint(1, 1);
        const QPoint to = corner + QPoint(qRound(5.6 * scale), qRound(1.9 * scale));
        QTest::mousePress(canvas, Qt::LeftButton, {}, corner);
        QTest::mouseMove(canvas, (corner + to) / 2);
        QTest::mouseMove(canvas, to);
        QTest::mouseRelease(canvas, Qt::LeftButton, {}, to);
        // Width 25 + 5.6 = 30.6 snaps to 30.5 on the 0.5 mm grid, and height 4 + 1.9 = 5.9 snaps
        // to 6.
        QCOMPARE(box(), QRectF(38, 26, 30.5, 6));
        QCOMPARE(designer.objectPanel()->widthEdit->value(), 30.5);

        // Shift+arrows resize by a grid step.
        canvas->setFocus();
        // Shift+Left takes one 0.5 mm step off the width: 30.5 becomes 30.
        QTest::keyClick(canvas, Qt::Key_Left, Qt::ShiftModifier);
        QCOMPARE(box(), QRectF(38, 26, 30, 6));

        // The property panel moves it too.
        typeInto(designer.objectPanel()->leftEdit, 12.25);
        // 12.25 is not on the 0.5 mm grid yet is kept, so values typed in the panel are not
        // snapped.
        QCOMPARE(box().left(), 12.25);
        // Four steps in all: the panel move, the Shift resize, the handle resize and the drag.
        trigger(designer, "actionUndo");
        trigger(designer, "actionUndo");
        trigger(designer, "actionUndo");
        trigger(designer, "actionUndo");
        QCOMPARE(box(), QRectF(33, 24, 25, 4));
        // Marked clean so that closing asks no question.
        designer.document()->undoStack()->setClean();
        designer.close();
    }

    // "Arkaya Gönder" on the tool bar takes a new object behind everything on its band in one
    // press, the card's background picture included, and undo puts it back in front.
    void arkayaGonderGoesBehindTheBackground()
    {
        const QString path = copyOf(m_dir.filePath(QStringLiteral("kart-kaynak.fr3")), QStringLiteral("arka.fr3"));
        const ReportTemplate original = loaded(path);
        // The background picture is the band's first object, so it is drawn before all the others.
        QCOMPARE(original.pages[0].bands[0].objects.front().name, QStringLiteral("Picture1"));
        TemplateDesigner designer(original, path, datasets());
        show(designer);
        trigger(designer, "actionAddQrCode");
        const std::vector<ReportObject> &objects = designer.document()->report().pages[0].bands[0].objects;
        const QString added = objects.back().name;
        // A new object is appended at the end of its band and becomes the selection.
        QVERIFY(designer.canvas()->selection() == (ObjectRef {0, 0, int(objects.size()) - 1}));

        auto *toolBar = child<QToolBar>(&designer, "designerToolBar");
        QAction *sendBack = child<QAction>(&designer, "actionSendToBack");
        QCOMPARE(sendBack->text(), QStringLiteral("Arkaya Gönder"));
        QCOMPARE(sendBack->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_BracketLeft));
        auto *button = qobject_cast<QToolButton *>(toolBar->widgetForAction(sendBack));
        QVERIFY(button && button->isVisible());
        QTest::mouseClick(button, Qt::LeftButton);
        // A single press puts the new object at index 0, in front of nothing. The selection
        // follows it to its new index.
        QCOMPARE(objects.front().name, added);
        QCOMPARE(objects[1].name, QStringLiteral("Picture1"));
        QVERIFY(designer.canvas()->selection() == (ObjectRef {0, 0, 0}));
        // Already at the back, so sending it back is no longer offered.
        QVERIFY(!sendBack->isEnabled());

        // The single step back is on the keyboard and passes one object only.
        trigger(designer, "actionUndo");
        QCOMPARE(objects.back().name, added);
        // Selected again after the undo, so actionSendBackward acts on the object at the end.
        tabTo(designer, {0, 0, int(objects.size()) - 1});
        QCOMPARE(child<QAction>(&designer, "actionSendBackward")->shortcut(),
                 QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_BracketLeft));
        trigger(designer, "actionSendBackward");
        // One step back swaps it with the object just before it, and only that one.
        QCOMPARE(objects[objects.size() - 2].name, added);
        trigger(designer, "actionUndo");
        // The first undo reverses the step backward and the second removes the QR code, leaving
        // the original report.
        trigger(designer, "actionUndo");
        QVERIFY(designer.document()->report() == original);
        // Marked clean so that closing asks no question.
        designer.document()->undoStack()->setClean();
        designer.close();
    }

    void drawingOrderPageAndBand()
    {
        const QString path = copyOf(m_dir.filePath(QStringLiteral("kart-kaynak.fr3")), QStringLiteral("sira.fr3"));
        const ReportTemplate original = loaded(path);
        TemplateDesigner designer(original, path, datasets());
        show(designer);
        const auto names = [&] {
            QStringList list;
            for (const ReportObject &object : designer.document()->report().pages[0].bands[0].objects)
                list.append(object.name);
            return list;
        };
        tabTo(designer, {0, 0, 0});
        // Picture1 is already at the back, so there is no step backward to take.
        QVERIFY(!child<QAction>(&designer, "actionSendBackward")->isEnabled());
        // Swaps it with its neighbour: Memo1 comes first, and the selection moves with Picture1 to
        // index 1.
        trigger(designer, "actionBringForward");
        QCOMPARE(names().mid(0, 2), (QStringList {QStringLiteral("Memo1"), QStringLiteral("Picture1")}));
        QVERIFY(designer.canvas()->selection() == (ObjectRef {0, 0, 1}));
        trigger(designer, "actionBringToFront");
        QCOMPARE(names().last(), QStringLiteral("Picture1"));
        // Already in front, so bringing it forward is no longer offered.
        QVERIFY(!child<QAction>(&designer, "actionBringForward")->isEnabled());
        trigger(designer, "actionSendToBack");
        QCOMPARE(names().first(), QStringLiteral("Picture1"));
        // Three undos, one for each ordering step, bring back the original order.
        trigger(designer, "actionUndo");
        trigger(designer, "actionUndo");
        trigger(designer, "actionUndo");
        QVERIFY(designer.document()->report() == original);

        // Page: landscape turns the sheet; margins; band height and filter.
        PagePanel *page = designer.pagePanel();
        page->orientation->setCurrentIndex(1);
        // setCurrentIndex alone does not emit activated, which Qt sends only for a user's choice,
        // so the signal is sent by hand as a user would trigger it.
        Q_EMIT page->orientation->activated(1);
        const PageSettings &settings = designer.document()->report().pages[0].settings;
        // Landscape swaps the sheet's sides: 210 × 297 becomes 297 × 210, and the panel shows the
        // new width.
        QCOMPARE(settings.pageSize(), QSizeF(297, 210));
        QCOMPARE(page->paperWidth->value(), 297.0);
        typeInto(page->marginTop, 7.5);
        QCOMPARE(settings.margins.top(), 7.5);
        typeInto(page->bandHeight, 60);
        // Ctrl+A, Delete and Enter clear the band's filter the way a user would.
        page->bandFilter->setFocus();
        QTest::keyClick(page->bandFilter, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(page->bandFilter, Qt::Key_Delete);
        QTest::keyClick(page->bandFilter, Qt::Key_Return);
        const DataBand &band = designer.document()->report().pages[0].bands[0];
        QCOMPARE(band.height, 60.0);
        QCOMPARE(band.filter, QString());
        // Margins that leave no room are refused, nothing changes.
        {
            MessageBoxSpy boxes;
            // 150 on the left still fits the 297 mm landscape width with the 10 mm on the right.
            typeInto(page->marginLeft, 150);
            // 150 + 150 = 300 is more than 297, so the right margin is refused: a message is shown
            // and both the document and the box keep 10.
            typeInto(page->marginRight, 150);
            QCOMPARE(boxes.texts(), QStringList {QStringLiteral("Kenar boşlukları kâğıttan büyük olamaz.")});
            QCOMPARE(settings.margins.right(), 10.0);
            QCOMPARE(page->marginRight->value(), 10.0);
            // Only the accepted left margin is on the stack, so a single undo removes it.
            trigger(designer, "actionUndo"); // the left margin
        }
        // Orientation, top margin, band height and filter: four steps back to the original.
        for (int i = 0; i < 4; ++i)
            trigger(designer, "actionUndo");
        QVERIFY(designer.document()->report() == original);
        QVERIFY(!designer.isWindowModified());
        designer.close();
    }

    void pictureQrAndParagraphProperties()
    {
        MessageBoxSpy boxes;
        const QString path = copyOf(m_dir.filePath(QStringLiteral("kart-kaynak.fr3")), QStringLiteral("ozellik.fr3"));
        const ReportTemplate original = loaded(path);
        TemplateDesigner designer(original, path, datasets());
        show(designer);
        ObjectPanel *panel = designer.objectPanel();
        // By reference: the checks below hold on to parts of it.
        const auto object = [&](int index) -> const ReportObject & {
            return designer.document()->report().pages[0].bands[0].objects[size_t(index)];
        };

        // The background picture: its box follows the picture's proportions (1272 × 370 px).
        tabTo(designer, {0, 0, 0});
        // Only the groups that fit the selected object's kind are shown: pictures have no font.
        QVERIFY(panel->pictureGroup->isVisible());
        QVERIFY(!panel->fontGroup->isVisible());
        QTest::mouseClick(panel->fitBoxToPicture, Qt::LeftButton);
        // Kept 190 mm wide, the height becomes 190 × 370 / 1272 = 55.267…, held as 55.27.
        QCOMPARE(object(0).box, QRectF(0, 0, 190, 55.27));
        // Bound to a field instead: the stored picture goes, an undo brings it back.
        panel->pictureSource->setCurrentIndex(1);
        Q_EMIT panel->pictureSource->activated(1);
        const auto &bound = std::get<PictureObject>(object(0).content);
        // Bound to a field, the picture keeps no data of its own.
        QVERIFY(bound.isFieldPicture() && bound.data.isEmpty());
        QCOMPARE(bound.dataset + QLatin1Char('.') + bound.field, panel->pictureField->currentText());
        // And back to a file, picked in the dialog.
        whenModal<QFileDialog>([this](QFileDialog *dialog) { chooseFile(dialog, m_pngPath); });
        panel->pictureSource->setCurrentIndex(0);
        Q_EMIT panel->pictureSource->activated(0);
        QCOMPARE(std::get<PictureObject>(object(0).content).image.size(), QSize(120, 60));
        trigger(designer, "actionUndo");
        // Two undos reverse the file choice and then the field binding, and the original picture
        // data is back.
        trigger(designer, "actionUndo");
        QVERIFY(std::get<PictureObject>(object(0).content)
                == std::get<PictureObject>(original.pages[0].bands[0].objects[0].content));

        // The QR code takes a field from the picker as a bare reference.
        tabTo(designer, {0, 0, 3});
        QVERIFY(panel->qrExpression->isVisible());
        panel->fieldPicker->setCurrentText(QStringLiteral("frxDBDataset1.SERTIFIKANO"));
        QTest::mouseClick(panel->insertFieldButton, Qt::LeftButton);
        // The QR expression takes the field in angle brackets, where a text object gets square
        // brackets.
        QCOMPARE(std::get<QrCodeObject>(object(3).content).expression,
                 QStringLiteral("<frxDBDataset1.\"SERTIFIKANO\">"));

        // A date text: centred, another date format, more line spacing.
        tabTo(designer, {0, 0, 5});
        // The item is found by the enum value it carries, not by its position in the list.
        panel->alignment->setCurrentIndex(panel->alignment->findData(int(TextAlignment::Centre)));
        panel->dateFormat->setFocus();
        // Selecting the whole line first, so the typed format replaces the old one.
        panel->dateFormat->lineEdit()->selectAll();
        QTest::keyClicks(panel->dateFormat->lineEdit(), QStringLiteral("d mmmm yyyy"));
        typeInto(panel->lineSpacing, 1.25);
        const auto &date = std::get<TextObject>(object(5).content);
        QCOMPARE(date.alignment, TextAlignment::Centre);
        QCOMPARE(date.dateFormat, QStringLiteral("d mmmm yyyy"));
        QCOMPARE(date.lineSpacing, 1.25);
        // It may shrink to fit its box, down to 75 %: one step, kept in the file (version 2).
        QVERIFY(!panel->shrinkMinimum->isEnabled());
        panel->shrinkToFit->setChecked(true);
        QVERIFY(panel->shrinkMinimum->isEnabled());
        QCOMPARE(panel->shrinkMinimum->value(), 60);
        // The box holds a percentage: 75 becomes a minimum scale of 0.75.
        panel->shrinkMinimum->setValue(75);
        const ShrinkToFit shrink = std::get<TextObject>(object(5).content).shrink;
        QVERIFY2(shrink == (ShrinkToFit {true, 0.75}),
                 qPrintable(QStringLiteral("%1 %2").arg(shrink.enabled).arg(shrink.minimumScale)));
        // Fitting the box, the QR field, alignment, format, spacing and shrinking: the two undone
        // picture steps are gone, and the typed format is one step however many letters it took.
        QCOMPARE(designer.document()->undoStack()->count(), 6);

        trigger(designer, "actionSave");
        const ReportTemplate saved = loaded(path);
        QVERIFY(saved == designer.document()->report());
        // Shrinking to fit is written only by the newer version of the format, so the saved file
        // must say version 2.
        QCOMPARE(TemplateFile::versionFor(saved), 2);
        QCOMPARE(std::get<TextObject>(saved.pages[0].bands[0].objects[5].content).dateFormat,
                 QStringLiteral("d mmmm yyyy"));
        QVERIFY(boxes.boxes().isEmpty());
        designer.close();
    }

    void richTextSurvivesTheEditor_data()
    {
        QTest::addColumn<RichTextObject>("rich");
        // Rows come from everyKind and from every program template, one row per rich text object
        // on any page or band.
        QList<QPair<QString, ReportTemplate>> sources {{QStringLiteral("every kind"), everyKind()}};
        for (const QString &path : programTemplates())
            sources.append({QFileInfo(path).fileName(), loaded(path)});
        for (const auto &[name, report] : sources) {
            for (const ReportPage &page : report.pages) {
                for (const DataBand &band : page.bands) {
                    for (const ReportObject &object : band.objects) {
                        if (const auto *rich = std::get_if<RichTextObject>(&object.content))
                            QTest::newRow(qPrintable(name + QLatin1Char(' ') + object.name)) << *rich;
                    }
                }
            }
        }
    }

    void richTextSurvivesTheEditor()
    {
        // Spans, fonts and paragraph alignment come back from the editor as they went in, so
        // that showing a rich text never changes it.
        QFETCH(RichTextObject, rich);
        QTextDocument document;
        richTextToDocument(rich, document);
        // Only the paragraphs are compared: they are what the editor round trip can change.
        QVERIFY(documentToRichText(document) == rich.paragraphs);
    }

    void richTextEditing()
    {
        const ReportTemplate report = everyKind();
        // The second object of the second page's band in everyKind is the rich text used here.
        const auto &rich = std::get<RichTextObject>(report.pages[1].bands[0].objects[1].content);

        TemplateDesigner designer(report, QString(), datasets());
        show(designer);
        child<QComboBox>(&designer, "pageSelector")->setCurrentIndex(1);
        // The page must be shown on the canvas before one of its objects can be reached with Tab.
        Q_EMIT child<QComboBox>(&designer, "pageSelector")->activated(1);
        tabTo(designer, {1, 0, 1});
        ObjectPanel *panel = designer.objectPanel();
        QVERIFY(panel->richContent->isVisible());
        // Just showing and selecting a rich text must not mark the document as modified.
        QVERIFY(!designer.document()->isModified());
        // Bold on the whole text, one step; undone, the spans are back as they were.
        QTest::mouseClick(panel->fontBold, Qt::LeftButton, {}, QPoint(5, panel->fontBold->height() / 2));
        const auto edited = [&] {
            return std::get<RichTextObject>(designer.document()->report().pages[1].bands[0].objects[1].content);
        };
        for (const RichParagraph &paragraph : edited().paragraphs) {
            for (const RichSpan &span : paragraph.spans)
                QVERIFY(span.font.bold);
        }
        // Making it bold leaves the other font settings and the paragraph alignment as they were.
        QCOMPARE(edited().paragraphs[0].spans[0].font.family, QStringLiteral("Times New Roman"));
        QCOMPARE(edited().paragraphs[0].alignment, TextAlignment::Justify);
        trigger(designer, "actionUndo");
        QVERIFY(edited() == rich);
        // Undo gives back the very same spans and the document is clean again.
        QVERIFY(!designer.document()->isModified());
        designer.close();
    }

    void chooserOpensTheDesigner()
    {
        MessageBoxSpy boxes;
        QTemporaryDir folder;
        TemplateFile::save(cardLayout(), folder.filePath(QStringLiteral("Kart.fr3")));
        // The chooser opens the designer through this function. It is reset at the end so later
        // tests do not inherit it.
        TTasarim_Form::setDesigner(&TemplateDesigner::design);
        TTasarim_Form form(datasets(), nullptr, folder.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        // The folder holds just Kart.fr3, so row 0 is that file.
        form.IEFileListBox1->setCurrentRow(0);

        QString title;
        // Registered before the click. The handler runs once the designer is shown modally and has
        // to close it for the click to return.
        whenModal<TemplateDesigner>([&](TemplateDesigner *designer) {
            title = designer->windowTitle();
            tabTo(*designer, {0, 0, 1});
            // One grid step up on the 1 mm grid: Memo1's top goes from 24 to 23, as checked below.
            QTest::keyClick(designer->canvas(), Qt::Key_Up);
            // Saved under a new name, then closed.
            whenModal<QFileDialog>(
                [&](QFileDialog *dialog) { chooseFile(dialog, folder.filePath(QStringLiteral("Kart2.fr3"))); });
            trigger(*designer, "actionSaveAs");
            // Saved just before, so closing asks nothing.
            trigger(*designer, "actionClose");
        });
        // The click opens the designer. The handler registered above runs inside it and closes it,
        // then this call returns.
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
        QVERIFY(title.startsWith(QStringLiteral("Form Düzenle - Kart.fr3")));
        QVERIFY(boxes.boxes().isEmpty());
        QVERIFY(form.isVisible());
        // The report object holds what was saved; the list shows the copy, chosen.
        QCOMPARE(form.reportPath(), folder.filePath(QStringLiteral("Kart2.fr3")));
        QVERIFY(form.frxReport1() == loaded(folder.filePath(QStringLiteral("Kart2.fr3"))));
        QCOMPARE(form.frxReport1().pages[0].bands[0].objects[1].box.top(), 23.0);
        // The list now holds both files, and the new copy is the one chosen.
        QCOMPARE(form.IEFileListBox1->count(), 2);
        QCOMPARE(form.IEFileListBox1->selectedItems().value(0)->text(), QStringLiteral("Kart2.fr3"));
        // Saving as a new name left the file that was opened untouched.
        QVERIFY(loaded(folder.filePath(QStringLiteral("Kart.fr3"))) == cardLayout());
        TTasarim_Form::setDesigner({});
    }

    // A template of an installed program folder, which the user cannot write: "Farklı Kaydet"
    // offers the user's data folder, "Kaydet" writes the user's own copy there, and the program
    // folder's file stays as it was.
    void programFolderTemplateIsSavedAsTheUsersCopy()
    {
        MessageBoxSpy boxes;
        QTemporaryDir program;
        QTemporaryDir home;
        // The data location is pointed at a temporary home for the length of this test and unset
        // at the end.
        qputenv("XDG_DATA_HOME", QFile::encodeName(home.path()));
        OrvaApp::setProgramFolder(program.path());
        // The program folder counts as not writable, whatever the real permissions of the
        // temporary folder are.
        DataFiles::setProgramFolderWritableForTests(false);
        const QString shared = program.filePath(QStringLiteral("Kart.fr3"));
        TemplateFile::save(cardLayout(), shared);
        QFile file(shared);
        QVERIFY(file.open(QIODevice::ReadOnly));
        // The shared file's bytes before editing, to prove below that nothing wrote to it.
        const QByteArray before = file.readAll();
        file.close();

        TemplateDesigner designer(loaded(shared), shared, datasets());
        show(designer);
        QString offered;
        // Only records which folder is offered. Rejecting the dialog means nothing is saved by
        // this Save As.
        whenModal<QFileDialog>([&offered](QFileDialog *dialog) {
            offered = dialog->directory().absolutePath();
            dialog->reject();
        });
        trigger(designer, "actionSaveAs");
        QCOMPARE(offered, DataFiles::userFolder());

        tabTo(designer, {0, 0, 1});
        QTest::keyClick(designer.canvas(), Qt::Key_Up);
        // Plain Save on the read-only template must not ask anything. It writes a copy with the
        // same name into the user's folder.
        trigger(designer, "actionSave");
        QVERIFY2(boxes.boxes().isEmpty(), qPrintable(boxes.texts().join(QLatin1Char('\n'))));
        const QString own = QDir(DataFiles::userFolder()).filePath(QStringLiteral("Kart.fr3"));
        // From now on the document belongs to the user's copy.
        QCOMPARE(designer.document()->path(), own);
        QVERIFY(loaded(own) == designer.document()->report());
        // The copy holds the edit, so it differs from the card layout first saved to the program
        // folder.
        QVERIFY(!(loaded(own) == cardLayout()));
        QVERIFY(file.open(QIODevice::ReadOnly));
        QCOMPARE(file.readAll(), before);
        designer.close();
        QVERIFY(designer.wasSaved());

        // Restores the program-folder settings for the tests that come after this one.
        DataFiles::setProgramFolderWritableForTests(std::nullopt);
        OrvaApp::setProgramFolder(QString());
        qunsetenv("XDG_DATA_HOME");
    }

    void grabs_data()
    {
        QTest::addColumn<QString>("source");
        QTest::addColumn<QString>("grab");
        QTest::addColumn<ObjectRef>("select");
        QTest::addColumn<int>("zoomStep"); // an entry of the zoom box; -1: as the designer chose
        QTest::newRow("card fixture") << m_dir.filePath(QStringLiteral("kart-kaynak.fr3"))
                                      << "designer_card_fixture.png" << ObjectRef {0, 0, 1} << -1;
        QTest::newRow("rich text") << m_dir.filePath(QStringLiteral("her-tur.fr3")) << "designer_rich_text.png"
                                   << ObjectRef {1, 0, 1} << -1;
        // Each program template gives one row at the designer's own zoom, selecting its first
        // text.
        for (const QString &path : programTemplates()) {
            const QString name = QFileInfo(path).completeBaseName();
            QTest::newRow(qPrintable(QFileInfo(path).fileName()))
                << path << QStringLiteral("designer_%1.png").arg(name) << firstText(loaded(path)) << -1;
            // The card sheet at 150 %, where its small texts are read.
            if (loaded(path).pages.at(0).settings.orientation == PageOrientation::Portrait)
                QTest::newRow(qPrintable(QFileInfo(path).fileName() + QStringLiteral(" 150%")))
                    << path << QStringLiteral("designer_%1_150.png").arg(name) << firstText(loaded(path)) << 4;
        }
    }

    void grabs()
    {
        QFETCH(QString, source);
        QFETCH(QString, grab);
        QFETCH(ObjectRef, select);
        QFETCH(int, zoomStep);
        // Grabs depend on the platform's rendering, so they are only taken under xcb and every
        // other platform skips the row.
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("grabs are taken on the X server run");
        const ReportTemplate report = loaded(source);
        TemplateDesigner designer(report, source, datasets());
        show(designer);
        if (select.page > 0) {
            auto *pages = child<QComboBox>(&designer, "pageSelector");
            pages->setCurrentIndex(select.page);
            // As for any combo box, the signal is sent by hand because setCurrentIndex does not
            // emit activated.
            Q_EMIT pages->activated(select.page);
        }
        if (zoomStep >= 0) {
            auto *zoom = child<QComboBox>(&designer, "zoomBox");
            zoom->setCurrentIndex(zoomStep);
            Q_EMIT zoom->activated(zoomStep);
            QCOMPARE(designer.canvas()->zoom(), 1.5);
        }
        tabTo(designer, select);
        // A short wait lets the selection and the zoom be painted before the window is grabbed.
        QTest::qWait(50);
        QVERIFY(designer.grab().save(grabPath(grab)));
        designer.close();
    }
};

QTEST_MAIN(TestTemplateDesigner)
#include "tst_template_designer.moc"
