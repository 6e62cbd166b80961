// The summary of a folder of photos, built from real pictures: a face, a picture without one,
// and a handful of files that fit nobody.

#include "FolderImport.h"
#include "Fonts.h"
#include "Frm_FotoYukle_Form.h"
#include "MessageBoxSpy.h"
#include "PortraitCanvas.h"
#include "TraineeTable.h"
#include "VisualStyle.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QHeaderView>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Fails the running test if the file cannot be opened or not every byte is written.
void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// A 640 × 800 picture of a single colour, with no face, encoded as a JPEG.
QByteArray plainPicture(QColor colour)
{
    QImage picture(640, 800, QImage::Format_RGB32);
    picture.fill(colour);
    return PortraitCanvas::cameraJpeg(picture, 1);
}

} // namespace

class TestFotoYukleForm : public QObject
{
    Q_OBJECT

private:
    // The folder that each test imports. It is filled once, in initTestCase.
    QTemporaryDir dir;
    TraineeTable table;
    // The photo stored for the third trainee before each test. A file for that trainee would
    // replace it.
    QByteArray earlierPhoto;
    // A QPointer becomes null when the form is deleted, which lets the save test wait for the form
    // to close itself.
    QPointer<TFotoYukle_Form> form;

    // Plans the import of the folder against the table, analyses every planned file, and
    // summarises the results. The plan and summary are then moved into a new form, and the test
    // waits until the form is shown on screen.
    void openSummary()
    {
        FolderImport::Plan plan = FolderImport::plan(dir.path(), table);
        const QList<FolderPhotos::Photo> photos = FolderPhotos::analyseAll(plan.files()).results();
        FolderImport::Summary summary = FolderImport::summarise(plan, photos);
        form = new TFotoYukle_Form(&table, std::move(plan), std::move(summary));
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form));
    }

    // Returns the index of the entry whose photo has this file name, or -1 if there is none.
    int entryOf(const QString &fileName) const
    {
        for (int entry = 0; entry < form->entries().size(); ++entry) {
            if (QFileInfo(form->entries()[entry].photo.file).fileName() == fileName)
                return entry;
        }
        return -1;
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Fonts and the visual style are set once, before any form is built.
        Fonts::registerWindowFonts();
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
        QVERIFY2(!PortraitCanvas::astronaut().isNull(), "scikit-image's astronaut.png is missing");
        QVERIFY(dir.isValid());
        const PortraitCanvas::Canvas face = PortraitCanvas::compose(QSize(1200, 1500), {{1.6, QPointF(250, 250)}});
        // Two files carry the face and are named after trainee numbers that init puts in the
        // table. The seven tatil files fit no trainee.
        write(dir.filePath(QStringLiteral("12345678901.jpg")), PortraitCanvas::cameraJpeg(face.picture, 1));
        write(dir.filePath(QStringLiteral("10000000003.jpg")), PortraitCanvas::cameraJpeg(face.picture, 1));
        write(dir.filePath(QStringLiteral("mehmet_ozturk.jpg")), plainPicture(QColor(120, 140, 170)));
        for (int file = 1; file <= 7; ++file)
            write(dir.filePath(QStringLiteral("tatil %1.jpg").arg(file)), plainPicture(QColor(40 * file, 90, 60)));
        QImage red(150, 190, QImage::Format_RGB32);
        red.fill(QColor(200, 40, 40));
        earlierPhoto = PortraitCanvas::cameraJpeg(red, 1);
    }

    void init()
    {
        // The table is reset before each test, so every test starts from the same three rows and
        // the same stored photo.
        table.reset();
        const QList<std::pair<const char *, const char *>> trainees = {
            {"12345678901", "AYŞE KAYA"}, {"10000000002", "MEHMET ÖZTÜRK"}, {"10000000003", "FATMA ÇELİK"}};
        for (int row = 0; row < trainees.size(); ++row)
            table.appendRow({{TraineeTable::SIRA, row + 1},
                             {TraineeTable::TC, QString::fromUtf8(trainees[row].first)},
                             {TraineeTable::ISIM, QString::fromUtf8(trainees[row].second)}});
        // Row 2 receives earlierPhoto, so the file for that trainee becomes a replacing entry. The
        // current row is then set back to 0.
        table.setCurrentRow(2);
        table.storePhoto(earlierPhoto);
        table.setCurrentRow(0);
    }

    // Deletes the form if it is still open. If the form already closed itself, the QPointer is
    // null and the delete does nothing.
    void cleanup() { delete form; }

    // A face is ticked; a picture without one, or one that would replace a stored photo, waits
    // for the operator. The files that fit nobody are listed several at once, without scrolling.
    void startingTicksAndTheProblemFiles()
    {
        openSummary();
        // Only the three files that fit a trainee become entries; the other seven go to the
        // problem list.
        QCOMPARE(form->entries().size(), 3);
        const int face = entryOf(QStringLiteral("12345678901.jpg"));
        const int noFace = entryOf(QStringLiteral("mehmet_ozturk.jpg"));
        const int replacing = entryOf(QStringLiteral("10000000003.jpg"));
        QVERIFY(face >= 0 && noFace >= 0 && replacing >= 0);
        QVERIFY(form->entries()[noFace].photo.notes.contains(FolderPhotos::Note::NoFace));
        QVERIFY(!form->entries()[face].photo.notes.contains(FolderPhotos::Note::NoFace));
        QVERIFY(form->isTicked(face));
        QVERIFY(!form->isTicked(noFace));
        QVERIFY(!form->isTicked(replacing));
        QCOMPARE(form->saveButton->text(), QStringLiteral("Kaydet (1)"));

        QTableWidget *problems = form->problemList;
        QCOMPARE(problems->rowCount(), 7);
        // The last of the rows that must be visible without scrolling. Its bottom edge has to lie
        // inside the viewport.
        const int shown = TFotoYukle_Form::visibleProblemRows - 1;
        QVERIFY2(problems->rowViewportPosition(shown) + problems->rowHeight(shown) <= problems->viewport()->height(),
                 qPrintable(QStringLiteral("%1 px for the rows").arg(problems->viewport()->height())));
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        // The screenshot's file name includes the platform name, so grabs from different platforms
        // do not overwrite each other.
        QVERIFY(form->grab().save(
            QStringLiteral(ORVA_GRAB_DIR "/fotoyukle_form-problems-%1.png").arg(QGuiApplication::platformName())));
    }

    // Save stores the ticked photos and says how many, and how many replaced an earlier one.
    void saveSaysHowManyWereStored_data()
    {
        QTest::addColumn<bool>("tickNoFace");
        QTest::addColumn<bool>("tickReplacing");
        QTest::addColumn<int>("stored");
        QTest::addColumn<int>("replaced");
        QTest::newRow("as proposed") << false << false << 1 << 0;
        QTest::newRow("all three") << true << true << 3 << 1;
    }
    void saveSaysHowManyWereStored()
    {
        QFETCH(bool, tickNoFace);
        QFETCH(bool, tickReplacing);
        QFETCH(int, stored);
        QFETCH(int, replaced);
        openSummary();
        if (tickNoFace)
            form->setTicked(entryOf(QStringLiteral("mehmet_ozturk.jpg")), true);
        if (tickReplacing)
            form->setTicked(entryOf(QStringLiteral("10000000003.jpg")), true);
        QCOMPARE(form->saveButton->text(), QStringLiteral("Kaydet (%1)").arg(stored));
        MessageBoxSpy spy;
        // Clicking save must show exactly one message box, which the spy captures.
        QTest::mouseClick(form->saveButton, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.texts().first(), TFotoYukle_Form::storedMessage(stored, replaced));
        QVERIFY(spy.texts().first().startsWith(QStringLiteral("%1 fotoğraf").arg(stored)));
        // After saving, the form deletes itself; QTRY_VERIFY waits until the QPointer becomes
        // null.
        QTRY_VERIFY(!form);
        QVERIFY(!table.value(0, TraineeTable::RESIM).toByteArray().isEmpty());
        // Row 1 has a photo only if the no-face picture was ticked. Row 2 keeps earlierPhoto
        // unless the replacing file was ticked.
        QCOMPARE(table.isNull(1, TraineeTable::RESIM), !tickNoFace);
        QCOMPARE(table.value(2, TraineeTable::RESIM).toByteArray() == earlierPhoto, !tickReplacing);
    }
};

QTEST_MAIN(TestFotoYukleForm)
#include "tst_fotoyukle_form.moc"
