/*
 * Tests for ColumnMapping, which reads and writes settings in the [EXCEL_COLOUMS] section of an
 * INI-style file and turns a column setting into a whole number. kodlandir replaces each Latin
 * letter by its alphabet position, and wholeNumber parses the result or throws OrvaError. File
 * reads one key at a time with a default supplied by the caller, matching section and key names
 * without regard to case. write replaces or adds keys, keeps the rest of the file, and refuses any
 * key or value that would start a new line. Each test works in its own QTemporaryDir.
 */
#include "ColumnMapping.h"
#include "OrvaError.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Writes the bytes exactly as given, so tests can put byte order marks, carriage returns and
// non-UTF-8 text into a file; a failed open is recorded as a test failure through QVERIFY.
void writeRaw(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes);
}

// Returns an empty array when the file cannot be opened, so byte-for-byte comparisons also cover a
// file that was never created.
QByteArray readRaw(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

class TestColumnMapping : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Each row gives a setting, the text kodlandir makes of it, and the int wholeNumber must then
    // return. Letters become their alphabet position regardless of case, and the positions are
    // joined as text: "AB" gives "1"+"2" = "12" and "BA" gives "21". Digits, blanks and letters
    // outside A to Z pass through unchanged.
    void kodlandirAndWholeNumber_data()
    {
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("converted");
        QTest::addColumn<int>("number"); // -1: the conversion fails
        QTest::newRow("A") << QStringLiteral("A") << QStringLiteral("1") << 1;
        QTest::newRow("lower c") << QStringLiteral("c") << QStringLiteral("3") << 3;
        QTest::newRow("Z") << QStringLiteral("Z") << QStringLiteral("26") << 26;
        QTest::newRow("AB is 12") << QStringLiteral("AB") << QStringLiteral("12") << 12;
        QTest::newRow("BA is 21") << QStringLiteral("BA") << QStringLiteral("21") << 21;
        QTest::newRow("digits stay") << QStringLiteral("7") << QStringLiteral("7") << 7;
        QTest::newRow("start row 12") << QStringLiteral("12") << QStringLiteral("12") << 12;
        QTest::newRow("leading blank") << QStringLiteral(" B") << QStringLiteral(" 2") << 2;
        QTest::newRow("Turkish letter") << QStringLiteral("Ş") << QStringLiteral("Ş") << -1;
        QTest::newRow("dotted capital I") << QStringLiteral("İ") << QStringLiteral("İ") << -1;
        QTest::newRow("asterisk") << QStringLiteral("*") << QStringLiteral("*") << -1;
        // The missing-value text becomes "215ş 751249": B=2, o=15, ş kept, blank kept, G=7, e=5,
        // l=12, d=4, i=9. The ş and the inner blank then make wholeNumber fail.
        QTest::newRow("default text") << QStringLiteral("Boş Geldi") << QStringLiteral("215ş 751249") << -1;
        QTest::newRow("empty") << QStringLiteral("") << QStringLiteral("") << -1;
        // wholeNumber accepts a leading blank (" B" gives 2) but not an inner one.
        QTest::newRow("inner blank") << QStringLiteral("A B") << QStringLiteral("1 2") << -1;
        // 26262626 still fits an int. Six Z give 262626262626, which is above 2147483647, so the
        // next row must throw.
        QTest::newRow("too large") << QStringLiteral("ZZZZ") << QStringLiteral("26262626") << 26262626;
        QTest::newRow("beyond int") << QStringLiteral("ZZZZZZ") << QStringLiteral("262626262626") << -1;
    }
    void kodlandirAndWholeNumber()
    {
        QFETCH(QString, value);
        QFETCH(QString, converted);
        QFETCH(int, number);
        QCOMPARE(ColumnMapping::kodlandir(value), converted);
        if (number >= 0) {
            QCOMPARE(ColumnMapping::wholeNumber(converted), number);
            return;
        }
        // The failure path must throw OrvaError whose message holds the converted text in single
        // quotes, for example '215ş 751249'. Reaching QFAIL means nothing was thrown.
        try {
            ColumnMapping::wholeNumber(converted);
            QFAIL("converted");
        } catch (const OrvaError &e) {
            QVERIFY2(e.message().contains(QStringLiteral("'%1'").arg(converted)), qPrintable(e.message()));
        }
    }

    // Each row writes a whole file and reads one key from it with "<default>" as the fallback, so
    // an expected "<default>" means the key was not found in [EXCEL_COLOUMS]. Covered: section and
    // key names ignore case, surrounding blanks are dropped, one matching pair of double or single
    // quotes is stripped while the blanks inside stay, an unmatched quote stays in the value, and
    // an empty value comes back empty rather than as the default.
    void readingRules_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("expected");
        const QByteArray section = "[EXCEL_COLOUMS]\n";
        QTest::newRow("missing key gives the default") << section + "Coloum1=A\n"
                                                       << QStringLiteral("Coloum2") << QStringLiteral("<default>");
        QTest::newRow("key case ignored") << section + "STARTLINE=3\n"
                                          << QStringLiteral("StartLine") << QStringLiteral("3");
        QTest::newRow("section case ignored")
            << QByteArray("[excel_coloums]\nColoum1=D\n") << QStringLiteral("Coloum1") << QStringLiteral("D");
        QTest::newRow("any order") << section + "EK4=1\nColoum13=x\nStartLine=2\n"
                                   << QStringLiteral("StartLine") << QStringLiteral("2");
        QTest::newRow("blanks around dropped") << section + "Coloum10=   Ankara, Türkiye   \n"
                                               << QStringLiteral("Coloum10") << QStringLiteral("Ankara, Türkiye");
        QTest::newRow("blanks around the equals sign") << section + "Coloum4 = AB\n"
                                                       << QStringLiteral("Coloum4") << QStringLiteral("AB");
        QTest::newRow("double quotes") << section + "Coloum11=\"  Merkez: 3  \"\n"
                                       << QStringLiteral("Coloum11") << QStringLiteral("  Merkez: 3  ");
        QTest::newRow("single quotes") << section + "Coloum12='x, y'\n"
                                       << QStringLiteral("Coloum12") << QStringLiteral("x, y");
        QTest::newRow("unbalanced quote kept") << section + "Coloum12=\"x\n"
                                               << QStringLiteral("Coloum12") << QStringLiteral("\"x");
        QTest::newRow("empty value") << section + "Coloum10=\n" << QStringLiteral("Coloum10") << QStringLiteral("");
        // Coloum1 under another section does not count, and the [EXCEL_COLOUMS] header appended
        // after it holds no keys.
        QTest::newRow("other section ignored")
            << QByteArray("[BASKA]\nColoum1=Q\n") + section << QStringLiteral("Coloum1") << QStringLiteral("<default>");
        QTest::newRow("Windows line ends")
            << QByteArray("[EXCEL_COLOUMS]\r\nColoum5=E\r\n") << QStringLiteral("Coloum5") << QStringLiteral("E");
        QTest::newRow("UTF-8 byte order mark") << QByteArray("\xEF\xBB\xBF") + section + "Coloum10=Şişli\n"
                                               << QStringLiteral("Coloum10") << QStringLiteral("Şişli");
        // Only a byte order mark at the very start is skipped. One in front of a later key stays
        // part of that key's name, so StartLine is not found.
        QTest::newRow("byte order mark before a key further down")
            << section + "Coloum1=A\n\xEF\xBB\xBF" "StartLine=9\n" << QStringLiteral("StartLine")
            << QStringLiteral("<default>");
        // The value bytes are not valid UTF-8, and the reader must decode them as Windows-1254 to
        // give the expected Turkish text.
        QTest::newRow("older Windows-1254 file") << section + "Coloum10=\xDE\x69\xFE\x6C\x69 \xDD\x6C\xE7\x65\n"
                                                 << QStringLiteral("Coloum10") << QStringLiteral("Şişli İlçe");
    }
    void readingRules()
    {
        QFETCH(QByteArray, file);
        QFETCH(QString, key);
        QFETCH(QString, expected);
        // The file takes the name fileName() returns, inside a folder that is fresh for every row.
        QTemporaryDir folder;
        const QString path = folder.filePath(ColumnMapping::fileName());
        writeRaw(path, file);
        QCOMPARE(ColumnMapping::File(path).value(key, QStringLiteral("<default>")), expected);
    }

    void missingFileReadsAsNoKeys()
    {
        QTemporaryDir folder;
        const ColumnMapping::File file(folder.filePath(ColumnMapping::fileName()));
        // A missing file behaves like one with no keys: the constructor does not throw, and the
        // caller's default, here missingValue(), comes back.
        QCOMPARE(file.value(QStringLiteral("StartLine"), ColumnMapping::missingValue()), QStringLiteral("Boş Geldi"));
    }

    void writeCreatesTheFileInKeyOrder()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(ColumnMapping::fileName());
        // Builds one pair per key in keys() order: keys starting with "EK" get "0", every other
        // key gets "B".
        QList<QPair<QString, QString>> values;
        for (const QString &key : ColumnMapping::keys())
            values.append({key, key.startsWith(QLatin1String("EK")) ? QStringLiteral("0") : QStringLiteral("B")});
        // The entry at index 10 is the one read back below as coloum10. Its blanks are written as
        // given and dropped only when read.
        values[10].second = QStringLiteral("  Ankara, Türkiye ");
        ColumnMapping::write(path, values);

        // SkipEmptyParts drops the empty piece after the final line break, so the count is exactly
        // the header plus one line per key.
        const QStringList lines = QString::fromUtf8(readRaw(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(lines.value(0).trimmed(), QStringLiteral("[EXCEL_COLOUMS]"));
        QCOMPARE(lines.size(), 1 + ColumnMapping::keys().size());
        // Each line must be key=value exactly as given, with no blanks around the equals sign and
        // no quotes, in the order of values.
        for (int i = 0; i < values.size(); ++i)
            QCOMPARE(lines[1 + i], values[i].first + QLatin1Char('=') + values[i].second);
        // Read back: the blanks around go, the comma and the Turkish letters stay.
        QCOMPARE(ColumnMapping::File(path).value(QStringLiteral("coloum10"), QString()),
                 QStringLiteral("Ankara, Türkiye"));
    }

    void writeKeepsWhatElseTheFileHolds()
    {
        QTemporaryDir folder;
        const QString path = folder.filePath(ColumnMapping::fileName());
        // Before the write, the file holds a comment line, another section with its own key and a
        // blank line. In [EXCEL_COLOUMS] it holds startline in lower case and a key Ozel that the
        // write does not name.
        writeRaw(path, "; merkez ayarlari\n[GENEL]\nSube=Kadikoy\n\n[EXCEL_COLOUMS]\nstartline=4\nOzel=evet\n");
        // Only two pairs are written: StartLine matches the existing startline and replaces it,
        // and Coloum1 is added.
        ColumnMapping::write(
            path,
            {{QStringLiteral("StartLine"), QStringLiteral("5")}, {QStringLiteral("Coloum1"), QStringLiteral("C")}});
        const QByteArray text = readRaw(path);
        QVERIFY2(text.contains("; merkez ayarlari"), text.constData());
        QVERIFY2(text.contains("[GENEL]\nSube=Kadikoy"), text.constData());
        QVERIFY2(text.contains("Ozel=evet"), text.constData());
        const ColumnMapping::File file(path);
        QCOMPARE(file.value(QStringLiteral("StartLine"), QString()), QStringLiteral("5"));
        QCOMPARE(file.value(QStringLiteral("Coloum1"), QString()), QStringLiteral("C"));
        // The key existed in another letter case: it is replaced, not doubled.
        QCOMPARE(text.count("=4"), 0);
    }

    void savedValueReadsBackBesideAStrayByteOrderMark()
    {
        // Found by fuzzing: a byte order mark inside the file, before a key. The writer keeps
        // that line a key of its own and adds StartLine; the reader took the marked one for
        // StartLine, so the value just saved did not read back.
        QTemporaryDir folder;
        const QString path = folder.filePath(ColumnMapping::fileName());
        // The byte order mark sits directly before StartLine inside the target section, after
        // another section with its own key, and the marked line's value begins with text
        // resembling a section header.
        writeRaw(path, "[DIGER]\nX=1\n[EXCEL_COLOUMS]\n\xEF\xBB\xBF" "StartLine=[EXCEL_CO4\nColoum1=AL\n");
        ColumnMapping::write(path, {{QStringLiteral("StartLine"), QStringLiteral("7")},
                                    {QStringLiteral("Coloum1"), QStringLiteral("AB")}});
        const ColumnMapping::File file(path);
        // Both keys read back as just saved, so reader and writer agree on which line is
        // StartLine.
        QCOMPARE(file.value(QStringLiteral("StartLine"), QString()), QStringLiteral("7"));
        QCOMPARE(file.value(QStringLiteral("Coloum1"), QString()), QStringLiteral("AB"));
    }

    // A value with a line break would put its rest on a line of its own, where it defines a key
    // of its own choosing; the writer refuses it and leaves the file as it was.
    void aValueCannotAddAKey_data()
    {
        // Values carry a line feed, a carriage return, a CRLF-framed section header, the Unicode
        // line separator U+2028 and an embedded NUL. Keys carry a line feed. Every row must be
        // refused.
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        QTest::newRow("line feed") << QStringLiteral("Coloum10") << QStringLiteral("metin\nStartLine=99");
        QTest::newRow("carriage return") << QStringLiteral("Coloum10") << QStringLiteral("metin\rStartLine=99");
        QTest::newRow("a whole section") << QStringLiteral("Coloum11")
                                         << QStringLiteral("x\r\n[EXCEL_COLOUMS]\r\nStartLine=99\r\n");
        QTest::newRow("line separator") << QStringLiteral("Coloum12") << QStringLiteral("x\u2028StartLine=99");
        // The explicit length makes QString keep the embedded NUL and the text after it, which a
        // read that stops at the terminator would cut off.
        QTest::newRow("NUL") << QStringLiteral("Coloum13") << QString::fromUtf16(u"x\0StartLine=99", 15);
        QTest::newRow("key with a line break") << QStringLiteral("Coloum1\nStartLine") << QStringLiteral("99");
        // The equals sign in this key comes before a line break, so writing it would put a
        // StartLine=99 line of its own into the file.
        QTest::newRow("key with an equals sign") << QStringLiteral("StartLine=99\nX") << QStringLiteral("1");
    }
    void aValueCannotAddAKey()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QTemporaryDir folder;
        const QString path = folder.filePath(ColumnMapping::fileName());
        writeRaw(path, "[EXCEL_COLOUMS]\nStartLine=2\nColoum10=eski\n");
        const QByteArray before = readRaw(path);
        try {
            // The first pair, Coloum1=C, is valid on its own, yet the file must stay byte for byte
            // as before, so no pair may be written once any pair is refused.
            ColumnMapping::write(path, {{QStringLiteral("Coloum1"), QStringLiteral("C")}, {key, value}});
            QFAIL("written");
        } catch (const OrvaError &e) {
            // The message must name the file path and contain "satır sonu".
            QVERIFY2(e.message().contains(path) && e.message().contains(QStringLiteral("satır sonu")),
                     qPrintable(e.message()));
        }
        QCOMPARE(readRaw(path), before);
        QCOMPARE(ColumnMapping::File(path).value(QStringLiteral("StartLine"), QString()), QStringLiteral("2"));
    }

    void unwritableFileIsAnErrorAndLeavesTheFile()
    {
        QTemporaryDir folder;
        // A path below a plain file can never be created, whoever runs the test.
        const QString blocker = folder.filePath(QStringLiteral("dosya"));
        writeRaw(blocker, "x");
        const QString path = blocker + QStringLiteral("/") + ColumnMapping::fileName();
        try {
            ColumnMapping::write(path, {{QStringLiteral("StartLine"), QStringLiteral("5")}});
            QFAIL("written");
        } catch (const OrvaError &e) {
            // The classic line naming the file, then why, without the file named again.
            const QStringList lines = e.message().split(QLatin1Char('\n'));
            // The first line is exactly "Unable to write to " plus the path. The second and last
            // line gives the reason, here containing "klasör bulunamadı", without the path.
            QCOMPARE(lines.first(), QStringLiteral("Unable to write to ") + path);
            QVERIFY2(lines.size() == 2 && lines.last().contains(QStringLiteral("klasör bulunamadı"))
                         && !lines.last().contains(path),
                     qPrintable(e.message()));
        }
        // The plain file blocking the path keeps its content "x".
        QCOMPARE(readRaw(blocker), QByteArray("x"));
    }
};

// QTEST_GUILESS_MAIN runs each private slot without a GUI application, and the .moc include
// supplies the meta-object code Q_OBJECT needs for a class defined in a .cpp file.
QTEST_GUILESS_MAIN(TestColumnMapping)
#include "tst_columnmapping.moc"
