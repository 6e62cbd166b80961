// The check before printing as the operator meets it (chooser → "Baskı Öncesi Kontrol" →
// preview), and the preview's sheet settings: where printing starts, each printer's offset
// measured in what Qt's PDF printer writes, and the calibration page.

#include "CalibrationPage.h"
#include "Fonts.h"
#include "Frm_Tasarim_Form.h"
#include "ModalWindows.h"
#include "PageRenderer.h"
#include "PrintCheckDialog.h"
#include "PrintFixtures.h"
#include "PrinterOffsets.h"
#include "PrinterSettingsDialog.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QAction>
#include <QClipboard>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QGuiApplication>
#include <QHeaderView>
#include <QListWidget>
#include <QPrinter>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

using namespace PrintFixtures;

namespace {

const QString cardsFile = StandardLayouts::fileName(StandardLayouts::Layout::IdentityCards);
// As long as the field holds: nothing of it is cut.
const QString longLink = QStringLiteral(
    "https://dogrulama.saglik.gov.tr/ilkyardim/belge?no=2020-34-000042&tc=12345678950&k=ABCDEFGHIJKLMNOPQ");

// Notes every preview that shows, so a test can tell that none did.
class PreviewWatch : public QObject
{
public:
    PreviewWatch() { qApp->installEventFilter(this); }
    ~PreviewWatch() override { qApp->removeEventFilter(this); }
    int shown = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Show && qobject_cast<ReportPreview *>(watched))
            ++shown;
        return false;
    }
};

QString platform()
{
    return QGuiApplication::platformName();
}

// Every word's box moved by the difference between two prints of the same page.
QList<QPointF> shifts(const QList<Word> &before, const QList<Word> &after)
{
    QList<QPointF> out;
    for (int i = 0; i < std::min(before.size(), after.size()); ++i)
        out.append(after[i].box.topLeft() - before[i].box.topLeft());
    return out;
}

} // namespace

class TestPrintCheckWindow : public QObject
{
    Q_OBJECT

    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    QTemporaryDir m_dir;
    QTemporaryDir m_settings;

    ReportDatasets datasets() const { return {&m_trainees, &m_account}; }

    ReportTemplate cards() const
    {
        ReportTemplate report;
        TemplateFile::load(report, m_dir.filePath(cardsFile));
        return report;
    }

    // Double-clicks the card layout in a chooser over the program folder's copy.
    void openCards(TTasarim_Form &form)
    {
        QListWidget *list = form.IEFileListBox1;
        const auto items = list->findItems(cardsFile, Qt::MatchExactly);
        QVERIFY(!items.isEmpty());
        const QPoint where = list->visualItemRect(items.first()).center();
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseDClick(list->viewport(), Qt::LeftButton, {}, where);
        QTest::mouseRelease(list->viewport(), Qt::LeftButton, {}, where);
    }

    QList<Word> printToPdf(const PreparedReport &report, QPointF offset, const QString &name)
    {
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        const QString path = m_dir.filePath(name);
        printer.setOutputFileName(path);
        ReportPrinting::print(printer, report, offset);
        return pdfWords(path).value(0);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        // The printers' offsets go to a settings file of the test's own.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
        QVERIFY(QFile::copy(QStringLiteral(ORVA_PROGRAM_DIR "/") + cardsFile, m_dir.filePath(cardsFile)));

        int row = addTrainee(m_table, 1, true, QStringLiteral("ŞÜKRÜ GÜNEŞ"));
        m_table.setValue(row, Field::TC, QStringLiteral("12345678950"));
        m_table.setValue(row, Field::VERTARIH, QDate(2020, 11, 7));
        m_table.setValue(row, Field::RESIM, photoJpeg(QSize(300, 380), QColor(40, 80, 140)));
        m_table.setValue(row, Field::DOGRULAMAKODU, QStringLiteral("https://dogrula.orva.example/k/1"));
        row = addTrainee(m_table, 2, true, QStringLiteral("ABDURRAHMANOĞLU KARAKOYUNLUGİL"));
        m_table.setValue(row, Field::TC, QStringLiteral("12345678951"));
        m_table.setValue(row, Field::VERTARIH, QDate(2020, 11, 7));
        m_table.setValue(row, Field::DOGRULAMAKODU, longLink);
        row = addTrainee(m_table, 10, true, QStringLiteral("IŞIL DEMİR"));
        m_table.setValue(row, Field::TC, QStringLiteral("10000000146"));
        m_table.setValue(row, Field::VERTARIH, QDate(2020, 11, 3));
        m_table.setValue(row, Field::RESIM, photoJpeg(QSize(300, 380), QColor(120, 60, 40)));
        AccountRow account;
        account.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"));
        account.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Uzm. Dr. Ayşe KAYA"));
        m_account.setRow(account);
    }

