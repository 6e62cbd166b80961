// The JSON of "orvakimlik-batch import" against the table the main window's "Aktar" fills from
// the same workbook and mapping: every row, every field, and the same failure.

#include "BatchTool.h"
#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "MessageBoxSpy.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "SpreadsheetImport.h"
#include "TraineeTable.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using namespace BatchTool;

namespace {

// Compares the tool's JSON with the window's table, field by field.
void compareWithTable(const QByteArray &json, const TraineeTable &table)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    QVERIFY2(error.error == QJsonParseError::NoError,
             qPrintable(error.errorString() + QLatin1Char('\n') + QString::fromUtf8(json)));
    QVERIFY(document.isArray());
    const QJsonArray rows = document.array();
    QCOMPARE(rows.size(), table.rowCount());
    for (int row = 0; row < table.rowCount(); ++row) {
        const QJsonObject object = rows[row].toObject();
        QCOMPARE(object.size(), int(TraineeTable::FieldCount));
        for (const TraineeTable::FieldInfo &info : TraineeTable::fields()) {
            const QString name = QLatin1String(info.name);
            const QString where = QStringLiteral("row %1, %2").arg(row + 1).arg(name);
            QVERIFY2(object.contains(name), qPrintable(where));
            const QJsonValue json = object.value(name);
            const QVariant stored = table.value(row, info.field);
            if (!stored.isValid()) {
                QVERIFY2(json.isNull(), qPrintable(where));
                continue;
            }
            switch (info.type) {
            case TraineeTable::FieldType::Integer:
                QVERIFY2(json.isDouble() && json.toInteger() == stored.toLongLong(), qPrintable(where));
                break;
            case TraineeTable::FieldType::Boolean:
                QVERIFY2(json.isBool() && json.toBool() == stored.toBool(), qPrintable(where));
                break;
            case TraineeTable::FieldType::Picture:
                QVERIFY2(json.toInteger() == stored.toByteArray().size(), qPrintable(where));
                break;
            case TraineeTable::FieldType::Date:
                QCOMPARE(json.toString(), stored.toDate().toString(QStringLiteral("yyyy-MM-dd")));
                break;
            case TraineeTable::FieldType::Text:
                QVERIFY2(json.isString(), qPrintable(where));
                QCOMPARE(json.toString(), stored.toString());
                break;
            }
        }
    }
}

} // namespace

class TestBatchImport : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_folder; // the program folder of the window and of a copy of the tool
    QString m_tool;

    QString path(const QString &name) const { return m_folder.filePath(name); }

    // "Aktar" on the main window with WORKBOOK typed into its file dialog.
    void importInWindow(TAna_Form &form, const QString &workbook)
    {
        QTimer::singleShot(0, &form, [&workbook] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
            QAbstractButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
            if (!name || !open) {
                dialog->reject();
                return;
            }
            name->setText(workbook);
            QTest::mouseClick(open, Qt::LeftButton);
            if (dialog->isVisible())
                dialog->reject();
        });
        QTest::mouseClick(form.JvBitBtn2, Qt::LeftButton);
    }

