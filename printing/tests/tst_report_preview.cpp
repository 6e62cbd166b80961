/*
 * Tests of the report preview window, opened over a small card template and twelve trainees,
 * driven by its actions, spin boxes, combo box and status bar, each found by object name. They
 * cover opening, page navigation, zoom, search, printing, PDF export and page setup.
 * ReportPageView is also tested alone, with thousands of pages of mixed sizes and with a sheet too
 * large for full zoom. Printed output goes to PDF through Qt's PDF printer and is read back with
 * pdfWords and the pdfinfo tool to check words, positions and titles. Modal dialogs are answered
 * by whenModal handlers set up before the action that opens them, and cleanup fails any test that
 * leaves one open.
 */
#include "Fonts.h"
#include "MessageBoxSpy.h"
#include "MessageBoxes.h"
#include "ModalWindows.h"
#include "OrvaError.h"
#include "PageRenderer.h"
#include "PrintFixtures.h"
#include "ReportPreview.h"
#include "ReportPrinting.h"

#include <QAction>
#include <QComboBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QProcess>
#include <QRadioButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QSpinBox>
#include <QStatusBar>
#include <QTemporaryDir>
#include <QTest>
#include <QToolBar>

using namespace PrintFixtures;

class TestReportPreview : public QObject
{
    Q_OBJECT

private:
    // Filled once in initTestCase and shared by every test, which only read it.
    TraineeTable m_table;
    // Reads m_table through a pointer, so it must be declared after the table it views.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    // Holds the PDFs the tests write; it is removed with the fixture.
    QTemporaryDir m_dir;

