// Texts that shrink to fit their boxes, and where a sheet of cards starts: checked on the
// prepared pages and read back from the PDF with poppler.

#include "OrvaError.h"
#include "PdfExport.h"
#include "PrintFixtures.h"
#include "ReportDataset.h"
#include "ReportEngine.h"
#include "TextLayout.h"

#include <QGuiApplication>
#include <QTemporaryDir>
#include <QTest>

using namespace PrintFixtures;

namespace {

const QRectF nameBox(33, 29.5, 47, 5); // the card's name: one line of 7 pt
const QRectF linkBox(105, 53, 74, 2.15); // the card's link: one line of 5 pt

ReportObject shrinking(ReportObject object, double minimum = 0.6)
{
    auto &text = std::get<TextObject>(object.content);
    text.shrink.enabled = true;
    text.shrink.minimumScale = minimum;
    return object;
}

ReportTemplate nameAndLink(bool shrink, double minimum = 0.6)
{
    ReportObject name = text(QStringLiteral("Memo2"), nameBox, QStringLiteral("[frxDBDataset1.\"ISIM\"]"), 7);
    ReportObject link =
        text(QStringLiteral("Memo9"), linkBox, QStringLiteral("[frxDBDataset1.\"DOGRULAMAKODU\"]"), 5, false);
    if (shrink) {
        name = shrinking(name, minimum);
        link = shrinking(link, minimum);
    }
    return cardTemplate({name, link});
}

const TextItem &item(const PreparedReport &report, int page, const QString &name, int occurrence = 0)
{
    for (const PageItem &candidate : report.pages.at(page).items) {
        const auto *text = std::get_if<TextItem>(&candidate);
        if (text && text->objectName == name && occurrence-- == 0)
            return *text;
    }
    qFatal("no %s on page %d", qPrintable(name), page);
}

} // namespace

class TestTextFit : public QObject
{
    Q_OBJECT

    TraineeTable m_table;
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
    QTemporaryDir m_dir;

    QList<Word> printedWords(const PreparedReport &report, const QString &name)
    {
        const QString pdf = m_dir.filePath(name + QStringLiteral(".pdf"));
        PdfExport::save(report, pdf);
        QFile::remove(grabPath(name + QStringLiteral(".pdf")));
        QFile::copy(pdf, grabPath(name + QStringLiteral(".pdf")));
        return pdfWords(pdf).at(0);
    }

private Q_SLOTS:
    void init() { m_table.reset(); }

    // Values that fit print exactly as without shrinking; long ones shrink into one line of
    // their box, read back from the PDF.
    void longValuesShrinkIntoTheirBoxes()
    {
        addTrainee(m_table, 1, true, QStringLiteral("ŞÜKRÜ GÜNEŞ"));
        addTrainee(m_table, 2, true, QStringLiteral("ABDURRAHMANOĞLU KARAKOYUNLUGİL"));
        const QString longLink = QStringLiteral(
            "https://dogrulama.saglik.gov.tr/ilkyardim/belge?no=2020-34-000042&tc=12345678950&k=ABCDEFGHIJKLMNOP");
        m_table.setValue(1, Field::DOGRULAMAKODU, longLink);

        const PreparedReport plain = ReportEngine::prepare(nameAndLink(false), {&m_trainees, &m_account});
        const PreparedReport fitted = ReportEngine::prepare(nameAndLink(true), {&m_trainees, &m_account});

        // The first card fits: same size, same words in the same places.
        QCOMPARE(item(fitted, 0, QStringLiteral("Memo2")).fontScale, 1.0);
        QCOMPARE(item(fitted, 0, QStringLiteral("Memo9")).fontScale, 1.0);
        const QList<Word> plainWords = printedWords(plain, QStringLiteral("textfit-plain"));
        const QList<Word> fittedWords = printedWords(fitted, QStringLiteral("textfit-shrunk"));
        const QRectF firstCard(0, 0, 210, 5 + 57.4);
        QCOMPARE(describe(wordsIn(fittedWords, firstCard)), describe(wordsIn(plainWords, firstCard)));

        // Without shrinking, the second card's link wraps and its second line falls below the box.
        const QPointF second(10, 5 + 57.4);
        const QRectF link = linkBox.translated(second);
        const QList<Word> below = wordsIn(plainWords, QRectF(link.left(), link.bottom() + 0.2, link.width(), 4));
        QVERIFY2(!below.isEmpty(), qPrintable(describe(wordsIn(plainWords, link.adjusted(0, 0, 0, 5)))));

        // Shrunk: one line, inside the box, smaller than designed but not below the minimum.
        for (const auto &[name, box, value] : {std::tuple {QStringLiteral("Memo2"), nameBox.translated(second),
                                                           m_table.value(1, Field::ISIM).toString()},
                                               std::tuple {QStringLiteral("Memo9"), link, longLink}}) {
            const TextItem &shrunk = item(fitted, 0, name, 1);
            QVERIFY2(shrunk.fontScale < 1.0 && shrunk.fontScale >= 0.6, qPrintable(name));
            QCOMPARE(shrunk.fit, TextFit::Fits);
            const QList<Word> words = wordsIn(fittedWords, box.adjusted(-0.5, -0.5, 0.5, 3));
            QCOMPARE(pageTexts(words).join(QLatin1Char(' ')), value);
            const double top = words.first().box.top();
            for (const Word &word : words) {
                QVERIFY2(qAbs(word.box.top() - top) < 0.1, qPrintable(name + describe(words))); // one line
                QVERIFY2(word.box.left() >= box.left() && word.box.right() <= box.right() + 0.05,
                         qPrintable(name + describe(words)));
                QVERIFY2(word.box.top() >= box.top() && word.box.bottom() <= box.bottom() + 0.6,
                         qPrintable(name + describe(words)));
            }
        }
    }