    // Problems: the check lists them, sortable and copyable; "Vazgeç" prints nothing,
    // "Devam Et" opens the preview on the pages that were checked.
    void checkWindowBeforeThePreview_data()
    {
        QTest::addColumn<bool>("goOn");
        QTest::newRow("Vazgeç") << false;
        QTest::newRow("Devam Et") << true;
    }

    void checkWindowBeforeThePreview()
    {
        QFETCH(bool, goOn);
        TTasarim_Form form(datasets(), nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        PreviewWatch previews;
        QStringList lines;
        QString copied;
        QString sortedFirst;
        auto seen = std::make_shared<bool>(false);
        whenModal<PrintCheckDialog>(
            [&](PrintCheckDialog *check) {
                QCOMPARE(check->windowTitle(), QStringLiteral("Baskı Öncesi Kontrol"));
                QCOMPARE(check->continueButton->text(), QStringLiteral("Devam Et"));
                QCOMPARE(check->cancelButton->text(), QStringLiteral("Vazgeç"));
                QTableWidget *table = check->problemTable;
                for (int r = 0; r < table->rowCount(); ++r)
                    lines.append(
                        QStringLiteral("%1|%2|%3")
                            .arg(table->item(r, 0)->text(), table->item(r, 1)->text(), table->item(r, 2)->text()));
                check->grab().save(grabPath(QStringLiteral("print_check-%1.png").arg(platform())));
                table->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
                sortedFirst = table->item(0, 0)->text();
                table->selectRow(0);
                QTest::keyClick(table, Qt::Key_C, Qt::ControlModifier);
                copied = QGuiApplication::clipboard()->text();
                table->horizontalHeader()->setSortIndicator(0, Qt::AscendingOrder);
                QTest::mouseClick(goOn ? check->continueButton : check->cancelButton, Qt::LeftButton);
            },
            seen);
        if (goOn) {
            whenModal<ReportPreview>([](ReportPreview *preview) {
                // The preview shows the pages that were checked: the long link shrunk onto its card.
                const PreparedPage &page = preview->preparedReport().pages.at(0);
                const QImage sheet = PageRenderer().renderImage(page, 300);
                sheet.save(grabPath(QStringLiteral("card_sheet_long_link.png")));
                // The second card, with the long name and link, to look at closely.
                const double px = 300 / 25.4;
                sheet.copy(QRectF(0, (5 + 57.4) * px, 210 * px, 57.4 * px).toRect())
                    .save(grabPath(QStringLiteral("card_sheet_long_link-card2.png")));
                preview->findChild<QAction *>(QStringLiteral("actionClose"))->trigger();
            });
        }
        openCards(form);
        QVERIFY(*seen);
        QCOMPARE(lines,
                 (QStringList {QStringLiteral("2|ABDURRAHMANOĞLU KARAKOYUNLUGİL|T.C. KİMLİK NO"),
                               QStringLiteral("2|ABDURRAHMANOĞLU KARAKOYUNLUGİL|DOĞRULAMA KODU"),
                               QStringLiteral("2|ABDURRAHMANOĞLU KARAKOYUNLUGİL|RESİM"),
                               QStringLiteral("10|IŞIL DEMİR|VERİLİŞ TARİHİ")}));
        QCOMPARE(sortedFirst, QStringLiteral("10")); // by number, not by text
        QVERIFY2(copied.startsWith(QStringLiteral("Sıra\tAd Soyad\tAlan\tSorun\n10\tIŞIL DEMİR\tVERİLİŞ TARİHİ\t")),
                 qPrintable(copied));
        QTRY_COMPARE(previews.shown, goOn ? 1 : 0);
        form.close();
    }

    // A double-click on a line names its trainee's row in the table, however the lines are
    // sorted; a line about every document names none. The newer findings read as the operator
    // knows the fields.
    void doubleClickNamesTheTraineesRow()
    {
        TraineeTable table;
        TraineeDataset rows(&table);
        for (int number = 1; number <= 3; ++number) {
            const int row = addTrainee(table, number, true);
            table.setValue(row, Field::TC, QStringLiteral("10000000146"));
            table.setValue(row, Field::VERTARIH, QDate(2020, 11, 7));
            table.setValue(row, Field::RESIM, photoJpeg(QSize(300, 380), Qt::darkGreen));
        }
        table.setValue(1, Field::TC, QStringLiteral("98765432150"));
        table.setValue(2, Field::ISIM, QStringLiteral("MUHAMMED ALİ ABDÜLKADİR KARAHASANOĞLU"));
        AccountDataset noCentre; // no centre's name: a line about every document
        const ReportDatasets data {&rows, &noCentre};
        const ReportTemplate design = cards();
        PrintCheckDialog check(PrintCheck::run(design, ReportEngine::prepare(design, data), data));
        check.show();
        QVERIFY(QTest::qWaitForWindowExposed(&check));
        check.grab().save(grabPath(QStringLiteral("print_check-findings-%1.png").arg(platform())));
        QTableWidget *lines = check.problemTable;
        lines->horizontalHeader()->setSortIndicator(0, Qt::DescendingOrder);
        QStringList shown;
        QList<int> expected;
        for (int line = 0; line < lines->rowCount(); ++line) {
            shown.append(QStringLiteral("%1|%2").arg(lines->item(line, 0)->text(), lines->item(line, 2)->text()));
            const QString number = lines->item(line, 0)->text();
            if (!number.isEmpty())
                expected.append(number.toInt() - 1); // SIRA n is the table's row n-1 here
        }
        QCOMPARE(shown,
                 (QStringList {QStringLiteral("3|T.C. KİMLİK NO"), QStringLiteral("3|İSİM SOYİSİM"),
                               QStringLiteral("1|T.C. KİMLİK NO"), QStringLiteral("|Eğitim Merkezi Adı")}));
        QVERIFY2(lines->item(1, 3)->text().endsWith(QStringLiteral("\"MUHAMMED ALİ ABDÜLKADİR KARAHA\" basılır.")),
                 qPrintable(lines->item(1, 3)->text()));
        QList<int> chosen;
        connect(&check, &PrintCheckDialog::traineeChosen, this, [&chosen](int row) { chosen.append(row); });
        for (int line = 0; line < lines->rowCount(); ++line) {
            const QPoint where = lines->visualItemRect(lines->item(line, 3)).center();
            QTest::mouseClick(lines->viewport(), Qt::LeftButton, {}, where);
            QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {}, where);
            QTest::mouseRelease(lines->viewport(), Qt::LeftButton, {}, where);
        }
        QCOMPARE(chosen, expected);
        QCOMPARE(chosen, (QList<int> {2, 2, 0}));
        QVERIFY(check.isVisible()); // a double-click shows the trainee; it does not answer the window
    }