    // Three fields on each card: the TC number, the name and a QR code of the verification code.
    // Twelve trainees give three pages whose first TCs end in 1, 6 and 11, so five cards fit an A4
    // sheet and the last page holds two.
    ReportTemplate cards() const
    {
        return cardTemplate(
            {text(QStringLiteral("Memo1"), QRectF(33, 24, 25, 4), QStringLiteral("[frxDBDataset1.\"TC\"]")),
             text(QStringLiteral("Memo2"), QRectF(33, 29.5, 47, 5), QStringLiteral("[frxDBDataset1.\"ISIM\"]")),
             qr(QStringLiteral("Barcode2D2"), QRectF(106, 35, 14.2, 14.2),
                QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">"))});
    }

    // A missing action fails the test with the action's name. QVERIFY2 returns only from this
    // helper, so the caller then goes on.
    static void trigger(ReportPreview &preview, const char *action)
    {
        auto *found = preview.findChild<QAction *>(QLatin1String(action));
        QVERIFY2(found, action);
        found->trigger();
    }

    // Reads the temporary message the preview shows in its status bar.
    static QString statusLine(ReportPreview &preview)
    {
        return preview.findChild<QStatusBar *>(QStringLiteral("previewStatusBar"))->currentMessage();
    }

    // The Title of a PDF's document information, as poppler reads it.
    static QString pdfTitle(const QString &pdf)
    {
        // Runs poppler's pdfinfo and waits up to ten seconds for it.
        QProcess process;
        process.start(QStringLiteral("pdfinfo"), {pdf});
        // On a timeout the text returned cannot match a real title, so the caller's comparison
        // fails with a readable value.
        if (!process.waitForFinished(10000))
            return QStringLiteral("(pdfinfo did not finish)");
        for (const QString &line : QString::fromUtf8(process.readAllStandardOutput()).split(QLatin1Char('\n'))) {
            // Everything after the six characters of "Title:", trimmed. A PDF with no Title line
            // gives an empty string.
            if (line.startsWith(QLatin1String("Title:")))
                return line.mid(6).trimmed();
        }
        return {};
    }

    // Day, month and four-digit year, the form the preview puts after a document's name.
    static QString today() { return QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")); }

    // One-based, unlike pageView()->currentPage(), which counts from zero.
    static int shownPage(ReportPreview &preview)
    {
        return preview.findChild<QSpinBox *>(QStringLiteral("pageNumberBox"))->value();
    }

private Q_SLOTS:
    void initTestCase()
    {
        // The same fonts the windows use, so rendered pages and PDFs have the same words in the
        // same places on every machine.
        Fonts::registerWindowFonts();
        // Trainees numbered 1 to 12; their TCs are 10000000001 to 10000000012 in the pages checked
        // below.
        for (int i = 1; i <= 12; ++i)
            addTrainee(m_table, i, true);
    }

    // Runs after each test: a whenModal handler that never answered its dialog, or a dialog nobody
    // expected, fails the test here.
    void cleanup() { QVERIFY(!QApplication::activeModalWidget()); }

    void opensMaximisedAtFullSize()
    {
        // Modal and maximised from the constructor on, before it is shown.
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        QVERIFY(preview.isModal());
        QVERIFY(preview.windowState() & Qt::WindowMaximized);
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.pageView()->zoom(), 1.0);
        QCOMPARE(preview.findChild<QComboBox *>(QStringLiteral("zoomBox"))->currentText(), QStringLiteral("%100"));
        QCOMPARE(preview.findChild<QLabel *>(QStringLiteral("pageCountLabel"))->text().trimmed(),
                 QStringLiteral("/ 3"));
        QCOMPARE(shownPage(preview), 1);
        // The screen shows what the renderer draws at the screen's resolution, nothing else.
        const double dpi = preview.pageView()->logicalDpiY();
        // At zoom 1.0 the page view draws at the screen's logical dpi.
        QCOMPARE(preview.pageView()->dpi(), dpi);
        QImage shown = preview.pageView()->pageImage(0);
        // The view's image carries the screen's pixel ratio. It is reset to 1 because the
        // renderer's image is drawn at dpi times that ratio directly.
        shown.setDevicePixelRatio(1);
        QCOMPARE(shown,
                 PageRenderer().renderImage(preview.preparedReport().pages[0], dpi * preview.devicePixelRatioF()));
        preview.grab().save(grabPath(QStringLiteral("report_preview-%1.png").arg(QGuiApplication::platformName())));
        // On a screen of 1280 pixels every command of both rows shows; none waits behind the
        // tool bar's overflow button.
        if (preview.width() >= 1280) {
            for (const char *bar : {"previewToolBar", "sheetToolBar"}) {
                auto *toolBar = preview.findChild<QToolBar *>(QLatin1String(bar));
                QVERIFY(toolBar);
                for (QAction *action : toolBar->actions()) {
                    // Separators and actions with no widget are skipped. Each other widget must be
                    // visible and lie wholly inside its bar.
                    if (QWidget *widget = toolBar->widgetForAction(action); widget && !action->isSeparator())
                        QVERIFY2(widget->isVisible() && toolBar->rect().contains(widget->geometry()),
                                 qPrintable(action->text() + QLatin1Char(' ') + QLatin1String(bar)));
                }
            }
        }

        // Printing and the PDF export show pictures of their own, drawn, of one size.
        QImage pictures(2 * 96, 96, QImage::Format_ARGB32_Premultiplied);
        // A 192 by 96 sheet holding both icons side by side at double size, saved for a person to
        // look at.
        pictures.fill(Qt::white);
        QPainter painter(&pictures);
        int x = 0;
        for (const char *name : {"actionPrint", "actionExportPdf"}) {
            const QIcon icon = preview.findChild<QAction *>(QLatin1String(name))->icon();
            // Exactly these two sizes, in this order.
            QCOMPARE(icon.availableSizes(), (QList<QSize> {QSize(24, 24), QSize(48, 48)}));
            const QImage image = icon.pixmap(QSize(48, 48), 1.0).toImage();
            // Counts the mostly opaque pixels: at 48 by 48 more than 576 of the 2304 must be
            // drawn, so an empty or faint icon fails.
            int drawn = 0;
            for (int py = 0; py < image.height(); ++py) {
                for (int px = 0; px < image.width(); ++px)
                    drawn += qAlpha(image.pixel(px, py)) > 128;
            }
            QVERIFY2(drawn > image.width() * image.height() / 4, name);
            painter.drawImage(QRect(x, 0, 96, 96), image);
            x += 96;
        }
        painter.end();
        pictures.save(grabPath(QStringLiteral("report_preview-icons.png")));
    }

    void closesWithThePageNumberFocused()
    {
        // The page number box hands its value on when it loses focus, which it also does while
        // the window is torn down: that must not reach the half-destroyed preview.
        auto *preview = new ReportPreview(cards(), {&m_trainees, &m_account});
        // Allocated on the heap so it can be deleted while the page number box still has focus.
        preview->show();
        QVERIFY(QTest::qWaitForWindowExposed(preview));
        // Focus is granted only in the active window; QTRY_VERIFY waits for it to arrive.
        QApplication::setActiveWindow(preview);
        auto *box = preview->findChild<QSpinBox *>(QStringLiteral("pageNumberBox"));
        box->setFocus();
        QTRY_VERIFY(box->hasFocus());
        // The test passes if this delete returns without a crash.
        delete preview;
    }

    void navigatesPages_data()
    {
        QTest::addColumn<QStringList>("actions");
        QTest::addColumn<QList<int>>("pages");
        // Next on the last page stays on 3, and previous on the first stays on 1.
        QTest::newRow("forward and back")
            << QStringLiteral("actionNextPage actionNextPage actionNextPage actionPreviousPage").split(QLatin1Char(' '))
            << QList<int> {2, 3, 3, 2};
        QTest::newRow("last and first")
            << QStringLiteral("actionLastPage actionFirstPage actionPreviousPage").split(QLatin1Char(' '))
            << QList<int> {3, 1, 1};
    }

    void navigatesPages()
    {
        QFETCH(QStringList, actions);
        QFETCH(QList<int>, pages);
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        for (int i = 0; i < actions.size(); ++i) {
            trigger(preview, actions.at(i).toLatin1().constData());
            QCOMPARE(shownPage(preview), pages.at(i));
            // The box and the view must agree after every step.
            QCOMPARE(preview.pageView()->currentPage() + 1, pages.at(i));
        }
        // Typing a page number goes there.
        auto *box = preview.findChild<QSpinBox *>(QStringLiteral("pageNumberBox"));
        box->setValue(2);
        // Emitted by hand, as Enter or a loss of focus would, since that is when the box hands its
        // value on. Box value 2 is the view's page index 1.
        Q_EMIT box->editingFinished();
        QCOMPARE(preview.pageView()->currentPage(), 1);
    }

    void zooms()
    {
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        ReportPageView *view = preview.pageView();
        // Steps from 1.0: in to 1.25, then out twice, through 1.0 to 0.8.
        trigger(preview, "actionZoomIn");
        QCOMPARE(view->zoom(), 1.25);
        trigger(preview, "actionZoomOut");
        trigger(preview, "actionZoomOut");
        QCOMPARE(view->zoom(), 0.8);
        auto *box = preview.findChild<QComboBox *>(QStringLiteral("zoomBox"));
        const auto choose = [box](const QString &text) {
            const int index = box->findText(text);
            QVERIFY(index >= 0);
            box->setCurrentIndex(index);
            // setCurrentIndex does not emit activated, which fires only for the user's choice, so
            // it is emitted here.
            Q_EMIT box->activated(index);
        };
        choose(QStringLiteral("Sayfa genişliği"));
        // 12 pixels of margin on each side of the page. "Sayfa genişliği" fits the width into what
        // is left, within a pixel of rounding.
        const int margin = 2 * 12;
        QVERIFY(qAbs(view->pageImage(0).width() / view->pageImage(0).devicePixelRatio()
                     - (view->viewport()->width() - margin))
                <= 1);
        // "Tüm sayfa" fits the whole page both ways and fills at least one of them.
        choose(QStringLiteral("Tüm sayfa"));
        const QSizeF page = view->pageImage(0).size() / view->pageImage(0).devicePixelRatio();
        QVERIFY(page.width() <= view->viewport()->width() - margin + 1);
        QVERIFY(page.height() <= view->viewport()->height() - margin + 1);
        QVERIFY(qAbs(page.width() - (view->viewport()->width() - margin)) <= 1
                || qAbs(page.height() - (view->viewport()->height() - margin)) <= 1);
        choose(QStringLiteral("%200"));
        QCOMPARE(view->zoom(), 2.0);
    }

    // Pages of three sizes one under the other: each of thousands is shown where it lies, and
    // the page at the middle of the view is the one reported as current.
    void findsEachOfThousandsOfPages()
    {
        const QList<QSizeF> sizes = {QSizeF(210, 297), QSizeF(297, 210), QSizeF(148, 210)};
        constexpr int count = 3000;
        PreparedReport report;
        for (int i = 0; i < count; ++i)
            report.pages.push_back({sizes.at(i % sizes.size()), {}});
        ReportPageView view;
        view.resize(900, 700);
        view.setReport(&report);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QCOMPARE(view.pageCount(), count);
        const double pixelsPerMm = view.dpi() / 25.4;
        QScrollBar *scroll = view.verticalScrollBar();
        // The layout modelled here: 12 pixels above each page, then the page's height in mm times
        // dpi/25.4, rounded. At 96 dpi an A4 portrait page is 1123 pixels.
        constexpr int gap = 12;
        int top = gap;
        int lastTop = 0;
        for (int i = 0; i < count; ++i) {
            const int height = int(std::lround(sizes.at(i % sizes.size()).height() * pixelsPerMm));
            lastTop = top;
            // Every 211th page, and the second last so that page i + 1 still exists.
            if (i % 211 == 0 || i == count - 2) {
                view.showPage(i);
                // showPage scrolls so the gap above the page is the top of the view.
                QCOMPARE(scroll->value(), top - gap);
                QCOMPARE(view.currentPage(), i);
                // The page below is current once its top passes the middle of the view.
                scroll->setValue(top + height + gap - view.viewport()->height() / 2 + 1);
                QCOMPARE(view.currentPage(), i + 1);
            }
            top += height + gap;
        }
        // The content ends with the gap after the last page, at the final value of top.
        QCOMPARE(scroll->maximum(), top - view.viewport()->height());
        view.setZoom(0.25);
        view.showPage(1500);
        view.grab().save(
            grabPath(QStringLiteral("report_preview-mixed-pages-%1.png").arg(QGuiApplication::platformName())));
        view.setZoom(1.0);
        // Page 2999 is 2999 mod 3 = 2, an A5 sheet, shown at its rounded size at zoom 1.0.
        view.showPage(count - 1);
        QCOMPARE(scroll->value(), lastTop - gap);
        QCOMPARE(view.currentPage(), count - 1);
        const QSizeF last = sizes.at((count - 1) % sizes.size());
        QCOMPARE(view.pageImage(count - 1).size() / view.pageImage(count - 1).devicePixelRatio(),
                 QSize(int(std::lround(last.width() * pixelsPerMm)), int(std::lround(last.height() * pixelsPerMm))));
    }

    // A sheet far larger than A4 zooms only so far as its page image stays within the bound;
    // A4 keeps the whole range.
    void largeSheetsZoomOnlySoFar()
    {
        PreparedReport a4;
        a4.pages.push_back({QSizeF(210, 297), {}});
        PreparedReport large = a4;
        large.pages.push_back({QSizeF(1000, 1400), {}});
        ReportPageView view;
        view.resize(800, 600);
        view.setReport(&a4);
        view.setZoom(4.0);
        // At a higher pixel ratio the A4 image at zoom 4 has more pixels, so the zoom limit may
        // apply to it too.
        if (view.devicePixelRatioF() == 1.0)
            QCOMPARE(view.zoom(), 4.0);
        // Adding a 1000 by 1400 mm sheet lowers the current zoom to the limit at once; a later
        // request for 4.0 is held to it.
        view.setReport(&large);
        QVERIFY(view.zoom() < 4.0);
        QCOMPARE(view.zoom(), view.maximumZoom());
        view.setZoom(4.0);
        QCOMPARE(view.zoom(), view.maximumZoom());
        const QImage page = view.pageImage(1);
        // The image's area ends between 99% and 100.1% of maximumPagePixels, so the limit is the
        // largest zoom the bound allows, not a coarser step below it.
        QVERIFY2(double(page.width()) * page.height() <= ReportPageView::maximumPagePixels * 1.001,
                 qPrintable(QStringLiteral("%1 × %2").arg(page.width()).arg(page.height())));
        QVERIFY(double(page.width()) * page.height() >= ReportPageView::maximumPagePixels * 0.99);
    }

    void findsText()
    {
        MessageBoxSpy boxes;
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *find = preview.findChild<QLineEdit *>(QStringLiteral("findEdit"));
        // Lower case finds the upper-case name on the cards.
        find->setText(QStringLiteral("kursiyer 1"));
        // "KURSİYER 1", then "KURSİYER 10", "11", "12" on later pages, then round again.
        QList<int> pages;
        // Cards 1 to 5 are on page 1, card 10 on page 2, cards 11 and 12 on page 3; the fifth
        // press wraps back to page 1.
        for (int i = 0; i < 5; ++i) {
            trigger(preview, "actionFindNext");
            pages.append(shownPage(preview));
        }
        QCOMPARE(pages, (QList<int> {1, 2, 3, 3, 1}));
        // Wrapping round shows no message.
        QVERIFY(boxes.boxes().isEmpty());
        find->setText(QStringLiteral("yok böyle"));
        trigger(preview, "actionFindNext");
        // A search that finds nothing shows exactly one box, quoting the text searched for.
        QCOMPARE(boxes.texts(), QStringList {QStringLiteral("\"yok böyle\" bulunamadı.")});
    }

    void printDialogOffersTheDefaultPrinterOneCollatedCopyOfAllPages()
    {
        if (!ReportPrinting::printerInstalled())
            QSKIP("no printer is installed here: printing is off (withoutAPrinterOnlyThePdfExportIsOffered)");
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Values that no dialog would give, so a print dialog that never opened fails every check
        // below.
        QString printer = QStringLiteral("(not shown)");
        int copies = 0;
        bool collate = false;
        QPrinter::PrintRange range = QPrinter::Selection;
        whenModal<QPrintDialog>([&](QPrintDialog *dialog) {
            printer = dialog->printer()->printerName();
            copies = dialog->printer()->copyCount();
            collate = dialog->printer()->collateCopies();
            range = dialog->printer()->printRange();
            // Rejected, so nothing is printed.
            dialog->reject();
        });
        trigger(preview, "actionPrint");
        QCOMPARE(printer, QPrinterInfo::defaultPrinterName());
        QCOMPARE(copies, 1);
        QVERIFY(collate);
        QCOMPARE(range, QPrinter::AllPages);
    }

    // Without a printer the print command is off, and the status line says why and what is left;
    // a run of the test where CUPS has no printer (tst_report_preview_no_printer) shows it on
    // any machine.
    void withoutAPrinterOnlyThePdfExportIsOffered()
    {
        if (ReportPrinting::printerInstalled())
            QSKIP("a printer is installed here");
        MessageBoxSpy boxes;
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        auto *print = preview.findChild<QAction *>(QStringLiteral("actionPrint"));
        QVERIFY(!print->isEnabled());
        QVERIFY(preview.findChild<QAction *>(QStringLiteral("actionExportPdf"))->isEnabled());
        // The status line shows the same message the print command would raise.
        QCOMPARE(statusLine(preview), ReportPrinting::noPrinterMessage());
        QVERIFY(ReportPrinting::noPrinterMessage().startsWith(QStringLiteral("Yüklü yazıcı yok.")));
        preview.grab().save(
            grabPath(QStringLiteral("report_preview-no-printer-%1.png").arg(QGuiApplication::platformName())));
        // The shortcut or a call past the disabled button meets the same words, in a box.
        MessageBoxes::runCommand(&preview, [&] { preview.printReport(); });
        QCOMPARE(boxes.texts(), QStringList {ReportPrinting::noPrinterMessage()});
        // A printer without a name, as Qt hands one out when there is none, says the same
        // instead of naming nothing.
        QPrinter none;
        QVERIFY(none.printerName().isEmpty());
        try {
            // Must throw OrvaError; returning normally fails the test.
            ReportPrinting::print(none, preview.preparedReport());
            QFAIL("printed on no printer");
        } catch (const OrvaError &error) {
            QCOMPARE(error.message(), ReportPrinting::noPrinterMessage());
        }
    }

    // The print job and its file are named after the template and the day, and a finished job
    // is told in the status line and to whoever listens.
    void printingIsNamedAndConfirmed()
    {
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.setDocumentName(QStringLiteral("Kimlik Kartı"));
        // The document's name, a space, then today's date.
        QCOMPARE(preview.documentTitle(), QStringLiteral("Kimlik Kartı ") + today());
        QVERIFY(preview.windowTitle().contains(QStringLiteral("Kimlik Kartı")));
        QSignalSpy printed(&preview, &ReportPreview::printed);
        const QString file = m_dir.filePath(QStringLiteral("baski.pdf"));
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        printer.setPrintRange(QPrinter::PageRange);
        // Pages 2 and 3 of three; the message below counts the two pages.
        printer.setFromTo(2, 3);
        preview.printOn(printer);
        // The print job, the PDF's Title and the status line all carry the same title.
        QCOMPARE(printer.docName(), preview.documentTitle());
        QCOMPARE(pdfTitle(file), preview.documentTitle());
        // One finished job, one signal; its argument is the message the status line also shows.
        QCOMPARE(printed.size(), 1);
        const QString message = printed.at(0).at(0).toString();
        QCOMPARE(message,
                 QStringLiteral("\"Kimlik Kartı %1\" 2 sayfa olarak %2 dosyasına yazdırıldı.")
                     .arg(today(), QDir::toNativeSeparators(file)));
        QCOMPARE(statusLine(preview), message);
    }

    void exportsPdf()
    {
        MessageBoxSpy boxes;
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        // A name with a character no file name may hold.
        preview.setDocumentName(QStringLiteral("Kartlar: A/B"));
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        // Typed without an extension; ".pdf" is added, as the file read back below shows.
        const QString target = m_dir.filePath(QStringLiteral("kartlar"));
        QString proposed;
        whenModal<QFileDialog>([&](QFileDialog *dialog) {
            // Typed as the user would; the dialog's folder listing runs late and would reset a
            // selection made through selectFile().
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            QVERIFY(name);
            proposed = name->text();
            name->setText(target);
            // done() rather than accept(): no wait for the dialog's folder listing.
            static_cast<QDialog *>(dialog)->done(QDialog::Accepted);
        });
        QSignalSpy confirmed(&preview, &ReportPreview::printed);
        trigger(preview, "actionExportPdf");
        // "Kartlar: A/B" gives "Kartlar- A-B", then the day and ".pdf".
        QCOMPARE(proposed, QStringLiteral("Kartlar- A-B %1.pdf").arg(today()));
        QCOMPARE(confirmed.size(), 1);
        QVERIFY2(confirmed.first().first().toString().contains(QStringLiteral("kartlar.pdf")),
                 qPrintable(confirmed.first().first().toString()));
        const QList<QList<Word>> pages = pdfWords(target + QStringLiteral(".pdf"));
        QCOMPARE(pages.size(), 3);
        // The last card's TC, trainee 12, is on the third page.
        QVERIFY(pageTexts(pages[2]).contains(QStringLiteral("10000000012")));
        QVERIFY(boxes.boxes().isEmpty());
        QCOMPARE(pdfTitle(target + QStringLiteral(".pdf")), QStringLiteral("Kartlar: A/B ") + today());
        QVERIFY2(statusLine(preview).contains(QStringLiteral("kartlar.pdf")), qPrintable(statusLine(preview)));
    }

    void pageSetupLaysTheReportOutAgain()
    {
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        preview.show();
        QVERIFY(QTest::qWaitForWindowExposed(&preview));
        QCOMPARE(preview.preparedReport().pages.front().size, QSizeF(210, 297));
        bool turned = false;
        // Catches the page setup dialog, turns it to landscape if it has a radio button of that
        // name, and accepts it.
        whenModal<QDialog>([&](QDialog *dialog) {
            if (auto *landscape = dialog->findChild<QRadioButton *>(QStringLiteral("landscape"))) {
                landscape->click();
                turned = true;
            }
            dialog->accept();
        });
        trigger(preview, "actionPageSetup");
        // Fails if the dialog had no landscape button, even though it was accepted.
        QVERIFY(turned);
        // A landscape A4 sheet holds three 57.4 mm cards in its 200 mm printable height.
        QCOMPARE(preview.preparedReport().pages.front().size, QSizeF(297, 210));
        // Twelve cards at three per sheet make four sheets, and the view shows all four.
        QCOMPARE(int(preview.preparedReport().pages.size()), 4);
        QCOMPARE(preview.pageView()->pageCount(), 4);
    }

    void printsThroughThePrinterAsInThePreview_data()
    {
        QTest::addColumn<int>("from");
        QTest::addColumn<int>("to");
        QTest::addColumn<QStringList>("firstTcs"); // first TC on each printed page
        // A range of 0 to 0 leaves the printer's range alone, so every page prints.
        QTest::newRow("all pages") << 0 << 0
                                   << QStringList {QStringLiteral("10000000001"), QStringLiteral("10000000006"),
                                                   QStringLiteral("10000000011")};
        QTest::newRow("pages 2 to 3") << 2 << 3
                                      << QStringList {QStringLiteral("10000000006"), QStringLiteral("10000000011")};
        QTest::newRow("page 3 only") << 3 << 3 << QStringList {QStringLiteral("10000000011")};
    }

    void printsThroughThePrinterAsInThePreview()
    {
        QFETCH(int, from);
        QFETCH(int, to);
        QFETCH(QStringList, firstTcs);
        ReportPreview preview(cards(), {&m_trainees, &m_account});
        QPrinter printer(QPrinter::HighResolution);
        const QString file = m_dir.filePath(QStringLiteral("yazici-%1-%2.pdf").arg(from).arg(to));
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        // Pages are counted from 1, as the print dialog counts them.
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        ReportPrinting::print(printer, preview.preparedReport());
        const QList<QList<Word>> pages = pdfWords(file);
        QCOMPARE(pages.size(), firstTcs.size());
        for (int p = 0; p < pages.size(); ++p) {
            // The first word pdfWords gives for a page is the first card's TC.
            const Word &tc = pages[p].first();
            QCOMPARE(tc.text, firstTcs.at(p));
            // On paper as on screen: 10 + 33 + 0.5 mm from the left, 5 + 24 + 0.3 mm from the top.
            QVERIFY2(qAbs(tc.box.left() - 43.5) <= 0.3 && qAbs(tc.box.top() - 29.3) <= 0.3,
                     qPrintable(QStringLiteral("%1, %2").arg(tc.box.left()).arg(tc.box.top())));
        }
    }
};

QTEST_MAIN(TestReportPreview)
#include "tst_report_preview.moc"
