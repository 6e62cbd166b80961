// Millimetres read and typed with the decimal comma in every window that shows them, under the
// C locale (the test's environment sets LANG=C): the designer's panels, its grid step and status
// line, the printer offsets and the calibration page. Template files keep their full stops.

#include "CalibrationPage.h"
#include "DesignerCanvas.h"
#include "DesignerFixtures.h"
#include "DesignerPanels.h"
#include "Fonts.h"
#include "PrintFixtures.h"
#include "PrinterSettingsDialog.h"
#include "ReportDataset.h"
#include "TemplateDesigner.h"
#include "TemplateDocument.h"
#include "TemplateFile.h"

#include <QApplication>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPageSize>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

using namespace DesignerFixtures;

namespace {

// Types TEXT into BOX as a user does, replacing what it held, and confirms it.
void type(QDoubleSpinBox *box, const QString &text)
{
    // Focus comes first so the key clicks reach the box. Ctrl+A selects its whole text, suffix
    // included, so the typed value replaces the old one instead of being inserted into it, and
    // Return commits it.
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

} // namespace

class TestMillimetres : public QObject
{
    Q_OBJECT

private:
    // Declared before m_trainees because that dataset takes this table's address, and members are
    // built in declaration order.
    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    // Holds the redirected settings and the saved template; it is removed when the test object is
    // destroyed.
    QTemporaryDir m_dir;

private Q_SLOTS:
    void initTestCase()
    {
        // Under the C locale the decimal point is a full stop, so every comma checked below must
        // come from the application's own formatting.
        QCOMPARE(QLocale::system().language(), QLocale::C);
        QVERIFY(m_dir.isValid());
        // Points user-scope INI settings into the temporary directory, so the test never reads or
        // writes the user's real settings.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.path());
        Fonts::registerWindowFonts();
    }

    void designer()
    {
        // The layout is saved and loaded again before the designer opens, so the designer works on
        // a template read from disk.
        const QString path = m_dir.filePath(QStringLiteral("kart.fr3"));
        TemplateFile::save(cardLayout(), path);
        ReportTemplate report;
        TemplateFile::load(report, path);
        TemplateDesigner designer(report, path, {&m_trainees, &m_account});
        designer.resize(1280, 900);
        designer.show();
        QVERIFY(QTest::qWaitForWindowExposed(&designer));

        PagePanel *page = designer.pagePanel();
        QCOMPARE(page->paperWidth->text(), QStringLiteral("210,00 mm"));
        // Letter paper is 215.9 × 279.4 mm; the size list must show it with commas and one
        // decimal. On failure the whole item text is printed.
        QVERIFY2(page->paperSize->itemText(page->paperSize->findData(int(QPageSize::Letter)))
                     .endsWith(QStringLiteral("(215,9 × 279,4 mm)")),
                 qPrintable(page->paperSize->itemText(page->paperSize->findData(int(QPageSize::Letter)))));
        // Typing 7,5 must reach the model as 7.5 and come back as 7,50 mm, two decimals.
        type(page->marginTop, QStringLiteral("7,5"));
        QCOMPARE(designer.document()->report().pages[0].settings.margins.top(), 7.5);
        QCOMPARE(page->marginTop->text(), QStringLiteral("7,50 mm"));

        // An object: its box typed with commas, and the status line says it with commas.
        DesignerCanvas *canvas = designer.canvas();
        canvas->setFocus();
        // Tab on the focused canvas selects an object; the check below stops the test before the
        // panel edits would act on no object.
        QTest::keyClick(canvas, Qt::Key_Tab);
        QVERIFY(canvas->selection().isValid());
        ObjectPanel *object = designer.objectPanel();
        type(object->leftEdit, QStringLiteral("12,25"));
        type(object->widthEdit, QStringLiteral("30,5"));
        const ReportObject *selected = designer.document()->object(canvas->selection());
        QCOMPARE(selected->box.left(), 12.25);
        QCOMPARE(selected->box.width(), 30.5);
        QCOMPARE(object->leftEdit->text(), QStringLiteral("12,25 mm"));
        auto *status = designer.findChild<QLabel *>(QStringLiteral("statusLabel"));
        QVERIFY(status);
        const QPoint over = canvas->rect().center();
        // A synthetic mouse move over the canvas centre makes the status line update without real
        // input.
        QMouseEvent move(QEvent::MouseMove, over, canvas->mapToGlobal(over), Qt::NoButton, Qt::NoButton,
                         Qt::NoModifier);
        QApplication::sendEvent(canvas, &move);
        QVERIFY2(status->text().contains(QStringLiteral("sol 12,25")), qPrintable(status->text()));
        QVERIFY2(status->text().contains(QStringLiteral("30,50 ×")), qPrintable(status->text()));
        // Any digit, full stop, digit run would show a number that slipped through in C-locale
        // form.
        QVERIFY2(!status->text().contains(QRegularExpression(QStringLiteral("\\d\\.\\d"))), qPrintable(status->text()));
        auto *grid = designer.findChild<QDoubleSpinBox *>(QStringLiteral("gridStep"));
        QVERIFY(grid);
        // The grid step shows one decimal (2,5 mm), unlike the two decimals of the panels.
        type(grid, QStringLiteral("2,5"));
        QCOMPARE(grid->value(), 2.5);
        QCOMPARE(grid->text(), QStringLiteral("2,5 mm"));

        // mkpath creates the grab directory first; the file name carries the platform so runs on
        // different platforms keep separate screenshots.
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        QVERIFY(designer.grab().save(
            QStringLiteral(ORVA_GRAB_DIR "/designer-millimetres-%1.png").arg(QGuiApplication::platformName())));

        // The file keeps its own format.
        designer.document()->save(path);
        // The raw bytes must hold 12.25 and not 12,25: template files keep full stops whatever the
        // windows show.
        QFile saved(path);
        QVERIFY(saved.open(QIODevice::ReadOnly));
        const QByteArray bytes = saved.readAll();
        QVERIFY2(bytes.contains("12.25"), bytes.left(400).constData());
        QVERIFY(!bytes.contains("12,25"));
        designer.close();
    }

