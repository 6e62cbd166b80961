/*
 * Tests PhotoMatching, which pairs picture file names with the trainees of a course. words() turns
 * text into lowercase plain-Latin words, folding Turkish letters, accents and decomposed
 * characters and splitting on blanks, underscores, dashes, dots and brackets. match() takes the
 * trainee list and the file paths and returns a Result with three lists. matches holds the file,
 * the row and how it matched (By). unmatched holds files that fit nobody, or several rows equally.
 * passedOver holds files that fit a trainee who had a better file. The rows expect an identity
 * number to outrank a name, and a whole name to outrank one among other words.
 */
#include "PhotoMatching.h"

#include <QTest>

using PhotoMatching::By;

// Registers By with the meta-type system so it can be a QTest data column and read with QFETCH.
Q_DECLARE_METATYPE(PhotoMatching::By)

namespace {

// Builds QStrings from UTF-8 literals so the Turkish letters in the data arrive intact.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// A course with the names a Turkish class brings: dotted and dotless I, names inside longer
// names, two trainees of the same name, a foreign passport number, an empty identity.
const QList<PhotoMatching::Trainee> course = {
    {1, s("12345678901"), s("AYŞE KAYA")},     {2, s("10000000002"), s("MEHMET ÖZTÜRK")},
    {3, s("10000000003"), s("İSMAİL IŞIK")},   {4, s("10000000004"), s("ALİ CAN")},
    {5, s("10000000005"), s("ALİ CAN DEMİR")}, {6, s("10000000006"), s("FATMA ÇELİK")},
    {7, s("10000000007"), s("FATMA ÇELİK")},   {8, s("U1234567"), s("John Smith")},
    {9, QString(), s("ŞÜKRÜ GÜNEŞ")},          {10, s("1"), s("ÖMER")},
};

} // namespace