private Q_SLOTS:
    void initTestCase()
    {
        QVERIFY(m_folder.isValid());
        Fonts::registerWindowFonts();
        OrvaApp::setProgramFolder(m_folder.path());
        // A copy of the tool in the window's program folder reads the same ColoumSettings.ini.
        m_tool = path(QStringLiteral("orvakimlik-batch"));
        QVERIFY(QFile::copy(program(), m_tool));

        QVERIFY(writeCourseXlsx(path(QStringLiteral("kurs.xlsx")), courseTrainees(4)));
        QVERIFY(writeCourseXlsx(path(QStringLiteral("metin-tarih.xlsx")), courseTrainees(4), 2));
        QVERIFY(writeCourseXlsx(path(QStringLiteral("kurs-5000.xlsx")), courseTrainees(5000)));
        QVERIFY(writeCourseXlsx(path(QStringLiteral("kurs-5000-metin-tarih.xlsx")), courseTrainees(5000), 2));
        QVERIFY(writeCourseXls(path(QStringLiteral("kurs.xls"))));
        QVERIFY(writeFile(path(QStringLiteral("bozuk.xlsx")), "PK\x03\x04 not really a workbook"));
    }

    void cleanupTestCase() { OrvaApp::setProgramFolder(QString()); }

    void jsonIsTheTableTheWindowFills_data()
    {
        QTest::addColumn<QString>("workbook");
        QTest::addColumn<QByteArray>("mapping"); // empty: no mapping file at all
        QTest::addColumn<bool>("mappingOption"); // the tool reads a copy given with --mapping
        QTest::addColumn<int>("rows");
        QTest::addColumn<QString>("failure"); // part of the error text; empty: success

        const QByteArray course = courseMapping();
        QTest::newRow("xlsx by libxlsxwriter") << s("kurs.xlsx") << course << false << 4 << QString();
        QTest::newRow("xlsx, mapping given with --mapping") << s("kurs.xlsx") << course << true << 4 << QString();
        QTest::newRow("xlsx, start row 3") << s("kurs.xlsx") << courseMapping(3) << false << 3 << QString();
        QTest::newRow("xlsx, start row past the last row")
            << s("kurs.xlsx") << courseMapping(9) << false << 0 << QString();
        QTest::newRow("xls by xlwt, active second sheet") << s("kurs.xls") << course << false << 5 << QString();
        // Sheet row 6 holds a date typed as text: four complete rows, then the failing one.
        QTest::newRow("xlsx, text in a date column")
            << s("metin-tarih.xlsx") << course << false << 5 << s("satır 6, sütun 7 (G)");
        // The tool writes the rows batch by batch while it reads: many batches, whole, in order,
        // also when the import fails after the last of them.
        QTest::newRow("xlsx, 5,000 trainees") << s("kurs-5000.xlsx") << course << false << 5000 << QString();
        QTest::newRow("xlsx, 5,000 trainees, text in a date column after them")
            << s("kurs-5000-metin-tarih.xlsx") << course << false << 5001 << s("satır 5002, sütun 7 (G)");
        // LibreOffice's file: row 3 holds text in the start-date column.
        QTest::newRow("ods by LibreOffice, text in a date column")
            << s(ORVA_SOURCE_DIR "/workbooks/tests/fixtures/ornek.ods")
            << QByteArray("[EXCEL_COLOUMS]\nStartLine=2\nColoum1=A\nColoum2=C\nColoum3=D\nColoum4=B\nColoum5=A\n"
                          "Coloum6=J\nColoum7=E\nColoum8=Z\nColoum9=A\nColoum10=H\nColoum11=sabit\nEK1=0\nEK2=1\n")
            << false << 2 << s("satır 3, sütun 3 (C)");
        QTest::newRow("no mapping file") << s("kurs.xlsx") << QByteArray() << false << 0 << s("StartLine");
        QTest::newRow("a column that is no letter")
            << s("kurs.xlsx") << QByteArray(course).replace("Coloum5=E", "Coloum5=*") << false << 1 << s("Coloum5");
        QTest::newRow("damaged workbook") << s("bozuk.xlsx") << course << false << 0 << s("bozuk.xlsx");
        QTest::newRow("Excel's workbook, shared strings and styles")
            << sharedWorkbook(s("excelize-Book1.xlsx"))
            << QByteArray("[EXCEL_COLOUMS]\nStartLine=1\nColoum1=A\nColoum2=X\nColoum3=X\nColoum4=B\nColoum5=C\n"
                          "Coloum6=D\nColoum7=X\nColoum8=X\nColoum9=A\nEK1=0\nColoum10=B\n")
            << false << 4 << QString();
        QTest::newRow("Excel's BIFF8 workbook, several sheets")
            << sharedWorkbook(s("xlrd-profiles.xls"))
            << QByteArray("[EXCEL_COLOUMS]\nStartLine=1\nColoum1=A\nColoum2=AZ\nColoum3=AZ\nColoum4=B\nColoum5=C\n"
                          "Coloum6=D\nColoum7=AZ\nColoum8=AZ\nColoum9=E\nEK1=0\nColoum10=F\n")
            << false << -1 << QString();
        QTest::newRow("password-protected workbook")
            << sharedWorkbook(s("excelize-encryptSHA1.xlsx")) << course << false << 0 << s("excelize-encryptSHA1.xlsx");
    }

    void jsonIsTheTableTheWindowFills()
    {
        QFETCH(QString, workbook);
        QFETCH(QByteArray, mapping);
        QFETCH(bool, mappingOption);
        QFETCH(int, rows);
        QFETCH(QString, failure);
        if (QFileInfo(workbook).isRelative())
            workbook = path(workbook);
        if (!QFileInfo::exists(workbook))
            QSKIP(qPrintable(QStringLiteral("shared workbook missing: %1").arg(workbook)));

        const QString settings = path(QStringLiteral("ColoumSettings.ini"));
        QFile::remove(settings);
        if (!mapping.isEmpty())
            QVERIFY(writeFile(settings, mapping));

        TAna_Form form;
        form.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        MessageBoxSpy spy;
        importInWindow(form, workbook);
        QCOMPARE(spy.boxes().size(), 1);
        const QString boxText = spy.boxes().first().text;
        // The report may go on after the success line (how many texts were cut, for one).
        const bool windowSucceeded = boxText.startsWith(SpreadsheetImport::successMessage());
        QVERIFY2(windowSucceeded == failure.isEmpty(), qPrintable(boxText));
        // A failed import leaves the window's table as it was, here empty; the tool prints the
        // rows the import read before the failure, which the library's import leaves in a table.
        TraineeTable library;
        const TraineeTable *expected = form.FDMemTable1;
        if (!failure.isEmpty()) {
            QVERIFY2(boxText.contains(failure), qPrintable(boxText));
            QCOMPARE(form.FDMemTable1->rowCount(), 0);
            QVERIFY_THROWS_EXCEPTION(OrvaError,
                                     SpreadsheetImport::run(library, workbook, settings, [](const QString &) {}));
            expected = &library;
        }
        if (rows >= 0)
            QCOMPARE(expected->rowCount(), rows);
        else
            QVERIFY(expected->rowCount() > 0);

        QStringList arguments = {QStringLiteral("import"), workbook};
        if (mappingOption) {
            // Elsewhere and under another name; the program folder's file must not be read.
            QTemporaryDir other;
            const QString copy = other.filePath(QStringLiteral("kurs-ayarlari.ini"));
            QVERIFY(QFile::copy(settings, copy));
            QVERIFY(writeFile(settings, "[EXCEL_COLOUMS]\nStartLine=1\n"));
            arguments << QStringLiteral("--mapping") << copy;
            const Run result = run(arguments, m_tool);
            QCOMPARE(result.exitCode, 0);
            compareWithTable(result.out, *expected);
            return;
        }
        const Run result = run(arguments, m_tool);
        QVERIFY2(result.exitCode == (failure.isEmpty() ? 0 : 1), qPrintable(describe(result)));
        compareWithTable(result.out, *expected);
        if (failure.isEmpty()) {
            QVERIFY2(result.err.isEmpty(), qPrintable(result.err));
        } else {
            // The window's error text, word for word.
            QVERIFY2(result.err.contains(boxText), qPrintable(describe(result) + QStringLiteral("\nbox: ") + boxText));
        }
    }

private:
    static QString s(const char *text) { return QString::fromUtf8(text); }
};

QTEST_MAIN(TestBatchImport)
#include "tst_batch_import.moc"