    void printerOffsets()
    {
        // The dialog is given an A4 page, 210 × 297 mm.
        PrinterSettingsDialog dialog(QSizeF(210, 297));
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        // Choosing the printer by name loads its offsets, which start at 0,0 mm.
        dialog.printerBox->setCurrentText(QStringLiteral("Ofis Lazer"));
        QCOMPARE(dialog.horizontalOffset->text(), QStringLiteral("0,0 mm"));
        type(dialog.horizontalOffset, QStringLiteral("1,5"));
        type(dialog.verticalOffset, QStringLiteral("-0,3"));
        // The horizontal box gives x and the vertical box gives y.
        QCOMPARE(dialog.offset(), QPointF(1.5, -0.3));
        QCOMPARE(dialog.horizontalOffset->text(), QStringLiteral("1,5 mm"));
        QVERIFY(dialog.grab().save(
            QStringLiteral(ORVA_GRAB_DIR "/printer_settings-%1.png").arg(QGuiApplication::platformName())));
    }

    void calibrationTexts_data()
    {
        QTest::addColumn<QPointF>("offset");
        QTest::addColumn<QString>("said");
        QTest::newRow("none") << QPointF() << QStringLiteral("yatay 0,0 mm, dikey 0,0 mm");
        // A zero offset is shown without a sign; a nonzero offset always carries one, as in +1,5
        // and -0,3.
        QTest::newRow("shifted") << QPointF(1.5, -0.3) << QStringLiteral("yatay +1,5 mm, dikey -0,3 mm");
    }
    void calibrationTexts()
    {
        QFETCH(QPointF, offset);
        QFETCH(QString, said);
        const PreparedPage page = CalibrationPage::build(QSizeF(210, 297), QStringLiteral("Ofis Lazer"), offset);
        QStringList texts;
        // Only text items are gathered; get_if skips every other item kind.
        for (const PageItem &item : page.items) {
            if (const auto *text = std::get_if<TextItem>(&item))
                texts.append(text->plainText());
        }
        const QString all = texts.join(u'\n');
        QVERIFY2(all.contains(said), qPrintable(all));
        QVERIFY2(!all.contains(QRegularExpression(QStringLiteral("\\d\\.\\d"))), qPrintable(all));
    }
};

// QTEST_MAIN builds the application and runs the slots in order; calibrationTexts runs once per
// data row.
QTEST_MAIN(TestMillimetres)
#include "tst_millimetres.moc"
