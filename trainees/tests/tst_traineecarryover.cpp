/*
 * Checks how TraineeCarryOver moves each old trainee's work (a photo and a tick) onto a freshly
 * imported table, and how TraineeTable::takeRows hands imported rows to the shown table. Tables
 * are built from short "TC|NAME|work" strings. A plan is made from the old and new tables and then
 * applied. The test then compares each new row's name and work, and the reason recorded for each
 * old row whose work stayed behind. A photo is the bytes "photo of " plus the name, so a photo
 * that lands on the wrong trainee shows up as a mismatch.
 */
#include "TraineeCarryOver.h"
#include "TraineeTable.h"

#include <QSignalSpy>
#include <QTest>

using Field = TraineeTable::Field;

namespace {

// "TC|NAME|work" per row; work is any of P (a photo) and S (ticked).
void fill(TraineeTable &table, const QStringList &rows)
{
    // value() gives an empty string where a part is missing, so a row like "333|CAN|" still yields
    // a name and an empty work part.
    for (const QString &line : rows) {
        const QStringList parts = line.split(QLatin1Char('|'));
        // appendRow returns the index of the new row, which the setValue calls below address.
        const int row = table.appendRow({{Field::TC, parts.value(0)}, {Field::ISIM, parts.value(1)}});
        // Every row gets an explicit SEC, false when its work has no S.
        table.setValue(row, Field::SEC, parts.value(2).contains(QLatin1Char('S')));
        if (parts.value(2).contains(QLatin1Char('P')))
            table.setValue(row, Field::RESIM, QByteArray("photo of ") + parts.value(1).toUtf8());
    }
}

} // namespace