    void noProblemNoWindow()
    {
        TraineeTable fine;
        TraineeDataset rows(&fine);
        int row = addTrainee(fine, 1, true);
        fine.setValue(row, Field::TC, QStringLiteral("98765432150"));
        fine.setValue(row, Field::VERTARIH, QDate(2020, 11, 7));
        fine.setValue(row, Field::RESIM, photoJpeg(QSize(300, 380), Qt::darkGreen));
        TTasarim_Form form({&rows, &m_account}, nullptr, m_dir.path());
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        auto check = std::make_shared<bool>(false);
        auto preview = std::make_shared<bool>(false);
        whenModal<ReportPreview>(
            [](ReportPreview *shown) { shown->findChild<QAction *>(QStringLiteral("actionClose"))->trigger(); },
            preview);
        openCards(form);
        QVERIFY(*preview);
        QVERIFY(!*check);
        form.close();
    }

    void previewStartsAtTheChosenSlot()
    {
        ReportPreview preview(cards(), datasets());
        auto *slot = preview.findChild<QSpinBox *>(QStringLiteral("startSlotBox"));
        QVERIFY(slot && slot->isEnabled());
        QCOMPARE(slot->maximum(), 5);
        QCOMPARE(preview.preparedReport().pages.size(), size_t(1));
        slot->setValue(4);
        QCOMPARE(preview.startSlot(), 4);
        // Three cards from slot 4: two on the first sheet, the third at the top of the next.
        QCOMPARE(preview.preparedReport().pages.size(), size_t(2));
        const auto &first = preview.preparedReport().pages.at(0).bands;
        QCOMPARE(first.size(), size_t(2));
        const auto *tc = std::get_if<TextItem>(&preview.preparedReport().pages.at(0).items.at(1));
        QVERIFY(tc);
        QCOMPARE(tc->box.top(), 5 + 3 * 57.4 + 24);
        QCOMPARE(preview.preparedReport().pages.at(1).bands.size(), size_t(1));
    }

