// "Fotoğrafları Yükle" through the real windows: the folder dialog, the progress dialog, the
// summary and the crop dialog, driven as an operator would, with real faces in the pictures.

#include "CropGeometry.h"
#include "FaceFraming.h"
#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "Frm_FotoYukle_Form.h"
#include "Frm_Resim_Form.h"
#include "JpegFile.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "PageRenderer.h"
#include "PdfExport.h"
#include "PictureCropView.h"
#include "PictureFile.h"
#include "PictureFileDialog.h"
#include "PortraitCanvas.h"
#include "PreparedReport.h"
#include "ReportEngine.h"
#include "StretchedImage.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"
#include "VisualStyle.h"

#include <QAbstractButton>
#include <QApplication>
#include <QBuffer>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTableView>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

#include <QThreadPool>
#include <QTimer>
#include <QToolButton>
#include <memory>

#include <functional>

using Field = TraineeTable::Field;

namespace {

QString s(const char *text)
{
    return QString::fromUtf8(text);
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A picture with the astronaut's face, as a camera file.
QByteArray portrait(QSize size, double scale, QPointF at, int orientation = 1)
{
    return PortraitCanvas::cameraJpeg(PortraitCanvas::compose(size, {{scale, at}}).picture, orientation);
}

// Calls ACTION once with the first modal widget of type T, polling while modal loops run.
template<typename T> void whenModal(QObject *context, std::function<void(T *)> action, int timeoutMs = 60000)
{
    auto *timer = new QTimer(context);
    // Shared with the poll, so that it goes with the timer also when the test ends first.
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    QObject::connect(timer, &QTimer::timeout, context, [timer, waited, action, timeoutMs] {
        T *widget = qobject_cast<T *>(QApplication::activeModalWidget());
        if (!widget && waited->elapsed() < timeoutMs)
            return;
        timer->stop();
        timer->deleteLater();
        if (widget)
            action(widget);
    });
    timer->start(20);
}

// Types NAME (a file, or nothing for a folder dialog's current folder) into a file dialog and
// presses its own Open or Choose button; false when the dialog lacks them.
bool chooseInDialog(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QAbstractButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
    if (!edit || !open) {
        dialog->reject();
        return false;
    }
    edit->setText(name);
    QTest::mouseClick(open, Qt::LeftButton);
    if (dialog->isVisible()) {
        dialog->reject();
        return false;
    }
    return true;
}

} // namespace

class TestFolderPhotos : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TAna_Form> form;
    QTemporaryDir dir;
    QByteArray earlierPhoto;

    TraineeTable *table() const { return form->FDMemTable1; }

    QString folder(const QString &name) const
    {
        const QString path = dir.filePath(name);
        QDir().mkpath(path);
        return path;
    }

    // Presses "Fotoğrafları Yükle" and chooses FOLDER in the folder dialog with its own button.
    // WHILESUMMARY runs once the summary is open; the summary is cancelled after it unless it
    // closed itself.
    void importFolder(const QString &path, const std::function<void(TFotoYukle_Form *)> &whileSummary)
    {
        bool chosen = false;
        whenModal<QFileDialog>(this, [&](QFileDialog *dialog) {
            QCOMPARE(dialog->objectName(), s("OpenDialog2"));
            QCOMPARE(dialog->fileMode(), QFileDialog::Directory);
            dialog->setDirectory(path);
            chosen = chooseInDialog(dialog, QString());
        });
        whenModal<TFotoYukle_Form>(this, [&](TFotoYukle_Form *summary) {
            whileSummary(summary);
            if (FotoYukle_Form)
                FotoYukle_Form->reject();
        });
        QTest::mouseClick(form->JvBitBtn8, Qt::LeftButton);
        QVERIFY(chosen);
        QTRY_COMPARE(FotoYukle_Form, nullptr);
    }

    static int entryOf(TFotoYukle_Form *summary, const QString &fileName)
    {
        for (int entry = 0; entry < summary->entries().size(); ++entry) {
            if (QFileInfo(summary->entries()[entry].photo.file).fileName() == fileName)
                return entry;
        }
        return -1;
    }

