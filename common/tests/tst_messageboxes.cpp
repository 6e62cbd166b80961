/*
 * Tests the MessageBoxes helpers through MessageBoxSpy, which records every box shown (caption,
 * text, icon, buttons) and can be given the answer for the next question. The first test checks
 * that information and error boxes take the program title as caption, that a question keeps its
 * own caption with Yes and No, and what each answer returns. The second checks that runCommand
 * turns an exception from a command into a critical box with the exception's own text and lets the
 * window carry on. initTestCase sets the title first, so the caption comparisons have a known
 * value.
 */
#include "MessageBoxSpy.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"

#include <QPushButton>
#include <QTest>

class TestMessageBoxes : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // QtTest runs initTestCase before the other slots, so every later OrvaApp::title() comparison
    // checks against this text.
    void initTestCase() { OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0")); }

    void boxesCarryTheirCaptionsIconsAndButtons()
    {
        MessageBoxSpy spy;
        MessageBoxes::information(nullptr, QStringLiteral("Kayıtlar aktarıldı."));
        MessageBoxes::error(nullptr, QStringLiteral("Dosya açılamadı."));
        // answerNext applies to the next question only, which is why No must be queued again
        // before the second question.
        spy.answerNext(QMessageBox::Yes);
        QVERIFY(MessageBoxes::question(nullptr, QStringLiteral("Kapat"), QStringLiteral("Emin misiniz?")));
        spy.answerNext(QMessageBox::No);
        QVERIFY(!MessageBoxes::question(nullptr, QStringLiteral("Kapat"), QStringLiteral("Emin misiniz?")));
        // Without an answer a question gets its escape button: No.
        QVERIFY(!MessageBoxes::question(nullptr, QStringLiteral("Kapat"), QStringLiteral("Emin misiniz?")));

        const QList<MessageBoxSpy::Box> &boxes = spy.boxes();
        // Five boxes: information, error and three questions; the unanswered question is recorded
        // like the others.
        QCOMPARE(boxes.size(), 5);
        QCOMPARE(boxes[0].caption, OrvaApp::title());
        QCOMPARE(boxes[0].text, QStringLiteral("Kayıtlar aktarıldı."));
        // Information carries no icon, while error carries Critical.
        QCOMPARE(boxes[0].icon, QMessageBox::NoIcon);
        QCOMPARE(boxes[0].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(boxes[1].caption, OrvaApp::title());
        QCOMPARE(boxes[1].icon, QMessageBox::Critical);
        QCOMPARE(boxes[1].buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        // Indices 2 to 4 are the three questions, in the order they were asked.
        for (int i = 2; i < 5; ++i) {
            QCOMPARE(boxes[i].caption, QStringLiteral("Kapat"));
            QCOMPARE(boxes[i].icon, QMessageBox::NoIcon);
            QCOMPARE(boxes[i].buttons, QMessageBox::Yes | QMessageBox::No);
        }
    }

    void commandBoundaryShowsTheErrorsOwnText()
    {
        MessageBoxSpy spy;
        // A real parent window, shown and exposed before the commands run, so that the visibility
        // check at the end means something.
        QWidget window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));

        int ranAfterwards = 0;
        MessageBoxes::runCommand(&window,
                                 [] { throw OrvaError(QStringLiteral("'x' değeri SIRA alanı için geçersiz.")); });
        // A plain std::runtime_error reaches the box through its what() text, just as an OrvaError
        // does.
        MessageBoxes::runCommand(&window, [] { throw std::runtime_error("Çalışma kitabı açılamadı"); });
        // A command that throws nothing shows no box: only two texts are recorded for the three
        // commands.
        MessageBoxes::runCommand(&window, [&] { ++ranAfterwards; });

        // The texts match the exception messages exactly, with nothing added before or after them.
        QCOMPARE(spy.texts(),
                 QStringList({QStringLiteral("'x' değeri SIRA alanı için geçersiz."),
                              QStringLiteral("Çalışma kitabı açılamadı")}));
        for (const auto &box : spy.boxes()) {
            QCOMPARE(box.icon, QMessageBox::Critical);
            QCOMPARE(box.caption, OrvaApp::title());
        }
        // The window carries on: the next command runs, and the window is still shown.
        QCOMPARE(ranAfterwards, 1);
        QVERIFY(window.isVisible());
    }
};

QTEST_MAIN(TestMessageBoxes)
#include "tst_messageboxes.moc"