    // Below its minimum a text stops shrinking and runs out of its box as any text does; the
    // prepared item says so.
    void stopsAtItsMinimum_data()
    {
        QTest::addColumn<double>("minimum");
        QTest::newRow("60 %") << 0.6;
        QTest::newRow("90 %") << 0.9;
        QTest::newRow("no shrinking at 100 %") << 1.0;
    }

    void stopsAtItsMinimum()
    {
        QFETCH(double, minimum);
        addTrainee(m_table, 1, true);
        m_table.setValue(0, Field::DOGRULAMAKODU, QString(100, QLatin1Char('W')));
        const PreparedReport report = ReportEngine::prepare(nameAndLink(true, minimum), {&m_trainees, &m_account});
        const TextItem &link = item(report, 0, QStringLiteral("Memo9"));
        QCOMPARE(link.fontScale, minimum);
        QCOMPARE(link.fit, TextFit::Overflows);
        QVERIFY(!TextLayout::fits(link));
    }

    // The fit rule: a line of text in a box of about its height fits (descenders may reach
    // below), a second line that does not stand in the box does not, nor a line too wide.
    void fitRule_data()
    {
        QTest::addColumn<QRectF>("box");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("wrap");
        QTest::addColumn<bool>("fits");
        QTest::newRow("one line of 7 pt in 3.2 mm") << QRectF(0, 0, 40, 3.2) << "Agy" << true << true;
        QTest::newRow("baseline below the box") << QRectF(0, 0, 40, 2.4) << "Agy" << true << false;
        QTest::newRow("wrapped onto a second line") << QRectF(0, 0, 15, 5) << "KURSİYER ÖĞRENCİ" << true << false;
        QTest::newRow("two lines in a box for two") << QRectF(0, 0, 15, 7) << "KURSİYER ÖĞRENCİ" << true << true;
        QTest::newRow("too wide without wrapping") << QRectF(0, 0, 15, 20) << "KURSİYER ÖĞRENCİ" << false << false;
        QTest::newRow("nothing to print") << QRectF(0, 0, 0.5, 0.5) << "  " << true << true;
    }

    void fitRule()
    {
        QFETCH(QRectF, box);
        QFETCH(QString, text);
        QFETCH(bool, wrap);
        QFETCH(bool, fits);
        TextItem item;
        item.box = box;
        item.wordWrap = wrap;
        FontStyle font;
        font.points = 7;
        font.bold = true;
        item.paragraphs.append({text, TextAlignment::Left, {{0, int(text.size()), font}}});
        QCOMPARE(TextLayout::fits(item), fits);
    }

    // A sheet of five cards started at slot N: the first N-1 places stay empty, the rest of
    // the cards follow in order onto the next sheet.
    void startSlot_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<int>("cards");
        QTest::addColumn<int>("pages");
        QTest::newRow("top slot") << 1 << 5 << 1;
        QTest::newRow("third slot") << 3 << 5 << 2;
        QTest::newRow("last slot") << 5 << 2 << 2;
    }

    void startSlot()
    {
        QFETCH(int, slot);
        QFETCH(int, cards);
        QFETCH(int, pages);
        for (int i = 1; i <= cards; ++i)
            addTrainee(m_table, i, true);
        const ReportTemplate design = nameAndLink(false);
        QCOMPARE(ReportEngine::slotsPerPage(design), 5);
        ReportEngine::PrepareOptions options;
        options.startSlot = slot;
        const PreparedReport report = ReportEngine::prepare(design, {&m_trainees, &m_account}, options);
        QCOMPARE(int(report.pages.size()), pages);
        const QList<Word> words = printedWords(report, QStringLiteral("textfit-slot%1").arg(slot));
        for (int card = 0; card < cards; ++card) {
            const int place = slot - 1 + card;
            if (place >= 5)
                break; // on the next sheet
            const QPointF origin(10, 5 + place * 57.4);
            const QList<Word> name = wordsInBox(words, nameBox.translated(origin));
            QCOMPARE(pageTexts(name).join(QLatin1Char(' ')), QStringLiteral("KURSİYER %1").arg(card + 1));
        }
        for (int place = 0; place < slot - 1; ++place)
            QVERIFY(wordsIn(words, QRectF(0, 5 + place * 57.4, 210, 57.4)).isEmpty());
    }

    void startSlotBeyondTheSheetIsRefused()
    {
        addTrainee(m_table, 1, true);
        ReportEngine::PrepareOptions options;
        options.startSlot = 6;
        QVERIFY_THROWS_EXCEPTION(OrvaError,
                                 ReportEngine::prepare(nameAndLink(false), {&m_trainees, &m_account}, options));
        options.startSlot = 0;
        QVERIFY_THROWS_EXCEPTION(OrvaError,
                                 ReportEngine::prepare(nameAndLink(false), {&m_trainees, &m_account}, options));
    }
};

QTEST_MAIN(TestTextFit)
#include "tst_textfit.moc"
