// The main window's four standard designs: the layouts delivered in the program folder.

#include "Frm_Ana_Form.h"
#include "OrvaApp.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"

#include <QApplication>
#include <QTemporaryDir>
#include <QTest>

class TestAnaFormDesigns : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // Runs after each test function and sets the program folder back to empty, so that a folder
    // chosen by one test is not where the next test's form looks for its designs.
    void cleanup() { OrvaApp::setProgramFolder({}); }

    void holdsTheFourLayoutsOfTheProgramFolder()
    {
        // Set before the form is built and before any design is asked for.
        OrvaApp::setProgramFolder(QStringLiteral(ORVA_PROGRAM_DIR));
        TAna_Form form;
        // The loop pairs designs[i] with layouts[i], so the order of frxReport1 to frxReport4 must
        // match the order that StandardLayouts::all() returns; the loop also expects all() to hold
        // at least four layouts.
        const QList<const ReportTemplate *> designs = {&form.frxReport1(), &form.frxReport2(), &form.frxReport3(),
                                                       &form.frxReport4()};
        const QList<StandardLayouts::Layout> layouts = StandardLayouts::all();
        for (int i = 0; i < 4; ++i) {
            ReportTemplate file;
            QVERIFY(
                TemplateFile::load(file, QStringLiteral(ORVA_PROGRAM_DIR "/") + StandardLayouts::fileName(layouts[i])));
            QVERIFY(!designs[i]->isEmpty());
            // The form's design must equal the same file loaded directly by TemplateFile::load,
            // not just be non-empty.
            QVERIFY(*designs[i] == file);
        }
        // Cards on portrait sheets, certificates on landscape ones; the objects each holds.
        QCOMPARE(form.frxReport1().pages.front().settings.orientation, PageOrientation::Portrait);
        // The object counts of the first band are 11, 16, 18 and 15 for designs one to four.
        QCOMPARE(form.frxReport1().pages.front().bands.front().objects.size(), size_t(11));
        QCOMPARE(form.frxReport2().pages.front().settings.orientation, PageOrientation::Landscape);
        QCOMPARE(form.frxReport2().pages.front().bands.front().objects.size(), size_t(16));
        QCOMPARE(form.frxReport3().pages.front().bands.front().objects.size(), size_t(18));
        QCOMPARE(form.frxReport4().pages.front().bands.front().objects.size(), size_t(15));
        // Asked again, the same design: read once.
        QCOMPARE(&form.frxReport2(), designs[1]);
    }

    void emptyWithoutTheFiles()
    {
        // A new, empty folder that is removed when the test ends, so none of the layout files can
        // be found in it.
        QTemporaryDir empty;
        OrvaApp::setProgramFolder(empty.path());
        TAna_Form form;
        // With the files missing, the designs come back empty and the form is still built.
        QVERIFY(form.frxReport1().isEmpty());
        QVERIFY(form.frxReport4().isEmpty());
    }
};

QTEST_MAIN(TestAnaFormDesigns)
#include "tst_ana_form_designs.moc"
