// The zip layer's streaming reader, which inflates an entry ahead of its reader on a thread of
// its own: the bytes come out exactly and in order whatever the read sizes, two entries of one
// archive read in turn stay apart, a reader dropped midway stops its thread, and damage in the
// middle of an entry ends the reading with an error naming the entry, never a short read taken
// for the end.

#include "OrvaError.h"
#include "ZipArchive.h"
#include "ZipFixture.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Text that deflates like a sheet, yet with no two chunks alike, so a chunk out of order or
// given twice shows.
QByteArray sheetLike(int rows, quint32 seed)
{
    QRandomGenerator random(seed);
    QByteArray text;
    for (int row = 1; row <= rows; ++row)
        text += "<row r=\"" + QByteArray::number(row) + "\"><c><v>" + QByteArray::number(random.generate()) +
                "</v></c></row>\n";
    return text;
}

// Reads everything through READ in pieces of the given sizes, in turn.
QByteArray readAll(const std::function<qint64(char *, qint64)> &read, const QList<qint64> &pieces)
{
    QByteArray all;
    QByteArray buffer(512 * 1024, Qt::Uninitialized);
    for (int i = 0;; ++i) {
        const qint64 got = read(buffer.data(), pieces.at(i % pieces.size()));
        if (got == 0)
            return all;
        all.append(buffer.constData(), got);
    }
}

} // namespace

class TestZipArchive : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QByteArray m_big = sheetLike(120000, 1); // about 5 MB: many chunks
    QByteArray m_other = sheetLike(40000, 2);

    QString path(const char *name) const { return m_dir.filePath(QString::fromLatin1(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(writeZip(path("a.zip"), {{QStringLiteral("big.xml"), m_big}, {QStringLiteral("other.xml"), m_other},
                                         {QStringLiteral("empty.xml"), QByteArray()}}));
    }

    void readsExactlyWhateverThePieces_data()
    {
        QTest::addColumn<QList<qint64>>("pieces");
        QTest::newRow("a byte at a time, then large") << QList<qint64> {1, 1, 3, 400000};
        QTest::newRow("odd sizes") << QList<qint64> {7, 4093, 65536, 262145};
        QTest::newRow("exactly a chunk") << QList<qint64> {262144};
        QTest::newRow("more than a chunk") << QList<qint64> {500000};
    }

    void readsExactlyWhateverThePieces()
    {
        QFETCH(QList<qint64>, pieces);
        ZipArchive archive(path("a.zip"));
        QCOMPARE(readAll(archive.reader(QStringLiteral("big.xml")), pieces), m_big);
        QCOMPARE(readAll(archive.reader(QStringLiteral("empty.xml")), pieces), QByteArray());
    }

    void twoEntriesReadInTurn()
    {
        // As the ods reader does when it looks for a table and then starts again: two entries
        // of one archive inflating at once, read alternately.
        ZipArchive archive(path("a.zip"));
        const auto big = archive.reader(QStringLiteral("BIG.xml")); // names without case
        const auto other = archive.reader(QStringLiteral("other.xml"));
        QByteArray gotBig, gotOther;
        char buffer[10000];
        for (bool bigDone = false, otherDone = false; !bigDone || !otherDone;) {
            if (!bigDone) {
                const qint64 got = big(buffer, sizeof buffer);
                bigDone = got == 0;
                gotBig.append(buffer, got);
            }
            if (!otherDone) {
                const qint64 got = other(buffer, 3001);
                otherDone = got == 0;
                gotOther.append(buffer, got);
            }
            QVERIFY(archive.contains(QStringLiteral("empty.xml")));
        }
        QCOMPARE(gotBig, m_big);
        QCOMPARE(gotOther, m_other);
    }

    void readerDroppedMidway()
    {
        // A reader let go after a few bytes, again and again, with its thread still inflating:
        // each stops, and the archive goes on serving whole entries.
        ZipArchive archive(path("a.zip"));
        for (int i = 0; i < 40; ++i) {
            auto reader = archive.reader(QStringLiteral("big.xml"));
            char buffer[100];
            QCOMPARE(reader(buffer, sizeof buffer), qint64(sizeof buffer));
            QCOMPARE(QByteArray(buffer, sizeof buffer), m_big.left(100));
        }
        QCOMPARE(archive.read(QStringLiteral("other.xml")), m_other);
    }

    void damageInTheMiddleIsAnError()
    {
        // Compressed bytes overwritten halfway through the entry: whatever came before is
        // delivered, then the reading stops with an error naming the file and the entry.
        const QString damaged = path("damaged.zip");
        QVERIFY(writeZip(damaged, {{QStringLiteral("big.xml"), m_big}}));
        QFile file(damaged);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        for (qsizetype at = bytes.size() / 2; at < bytes.size() / 2 + 64; ++at)
            bytes[at] = char(0xA5);
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
        file.close();

        ZipArchive archive(damaged);
        const auto reader = archive.reader(QStringLiteral("big.xml"));
        QByteArray got;
        try {
            got = readAll(reader, {65536});
            QFAIL("a damaged entry read to its end");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("big.xml bölümü bozuk")), qPrintable(e.message()));
            QVERIFY2(e.message().contains(damaged), qPrintable(e.message()));
        }
        QVERIFY(m_big.startsWith(got));
    }
};

QTEST_GUILESS_MAIN(TestZipArchive)
#include "tst_ziparchive.moc"
