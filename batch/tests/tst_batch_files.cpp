// What the batch tool writes (the trainee table as JSON) and reads (the centre's account file).

#include "AccountFile.h"
#include "OrvaError.h"
#include "TraineeJson.h"
#include "TraineeTable.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Field = TraineeTable::Field;

// Calls TraineeJson::write and AccountFile::read inside the test process, parses the JSON back
// with QJsonDocument and compares it field by field.
class TestBatchFiles : public QObject
{
    Q_OBJECT

private:
    // Holds merkez.json, rewritten by each accountFile row.
    QTemporaryDir m_dir;

    static QString s(const char *text) { return QString::fromUtf8(text); }

private Q_SLOTS:
    // The picture is written as its byte count (1234), not its bytes. Dates come out as
    // yyyy-MM-dd, 1899-12-30 included, and the 11-digit TC stays a string. Quotes, backslashes and
    // control characters must survive the round trip.
    void traineeJsonKeepsEveryValue()
    {
        TraineeTable table;
        table.appendRow({{Field::SIRA, 1},
                         {Field::SEC, true},
                         {Field::RESIM, QByteArray(1234, 'x')},
                         {Field::EGITIMBASTAR, QDate(1899, 12, 30)},
                         {Field::EGITIMBITTAR, QDate(2020, 11, 5)},
                         {Field::TC, s("12345678901")},
                         {Field::ISIM, s("ÇAĞRI \"Çağo\" ÖZTÜRK")},
                         {Field::DOGRULAMAKODU, s("a\\b\tc\nd\re\x01f\x1fg/h")},
                         {Field::EK1, QString()}});
        table.appendRow(); // every field null
        const QByteArray json = TraineeJson::write(table);

        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(json, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, json.constData());
        QCOMPARE(rows.size(), 2);
        const QJsonObject first = rows[0].toObject();
        QCOMPARE(first.value(s("SIRA")), QJsonValue(1));
        QCOMPARE(first.value(s("SEC")), QJsonValue(true));
        QCOMPARE(first.value(s("RESIM")), QJsonValue(1234));
        QCOMPARE(first.value(s("EGITIMBASTAR")), QJsonValue(s("1899-12-30")));
        QCOMPARE(first.value(s("EGITIMBITTAR")), QJsonValue(s("2020-11-05")));
        QCOMPARE(first.value(s("TC")), QJsonValue(s("12345678901"))); // digits stay text
        QCOMPARE(first.value(s("ISIM")), QJsonValue(s("ÇAĞRI \"Çağo\" ÖZTÜRK")));
        QCOMPARE(first.value(s("DOGRULAMAKODU")), QJsonValue(s("a\\b\tc\nd\re\x01f\x1fg/h")));
        QCOMPARE(first.value(s("EK1")), QJsonValue(QString())); // empty text is not null
        QCOMPARE(first.value(s("EGITIMCI")), QJsonValue(QJsonValue::Null));
        const QJsonObject second = rows[1].toObject();
        // A row with nothing set still has every field as a key, FieldCount of them, each null.
        QCOMPARE(second.size(), int(TraineeTable::FieldCount));
        for (auto it = second.constBegin(); it != second.constEnd(); ++it)
            QVERIFY2(it.value().isNull(), qPrintable(it.key()));

        // One row to a line, fields in the table's order.
        const QList<QByteArray> lines = json.split('\n');
        QCOMPARE(lines.size(), 5); // "[", two rows, "]", and the final newline
        // SIRA, SEC, RESIM, EGITIMTURU open the line, so keys follow the table's field order. The
        // two-space indent and ", " separators are fixed, and a comma follows every row but the
        // last.
        QVERIFY(lines[1].startsWith("  {\"SIRA\": 1, \"SEC\": true, \"RESIM\": 1234, \"EGITIMTURU\": null, "));
        QVERIFY(lines[1].endsWith("\"EK4\": null},"));
        // An empty table is written as [] and a newline.
        QCOMPARE(TraineeJson::write(TraineeTable()), QByteArray("[]\n"));
    }

