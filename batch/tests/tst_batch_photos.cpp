// "orvakimlik-batch render --photos" run for real: a folder named by identity numbers and by
// names, with real faces, matched and framed as "Fotoğrafları Yükle" does; the summary as JSON
// with --photos-report; the photos that reach the PDF, read back with pdfimages.

#include "BatchTool.h"
#include "CropGeometry.h"
#include "PortraitCanvas.h"
#include "PrintFixtures.h"
#include "TemplateFile.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace BatchTool;
using namespace PrintFixtures;

namespace {

// Runs the batch render command with --photos against folders of generated portraits. It checks
// which files are matched to which trainees, how each is framed, what warnings reach stderr, the
// JSON written by --photos-report, and the images embedded in the PDF. initTestCase builds the
// workbook, mapping, account and a card template once; that template holds a name text and a
// picture bound to the RESIM field. renderArguments puts these ahead of each test's own options.
// Every test uses its own subfolder. Later steps inside a test depend on files written earlier in
// it, as when a second 10000000001 picture turns a clean run into an ambiguity failure.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

QByteArray portrait(QSize size, double scale, QPointF at)
{
    // Places a single face at the given scale and position on a canvas of the given size, then
    // encodes it as a camera JPEG.
    return PortraitCanvas::cameraJpeg(PortraitCanvas::compose(size, {{scale, at}}).picture, 1);
}

// The sizes of the images in PDF, as pdfimages lists them.
QList<QSize> pdfImageSizes(const QString &pdf)
{
    QProcess process;
    process.start(s("pdfimages"), {s("-list"), pdf});
    // On timeout the output is simply empty and the function returns no sizes.
    process.waitForFinished(60000);
    QList<QSize> sizes;
    const QStringList lines = QString::fromLatin1(process.readAllStandardOutput()).split(u'\n');
    // pdfimages -list begins with a header line and a rule, skipped by mid(2). After simplified()
    // the columns are page, num, type, width, height, and only rows typed "image" count, so mask
    // rows are left out.
    for (const QString &line : lines.mid(2)) {
        const QStringList columns = line.simplified().split(u' ');
        if (columns.size() >= 5 && columns[2] == QLatin1String("image"))
            sizes << QSize(columns[3].toInt(), columns[4].toInt());
    }
    return sizes;
}

QJsonObject readJson(const QString &path)
{
    QFile file(path);
    // A missing file, and likewise JSON that is not an object, gives an empty object, so later
    // lookups see absent keys.
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace

class TestBatchPhotos : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QList<Trainee> m_trainees = courseTrainees(6);

    QString path(const QString &name) const { return m_dir.filePath(name); }

    QStringList renderArguments(const QString &out, const QStringList &extra) const
    {
        // The extra options are appended after the shared inputs, so each test adds only --select,
        // --photos and report paths.
        return QStringList {s("render"),
                            path(s("kart.fr3")),
                            path(s("kurs.xlsx")),
                            s("--out"),
                            out,
                            s("--mapping"),
                            path(s("ayarlar.ini")),
                            s("--account"),
                            path(s("merkez.json"))}
        + extra;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // Face portraits are composed from this picture; without it every portrait would lack a
        // face.
        QVERIFY2(!PortraitCanvas::astronaut().isNull(), "scikit-image's astronaut.png is missing");
        QVERIFY(writeCourseXlsx(path(s("kurs.xlsx")), m_trainees));
        QVERIFY(writeFile(path(s("ayarlar.ini")), courseMapping()));
        // Only the centre's name is given; the card template uses no other account value.
        QVERIFY(writeFile(path(s("merkez.json")), "{\"KURS_ADI\": \"ORVA İLK YARDIM EĞİTİM MERKEZİ\"}"));
        PictureObject photo;
        photo.dataset = s("frxDBDataset1");
        photo.field = s("RESIM");
        // A card holding the trainee's name and a 15.7 × 19.5 mm picture filled from the dataset's
        // RESIM field.
        TemplateFile::save(cardTemplate({text(s("Memo2"), QRectF(33, 29.5, 47, 5), s("[frxDBDataset1.\"ISIM\"]")),
                                         {s("Picture2"), QRectF(67, 2.5, 15.7, 19.5), photo}}),
                           path(s("kart.fr3")));
    }

    // The course: AYŞE YILMAZ, MEHMET ÖZTÜRK, GÜLŞEN ÇAKIR, İSMAİL KOÇ, ŞÜKRÜ GÜNEŞ, ÇİĞDEM IŞIK,
    // identity numbers 10000000001 to 10000000006.
    void folderMatchedAndFramedAsTheWindowDoes()
    {
        const QString folder = path(s("sinif"));
        QDir().mkpath(folder);
        const QSize camera(1600, 1200);
        // One file per matching rule: identity number, underscored name, spaced name without
        // Turkish letters, and a name among other words; kahve.jpg names nobody.
        QVERIFY(writeFile(folder + s("/10000000001.jpg"), portrait(camera, 1.6, {500, 150})));
        QVERIFY(writeFile(folder + s("/mehmet_ozturk.JPG"), portrait(camera, 1.4, {300, 200})));
        // Named for the third trainee but holding a coffee picture, so it matches by name yet
        // yields no face.
        QVERIFY(writeFile(folder + s("/Gulsen Cakir.jpg"),
                          PortraitCanvas::cameraJpeg(PortraitCanvas::dataPicture(s("coffee.png")).scaled(camera), 1)));
        QVERIFY(writeFile(folder + s("/foto ismail koc 2.jpeg"), portrait(camera, 1.5, {700, 100})));
        QVERIFY(writeFile(folder + s("/kahve.jpg"),
                          PortraitCanvas::cameraJpeg(PortraitCanvas::dataPicture(s("coffee.png")), 1)));

        const QString pdf = path(s("kartlar.pdf"));
        const QString report = path(s("fotograflar.json"));
        const Run result = run(renderArguments(pdf, {s("--photos"), folder, s("--photos-report"), report}));
        QVERIFY2(result.exitCode == 0, qPrintable(describe(result)));
        // Six trainees and four matched files; kahve.jpg matches no trainee and is not counted.
        QVERIFY2(result.err.contains(s("6 kursiyer, 4 fotoğraf")), qPrintable(result.err));
        QVERIFY2(result.err.contains(s("uyarı: SIRA 3 GÜLŞEN ÇAKIR (Gulsen Cakir.jpg): Yüz bulunamadı")),
                 qPrintable(result.err));
        QVERIFY2(result.err.contains(s("uyarı: kahve.jpg: Hiçbir kursiyerin")), qPrintable(result.err));
        // Trainees 5 and 6 have no file in the folder, so they are listed as left without a photo.
        QVERIFY2(result.err.contains(s("SIRA 5 (TC 10000000005), SIRA 6 (TC 10000000006)")), qPrintable(result.err));

        // The report lists identity numbers and names: for its owner's eyes only.
        QCOMPARE(QFile::permissions(report) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
        const QJsonObject summary = readJson(report);
        const QJsonArray matches = summary.value(s("matches")).toArray();
        QStringList matched;
        QList<QSize> frames;
        for (const QJsonValue &value : matches) {
            const QJsonObject match = value.toObject();
            // Builds "SIRA file rule" strings so the order and rule of every match are compared at
            // once.
            matched << QStringLiteral("%1 %2 %3")
                           .arg(match.value(s("SIRA")).toInt())
                           .arg(match.value(s("file")).toString(), match.value(s("by")).toString());
            QVERIFY(match.value(s("stored")).toBool());
            const QJsonObject frame = match.value(s("frame")).toObject();
            frames << QSize(frame.value(s("width")).toInt(), frame.value(s("height")).toInt());
            // Every stored frame keeps the height that CropGeometry gives for its width.
            QCOMPARE(CropGeometry::heightForWidth(frames.last().width()), frames.last().height());
        }
        QCOMPARE(
            matched,
            QStringList({s("1 10000000001.jpg identity-number"), s("2 mehmet_ozturk.JPG whole-name"),
                         s("3 Gulsen Cakir.jpg whole-name"), s("4 foto ismail koc 2.jpeg name-among-other-words")}));
        QCOMPARE(matches[0].toObject().value(s("faces")).toInt(), 1);
        // The faceless picture is still matched and stored, carrying a no-face note.
        QCOMPARE(matches[2].toObject().value(s("notes")).toArray().first().toObject().value(s("code")).toString(),
                 s("no-face"));
        // A face fills the frame by the rule: the astronaut's head is 161 pixels at scale 1.
        QVERIFY2(qAbs(161 * 1.6 / frames[0].height() - 0.75) <= 0.05, qPrintable(QString::number(frames[0].height())));
        const QJsonArray problems = summary.value(s("problems")).toArray();
        QCOMPARE(problems.size(), 1);
        QCOMPARE(problems[0].toObject().value(s("file")).toString(), s("kahve.jpg"));
        QCOMPARE(problems[0].toObject().value(s("problem")).toString(), s("fits-nobody"));
        const QJsonArray without = summary.value(s("withoutPhoto")).toArray();
        // SIRA 5 and 6; the first is ŞÜKRÜ GÜNEŞ.
        QCOMPARE(without.size(), 2);
        QCOMPARE(without[0].toObject().value(s("ISIM")).toString(), s("ŞÜKRÜ GÜNEŞ"));

        // The PDF carries the four framed photos, brought down to the printer's resolution
        // with their 15 : 19 shape.
        const QList<QSize> images = pdfImageSizes(pdf);
        // One image for each stored match, including the faceless one.
        QCOMPARE(images.size(), 4);
        for (const QSize &image : images)
            QVERIFY2(qAbs(CropGeometry::heightForWidth(image.width()) - image.height()) <= 1,
                     qPrintable(QStringLiteral("%1 × %2").arg(image.width()).arg(image.height())));
    }

    // Only the printed trainees' pictures are read, but the whole class decides whether a name
    // is ambiguous; without an operator, two equal pictures for a printed trainee stop the work.
    void selectionAndAmbiguity()
    {
        const QString folder = path(s("secim"));
        QDir().mkpath(folder);
        QVERIFY(writeFile(folder + s("/10000000001.jpg"), portrait(QSize(800, 600), 0.8, {200, 60})));
        // A file that is not a decodable picture; it names trainee 3, who is not in the "1,2"
        // selection.
        QVERIFY(writeFile(folder + s("/bozuk 10000000003.jpg"), QByteArray("\xff\xd8\xff\xe0 broken", 12)));
        // Never decoded: the identity-number file ranks higher for the same trainee.
        QVERIFY(writeFile(folder + s("/ayse_yilmaz.png"), QByteArray("not read: a better file fits her")));
        // Its name fits trainees 2 and 4, so it is rejected without being read.
        QVERIFY(writeFile(folder + s("/Mehmet Öztürk ve İsmail Koç.jpg"), QByteArray("not read: fits two")));

        const QString pdf = path(s("secim.pdf"));
        const QString report = path(s("secim.json"));
        // The broken picture belongs to a trainee not printed: it is not even read.
        const Run printed =
            run(renderArguments(pdf, {s("--select"), s("1,2"), s("--photos"), folder, s("--photos-report"), report}));
        QVERIFY2(printed.exitCode == 0, qPrintable(describe(printed)));
        // Two trainees printed and one photo, the identity-number file for SIRA 1.
        QVERIFY2(printed.err.contains(s("2 kursiyer, 1 fotoğraf")), qPrintable(printed.err));
        QVERIFY2(printed.err.contains(s("ayse_yilmaz.png: SIRA 1 AYŞE YILMAZ için daha iyi uyan dosya kullanıldı: "
                                        "10000000001.jpg.")),
                 qPrintable(printed.err));
        // The trainees a file fits are named whether printed or not.
        QVERIFY2(printed.err.contains(s("Mehmet Öztürk ve İsmail Koç.jpg: Birden çok kursiyere uyuyor: SIRA 2 MEHMET "
                                        "ÖZTÜRK, SIRA 4 İSMAİL KOÇ.")),
                 qPrintable(printed.err));
        // Only the printed trainees can be left without a photo.
        QVERIFY2(printed.err.contains(s("fotoğrafı olmayan kursiyerler: SIRA 2 (TC 10000000002)\n")),
                 qPrintable(printed.err));

        // With two equal pictures for a printed trainee, no PDF and a report that says why.
        QVERIFY(
            PortraitCanvas::compose(QSize(800, 600), {{0.8, {100, 60}}}).picture.save(folder + s("/10000000001.png")));
        // Removing the earlier PDF lets the existence check below show that the failing run wrote
        // none.
        QFile::remove(pdf);
        const Run twice =
            run(renderArguments(pdf, {s("--select"), s("1"), s("--photos"), folder, s("--photos-report"), report}));
        // Exit code 1 marks this refused run, while the option errors below exit with 2.
        QCOMPARE(twice.exitCode, 1);
        QVERIFY2(twice.err.contains(s("Aynı kursiyere iki fotoğraf eşit derecede uyuyor")), qPrintable(twice.err));
        QVERIFY2(twice.err.contains(s("10000000001.jpg ve ")), qPrintable(twice.err));
        QVERIFY(!QFile::exists(pdf));
        QVERIFY(readJson(report).value(s("error")).toString().contains(s("10000000001.png")));
        // The report is still written, but the ambiguous match is marked as not stored.
        QCOMPARE(readJson(report).value(s("matches")).toArray().first().toObject().value(s("stored")).toBool(), false);
    }

    void reportWithoutPhotosIsAUsageError()
    {
        const Run result = run(renderArguments(path(s("x.pdf")), {s("--photos-report"), path(s("r.json"))}));
        // --photos-report without --photos is rejected as a usage error.
        QCOMPARE(result.exitCode, 2);
        QVERIFY2(result.err.contains(s("--photos-report yalnız --photos KLASÖR ile birlikte verilebilir.")),
                 qPrintable(result.err));
        const Run overInput = run(renderArguments(
            path(s("x.pdf")), {s("--photos"), m_dir.path(), s("--photos-report"), path(s("merkez.json"))}));
        QCOMPARE(overInput.exitCode, 2);
        QVERIFY2(overInput.err.contains(s("--photos-report, kullanılan bir dosyanın üzerine yazardı")),
                 qPrintable(overInput.err));
        // --check writes no PDF and needs no --out, yet the report still may not replace an input.
        const QStringList checkOnly = {s("render"),    path(s("kart.fr3")),    path(s("kurs.xlsx")),
                                       s("--check"),   s("--mapping"),         path(s("ayarlar.ini")),
                                       s("--account"), path(s("merkez.json")), s("--photos"),
                                       m_dir.path()};
        // Even without a PDF, naming the workbook as the report path is refused.
        const Run overWorkbook = run(checkOnly + QStringList {s("--photos-report"), path(s("kurs.xlsx"))});
        QCOMPARE(overWorkbook.exitCode, 2);
        QVERIFY2(overWorkbook.err.contains(s("--photos-report, kullanılan bir dosyanın üzerine yazardı")),
                 qPrintable(overWorkbook.err));
    }

    // The check before printing and the start slot go with the photo folder: the summary is
    // written, no PDF.
    void checkWithPhotosWritesTheReportOnly()
    {
        const QString folder = path(s("denetim"));
        QDir().mkpath(folder);
        // A single portrait named for trainee 2, the only trainee selected below.
        QVERIFY(writeFile(folder + s("/10000000002.jpg"), portrait(QSize(1600, 1200), 1.4, {500, 150})));
        const QString report = path(s("denetim.json"));
        // --start-slot 3 is accepted together with --check and --photos.
        const Run checked = run({s("render"), path(s("kart.fr3")), path(s("kurs.xlsx")), s("--check"), s("--mapping"),
                                 path(s("ayarlar.ini")), s("--account"), path(s("merkez.json")), s("--select"), s("2"),
                                 s("--start-slot"), s("3"), s("--photos"), folder, s("--photos-report"), report});
        QVERIFY2(checked.exitCode == 0, qPrintable(describe(checked)));
        // One selected trainee and one photo, and no problems reported.
        QVERIFY2(checked.err.contains(s("1 kursiyer, 1 fotoğraf: sorun bulunmadı.")), qPrintable(describe(checked)));
        const QJsonArray matches = readJson(report).value(s("matches")).toArray();
        QCOMPARE(matches.size(), 1);
        // Only the selected trainee's file is matched and reported.
        QCOMPARE(matches[0].toObject().value(s("SIRA")).toInt(), 2);
        QCOMPARE(matches[0].toObject().value(s("faces")).toInt(), 1);
    }
};

QTEST_MAIN(TestBatchPhotos)
#include "tst_batch_photos.moc"
