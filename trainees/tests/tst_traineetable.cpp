/*
 * Tests a table model of trainee records with seventeen fixed fields: its column names and their
 * order, how stored values are cut to each field's size or turned into dates, how bad values are
 * refused, and how rows, the current row, reset and photo storage behave. Data-driven cases pair
 * each `_data` method with the test of the same name, which fetches one row of values at a time.
 * Every test builds its own `TraineeTable`, so no state passes between tests.
 */
#include "OrvaError.h"
#include "TraineeTable.h"

#include <QSignalSpy>
#include <QTest>

using Field = TraineeTable::Field;
// Needed so that `Field` can be a column type in `QTest::addColumn` and be read back by `QFETCH`.
Q_DECLARE_METATYPE(TraineeTable::Field)

class TestTraineeTable : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void structureIsTheSeventeenFieldsInOrder()
    {
        TraineeTable table;
        const QStringList expected = {
            QStringLiteral("SIRA"),       QStringLiteral("SEC"),          QStringLiteral("RESIM"),
            QStringLiteral("EGITIMTURU"), QStringLiteral("EGITIMBASTAR"), QStringLiteral("EGITIMBITTAR"),
            QStringLiteral("TC"),         QStringLiteral("ISIM"),         QStringLiteral("SERTIFIKANO"),
            QStringLiteral("VERTARIH"),   QStringLiteral("GECTARIH"),     QStringLiteral("DOGRULAMAKODU"),
            QStringLiteral("EGITIMCI"),   QStringLiteral("EK1"),          QStringLiteral("EK2"),
            QStringLiteral("EK3"),        QStringLiteral("EK4")};
        QCOMPARE(table.columnCount(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            QCOMPARE(table.headerData(i, Qt::Horizontal).toString(), expected[i]);
            // Looking up the lower-cased header must still give the column index, so the lookup
            // does not require the upper-case spelling.
            QCOMPARE(TraineeTable::fieldIndex(expected[i].toLower()), i);
        }
        QCOMPARE(TraineeTable::fieldIndex(QStringLiteral("YOK")), -1);
        QCOMPARE(table.rowCount(), 0);
        // An empty table has no current row and reports -1.
        QCOMPARE(table.currentRow(), -1);
    }

    void textIsCutToItsSize_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("kept");
        QTest::addColumn<bool>("cut");
        const QString forty = QStringLiteral("1234567890ABCDEFGHIJ1234567890abcdefghij");
        // Each row gives the field's size through what survives: TC keeps 15 of 40 characters, EK2
        // 20, EK3 26, while EK1 keeps all 40 and so is at least 40 long.
        QTest::newRow("TC keeps 15 of 40") << Field::TC << forty << forty.left(15) << true;
        QTest::newRow("EK1 keeps all 40") << Field::EK1 << forty << forty << false;
        QTest::newRow("EK2 keeps 20") << Field::EK2 << forty << forty.left(20) << true;
        QTest::newRow("EK3 keeps 26") << Field::EK3 << forty << forty.left(26) << true;
        // The kept text is 30 characters (ŞÜKRÜ 5, space, ÇAĞLAYAN 8, space, İĞDIRLIOĞLU 11,
        // space, ÖZT 3), so the limit counts characters, not UTF-8 bytes.
        QTest::newRow("ISIM counts Turkish letters as one each")
            << Field::ISIM << QStringLiteral("ŞÜKRÜ ÇAĞLAYAN İĞDIRLIOĞLU ÖZTÜRKGİLLER")
            << QStringLiteral("ŞÜKRÜ ÇAĞLAYAN İĞDIRLIOĞLU ÖZT") << true;
        QTest::newRow("exact size is kept") << Field::SERTIFIKANO << QStringLiteral("ABCDEFGHIJ0123456789")
                                            << QStringLiteral("ABCDEFGHIJ0123456789") << false;
        // A character outside the basic plane is one character and is never split in half.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // 14 ones plus one emoji make the 15 characters TC allows, although the emoji is two
        // UTF-16 units; the second emoji is dropped whole.
        QTest::newRow("surrogate pair counts once") << Field::TC << QString(14, QLatin1Char('1')) + emoji + emoji
                                                    << QString(14, QLatin1Char('1')) + emoji << true;
        QTest::newRow("empty text stays empty text")
            << Field::EK4 << QString(QLatin1String("")) << QString(QLatin1String("")) << false;
    }
    void textIsCutToItsSize()
    {
        QFETCH(Field, field);
        QFETCH(QString, stored);
        QFETCH(QString, kept);
        QFETCH(bool, cut);
        TraineeTable table;
        // `appendRow` takes field and value pairs and returns the new row's index, which is used
        // for every later call.
        const int row = table.appendRow({{field, stored}});
        QCOMPARE(table.value(row, field).toString(), kept);
        QVERIFY(!table.isNull(row, field));
        // The cut is remembered, whichever way the text came in, until the cell holds a text
        // that fits.
        QCOMPARE(table.wasCut(row, field), cut);
        // A standalone `Record` must cut and flag the text exactly as the table does.
        TraineeTable::Record record;
        record.setText(field, stored);
        QCOMPARE(record.text(field), kept);
        QCOMPARE(record.wasCut(field), cut);
        // `cutCount` counts the cut cells across the whole table; one row with one field gives 0
        // or 1.
        QCOMPARE(table.cutCount(), cut ? 1 : 0);
        // A short text that fits clears the cut flag, and the table's count falls back to 0.
        table.setValue(row, field, QStringLiteral("kısa"));
        QVERIFY(!table.wasCut(row, field));
        QCOMPARE(table.cutCount(), 0);
    }

    void datesKeepOnlyTheirDay_data()
    {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDate>("day");
        QTest::addColumn<QString>("shown");
        // A date-time keeps only its day; 17:45:30 is dropped.
        QTest::newRow("date and time") << QVariant(QDateTime(QDate(2024, 3, 5), QTime(17, 45, 30))) << QDate(2024, 3, 5)
                                       << QStringLiteral("05.03.2024");
        // Serial days count from 30.12.1899: 45356 days later is 05.03.2024, and the .75 of a day
        // is dropped.
        QTest::newRow("serial with time of day")
            << QVariant(45356.75) << QDate(2024, 3, 5) << QStringLiteral("05.03.2024");
        QTest::newRow("serial zero") << QVariant(0.0) << QDate(1899, 12, 30) << QStringLiteral("30.12.1899");
        // The expected day shows the fraction truncated toward zero: -1.5 becomes -1, one day
        // before the epoch, not 28.12.1899.
        QTest::newRow("serial before the epoch")
            << QVariant(-1.5) << QDate(1899, 12, 29) << QStringLiteral("29.12.1899");
        QTest::newRow("integer serial") << QVariant(1) << QDate(1899, 12, 31) << QStringLiteral("31.12.1899");
        // Day and month without leading zeros are accepted and shown padded.
        QTest::newRow("text date") << QVariant(QStringLiteral("5.3.2024")) << QDate(2024, 3, 5)
                                   << QStringLiteral("05.03.2024");
        QTest::newRow("text date with time")
            << QVariant(QStringLiteral("05.03.2024 23:59:59")) << QDate(2024, 3, 5) << QStringLiteral("05.03.2024");
        QTest::newRow("plain date") << QVariant(QDate(1999, 12, 31)) << QDate(1999, 12, 31)
                                    << QStringLiteral("31.12.1999");
    }
    void datesKeepOnlyTheirDay()
    {
        QFETCH(QVariant, stored);
        QFETCH(QDate, day);
        QFETCH(QString, shown);
        TraineeTable table;
        const int row = table.appendRow();
        // All four date fields are checked with the same input, so each must convert alike.
        for (Field field : {Field::EGITIMBASTAR, Field::EGITIMBITTAR, Field::VERTARIH, Field::GECTARIH}) {
            table.setValue(row, field, stored);
            const QVariant value = table.value(row, field);
            // Whatever type comes in, the stored value is a `QDate`.
            QCOMPARE(value.typeId(), int(QMetaType::QDate));
            QCOMPARE(value.toDate(), day);
            QCOMPARE(table.data(table.index(row, field), Qt::DisplayRole).toString(), shown);
        }
    }

    void badValuesAreRefusedNamingTheField_data()
    {
        QTest::addColumn<Field>("field");
        QTest::addColumn<QVariant>("stored");
        QTest::newRow("text in a date") << Field::VERTARIH << QVariant(QStringLiteral("yarın"));
        QTest::newRow("impossible date") << Field::GECTARIH << QVariant(QStringLiteral("31.02.2024"));
        // A serial this large falls past year 9999 and is refused, not wrapped.
        QTest::newRow("serial beyond year 9999") << Field::EGITIMBASTAR << QVariant(1e10);
        QTest::newRow("not a number in SIRA") << Field::SIRA << QVariant(QStringLiteral("bir"));
        QTest::newRow("not a truth value") << Field::SEC << QVariant(QStringLiteral("Evet"));
        QTest::newRow("text as a picture") << Field::RESIM << QVariant(QStringLiteral("resim.jpg"));
    }
    void badValuesAreRefusedNamingTheField()
    {
        QFETCH(Field, field);
        QFETCH(QVariant, stored);
        TraineeTable table;
        const int row = table.appendRow();
        // TC is filled first so the test can show that a refused value leaves other cells
        // untouched.
        table.setValue(row, Field::TC, QStringLiteral("12345678901"));
        try {
            table.setValue(row, field, stored);
            QFAIL("the value was accepted");
        } catch (const OrvaError &e) {
            // The thrown `OrvaError` message must name the field and quote the refused input.
            QVERIFY2(e.message().contains(QLatin1String(TraineeTable::fieldInfo(field).name)), qPrintable(e.message()));
            QVERIFY2(e.message().contains(stored.toString()), qPrintable(e.message()));
        }
        // The row keeps what it had; the refused field stays empty.
        QVERIFY(table.isNull(row, field));
        QCOMPARE(table.value(row, Field::TC).toString(), QStringLiteral("12345678901"));
        // The model's editing interface reports the refusal instead of throwing through Qt.
        QVERIFY(!table.setData(table.index(row, field), stored));
    }

    void secFromTextAndNulls()
    {
        TraineeTable table;
        // SEC accepts the texts "False" and "True" and stores them as a `bool`.
        const int row = table.appendRow({{Field::SIRA, 1}, {Field::SEC, QStringLiteral("False")}});
        QCOMPARE(table.value(row, Field::SEC).typeId(), int(QMetaType::Bool));
        QCOMPARE(table.value(row, Field::SEC).toBool(), false);
        table.setValue(row, Field::SEC, QStringLiteral("True"));
        QCOMPARE(table.value(row, Field::SEC).toBool(), true);
        // Every other field is null: storing a row requires nothing.
        for (int field = 0; field < TraineeTable::FieldCount; ++field) {
            if (field != Field::SIRA && field != Field::SEC)
                QVERIFY2(table.isNull(row, Field(field)), TraineeTable::fieldInfo(Field(field)).name);
        }
        // An invalid `QVariant` empties a cell instead of being refused.
        table.setValue(row, Field::SEC, QVariant());
        QVERIFY(table.isNull(row, Field::SEC));
        // Text of spaces alone in a date field counts as empty and stores null, not an error.
        table.setValue(row, Field::VERTARIH, QStringLiteral("  "));
        QVERIFY(table.isNull(row, Field::VERTARIH));
    }

    void rowsKeepAppendOrderAndTheNewestIsCurrent()
    {
        TraineeTable table;
        // The spy is attached before any append, so every change of the current row is counted.
        QSignalSpy current(&table, &TraineeTable::currentRowChanged);
        for (int i = 1; i <= 3; ++i) {
            // Names run opposite to SIRA (row 0 gets "Kişi 3"), so the checks below show rows stay
            // in append order, not sorted by name or SIRA.
            const int row = table.appendRow({{Field::SIRA, i}, {Field::ISIM, QStringLiteral("Kişi %1").arg(4 - i)}});
            QCOMPARE(row, i - 1);
            QCOMPARE(table.currentRow(), row);
        }
        QCOMPARE(current.count(), 3);
        QCOMPARE(table.value(0, Field::ISIM).toString(), QStringLiteral("Kişi 3"));
        QCOMPARE(table.value(2, Field::ISIM).toString(), QStringLiteral("Kişi 1"));
        // `data` with the default role returns the stored number, 3 for the third row.
        QCOMPARE(table.data(table.index(2, Field::SIRA)).toInt(), 3);
    }

    void resetEmptiesAndKeepsTheStructure()
    {
        TraineeTable table;
        table.appendRow({{Field::SIRA, 1}, {Field::SEC, true}, {Field::RESIM, QByteArray("\xff\xd8\xff", 3)}});
        table.appendRow({{Field::SIRA, 2}});
        // The spy starts after the appends, so only the reset itself is counted.
        QSignalSpy reset(&table, &QAbstractItemModel::modelReset);
        table.reset();
        QCOMPARE(reset.count(), 1);
        QCOMPARE(table.rowCount(), 0);
        QCOMPARE(table.columnCount(), int(TraineeTable::FieldCount));
        QCOMPARE(table.currentRow(), -1);
        // Column headers survive the reset; only rows and the current row go.
        QCOMPARE(table.headerData(TraineeTable::EK4, Qt::Horizontal).toString(), QStringLiteral("EK4"));
        // Rows after a reset start afresh; nothing of the old rows comes back.
        const int row = table.appendRow({{Field::SIRA, 1}});
        QCOMPARE(row, 0);
        QVERIFY(table.isNull(row, Field::SEC));
        QVERIFY(table.isNull(row, Field::RESIM));
    }

    void storePhotoEditsTheCurrentRowOnly()
    {
        TraineeTable table;
        table.appendRow({{Field::SIRA, 1}});
        table.appendRow({{Field::SIRA, 2}});
        table.appendRow({{Field::SIRA, 3}});
        // Row 1 is chosen so that a write to either neighbour, or to the newest row, would show
        // up.
        table.setCurrentRow(1);
        QSignalSpy changed(&table, &QAbstractItemModel::dataChanged);
        const QByteArray jpeg("\xff\xd8\xff\xe0 photo bytes", 17);
        table.storePhoto(jpeg);
        QCOMPARE(table.value(1, Field::RESIM).toByteArray(), jpeg);
        QVERIFY(table.isNull(0, Field::RESIM));
        QVERIFY(table.isNull(2, Field::RESIM));
        // Exactly one `dataChanged` is emitted, and its first argument is the RESIM cell of row 1.
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().value<QModelIndex>(), table.index(1, Field::RESIM));
        QCOMPARE(table.currentRow(), 1);

        TraineeTable empty;
        // With no rows there is no current row, and `storePhoto` throws instead of doing nothing.
        QVERIFY_THROWS_EXCEPTION(OrvaError, empty.storePhoto(jpeg));
    }
};

// Runs the tests under a `QCoreApplication`, with no GUI needed.
QTEST_GUILESS_MAIN(TestTraineeTable)
#include "tst_traineetable.moc"