    // The offset moves what the printer gets, and nothing else: measured in the PDF that Qt's
    // PDF printer writes, word by word.
    void printerOffsetMovesThePrintOnly()
    {
        const PreparedReport report = ReportEngine::prepare(cards(), datasets());
        const QList<Word> plain = printToPdf(report, {}, QStringLiteral("offset-none.pdf"));
        const QList<Word> moved = printToPdf(report, QPointF(2.5, -1.5), QStringLiteral("offset-moved.pdf"));
        QVERIFY(plain.size() > 10);
        QCOMPARE(moved.size(), plain.size());
        for (const QPointF &shift : shifts(plain, moved)) {
            QVERIFY2(qAbs(shift.x() - 2.5) < 0.02 && qAbs(shift.y() + 1.5) < 0.02,
                     qPrintable(QStringLiteral("%1, %2").arg(shift.x()).arg(shift.y())));
        }
    }

    // A printer shifts the sheet as it leaves it: the offset is read on the sheet held upright,
    // and a landscape page, turned a quarter anticlockwise onto that sheet (its top along the
    // sheet's left edge), gets the same shift on paper. Its calibration page prints upright.
    void landscapePagesGetTheSheetsOffset()
    {
        PreparedReport landscape;
        landscape.pages.push_back(CalibrationPage::build(QSizeF(297, 210), QString(), {}));
        const QList<Word> plain = printToPdf(landscape, {}, QStringLiteral("offset-landscape-none.pdf"));
        const QList<Word> moved =
            printToPdf(landscape, QPointF(2.5, -1.5), QStringLiteral("offset-landscape-moved.pdf"));
        QVERIFY(plain.size() > 10);
        QCOMPARE(moved.size(), plain.size());
        for (const QPointF &shift : shifts(plain, moved)) {
            // Down the page is right on the sheet, right on the page is up the sheet.
            const QPointF onSheet(shift.y(), -shift.x());
            QVERIFY2(qAbs(onSheet.x() - 2.5) < 0.02 && qAbs(onSheet.y() + 1.5) < 0.02,
                     qPrintable(QStringLiteral("%1, %2").arg(shift.x()).arg(shift.y())));
        }

        PrinterSettingsDialog settings(QSizeF(297, 210));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(m_dir.filePath(QStringLiteral("calibration-landscape.pdf")));
        settings.printCalibrationPage(printer);
        QCOMPARE(printer.pageLayout().orientation(), QPageLayout::Portrait);
        const QString text = pageTexts(pdfWords(printer.outputFileName()).value(0)).join(QLatin1Char(' '));
        QVERIFY2(text.contains(QStringLiteral("sol kenardan 190 mm üst kenardan 277 mm")), qPrintable(text));
    }

    void offsetsAreRememberedPerPrinter()
    {
        PrinterOffsets::save(QStringLiteral("Ofis/Yazıcı 1"), QPointF(1.26, -12));
        PrinterOffsets::save(QStringLiteral("Kart Yazıcısı"), QPointF(-0.3, 0.4));
        QCOMPARE(PrinterOffsets::load(QStringLiteral("Ofis/Yazıcı 1")), QPointF(1.3, -10.0)); // step, limit
        QCOMPARE(PrinterOffsets::load(QStringLiteral("Kart Yazıcısı")), QPointF(-0.3, 0.4));
        QCOMPARE(PrinterOffsets::load(QStringLiteral("Başka")), QPointF());
    }

    // The settings file is written in one atomic save, in the form QSettings reads and wrote
    // before: a printer's name of any characters means the same key both ways, and whatever
    // else the file holds stays.
    void offsetsFileIsTheOneQSettingsReads()
    {
        const QString older = QStringLiteral("Ofis/Yazıcı ~1 [A=B]; %20");
        const auto key = [](const QString &printer, const char *axis) {
            return QStringLiteral("PrinterOffsets/%1/%2")
                .arg(QString::fromLatin1(QUrl::toPercentEncoding(printer)), QLatin1String(axis));
        };
        {
            QSettings earlier(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"),
                              QStringLiteral("OrvaKimlik"));
            earlier.setValue(key(older, "Horizontal"), 2.5);
            earlier.setValue(key(older, "Vertical"), -1.2);
            earlier.setValue(QStringLiteral("Pencere/Konum"), QStringLiteral("12, 40"));
        }
        QCOMPARE(PrinterOffsets::load(older), QPointF(2.5, -1.2));
        QCOMPARE(PrinterOffsets::load(older.toLower()), QPointF()); // another printer

        const QString newer = QStringLiteral("HP LaserJet (Oda 2)");
        PrinterOffsets::save(newer, QPointF(0.3, -0.4));
        PrinterOffsets::save(older, QPointF(2.5, 3));
        const QSettings later(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"),
                              QStringLiteral("OrvaKimlik"));
        QCOMPARE(later.value(key(newer, "Horizontal")).toDouble(), 0.3);
        QCOMPARE(later.value(key(newer, "Vertical")).toDouble(), -0.4);
        QCOMPARE(later.value(key(older, "Horizontal")).toDouble(), 2.5);
        QCOMPARE(later.value(key(older, "Vertical")).toDouble(), 3.0);
        QCOMPARE(later.value(QStringLiteral("Pencere/Konum")).toString(), QStringLiteral("12, 40"));
        QCOMPARE(PrinterOffsets::load(newer), QPointF(0.3, -0.4));
        // Nothing but the file itself beside it.
        QCOMPARE(QDir(QFileInfo(later.fileName()).absolutePath()).entryList(QDir::Files | QDir::Hidden),
                 QStringList {QStringLiteral("OrvaKimlik.ini")});
    }