class TestPhotoMatching : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void wordsFoldCaseAccentsAndSeparators_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("words");
        QTest::newRow("Turkish capitals")
            << s("İSMAİL IŞIK ÇAĞDAŞ ÖZGÜR") << QStringList {s("ismail"), s("isik"), s("cagdas"), s("ozgur")};
        QTest::newRow("Turkish small letters")
            << s("ismail ışık çağdaş özgür") << QStringList {s("ismail"), s("isik"), s("cagdas"), s("ozgur")};
        // macOS writes file names decomposed: s and a combining cedilla.
        QTest::newRow("decomposed") << s("S\u0327u\u0308kru\u0308 Gu\u0308nes\u0327")
                                    << QStringList {s("sukru"), s("gunes")};
        QTest::newRow("circumflex") << s("Âdem Kâmil") << QStringList {s("adem"), s("kamil")};
        // Underscores, dashes, dots, blanks and brackets all split words and vanish. Digits stay
        // as words of their own, so "(2)" gives "2" and "12345" survives.
        QTest::newRow("separators") << s("  ayşe_kaya-12345.foto (2) ")
                                    << QStringList {s("ayse"), s("kaya"), s("12345"), s("foto"), s("2")};
        // Separators alone give an empty list, not an empty word.
        QTest::newRow("nothing") << s("_-. ") << QStringList {};
    }
    void wordsFoldCaseAccentsAndSeparators()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, words);
        QCOMPARE(PhotoMatching::words(text), words);
    }

    // Each file on its own against the course: the trainee it belongs to (0 for none), how,
    // and the trainees it fits equally well when it fits several.
    void oneFile_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<int>("row");
        QTest::addColumn<By>("by");
        QTest::addColumn<QList<int>>("several");

        const QList<int> none;
        QTest::newRow("number alone") << s("12345678901.jpg") << 1 << By::IdentityNumber << none;
        QTest::newRow("number and name") << s("12345678901 Ayşe Kaya.png") << 1 << By::IdentityNumber << none;
        QTest::newRow("number after a prefix") << s("foto_12345678901.JPEG") << 1 << By::IdentityNumber << none;
        // The identity is still found with letters glued to both sides. The next row shows that an
        // extra digit makes it a different number and no match.
        QTest::newRow("number inside a word") << s("IMG12345678901b.jpg") << 1 << By::IdentityNumber << none;
        QTest::newRow("a longer number is not it") << s("123456789012.jpg") << 0 << By::IdentityNumber << none;
        QTest::newRow("number in a path")
            << s("/home/merkez/Fotoğraflar/10000000002.jpg") << 2 << By::IdentityNumber << none;
        // The number is trusted over the name beside it: row 6's number with row 1's name gives
        // row 6.
        QTest::newRow("number beats a wrong name") << s("10000000006 Ayşe Kaya.jpg") << 6 << By::IdentityNumber << none;
        // When the numbers of two trainees appear, the file goes unmatched with both rows listed.
        QTest::newRow("two trainees' numbers")
            << s("12345678901_10000000002.jpg") << 0 << By::IdentityNumber << QList<int> {1, 2};
        // An identity that is not all digits, here a passport number, matches when it stands as
        // its own word.
        QTest::newRow("passport number as a word") << s("john smith U1234567.jpg") << 8 << By::IdentityNumber << none;
        // "1.jpg" fits nobody, although row 10's identity is "1".
        QTest::newRow("short identity is no word") << s("1.jpg") << 0 << By::IdentityNumber << none;
        QTest::newRow("one-word name") << s("Ömer.jpg") << 10 << By::WholeName << none;

        QTest::newRow("name with underscores") << s("ayse_kaya.jpg") << 1 << By::WholeName << none;
        QTest::newRow("name in capitals with a dash") << s("AYŞE-KAYA.jpeg") << 1 << By::WholeName << none;
        // Words run together without a separator still match the whole name.
        QTest::newRow("name without a blank") << s("AyseKaya.png") << 1 << By::WholeName << none;
        QTest::newRow("dotted and dotless i") << s("ismail ışık.jpg") << 3 << By::WholeName << none;
        QTest::newRow("plain Latin letters") << s("ISMAIL_ISIK.jpg") << 3 << By::WholeName << none;
        QTest::newRow("decomposed letters")
            << s("S\u0327u\u0308kru\u0308 Gu\u0308nes\u0327.jpg") << 9 << By::WholeName << none;
        QTest::newRow("surname first") << s("Kaya Ayşe.jpg") << 1 << By::NameInOtherOrder << none;
        QTest::newRow("name among other words")
            << s("foto - Mehmet Öztürk (2).jpg") << 2 << By::NameAmongOtherWords << none;
        // "ali_can" fits row 4 exactly, although row 5's longer name starts with the same words.
        // The next two rows show the longer name wins when all of its words are present.
        QTest::newRow("shorter name exactly") << s("ali_can.jpg") << 4 << By::WholeName << none;
        QTest::newRow("longer name exactly") << s("Ali Can Demir.jpg") << 5 << By::WholeName << none;
        QTest::newRow("longer name among words") << s("Ali Can Demir foto.jpg") << 5 << By::NameAmongOtherWords << none;
        QTest::newRow("two trainees of one name") << s("fatma_celik.jpg") << 0 << By::WholeName << QList<int> {6, 7};
        QTest::newRow("two names in one file")
            << s("Ayşe Kaya ve Mehmet Öztürk.jpg") << 0 << By::WholeName << QList<int> {1, 2};
        QTest::newRow("number tells them apart") << s("10000000007 fatma celik.jpg") << 7 << By::IdentityNumber << none;
        // A surname alone fits nobody.
        QTest::newRow("surname alone") << s("kaya.jpg") << 0 << By::WholeName << none;
        QTest::newRow("one-word name among words") << s("Ömer Faruk.jpg") << 0 << By::WholeName << none;
        QTest::newRow("nobody") << s("DSC_0042.JPG") << 0 << By::WholeName << none;
    }
    void oneFile()
    {
        QFETCH(QString, file);
        QFETCH(int, row);
        QFETCH(By, by);
        QFETCH(QList<int>, several);

        // A single file is passed, so it can never be passed over for another file of the same
        // trainee.
        const PhotoMatching::Result result = PhotoMatching::match(course, {file});
        QVERIFY(result.passedOver.isEmpty());
        // For unmatched rows the By column is never compared; only the listed rows are.
        if (row == 0) {
            QCOMPARE(result.matches.size(), 0);
            QCOMPARE(result.unmatched.size(), 1);
            QCOMPARE(result.unmatched.first().file, file);
            QList<int> rows = result.unmatched.first().rows;
            // Sorted because the test does not fix the order in which match lists the fitting
            // rows.
            std::sort(rows.begin(), rows.end());
            QCOMPARE(rows, several);
            return;
        }
        QCOMPARE(result.unmatched.size(), 0);
        QCOMPARE(result.matches.size(), 1);
        QCOMPARE(result.matches.first().file, file);
        QCOMPARE(result.matches.first().row, row);
        QCOMPARE(result.matches.first().by, by);
    }

    // A whole folder: a trainee keeps the files that fit it best; files that fit it equally
    // well are all kept, for the operator to choose; the files' order stays.
    void aFolderGivesEachTraineeItsBestFiles()
    {
        // mehmet_ozturk.jpg fits row 2 by name, but 10000000002.jpg fits it by number, so the name
        // file is passed over. "Ayşe Kaya (1).jpg" has an extra word and loses to "ayse kaya.jpg",
        // the whole name. Both 10000000003 files fit row 3 by number equally well, so both are
        // kept. kaya.jpg fits nobody.
        const QStringList files = {s("mehmet_ozturk.jpg"), s("10000000002.jpg"), s("Ayşe Kaya (1).jpg"),
                                   s("ayse kaya.jpg"),     s("10000000003.jpg"), s("10000000003.png"),
                                   s("kaya.jpg")};
        const PhotoMatching::Result result = PhotoMatching::match(course, files);

        QStringList matched;
        for (const auto &match : result.matches)
            matched << QStringLiteral("%1 %2").arg(match.row).arg(match.file);
        // Matches come out in file order, not trainee order: row 2 comes before row 1 because its
        // file is listed first.
        QCOMPARE(matched,
                 QStringList(
                     {s("2 10000000002.jpg"), s("1 ayse kaya.jpg"), s("3 10000000003.jpg"), s("3 10000000003.png")}));
        QStringList passedOver;
        for (const auto &match : result.passedOver)
            passedOver << QStringLiteral("%1 %2").arg(match.row).arg(match.file);
        QCOMPARE(passedOver, QStringList({s("2 mehmet_ozturk.jpg"), s("1 Ayşe Kaya (1).jpg")}));
        QCOMPARE(result.unmatched.size(), 1);
        QCOMPARE(result.unmatched.first().file, s("kaya.jpg"));
    }
};

QTEST_GUILESS_MAIN(TestPhotoMatching)
#include "tst_photomatching.moc"
