// A template saved and loaded again is the same template and prints the same: every template
// of the program folder, the designer's new template and templates with every kind of object.

#include "DesignerFixtures.h"
#include "Fonts.h"
#include "OrvaError.h"
#include "PageRenderer.h"
#include "ReportEngine.h"
#include "TemplateDocument.h"

#include <QTemporaryDir>
#include <QTest>

using namespace DesignerFixtures;

// Lets the data rows below carry a ReportTemplate by value through QTest::addColumn and QFETCH.
Q_DECLARE_METATYPE(ReportTemplate)

class TestTemplateRoundTrip : public QObject
{
    Q_OBJECT

private:
    TraineeTable m_table;
    // Built from the address of m_table, so it must stay declared after m_table: members are
    // initialised in declaration order, and moving it up would hand it a table not yet
    // constructed.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;

    // Prepares the report against both datasets and renders every prepared page with the same
    // renderer argument, so two templates that print alike give lists of equal images, page for
    // page.
    QList<QImage> printed(const ReportTemplate &report)
    {
        const PreparedReport prepared = ReportEngine::prepare(report, {&m_trainees, &m_account});
        QList<QImage> pages;
        PageRenderer renderer;
        for (const PreparedPage &page : prepared.pages)
            pages.append(renderer.renderImage(page, 60));
        return pages;
    }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        // Six trainee rows; the third argument to addTrainee is false only for the third one, so
        // the rows are not all alike.
        for (int i = 1; i <= 6; ++i) {
            const int row = addTrainee(m_table, i, i != 3);
            // Each row gets its own photo: the red channel is 30 × i, from 30 for the first row to
            // 180 for the sixth, so a print that swapped or dropped a photo would change pixels.
            m_table.setData(m_table.index(row, int(Field::RESIM)), photoJpeg(QSize(150, 190), QColor(30 * i, 80, 120)));
        }
        AccountRow account;
        account.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLKYARDIM EĞİTİM MERKEZİ"));
        account.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("AYŞE YILMAZ"));
        account.setValue(QStringLiteral("IL_SAG_MUD1"), QStringLiteral("Dr. Mehmet Öz"));
        m_account.setRow(account);
    }

    void roundTrip_data()
    {
        QTest::addColumn<ReportTemplate>("report");
        // One row per template in the program folder, named by its file name so a failure points
        // at the file.
        for (const QString &path : programTemplates()) {
            ReportTemplate report;
            TemplateFile::load(report, path);
            QTest::newRow(qPrintable(QFileInfo(path).fileName())) << report;
        }
        QTest::newRow("card layout") << cardLayout();
        QTest::newRow("every kind") << everyKind();
        QTest::newRow("designer's new template") << TemplateDocument::newTemplate();

        // Numbers that a drag or a hand-written file can give, which a fixed number of digits
        // would not write back exactly.
        ReportTemplate odd = cardLayout();
        // In the card layout, object 0 is a picture and object 1 a text; std::get would throw if
        // that order changed.
        auto &objects = odd.pages[0].bands[0].objects;
        objects[1].box = QRectF(33.300000000000004, 1.0 / 3.0, 25.123456789012, 4e-7);
        std::get<TextObject>(objects[1].content).font.points = 7.123456789012;
        std::get<PictureObject>(objects[0].content).opacity = 0.123456789;
        odd.pages[0].bands[0].height = 57.400000000000006;
        QTest::newRow("odd numbers") << odd;
    }

    void roundTrip()
    {
        QFETCH(ReportTemplate, report);
        const QByteArray xml = TemplateFile::toXml(report);
        const ReportTemplate read = TemplateFile::fromXml(xml);
        QVERIFY(read == report);
        // Equal templates are not enough: writing the read copy must give the very same bytes, so
        // saving an unchanged template twice leaves an identical file.
        QCOMPARE(TemplateFile::toXml(read), xml);

        // Through the designer's document, to a file and back.
        QTemporaryDir dir;
        TemplateDocument document;
        // Reset with no path; the save below must then take the path given to it, as the path()
        // check confirms.
        document.reset(report, {});
        const QString path = dir.filePath(QStringLiteral("Kopya.fr3"));
        document.save(path);
        QVERIFY(!document.isModified());
        QCOMPARE(document.path(), path);
        ReportTemplate loaded;
        QVERIFY(TemplateFile::load(loaded, path));
        QVERIFY(loaded == report);

        // And it prints the same, page for page, pixel for pixel.
        const QList<QImage> before = printed(report);
        const QList<QImage> after = printed(loaded);
        // Page counts are compared first, so the loop below never indexes past the end of after.
        QCOMPARE(after.size(), before.size());
        for (int i = 0; i < before.size(); ++i)
            QVERIFY2(after[i] == before[i], qPrintable(QStringLiteral("page %1 differs").arg(i + 1)));
    }

    void programFolderTemplatesAreNotEmpty()
    {
        // Whatever layouts ship must load with a page and a band.
        for (const QString &path : programTemplates()) {
            ReportTemplate report;
            QVERIFY(TemplateFile::load(report, path));
            // pages[0] is only read once empty() has been checked, by the short-circuit of &&; the
            // path is the failure message, naming the layout that loaded without a page or band.
            QVERIFY2(!report.pages.empty() && !report.pages[0].bands.empty(), qPrintable(path));
        }
    }

    // Each row breaks the card layout in one way and pairs it with the exact message the save must
    // raise, which begins with the band and object names.
    void saveRefusesWhatCannotBeReadBack_data()
    {
        QTest::addColumn<ReportTemplate>("report");
        QTest::addColumn<QString>("message");
        ReportTemplate empty = cardLayout();
        // Replaced by a default-constructed PictureObject, the picture has neither a file nor a
        // field to draw from, the case the row is named for.
        std::get<PictureObject>(empty.pages[0].bands[0].objects[0].content) = PictureObject();
        QTest::newRow("picture without file or field")
            << empty << QStringLiteral("MasterData1.Picture1: resim için bir dosya ya da bir veri alanı seçilmeli.");
        ReportTemplate control = cardLayout();
        // The literal is split in two because "\x01b" would be read as a single hex escape taking
        // the b as a digit; this way the text is a, U+0001, b.
        std::get<TextObject>(control.pages[0].bands[0].objects[1].content).text = QStringLiteral("a\x01"
                                                                                                 "b");
        QTest::newRow("control character")
            << control
            << QStringLiteral(
                   "MasterData1.Memo1: metinde dosyaya yazılamayan bir karakter var (denetim karakteri U+0001).");
        // Half of a surrogate pair: pasted from a broken source, or left by a file that decoded badly.
        ReportTemplate surrogate = cardLayout();
        std::get<TextObject>(surrogate.pages[0].bands[0].objects[1].content).text =
            QStringLiteral("a") + QChar(0xDC01) + QStringLiteral("b");
        QTest::newRow("lone surrogate")
            << surrogate
            << QStringLiteral("MasterData1.Memo1: metinde dosyaya yazılamayan bir karakter var (eşi olmayan vekil "
                              "karakter U+DC01).");
        // What a template may hold: a pasted text, a box moved far off by a key held down.
        const QString tooLong = QStringLiteral("bir sayfadan uzun metin, sığmaz, okunmaz; ").repeated(3000);
        const QString limits =
            QStringLiteral("MasterData1.Memo1: bir metin en çok 100000 karakter ve 10000 satır olabilir.");
        ReportTemplate pasted = cardLayout();
        // The repeated piece is 42 characters, so 3000 copies make 126000, over the
        // 100000-character limit in the message.
        std::get<TextObject>(pasted.pages[0].bands[0].objects[1].content).text = tooLong;
        QTest::newRow("text too long") << pasted << limits;
        ReportTemplate lines = cardLayout();
        // Only 20000 characters, under the length limit, so this row fails on the line count
        // alone; both rows expect the same message.
        std::get<TextObject>(lines.pages[0].bands[0].objects[1].content).text = QStringLiteral("x\n").repeated(10000);
        QTest::newRow("too many lines") << lines << limits;
        ReportTemplate far = cardLayout();
        // Half a millimetre past the 2000 mm limit the message names.
        far.pages[0].bands[0].objects[1].box.moveLeft(2000.5);
        QTest::newRow("box far off") << far
                                     << QStringLiteral("MasterData1.Memo1: konum ve boyut en çok 2000 mm olabilir.");
    }

    // A save that throws must also leave no file behind: the path does not exist beforehand, and
    // the last check confirms nothing was written there.
    void saveRefusesWhatCannotBeReadBack()
    {
        QFETCH(ReportTemplate, report);
        QFETCH(QString, message);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("Bos.fr3"));
        TemplateDocument document;
        document.reset(report, path);
        try {
            document.save(path);
            QFAIL("saved a template that could not be read back as it is");
        } catch (const OrvaError &error) {
            QCOMPARE(error.message(), message);
        }
        QVERIFY(!QFileInfo::exists(path));
    }
};

QTEST_MAIN(TestTemplateRoundTrip)
#include "tst_template_roundtrip.moc"