    // The print settings of the preview: a printer's offset is entered, the calibration page
    // prints with it, "Tamam" saves it.
    void printerSettingsAndCalibrationPage()
    {
        ReportPreview preview(cards(), datasets());
        QList<Word> calibrated;
        QList<Word> uncalibrated;
        auto seen = std::make_shared<bool>(false);
        whenModal<PrinterSettingsDialog>(
            [&](PrinterSettingsDialog *settings) {
                QCOMPARE(settings->windowTitle(), QStringLiteral("Yazıcı Ayarları"));
                settings->printerBox->setCurrentText(QStringLiteral("Kart Yazıcısı 2"));
                QCOMPARE(settings->horizontalOffset->minimum(), -10.0);
                QCOMPARE(settings->horizontalOffset->maximum(), 10.0);
                QCOMPARE(settings->horizontalOffset->singleStep(), 0.1);
                QPrinter printer(QPrinter::HighResolution);
                printer.setOutputFormat(QPrinter::PdfFormat);
                printer.setOutputFileName(m_dir.filePath(QStringLiteral("calibration-0.pdf")));
                settings->printCalibrationPage(printer);
                settings->horizontalOffset->setValue(-1.5);
                settings->verticalOffset->setValue(0.7);
                printer.setOutputFileName(m_dir.filePath(QStringLiteral("calibration-1.pdf")));
                settings->printCalibrationPage(printer);
                settings->grab().save(grabPath(QStringLiteral("printer_settings-%1.png").arg(platform())));
                settings->findChild<QDialogButtonBox *>()->button(QDialogButtonBox::Ok)->click();
            },
            seen);
        preview.findChild<QAction *>(QStringLiteral("actionPrinterSettings"))->trigger();
        QVERIFY(*seen);
        QCOMPARE(PrinterOffsets::load(QStringLiteral("Kart Yazıcısı 2")), QPointF(-1.5, 0.7));

        uncalibrated = pdfWords(m_dir.filePath(QStringLiteral("calibration-0.pdf"))).value(0);
        calibrated = pdfWords(m_dir.filePath(QStringLiteral("calibration-1.pdf"))).value(0);
        // The crosshairs' labels name their positions and stand beside them.
        const QList<QPointF> crosses = CalibrationPage::crosshairs(QSizeF(210, 297));
        QCOMPARE(crosses.first(), QPointF(20, 20));
        const QList<Word> label = wordsIn(uncalibrated, QRectF(21, 20.5, 40, 7));
        QVERIFY2(pageTexts(label).join(QLatin1Char(' ')).startsWith(QStringLiteral("sol kenardan 20 mm")),
                 qPrintable(describe(label)));
        // The page printed with an offset is the same page moved by it, except the line that
        // names the offset.
        int measured = 0;
        for (int i = 0; i < uncalibrated.size() && i < calibrated.size(); ++i) {
            if (uncalibrated[i].text != calibrated[i].text)
                continue;
            const QPointF shift = calibrated[i].box.topLeft() - uncalibrated[i].box.topLeft();
            if (qAbs(shift.x() + 1.5) < 0.02 && qAbs(shift.y() - 0.7) < 0.02)
                ++measured;
        }
        QVERIFY2(measured > uncalibrated.size() * 9 / 10, qPrintable(QString::number(measured)));
        PageRenderer()
            .renderImage(
                CalibrationPage::build(QSizeF(210, 297), QStringLiteral("Kart Yazıcısı 2"), QPointF(-1.5, 0.7)), 150)
            .save(grabPath(QStringLiteral("calibration_page.png")));
    }
};

QTEST_MAIN(TestPrintCheckWindow)
#include "tst_print_check_window.moc"