class TestTraineeCarryOver : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void workMovesOnlyWhereTheNumberIsOneOnEachSide_data()
    {
        QTest::addColumn<QStringList>("old");
        QTest::addColumn<QStringList>("fresh");
        QTest::addColumn<QStringList>("after"); // "NAME|work" of each new row after the move
        QTest::addColumn<QStringList>("reasons"); // of the old rows left, in order
        // Old 111 is ticked with a photo, 222 is ticked and 333 has nothing; the new list is
        // reordered and "222 " carries a trailing blank, yet each work lands on its own number and
        // no old row is left.
        QTest::newRow("moved to the row with the same number, blanks ignored")
            << QStringList {QStringLiteral("111|ALİ|PS"), QStringLiteral("222|VELİ|S"), QStringLiteral("333|CAN|")}
            << QStringList {QStringLiteral("222 |VELİ|"), QStringLiteral("333|CAN|"), QStringLiteral("111|ALİ|")}
            << QStringList {QStringLiteral("VELİ|S"), QStringLiteral("CAN|"), QStringLiteral("ALİ|PS")}
            << QStringList();
        // ALİ keeps the name but now has 999, and 222 is not in the new list: both are left, each
        // with its own reason, and the new rows stay bare.
        QTest::newRow("vanished and changed numbers carry nothing")
            << QStringList {QStringLiteral("111|ALİ|P"), QStringLiteral("222|VELİ|S")}
            << QStringList {QStringLiteral("999|ALİ|"), QStringLiteral("333|CAN|")}
            << QStringList {QStringLiteral("ALİ|"), QStringLiteral("CAN|")}
            << QStringList {QStringLiteral("T.C. Kimlik No değişmiş: yeni listede aynı isim 999 ile"),
                            QStringLiteral("yeni listede yok")};
        // 111 is on two old rows, 222 is on two new rows and ADSIZ has an empty number; all four
        // old rows have work, so all four are left and nothing moves.
        QTest::newRow("a number twice, old or new, or none at all carries nothing")
            << QStringList {QStringLiteral("111|ALİ|P"), QStringLiteral("111|ALİ 2|S"), QStringLiteral("222|VELİ|P"),
                            QStringLiteral("|ADSIZ|P")}
            << QStringList {QStringLiteral("111|ALİ|"), QStringLiteral("222|VELİ|"), QStringLiteral("222|VELİ|"),
                            QStringLiteral("|ADSIZ|")}
            << QStringList {QStringLiteral("ALİ|"), QStringLiteral("VELİ|"), QStringLiteral("VELİ|"),
                            QStringLiteral("ADSIZ|")}
            << QStringList {QStringLiteral("bu T.C. Kimlik No eski listede 2 satırda var"),
                            QStringLiteral("bu T.C. Kimlik No eski listede 2 satırda var"),
                            QStringLiteral("bu T.C. Kimlik No yeni listede birden çok satırda var"),
                            QStringLiteral("T.C. Kimlik No boş")};
    }
    void workMovesOnlyWhereTheNumberIsOneOnEachSide()
    {
        QFETCH(QStringList, old);
        QFETCH(QStringList, fresh);
        QFETCH(QStringList, after);
        QFETCH(QStringList, reasons);
        TraineeTable before;
        TraineeTable imported;
        fill(before, old);
        fill(imported, fresh);
        // plan only decides; apply then writes the moves into the imported table, so the checks
        // below read imported.
        const TraineeCarryOver::Plan plan = TraineeCarryOver::plan(before, imported);
        TraineeCarryOver::apply(plan, before, imported);

        QStringList seen;
        for (int row = 0; row < imported.rowCount(); ++row) {
            QString work;
            if (imported.hasPhoto(row)) {
                work += QLatin1Char('P');
                // The photo is the one of the trainee with that number, not of another.
                QCOMPARE(imported.value(row, Field::RESIM).toByteArray(),
                         QByteArray("photo of ") + imported.value(row, Field::ISIM).toString().toUtf8());
            }
            if (imported.value(row, Field::SEC).toBool())
                work += QLatin1Char('S');
            seen.append(imported.value(row, Field::ISIM).toString() + QLatin1Char('|') + work);
        }
        QCOMPARE(seen, after);
        QStringList left;
        // Only old rows with work appear in left; 333 CAN in the first case has none and so gives
        // no reason.
        for (const TraineeCarryOver::Left &row : plan.left)
            left.append(row.reason);
        QCOMPARE(left, reasons);
        // Each old row with work is either moved or left: the first case gives 2 + 0 = 2, the last
        // 0 + 4 = 4.
        QCOMPARE(plan.moves.size() + size_t(plan.left.size()), size_t(plan.rowsWithWork));
    }

    // The window swaps the imported rows in at once: views hear one reset, the last row is
    // current, and the rows are gone from where they came.
    void takeRowsReplacesInOneChange()
    {
        TraineeTable shown;
        TraineeTable imported;
        fill(shown, {QStringLiteral("111|ALİ|PS")});
        fill(imported, {QStringLiteral("222|VELİ|"), QStringLiteral("333|CAN|")});
        // The spies are attached before takeRows so they catch every signal it emits.
        QSignalSpy resets(&shown, &QAbstractItemModel::modelReset);
        QSignalSpy current(&shown, &TraineeTable::currentRowChanged);
        shown.takeRows(imported);
        QCOMPARE(resets.size(), 1);
        QCOMPARE(shown.rowCount(), 2);
        QCOMPARE(shown.value(1, Field::ISIM).toString(), QStringLiteral("CAN"));
        QCOMPARE(shown.currentRow(), 1);
        // last() is the most recent currentRowChanged emission, and its first argument is the new
        // current row.
        QCOMPARE(current.last().first().toInt(), 1);
        // takeRows empties the source table and clears its current row to -1.
        QCOMPARE(imported.rowCount(), 0);
        QCOMPARE(imported.currentRow(), -1);
    }
};

// QTEST_MAIN builds main() for this test; the .moc include is needed because the Q_OBJECT class is
// declared in this .cpp.
QTEST_MAIN(TestTraineeCarryOver)
#include "tst_traineecarryover.moc"