    // A field's date written once is reused while the rows repeat it: every row still gets its
    // own, through repeats, changes back and forth, nulls and a year ISO 8601 cannot write.
    void traineeJsonDatesAsEachRowHasThem()
    {
        // The list covers a repeat (0,1), a change and a change back (2,3), a null between equal
        // dates (4), the year 12026 and 1899-12-30 last. GECTARIH gets the list reversed, so the
        // two fields change at different rows.
        const QList<QVariant> dates = {QDate(2026, 11, 16), QDate(2026, 11, 16), QDate(2026, 11, 18),
                                       QDate(2026, 11, 16), QVariant(),          QDate(2026, 11, 16),
                                       QDate(12026, 1, 2),  QDate(2026, 11, 16), QDate(1899, 12, 30)};
        TraineeTable table;
        for (qsizetype i = 0; i < dates.size(); ++i) {
            // `other` reads the list from the end: row 0 gets dates[8] and row 8 gets dates[0].
            const QVariant other = dates[dates.size() - 1 - i];
            table.appendRow({{Field::EGITIMBASTAR, dates[i]}, {Field::GECTARIH, other}});
        }
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(TraineeJson::write(table), &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(rows.size(), dates.size());
        // A null QVariant expects JSON null; any other date expects Qt's own ISO text, so for
        // 12026 the tool must match whatever Qt writes there.
        const auto expected = [](const QVariant &date) {
            return date.isNull() ? QJsonValue(QJsonValue::Null) : QJsonValue(date.toDate().toString(Qt::ISODate));
        };
        for (qsizetype i = 0; i < dates.size(); ++i) {
            const QJsonObject row = rows[i].toObject();
            QCOMPARE(row.value(s("EGITIMBASTAR")), expected(dates[i]));
            QCOMPARE(row.value(s("GECTARIH")), expected(dates[dates.size() - 1 - i]));
        }
    }

    // Texts are written several characters at a time where they need no escape: every escape,
    // every non-ASCII character, at every place in such a step, comes out as it was.
    void traineeJsonTextsAtEveryPlace()
    {
        // The specials are quote, backslash, newline, 0x01, DEL, and characters of two, three and
        // four UTF-8 bytes; the last is a surrogate pair in QString.
        const QStringList specials = {s("\""), s("\\"), s("\n"), s("\x01"), s("\x7f"), s("ç"), s("€"), s("😀")};
        QStringList texts;
        for (const QString &special : specials) {
            // Each special goes at every position of 0 to 9 'a's: 55 placements each, 440 texts,
            // one row per text.
            for (int length = 0; length <= 9; ++length) {
                for (int at = 0; at <= length; ++at)
                    texts.append(QString(length, QLatin1Char('a')).insert(at, special));
            }
        }
        TraineeTable table;
        for (const QString &text : texts)
            table.appendRow({{Field::EK1, text}});
        const QByteArray json = TraineeJson::write(table);
        QJsonParseError error;
        const QJsonArray rows = QJsonDocument::fromJson(json, &error).array();
        QVERIFY2(error.error == QJsonParseError::NoError, qPrintable(error.errorString()));
        QCOMPARE(rows.size(), texts.size());
        for (int i = 0; i < texts.size(); ++i)
            QCOMPARE(rows[i].toObject().value(s("EK1")).toString(), texts[i]);
        // A lone half of a surrogate pair reads as '?', as Qt's own conversion writes it.
        TraineeTable lone;
        // 0xD800 alone, with no low half to pair with.
        lone.appendRow({{Field::EK1, s("ab") + QChar(0xD800) + s("cd")}});
        QVERIFY(TraineeJson::write(lone).contains("\"EK1\": \"ab?cd\""));
    }

    // `expected` lists FIELD=value pairs; the rows show keys upper-cased (id becomes ID), the
    // number 17 read as text "17", and null or absent fields read as empty.
    void accountFile_data()
    {
        QTest::addColumn<QByteArray>("content");
        QTest::addColumn<QStringList>("expected"); // FIELD=value pairs
        QTest::addColumn<QString>("error"); // part of the error; empty: read

        QTest::newRow("texts, a number, null, any letter case")
            << QByteArray(
                   "{\"KURS_ADI\": \"ORVA İLK YARDIM\", \"id\": 17, \"Telefon\": \"0212 555 00 00\", \"ADRES\": null}")
            << QStringList {s("KURS_ADI=ORVA İLK YARDIM"), s("ID=17"), s("TELEFON=0212 555 00 00"), s("ADRES="),
                            s("MESUL_MUDUR=")}
            << QString();
        QTest::newRow("empty object") << QByteArray("{}") << QStringList {s("KURS_ADI=")} << QString();
        QTest::newRow("syntax error on line 3")
            << QByteArray("{\n  \"KURS_ADI\": \"A\",\n  \"ADRES\" \"B\"\n}") << QStringList() << s("satır 3, sütun");
        QTest::newRow("an array") << QByteArray("[{\"KURS_ADI\": \"A\"}]") << QStringList()
                                  << s("bir JSON nesnesi olmalı");
        QTest::newRow("misspelt field") << QByteArray("{\"MESUL_MUDURU\": \"A\"}") << QStringList()
                                        << s("bilinmeyen alan \"MESUL_MUDURU\"");
        QTest::newRow("nested value") << QByteArray("{\"ADRES\": {\"il\": \"Ankara\"}}") << QStringList()
                                      << s("\"ADRES\" alanının değeri bir metin olmalı");
    }

    // A row with an empty error must read without throwing. A row with an error must throw, and
    // the message must contain both that part and the file's path.
    void accountFile()
    {
        QFETCH(QByteArray, content);
        QFETCH(QStringList, expected);
        QFETCH(QString, error);
        const QString path = m_dir.filePath(s("merkez.json"));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
        file.close();
        try {
            const AccountRow row = AccountFile::read(path);
            QVERIFY2(error.isEmpty(), "read without the expected error");
            for (const QString &pair : expected)
                QCOMPARE(row.value(pair.section(QLatin1Char('='), 0, 0)), pair.section(QLatin1Char('='), 1));
        } catch (const OrvaError &e) {
            QVERIFY2(!error.isEmpty() && e.message().contains(error) && e.message().contains(path),
                     qPrintable(e.message()));
        }
    }
};

QTEST_MAIN(TestBatchFiles)
#include "tst_batch_files.moc"