    static QString cell(QTableWidget *list, int row, int column)
    {
        const QTableWidgetItem *item = list->item(row, column);
        return item ? item->text() : QString();
    }

    // Clicks the tick box of one match in the summary's list.
    static void clickTick(TFotoYukle_Form *summary, int entry)
    {
        QTableWidget *list = summary->matchList;
        list->scrollToItem(list->item(entry, TFotoYukle_Form::TickColumn));
        const QRect rect = list->visualItemRect(list->item(entry, TFotoYukle_Form::TickColumn));
        // The item view draws the box at the cell's left, after the focus frame's margin.
        QStyle *style = list->style();
        const int left = rect.left() + style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list) + 1;
        const QPoint box(left + style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, list) / 2, rect.center().y());
        QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, box);
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        VisualStyle::apply(*qApp, s(ORVA_SOURCE_DIR "/app/style"));
        OrvaApp::setTitle(s("Orva Zidizi Yazdırma Programı V.:1.0"));
        QVERIFY2(!PortraitCanvas::astronaut().isNull(), "scikit-image's astronaut.png is missing");
        QImage red(150, 190, QImage::Format_RGB32);
        red.fill(QColor(200, 40, 40));
        earlierPhoto = PortraitCanvas::cameraJpeg(red, 1, 90);
    }

    void init()
    {
        form = std::make_unique<TAna_Form>();
        const QList<std::pair<const char *, const char *>> trainees = {
            {"12345678901", "AYŞE KAYA"},   {"10000000002", "MEHMET ÖZTÜRK"}, {"10000000003", "İSMAİL IŞIK"},
            {"10000000004", "FATMA ÇELİK"}, {"10000000005", "FATMA ÇELİK"},   {"10000000006", "ŞÜKRÜ GÜNEŞ"},
            {"10000000007", "ALİ CAN"},
        };
        for (int row = 0; row < trainees.size(); ++row)
            table()->appendRow({{Field::SIRA, row + 1},
                                {Field::SEC, false},
                                {Field::TC, s(trainees[row].first)},
                                {Field::ISIM, s(trainees[row].second)}});
        table()->setCurrentRow(1);
        table()->storePhoto(earlierPhoto);
        table()->setCurrentRow(0);
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void noTraineesNoFolderDialog()
    {
        table()->reset();
        MessageBoxSpy boxes;
        bool dialogSeen = false;
        whenModal<QFileDialog>(
            this,
            [&](QFileDialog *dialog) {
                dialogSeen = true;
                dialog->reject();
            },
            500);
        QTest::mouseClick(form->JvBitBtn8, Qt::LeftButton);
        QTest::qWait(600);
        QCOMPARE(boxes.boxes().size(), 1);
        QVERIFY(boxes.texts().first().contains(s("önce kursiyerleri \"Aktar\" ile aktarınız")));
        QVERIFY(!dialogSeen);
    }

    // A class's folder: by number, by name with Turkish letters, a name two trainees share, a
    // file of nobody, two files for one trainee, no face, two faces, a phone format the reader
    // does not take. The summary shows it all before anything is stored; saving stores what is
    // ticked, as the crop dialog stores a photo; the row with an earlier photo keeps it.
    void summaryBeforeStoringThenTheTickedPhotos()
    {
        MessageBoxSpy boxes; // "Kaydet" confirms what it stored
        const QString path = folder(s("sinif"));
        const QSize camera(1600, 1200);
        write(path + s("/12345678901.jpg"), portrait(camera, 1.6, {500, 150}));
        write(path + s("/mehmet_ozturk.jpg"), portrait(camera, 1.5, {600, 200}));
        QVERIFY(PortraitCanvas::compose(camera, {{1.4, {200, 200}}}).picture.save(path + s("/İsmail Işık.png")));
        write(path + s("/fatma_celik.jpg"), portrait(camera, 1.5, {400, 200}));
        write(path + s("/10000000004.jpg"),
              PortraitCanvas::cameraJpeg(PortraitCanvas::dataPicture(s("coffee.png")).scaled(camera), 1));
        write(path + s("/iki kisi 10000000005.jpg"),
              PortraitCanvas::cameraJpeg(
                  PortraitCanvas::compose(QSize(2400, 1200), {{1.6, {100, 150}}, {1.9, {1300, 100}}}).picture, 1));
        write(path + s("/ali_can.jpg"), portrait(camera, 1.5, {300, 100}));
        write(path + s("/ALİ CAN.jpeg"), portrait(camera, 1.2, {700, 300}, 6));
        write(path + s("/kahve.jpg"), PortraitCanvas::cameraJpeg(PortraitCanvas::dataPicture(s("coffee.png")), 1));
        write(path + s("/telefon.HEIC"), QByteArray("ftypheic"));
        write(path + s("/notlar.txt"), QByteArray("metin"));

        QStringList matched;
        QList<bool> ticks;
        QStringList notes;
        QStringList problems;
        QStringList without;
        bool storedWhileOpen = false;
        int aliFirst = -1;
        int aliSecond = -1;
        importFolder(path, [&](TFotoYukle_Form *summary) {
            QCOMPARE(summary->windowTitle(), s("Fotoğrafları Yükle"));
            QTableWidget *list = summary->matchList;
            for (int entry = 0; entry < list->rowCount(); ++entry) {
                matched << cell(list, entry, TFotoYukle_Form::SiraColumn) + u' '
                        + cell(list, entry, TFotoYukle_Form::FileColumn) + u' '
                        + cell(list, entry, TFotoYukle_Form::ByColumn);
                ticks << summary->isTicked(entry);
                notes << cell(list, entry, TFotoYukle_Form::NotesColumn);
                // The thumbnail is the proposed crop.
                QVERIFY(!list->item(entry, TFotoYukle_Form::FrameColumn)
                             ->data(Qt::DecorationRole)
                             .value<QPixmap>()
                             .isNull());
            }
            for (int row = 0; row < summary->problemList->rowCount(); ++row)
                problems << cell(summary->problemList, row, 0) + s(": ") + cell(summary->problemList, row, 1);
            for (int row = 0; row < summary->withoutPhotoList->count(); ++row)
                without << summary->withoutPhotoList->item(row)->text();
            for (int row = 0; row < table()->rowCount(); ++row)
                storedWhileOpen |= row != 1 && table()->hasPhoto(row);
            QDir().mkpath(s(ORVA_GRAB_DIR));
            summary->grab().save(
                QStringLiteral(ORVA_GRAB_DIR "/fotoyukle_form-%1.png").arg(QGuiApplication::platformName()));
            // The matches further down, with the notes on no face and on two faces.
            list->scrollToItem(list->item(4, TFotoYukle_Form::NotesColumn));
            summary->grab().save(
                QStringLiteral(ORVA_GRAB_DIR "/fotoyukle_form-notes-%1.png").arg(QGuiApplication::platformName()));

            // Two files for Ali Can: ticking one unticks the other.
            aliFirst = entryOf(summary, s("ali_can.jpg"));
            aliSecond = entryOf(summary, s("ALİ CAN.jpeg"));
            clickTick(summary, aliFirst);
            QVERIFY(summary->isTicked(aliFirst));
            clickTick(summary, aliSecond);
            QVERIFY(summary->isTicked(aliSecond));
            QVERIFY(!summary->isTicked(aliFirst));
            QCOMPARE(summary->saveButton->text(), s("Kaydet (4)"));
            QTest::mouseClick(summary->saveButton, Qt::LeftButton);
        });

        QCOMPARE(matched.mid(0, 5),
                 QStringList({s("1 12345678901.jpg T.C. Kimlik No"), s("2 mehmet_ozturk.jpg İsim"),
                              s("3 İsmail Işık.png İsim"), s("4 10000000004.jpg T.C. Kimlik No"),
                              s("5 iki kisi 10000000005.jpg T.C. Kimlik No")}));
        QStringList ali = matched.mid(5);
        std::sort(ali.begin(), ali.end());
        QCOMPARE(ali, QStringList({s("7 ALİ CAN.jpeg İsim"), s("7 ali_can.jpg İsim")}));
        // The row with a photo, the picture with no face and the two files of one trainee wait
        // for the operator.
        QCOMPARE(ticks, QList<bool>({true, false, true, false, true, false, false}));
        QVERIFY2(notes[1].contains(s("Kayıtlı bir fotoğrafı var")), qPrintable(notes[1]));
        QVERIFY2(notes[3].contains(s("Yüz bulunamadı; çerçeve resmin ortasında.")), qPrintable(notes[3]));
        QVERIFY2(notes[4].contains(s("2 yüz bulundu; en büyüğü çerçevelendi.")), qPrintable(notes[4]));
        QVERIFY2(notes[5].contains(s("Bu kursiyere 2 dosya uyuyor")), qPrintable(notes[5]));
        QVERIFY2(notes[0].isEmpty() && notes[2].isEmpty(), qPrintable(notes.join(u'|')));
        QCOMPARE(problems.size(), 3);
        QCOMPARE(problems[0],
                 s("fatma_celik.jpg: Birden çok kursiyere uyuyor: SIRA 4 FATMA ÇELİK, SIRA 5 FATMA ÇELİK."));
        QVERIFY2(problems[1].startsWith(s("kahve.jpg: Hiçbir kursiyerin")), qPrintable(problems[1]));
        QVERIFY2(problems[2].startsWith(s("telefon.HEIC: Bu resim biçimi (HEIC) okunamıyor")), qPrintable(problems[2]));
        QCOMPARE(without, QStringList {s("SIRA 6 ŞÜKRÜ GÜNEŞ")});
        QVERIFY(!storedWhileOpen);

        // Stored as the crop dialog stores a photo: a baseline quality 90 JPEG of the 15 : 19 frame.
        QCOMPARE(boxes.texts(), QStringList(TFotoYukle_Form::storedMessage(4, 0)));
        for (int row : {0, 2, 4, 6}) {
            const QByteArray stored = table()->value(row, Field::RESIM).toByteArray();
            const JpegFile jpeg = JpegFile::parse(stored);
            QVERIFY2(jpeg.valid, qPrintable(QString::number(row)));
            QCOMPARE(jpeg.quality(), 90);
            QCOMPARE(jpeg.frameMarker, 0xC0);
            QCOMPARE(CropGeometry::heightForWidth(jpeg.width), jpeg.height);
        }
        QCOMPARE(table()->value(1, Field::RESIM).toByteArray(), earlierPhoto);
        QVERIFY(!table()->hasPhoto(3));
        QVERIFY(!table()->hasPhoto(5));
        // Ali Can got the second file's photo: the turned phone picture, read upright.
        QCOMPARE(QImage::fromData(table()->value(6, Field::RESIM).toByteArray(), "JPEG").size(),
                 FolderPhotos::analyse(path + s("/ALİ CAN.jpeg")).photoSize);
        // Nothing else changed: no tick, the current row stays.
        QCOMPARE(table()->currentRow(), 0);
        for (int row = 0; row < table()->rowCount(); ++row)
            QCOMPARE(table()->value(row, Field::SEC).toBool(), false);
    }

    void earlierPhotoReplacedOnlyWhenTicked_data()
    {
        QTest::addColumn<bool>("tick");
        QTest::newRow("left unticked") << false;
        QTest::newRow("ticked") << true;
    }
    void earlierPhotoReplacedOnlyWhenTicked()
    {
        MessageBoxSpy boxes; // "Kaydet" confirms what it stored
        QFETCH(bool, tick);
        const QString path = folder(QStringLiteral("tek-%1").arg(tick));
        write(path + s("/Mehmet Öztürk.jpg"), portrait(QSize(1600, 1200), 1.5, {500, 200}));
        importFolder(path, [&](TFotoYukle_Form *summary) {
            QCOMPARE(summary->entries().size(), 1);
            QVERIFY(!summary->isTicked(0));
            if (tick)
                clickTick(summary, 0);
            QTest::mouseClick(summary->saveButton, Qt::LeftButton);
        });
        const QByteArray stored = table()->value(1, Field::RESIM).toByteArray();
        QCOMPARE(stored == earlierPhoto, !tick);
    }

    // A double-click on a match opens the crop dialog on its picture with the proposed frame;
    // a new crop saved there becomes the match's photo, ticked, and is stored with the rest.
    void frameAdjustedInTheCropDialog()
    {
        MessageBoxSpy boxes; // "Kaydet" confirms what it stored
        const QString path = folder(s("ayar"));
        write(path + s("/12345678901.jpg"), portrait(QSize(1600, 1200), 1.6, {500, 150}));
        QRect proposed;
        QRect shownSelection;
        QRect adjusted;
        QString noteAfter;
        importFolder(path, [&](TFotoYukle_Form *summary) {
            proposed = summary->entries().first().photo.frame;
            summary->setTicked(0, false);
            whenModal<TResim_Form>(this, [&](TResim_Form *crop) {
                shownSelection = crop->ImageEnView1->selection();
                crop->ImageEnView1->setSelection(QRect(100, 100, 300, 380));
                adjusted = crop->ImageEnView1->selection();
                QTest::mouseClick(crop->JvBitBtn5, Qt::LeftButton);
                QTest::mouseClick(crop->JvBitBtn3, Qt::LeftButton);
            });
            QTableWidget *list = summary->matchList;
            const QPoint at = list->visualItemRect(list->item(0, TFotoYukle_Form::NameColumn)).center();
            QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, at);
            QTRY_COMPARE(Resim_Form, nullptr);
            QVERIFY(summary->isTicked(0));
            noteAfter = cell(list, 0, TFotoYukle_Form::NotesColumn);
            QTest::mouseClick(summary->saveButton, Qt::LeftButton);
        });
        QVERIFY(!proposed.isEmpty());
        QCOMPARE(shownSelection, proposed);
        QCOMPARE(adjusted, QRect(100, 100, 300, 380));
        QCOMPARE(QImage::fromData(table()->value(0, Field::RESIM).toByteArray(), "JPEG").size(), QSize(300, 380));
        QVERIFY2(noteAfter.contains(s("Çerçeve elle ayarlandı.")), qPrintable(noteAfter));
        QVERIFY2(!noteAfter.contains(s("Fotoğraf küçük")), qPrintable(noteAfter));
    }

    // The photos of a folder import on the delivered identity card sheet: each ticked card
    // carries its trainee's framed photo in its photo box. The page is kept for the eye.
    void cardSheetFromTheFolderImport()
    {
        MessageBoxSpy boxes; // "Kaydet" confirms what it stored
        OrvaApp::setProgramFolder(s(ORVA_PROGRAM_DIR));
        const QString path = folder(s("kartlar"));
        write(path + s("/12345678901.jpg"), portrait(QSize(4000, 3000), 4.0, {1200, 400}));
        write(path + s("/10000000002.jpg"), portrait(QSize(3000, 4000), 5.0, {300, 700}));
        write(path + s("/ismail_isik.jpg"), portrait(QSize(4000, 3000), 3.0, {2000, 900}, 6));
        write(path + s("/ŞÜKRÜ GÜNEŞ.jpeg"), portrait(QSize(1600, 1200), 1.6, {400, 100}));
        importFolder(path, [&](TFotoYukle_Form *summary) {
            summary->setTicked(entryOf(summary, s("10000000002.jpg")), true);
            QTest::mouseClick(summary->saveButton, Qt::LeftButton);
        });
        QTableView *view = form->cxGrid1->view();
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        view->setFocus();
        QTest::keySequence(view, QKeySequence(Qt::CTRL | Qt::Key_R)); // tick the rows with a photo
        QList<int> ticked;
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (table()->value(row, Field::SEC).toBool())
                ticked << row;
        }
        QCOMPARE(ticked, QList<int>({0, 1, 2, 5}));

        const ReportTemplate &cards = form->frxReport1();
        QVERIFY(!cards.isEmpty());
        const PreparedReport prepared = ReportEngine::prepare(cards, form->reportDatasets());
        QCOMPARE(prepared.pages.size(), size_t(1));
        QList<QRectF> photoBoxes;
        QList<QByteArray> photos;
        for (const PageItem &item : prepared.pages.front().items) {
            if (const auto *image = std::get_if<ImageItem>(&item); image && image->objectName == s("Picture2")) {
                photoBoxes << image->box;
                photos << image->encoded;
            }
        }
        QCOMPARE(photos.size(), 4);
        for (int card = 0; card < 4; ++card)
            QCOMPARE(photos[card], table()->value(ticked[card], Field::RESIM).toByteArray());

        // The sheet as printed to PDF, read back by poppler, and as drawn on screen.
        const double dpi = 150;
        QDir().mkpath(s(ORVA_GRAB_DIR));
        const QString grab =
            QStringLiteral(ORVA_GRAB_DIR "/folder-import-cards-%1").arg(QGuiApplication::platformName());
        PdfExport::save(prepared, grab + s(".pdf"), s("Kimlik Kartı"));
        QProcess pdftoppm;
        pdftoppm.start(
            s("pdftoppm"),
            {s("-r"), QString::number(dpi), s("-png"), s("-singlefile"), grab + s(".pdf"), grab + s("-pdf")});
        QVERIFY(pdftoppm.waitForFinished(60000));
        QCOMPARE(pdftoppm.exitCode(), 0);
        const QImage printed(grab + s("-pdf.png"));
        QVERIFY(!printed.isNull());
        const QImage drawn = PageRenderer().renderImage(prepared.pages.front(), dpi);
        QVERIFY(drawn.save(grab + s(".png")));
        // Each photo box shows a picture, not an empty frame: light and dark, a face on a wall.
        for (const QImage &page : {printed, drawn}) {
            for (const QRectF &box : photoBoxes) {
                const QRect pixels =
                    QRectF(box.topLeft() * dpi / 25.4, box.size() * dpi / 25.4).toRect().adjusted(4, 4, -4, -4);
                int darkest = 255;
                int lightest = 0;
                for (int y = pixels.top(); y <= pixels.bottom(); ++y)
                    for (int x = pixels.left(); x <= pixels.right(); ++x) {
                        darkest = std::min(darkest, qGray(page.pixel(x, y)));
                        lightest = std::max(lightest, qGray(page.pixel(x, y)));
                    }
                QVERIFY2(lightest - darkest > 120, qPrintable(QStringLiteral("%1..%2").arg(darkest).arg(lightest)));
            }
        }
        OrvaApp::setProgramFolder({});
    }

    // Cancel while the pictures are being read: no summary, nothing stored, no picture still
    // being read afterwards.
    void cancelInTheMiddleStoresNothing()
    {
        const QString path = folder(s("iptal"));
        const QByteArray camera = portrait(QSize(4000, 3000), 4.0, {1200, 400});
        for (int i = 2; i <= 7; ++i)
            write(path + QStringLiteral("/1000000000%1.jpg").arg(i), camera);
        write(path + s("/12345678901.jpg"), camera);
        int shownAt = -1;
        int total = -1;
        bool modal = false;
        whenModal<QFileDialog>(this, [&](QFileDialog *dialog) {
            dialog->setDirectory(path);
            chooseInDialog(dialog, QString());
        });
        whenModal<QProgressDialog>(this, [&](QProgressDialog *progress) {
            modal = progress->objectName() == s("photoProgress") && progress->isModal();
            total = progress->maximum();
            // Cancelled as soon as the first picture is done, by the dialog's own button.
            QTimer *poll = new QTimer(progress);
            connect(poll, &QTimer::timeout, progress, [progress, poll, &shownAt] {
                if (progress->value() < 1)
                    return;
                poll->stop();
                shownAt = progress->value();
                if (auto *cancel = progress->findChild<QPushButton *>())
                    QTest::mouseClick(cancel, Qt::LeftButton);
            });
            poll->start(5);
        });
        bool summarySeen = false;
        whenModal<TFotoYukle_Form>(
            this,
            [&](TFotoYukle_Form *summary) {
                summarySeen = true;
                summary->reject();
            },
            20000);
        QTest::mouseClick(form->JvBitBtn8, Qt::LeftButton);
        QVERIFY(modal);
        QCOMPARE(total, 7);
        QVERIFY2(shownAt >= 1 && shownAt < total, qPrintable(QString::number(shownAt)));
        QTRY_COMPARE(QThreadPool::globalInstance()->activeThreadCount(), 0);
        QTest::qWait(300);
        QVERIFY(!summarySeen);
        for (int row = 0; row < table()->rowCount(); ++row)
            QCOMPARE(table()->value(row, Field::RESIM).toByteArray(), row == 1 ? earlierPhoto : QByteArray());
    }

    // The grid's photo step proposes the same frame: the crop dialog opens with its selection
    // around the face, the view centred on it.
    void cropDialogStartsAroundTheFace()
    {
        const QString path = folder(s("tek-resim"));
        const PortraitCanvas::Canvas canvas = PortraitCanvas::compose(QSize(4000, 3000), {{4.0, {2000, 800}}});
        write(path + s("/vesikalik.jpg"), PortraitCanvas::cameraJpeg(canvas.picture, 1));
        form->OpenPictureDialog1->setDirectory(path);
        QRect selection;
        QPointF eyesOnViewport;
        QRectF selectionOnViewport;
        QSize viewport;
        whenModal<PictureFileDialog>(this, [&](PictureFileDialog *dialog) {
            whenModal<TResim_Form>(this, [&](TResim_Form *crop) {
                selection = crop->ImageEnView1->selection();
                eyesOnViewport = crop->ImageEnView1->viewportAt(QPointF(canvas.heads[0].centreX, canvas.heads[0].eyeY));
                viewport = crop->ImageEnView1->viewport()->size();
                selectionOnViewport = QRectF(crop->ImageEnView1->viewportAt(QRectF(selection).topLeft()),
                                             crop->ImageEnView1->viewportAt(QRectF(selection).bottomRight()));
                QDir().mkpath(s(ORVA_GRAB_DIR));
                crop->grab().save(
                    QStringLiteral(ORVA_GRAB_DIR "/resim_form-face-%1.png").arg(QGuiApplication::platformName()));
                crop->JvBitBtn4->click();
            });
            chooseInDialog(dialog, path + s("/vesikalik.jpg"));
        });
        QTableView *view = form->cxGrid1->view();
        const QPoint at = view->visualRect(view->model()->index(0, Field::ISIM)).center();
        QTest::mouseClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTest::mouseDClick(view->viewport(), Qt::LeftButton, Qt::NoModifier, at);
        QTRY_COMPARE(Resim_Form, nullptr);
        const FaceFraming::Head &head = canvas.heads[0];
        QVERIFY(!selection.isEmpty());
        QCOMPARE(CropGeometry::heightForWidth(selection.width()), selection.height());
        QVERIFY(selection.contains(QPoint(int(head.centreX), int(head.crownY + 2))));
        QVERIFY(selection.contains(QPoint(int(head.centreX), int(head.chinY - 2))));
        // The camera picture's frame is larger than the view at 100 %: the view zooms out until
        // the whole frame, and the face in it, is in view.
        QVERIFY2(QRectF(QPointF(), QSizeF(viewport)).contains(eyesOnViewport),
                 qPrintable(QStringLiteral("%1,%2").arg(eyesOnViewport.x()).arg(eyesOnViewport.y())));
        QVERIFY2(QRectF(QPointF(), QSizeF(viewport)).contains(selectionOnViewport),
                 qPrintable(QStringLiteral("%1,%2 %3×%4 in %5×%6")
                                .arg(selectionOnViewport.x())
                                .arg(selectionOnViewport.y())
                                .arg(selectionOnViewport.width())
                                .arg(selectionOnViewport.height())
                                .arg(viewport.width())
                                .arg(viewport.height())));
        QVERIFY(!table()->hasPhoto(0));
    }
};

QTEST_MAIN(TestFolderPhotos)
#include "tst_folderphotos.moc"
