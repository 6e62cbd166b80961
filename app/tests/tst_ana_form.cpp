/*
 * Drives the main window through QtTest, building a fresh TAna_Form for each test in init() and
 * destroying it in cleanup(). Helpers fill the trainee table with generated portrait JPEGs, and
 * write xlsx workbooks and a ColoumSettings.ini mapping into a temporary program folder. A modal
 * dialog blocks inside the click that opens it, so each answer is queued beforehand on a
 * zero-delay timer that runs once the dialog's own event loop spins. Message boxes are recorded
 * through MessageBoxSpy or through BoxLog, which hooks the MessageBoxes observer. Several tests
 * also save grabs under ORVA_GRAB_DIR, named after the platform.
 */
#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "Frm_Ayarlar_Form.h"
#include "MessageBoxSpy.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"
#include "VisualStyle.h"
#include "XlsxFixture.h"

#include <QApplication>
#include <QBuffer>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QStatusBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

#include <utility>

using Field = TraineeTable::Field;

namespace {

// A portrait "photo" with a face-like shape, so a grab shows where thumbnails land.
QByteArray portraitJpeg(const QColor &colour)
{
    // A 300×380 light-grey canvas with an ellipse "head" above a rounded "body" in the given
    // colour, so each trainee's photo differs in bytes and in look.
    QImage image(300, 380, QImage::Format_RGB32);
    image.fill(QColor(235, 238, 242));
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(colour);
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QRect(95, 60, 110, 130));
    painter.drawRoundedRect(QRect(45, 210, 210, 200), 80, 80);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    // Encoded as JPEG at quality 90 into memory, giving the byte form that storePhoto and the
    // RESIM field hold.
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void addTrainees(TraineeTable &table)
{
    // Four trainees. SEC is ticked on the even rows (0 and 2), and T.C. numbers run 12345678900 to
    // 12345678903, so the last digit equals the row index.
    const QStringList names = {QStringLiteral("AYŞE YILMAZ"), QStringLiteral("MEHMET ÖZTÜRK"),
                               QStringLiteral("GÜLŞEN ÇAKIR"), QStringLiteral("İSMAİL KOÇ")};
    // The fourth colour is an invalid QColor, so İSMAİL gets no photo. The class therefore holds 4
    // trainees, 2 ticks and 3 photos, the counts later tests expect.
    const QList<QColor> colours = {QColor(70, 110, 160), QColor(150, 90, 60), QColor(60, 130, 90), QColor()};
    for (int i = 0; i < names.size(); ++i) {
        table.appendRow({{Field::SIRA, i + 1},
                         {Field::SEC, i % 2 == 0},
                         {Field::EGITIMTURU, QStringLiteral("Temel İlk Yardım Eğitimi")},
                         {Field::EGITIMBASTAR, QDate(2026, 11, 16)},
                         {Field::EGITIMBITTAR, QDate(2026, 11, 18)},
                         {Field::TC, QStringLiteral("1234567890%1").arg(i)},
                         {Field::ISIM, names[i]},
                         {Field::SERTIFIKANO, QStringLiteral("2026-06-%1").arg(101 + i)},
                         {Field::VERTARIH, QDate(2026, 11, 20)},
                         {Field::GECTARIH, QDate(2029, 11, 20)},
                         {Field::DOGRULAMAKODU, QStringLiteral("https://dogrula.example/%1").arg(7731 + i)},
                         {Field::EK1, QStringLiteral("Ankara, Türkiye")}});
        // storePhoto runs right after each appendRow and before the next row is added, so each
        // photo belongs to the trainee just appended.
        if (colours[i].isValid())
            table.storePhoto(portraitJpeg(colours[i]));
    }
}

// A workbook of trainees: T.C. Kimlik No in column D, name in E, the course in A, dates in B.
void writeClass(const QString &path, const QList<QPair<QString, QString>> &trainees)
{
    // Rows start at 1 and match the mapping's StartLine=1. Columns 1, 2, 4 and 5 are A, B, D and
    // E.
    XlsxFixture book(path);
    lxw_worksheet *sheet = book.sheet("Liste");
    for (int i = 0; i < trainees.size(); ++i) {
        const int row = i + 1;
        XlsxFixture::text(sheet, row, 1, QStringLiteral("Temel İlk Yardım Eğitimi"));
        book.date(sheet, row, 2, 2026, 11, 16);
        XlsxFixture::text(sheet, row, 4, trainees[i].first);
        XlsxFixture::text(sheet, row, 5, trainees[i].second);
    }
    // A QVERIFY inside a helper only returns from the helper on failure; the calling test records
    // the failure and goes on.
    QVERIFY(book.close());
}

void writeMapping(const QString &folder, const QByteArray &text)
{
    // The mapping is read from the program folder under this file name, so each test writes it
    // into its temporary folder after setProgramFolder.
    QFile mapping(QDir(folder).filePath(QStringLiteral("ColoumSettings.ini")));
    QVERIFY(mapping.open(QIODevice::WriteOnly | QIODevice::Truncate));
    mapping.write(text);
}

// The base mapping for writeClass: T.C. from D (Coloum4) and name from E (Coloum5). Tests derive
// faulty variants by replacing single entries.
const QByteArray classMapping = "[EXCEL_COLOUMS]\nStartLine=1\nColoum1=A\nColoum2=B\nColoum3=B\nColoum4=D\n"
                                "Coloum5=E\nColoum6=C\nColoum7=B\nColoum8=B\nColoum9=A\nEK1=1\nEK2=1\nEK3=1\nEK4=1\n";

// Every box of one command: what it said, what stood behind its details button, and the
// captions of its buttons. A question is answered from ANSWERS in turn; a message gets OK.
struct BoxLog
{
    struct Box
    {
        QString caption;
        QString text;
        QString details;
        QStringList buttons;
    };
    // Filled in the order the boxes appear, so first() is the earliest box of the command.
    QList<Box> boxes;
    // Consumed from the front, one answer for each box that has no OK button.
    QList<QMessageBox::StandardButton> answers;
    QString grabName; // the first question box is saved as this grab

    BoxLog()
    {
        MessageBoxes::setObserver([this](QMessageBox &box) {
            // Button captions are collected below, so this copy starts with an empty list.
            Box seen {box.windowTitle(), box.text(), box.detailedText(), {}};
            for (QAbstractButton *button : box.buttons()) {
                // ActionRole buttons are left out, so only the answer buttons are listed and
                // compared.
                if (box.buttonRole(button) != QMessageBox::ActionRole)
                    seen.buttons.append(button->text());
            }
            boxes.append(seen);
            // A box with OK is always answered OK. Only boxes without it take the next entry of
            // answers.
            QAbstractButton *target = box.button(QMessageBox::Ok);
            if (!target && !answers.isEmpty())
                target = box.button(answers.takeFirst());
            // Clears grabName, so only the first box after it is set is saved as a picture.
            const QString grab = std::exchange(grabName, QString());
            QPointer<QAbstractButton> click(target);
            QPointer<QMessageBox> shown(&box);
            // The box is not yet in its exec() loop when the observer runs, so the click is
            // queued. The QPointers keep the lambda from touching a box or button that is already
            // gone.
            QTimer::singleShot(0, &box, [click, shown, grab] {
                if (shown && !grab.isEmpty()) {
                    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
                    shown->grab().save(
                        QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(grab, QGuiApplication::platformName()));
                }
                // With no matching button the box is rejected, so an unplanned question returns
                // instead of hanging the test.
                if (click)
                    QTest::mouseClick(click, Qt::LeftButton);
                else if (shown)
                    shown->reject();
            });
        });
    }
    // Unhooks the observer, so later tests' boxes are not sent to a destroyed log.
    ~BoxLog() { MessageBoxes::setObserver({}); }
};

// Answers the import's file dialog with WORKBOOK, typed into it, then "Open".
void chooseInFileDialog(QObject *context, const QString &workbook)
{
    // Queued before the click that opens the dialog. It runs once the dialog's modal loop is
    // spinning, and does nothing if no file dialog is active by then.
    QTimer::singleShot(0, context, [workbook] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        // These child names belong to Qt's widget-based file dialog; if either is missing, the
        // dialog is rejected.
        auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        QAbstractButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
        if (!name || !open) {
            dialog->reject();
            return;
        }
        // The path is set whole rather than typed key by key, so a completer popup cannot take the
        // keystrokes.
        name->setText(workbook);
        QTest::mouseClick(open, Qt::LeftButton);
        // If "Open" did not accept the path, the dialog is rejected so the import call returns and
        // the test's comparisons report the failure.
        if (dialog->isVisible())
            dialog->reject();
    });
}

// Everything of a row the operator can see or lose.
QStringList rowsOf(const TraineeTable &table)
{
    // One '|'-joined line per row over every field, for comparing a whole table before and after a
    // command.
    QStringList rows;
    for (int row = 0; row < table.rowCount(); ++row) {
        QStringList fields;
        for (int field = 0; field < TraineeTable::FieldCount; ++field) {
            const QVariant value = table.value(row, Field(field));
            // The photo is reduced to the qHash of its bytes, so a changed or lost picture still
            // changes the line.
            fields.append(field == TraineeTable::RESIM ? QString::number(qHash(value.toByteArray()))
                                                       : value.toString());
        }
        rows.append(fields.join(QLatin1Char('|')));
    }
    return rows;
}

void saveGrab(QWidget &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString platform = QGuiApplication::platformName();
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, platform);
    // The path is passed as the failure text, so a failed save names the file it tried to write.
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

} // namespace

class TestAnaForm : public QObject
{
    Q_OBJECT

private:
    // Owned here and rebuilt for every test, so no window state carries over.
    std::unique_ptr<TAna_Form> form;

    // Finds a descendant of the window by objectName, the way the tests reach widgets not exposed
    // as members.
    template<typename T> T *child(const char *name) const { return form->findChild<T *>(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        // The style is read from the source tree's app/style, not from the program folder, which
        // several tests change.
        Fonts::registerWindowFonts();
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
    }

    void init()
    {
        // An earlier test may have ended the program; the flag is cleared so isTerminated()
        // reflects only the current test.
        OrvaApp::clearTerminated();
        form = std::make_unique<TAna_Form>();
        form->show();
        // Waits for the window to be exposed, so geometry, focus and grabs are taken from a
        // laid-out window.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void windowCaptionSizeAndFont()
    {
        // The constructor sets the global Ana_Form to the new window.
        QCOMPARE(Ana_Form, form.get());
        QCOMPARE(form->windowTitle(), QStringLiteral("Orva Zidizi Yazdırma Program V.:1.1"));
        QCOMPARE(form->size(), QSize(1021, 615));
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pixelSize(), 11);
        QVERIFY(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        // Centred on the screen's work area; on a smaller screen the caption stays reachable.
        const QRect available = form->screen()->availableGeometry();
        // Centring is checked, within 3 px, only on a work area at least 1025×619. On a smaller
        // screen only the frame's top-left corner must lie inside the work area.
        if (available.width() >= 1025 && available.height() >= 619) {
            QVERIFY(qAbs(form->geometry().center().x() - available.center().x()) <= 3);
            QVERIFY(qAbs(form->geometry().center().y() - available.center().y()) <= 3);
        } else {
            QVERIFY(form->frameGeometry().left() >= available.left());
            QVERIFY(form->frameGeometry().top() >= available.top());
        }
    }

    void threePanelsStackedWithTheGridInTheMiddle()
    {
        auto *top = child<QFrame>("Panel1");
        auto *middle = child<QFrame>("Panel2");
        auto *bottom = child<QFrame>("Panel3");
        QVERIFY(top && middle && bottom);
        // The top panel takes 91 px and the bottom 39 px; the middle gets the rest, 615 − 91 − 39
        // = 485.
        QCOMPARE(top->geometry(), QRect(0, 0, 1021, 91));
        QCOMPARE(bottom->geometry(), QRect(0, 615 - 39, 1021, 39));
        QCOMPARE(middle->geometry(), QRect(0, 91, 1021, 615 - 91 - 39));
        auto *grid = child<TraineeGrid>("cxGrid1");
        QVERIFY(grid);
        QCOMPARE(grid->parentWidget(), middle);
        // Inset 9 px left and right and 15 px top and bottom: 1021 − 18 = 1003 wide and 485 − 30 =
        // 455 high.
        QCOMPARE(grid->geometry(), QRect(9, 15, 1021 - 18, middle->height() - 30));

        // The grid follows the window when it grows.
        form->resize(1200, 700);
        // After the resize the grid is 1182×540. QTRY_ is used because the new layout is applied
        // through events.
        QTRY_COMPARE(grid->geometry(), QRect(9, 15, 1200 - 18, 700 - 91 - 39 - 30));
    }

    void topPanelControls_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("after"); // the button it follows at a 6-pixel gap; none for a fixed place
        QTest::addColumn<QRect>("geometry"); // for a button that follows, its top, width and height
        QTest::addColumn<QString>("caption");
        QTest::newRow("Ayarlar") << QStringLiteral("JvBitBtn1") << QString() << QRect(10, 12, 75, 65)
                                 << QStringLiteral("Ayarlar");
        QTest::newRow("Aktar") << QStringLiteral("JvBitBtn2") << QString() << QRect(341, 10, 75, 65)
                               << QStringLiteral("Aktar");
        // The folder of photos follows the import, before printing, on a button as wide as its
        // caption needs (width 0: at least 75).
        QTest::newRow("Fotoğrafları Yükle") << QStringLiteral("JvBitBtn8") << QStringLiteral("JvBitBtn2")
                                            << QRect(0, 10, 0, 65) << QStringLiteral("Fotoğrafları Yükle");
        QTest::newRow("Sertifika Yaz") << QStringLiteral("JvBitBtn7") << QStringLiteral("JvBitBtn8")
                                       << QRect(0, 10, 75, 65) << QStringLiteral("Sertifika Yaz");
        QTest::newRow("Bilgi") << QStringLiteral("JvBitBtn4") << QStringLiteral("JvBitBtn7") << QRect(0, 10, 75, 65)
                               << QStringLiteral("Bilgi");
        QTest::newRow("Kapat") << QStringLiteral("JvBitBtn5") << QStringLiteral("JvBitBtn4") << QRect(0, 10, 75, 65)
                               << QStringLiteral("Kapat");
    }
    void topPanelControls()
    {
        QFETCH(QString, name);
        QFETCH(QString, after);
        QFETCH(QRect, geometry);
        QFETCH(QString, caption);
        auto *button = form->findChild<QToolButton *>(name);
        QVERIFY(button);
        QCOMPARE(button->parentWidget()->objectName(), QStringLiteral("Panel1"));
        if (after.isEmpty()) {
            QCOMPARE(button->geometry(), geometry);
        } else {
            auto *previous = form->findChild<QToolButton *>(after);
            QVERIFY(previous);
            // Six pixels right of the previous button. For example, Aktar at x 341 with width 75
            // has right() 415, so Fotoğrafları Yükle starts at 415 + 1 + 6 = 422.
            QCOMPARE(button->x(), previous->geometry().right() + 1 + 6);
            QCOMPARE(button->y(), geometry.y());
            QCOMPARE(button->height(), geometry.height());
            if (geometry.width() > 0)
                QCOMPARE(button->width(), geometry.width());
            else
                QVERIFY(button->width() >= 75);
        }
        QCOMPARE(button->text(), caption);
        // The caption fits inside the style's padding and border.
        QVERIFY2(QFontMetrics(button->font()).horizontalAdvance(caption) <= button->width() - 8, qPrintable(caption));
        QCOMPARE(button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        QCOMPARE(button->iconSize(), QSize(32, 32));
        QVERIFY(!button->icon().isNull());
        // The picture is really drawn: its 32 px rendering is not blank.
        const QImage picture = button->icon().pixmap(QSize(32, 32)).toImage();
        // Counts pixels with alpha above 128; more than 150 of the 1024 pixels must be inked for
        // the icon to count as drawn.
        int inked = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x)
                inked += qAlpha(picture.pixel(x, y)) > 128;
        QVERIFY2(inked > 150, qPrintable(QString::number(inked)));
        QCOMPARE(button->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(button->font().pixelSize(), 12);
        QCOMPARE(button->cursor().shape(), Qt::PointingHandCursor);
    }

    // The centre's labels follow the last command, each caption above its value, and a
    // centre's name of thirty letters fits its line.
    void centreLabelsFollowTheCommands()
    {
        auto *centreCaption = child<QLabel>("Label3");
        auto *managerCaption = child<QLabel>("Label4");
        auto *centre = child<QLabel>("cxDBLabel1");
        auto *manager = child<QLabel>("cxDBLabel2");
        QVERIFY(centreCaption && managerCaption && centre && manager);
        // The centre's captions begin 6 px right of "Kapat", the same gap the buttons keep.
        QCOMPARE(centreCaption->x(), form->JvBitBtn5->geometry().right() + 1 + 6);
        QCOMPARE(centre->x(), centreCaption->x());
        // Each label must start below the previous one, with at most a 2-pixel overlap allowed.
        QVERIFY(centre->y() > centreCaption->geometry().bottom() - 2);
        QVERIFY(managerCaption->y() > centre->geometry().bottom() - 2);
        QVERIFY(manager->y() > managerCaption->geometry().bottom() - 2);
        QVERIFY(manager->geometry().bottom() < form->Panel1->height());
        QVERIFY(centre->geometry().right() < 1021);
        const QString longName = QStringLiteral("ÖRNEK İLK YARDIM EĞİTİM MERKEZİ");
        QVERIFY2(QFontMetrics(centre->font()).horizontalAdvance(longName) <= centre->width(),
                 qPrintable(QString::number(centre->width())));
    }

    void pathBoxAndLabels()
    {
        auto *path = child<QLineEdit>("Edit1");
        QVERIFY(path);
        QCOMPARE(path->geometry(), QRect(91, 15, 244, 21));
        QVERIFY(path->isReadOnly());
        QVERIFY(path->text().isEmpty());
        path->setFocus();
        // Typing and Backspace leave the box empty, which shows the read-only flag also stops
        // keyboard edits.
        QTest::keyClicks(path, QStringLiteral("yazi"));
        QTest::keyClick(path, Qt::Key_Backspace);
        QVERIFY(path->text().isEmpty());

        auto *first = child<QLabel>("Label1");
        auto *second = child<QLabel>("Label2");
        QVERIFY(first && second);
        QCOMPARE(first->text(), QStringLiteral("Verilerin Bulunduğu Veri Dosyasını "));
        QCOMPARE(second->text(), QStringLiteral("AKTAR Butonuna Basarak Seçiniz."));
        QCOMPARE(first->pos(), QPoint(91, 41));
        QCOMPARE(second->pos(), QPoint(91, 60));
        QVERIFY(first->font().bold() && second->font().bold());
        // Both fit between the path box's left edge and the "Aktar" button.
        QVERIFY(first->geometry().right() < 341);
        QVERIFY(second->geometry().right() < 341);
    }

    void tabWalksThePanelInItsOrder()
    {
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        child<QLineEdit>("Edit1")->setFocus();
        QTRY_COMPARE(QApplication::focusWidget()->objectName(), QStringLiteral("Edit1"));
        // The expected order runs Bilgi, Kapat, then Sertifika Yaz, then the grid's view; it is
        // not the buttons' left-to-right placement.
        const QStringList order = {QStringLiteral("JvBitBtn1"),          QStringLiteral("JvBitBtn2"),
                                   QStringLiteral("JvBitBtn8"),          QStringLiteral("JvBitBtn4"),
                                   QStringLiteral("JvBitBtn5"),          QStringLiteral("JvBitBtn7"),
                                   QStringLiteral("cxGrid1DBTableView1")};
        for (const QString &next : order) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            QCOMPARE(QApplication::focusWidget()->objectName(), next);
        }
    }

    void kapatAnsweredNoChangesNothing()
    {
        // A class with photos and ticks, a path and a current row, all of which must survive a
        // "No".
        addTrainees(*form->FDMemTable1);
        form->Edit1->setText(QStringLiteral("/home/merkez/kurs.xlsx"));
        form->FDMemTable1->setCurrentRow(1);
        MessageBoxSpy spy;
        spy.answerNext(QMessageBox::No);
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);

        // Only the first question appears. Answering No stops before any question about the class.
        QCOMPARE(spy.boxes().size(), 1);
        const MessageBoxSpy::Box box = spy.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Kapat"));
        QCOMPARE(box.text, QStringLiteral("Programdan Çıkmak İstediğinizden Emin Misiniz?"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        // Yes and No only, with no icon.
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);

        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(form->isVisible());
        QCOMPARE(form->Edit1->text(), QStringLiteral("/home/merkez/kurs.xlsx"));
        QCOMPARE(form->FDMemTable1->rowCount(), 4);
        QCOMPARE(form->FDMemTable1->currentRow(), 1);
        QCOMPARE(form->FDMemTable1->value(3, Field::ISIM).toString(), QStringLiteral("İSMAİL KOÇ"));
        QCOMPARE(form->FDMemTable1->value(0, Field::SEC).toBool(), true);
    }

    // An empty table: the one Yes ends the program, because the class question is skipped when
    // nothing can be lost.
    void kapatAnsweredYesEndsTheProgram()
    {
        MessageBoxSpy spy;
        spy.answerNext(QMessageBox::Yes);
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY(OrvaApp::isTerminated());
    }

    // The close box on an empty table ends the program with no box at all.
    void closeBoxEndsTheProgramWithoutAQuestion()
    {
        MessageBoxSpy spy;
        form->close();
        QVERIFY(spy.boxes().isEmpty());
        QVERIFY(OrvaApp::isTerminated());
    }

    void ayarlarOpensAFreshModalDialogEachTime()
    {
        // An empty program folder, so the settings dialog starts from nothing saved.
        QTemporaryDir folder;
        OrvaApp::setProgramFolder(folder.path());
        QStringList shown;
        for (int round = 0; round < 2; ++round) {
            // Ayarlar_Form is set while the settings dialog lives. Each round checks that it is
            // the active modal widget and reads its field before closing it unsaved.
            QTimer::singleShot(0, this, [&shown] {
                TAyarlar_Form *dialog = Ayarlar_Form;
                QVERIFY(dialog);
                QCOMPARE(QApplication::activeModalWidget(), dialog);
                shown.append(dialog->EditTc->text());
                // Typed and not saved: gone with the dialog.
                dialog->EditTc->setText(QStringLiteral("ZZ"));
                dialog->close();
            });
            QTest::mouseClick(form->JvBitBtn1, Qt::LeftButton);
            // Waits until the global is cleared, so the second round cannot find the first round's
            // dialog.
            QTRY_VERIFY(!Ayarlar_Form);
        }
        OrvaApp::setProgramFolder(QString());
        // Both rounds show the same value, so the "ZZ" typed in round one was not kept.
        QCOMPARE(shown, QStringList({QStringLiteral("Boş Geldi"), QStringLiteral("Boş Geldi")}));
        QVERIFY(form->isVisible());
    }

    void aktarImportsTheChosenWorkbook()
    {
        QTemporaryDir folder;
        OrvaApp::setProgramFolder(folder.path());
        const QString workbook = folder.filePath(QStringLiteral("kurs.xlsx"));
        {
            XlsxFixture book(workbook);
            lxw_worksheet *sheet = book.sheet("Liste");
            for (int row = 1; row <= 3; ++row) {
                XlsxFixture::text(sheet, row, 1, QStringLiteral("Eğitim %1").arg(row));
                book.date(sheet, row, 2, 2026, 11, row);
                // Identity numbers 10000000001 to 10000000003 and dates 1 to 3 November, one per
                // row.
                book.identity(sheet, row, 4, 10000000000.0 + row);
            }
            QVERIFY(book.close());
        }
        QFile mapping(folder.filePath(QStringLiteral("ColoumSettings.ini")));
        QVERIFY(mapping.open(QIODevice::WriteOnly));
        mapping.write("[EXCEL_COLOUMS]\nStartLine=1\nColoum1=A\nColoum2=B\nColoum3=B\nColoum4=D\nColoum5=A\n"
                      "Coloum6=A\nColoum7=B\nColoum8=B\nColoum9=A\nEK1=1\nEK2=1\nEK3=1\nEK4=1\n");
        mapping.close();
        addTrainees(*form->FDMemTable1);
        MessageBoxSpy spy;

        // Cancelling the file dialog changes nothing.
        QStringList seen;
        // The first click is answered by reading the file dialog and rejecting it, which imports
        // nothing.
        QTimer::singleShot(0, this, [&seen] {
            auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
            if (!dialog)
                return;
            // What the operator sees in the file-type list; the dialog drops the blanks around
            // the second caption.
            if (auto *types = dialog->findChild<QComboBox *>(QStringLiteral("fileTypeCombo")))
                seen << types->itemText(0) << types->itemText(1) << types->currentText();
            seen << dialog->objectName() << dialog->windowTitle() << dialog->defaultSuffix();
            dialog->reject();
        });
        QTest::mouseClick(form->JvBitBtn2, Qt::LeftButton);
        // The filter captions in order and the current filter, then the dialog's objectName, title
        // and default suffix.
        QCOMPARE(seen,
                 QStringList({QStringLiteral("Tüm Dosyalar (*.*)"), QStringLiteral("Excel Dosyaları"),
                              QStringLiteral("Excel Dosyaları"), QStringLiteral("OpenDialog1"),
                              QStringLiteral("Excel Veri Dosyası Seçimi"), QStringLiteral("xls")}));
        // A cancelled choice leaves the rows, the empty path box and the box log untouched.
        QCOMPARE(form->FDMemTable1->rowCount(), 4);
        QVERIFY(form->Edit1->text().isEmpty());
        QVERIFY(spy.boxes().isEmpty());

        // A workbook typed into the dialog is imported; the path box shows it.
        const auto chooseWorkbook = [this, &workbook] {
            QTimer::singleShot(0, this, [&workbook] {
                auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
                if (!dialog)
                    return;
                auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
                if (!name) {
                    dialog->reject(); // the comparisons below then fail instead of hanging
                    return;
                }
                // Typed as a whole (a completer popup would take key-by-key typing), then "Open".
                name->setText(workbook);
                auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
                QAbstractButton *open = buttons ? buttons->button(QDialogButtonBox::Open) : nullptr;
                if (!open) {
                    dialog->reject();
                    return;
                }
                QTest::mouseClick(open, Qt::LeftButton);
                if (dialog->isVisible())
                    dialog->reject();
            });
            QTest::mouseClick(form->JvBitBtn2, Qt::LeftButton);
        };
        // The earlier rows hold photos and ticks: the operator lets the new class start empty.
        spy.answerNext(QMessageBox::No);
        chooseWorkbook();
        QCOMPARE(spy.boxes().size(), 2);
        QCOMPARE(spy.boxes().first().caption, QStringLiteral("Aktar"));
        QCOMPARE(spy.texts().last(), QStringLiteral("Kayıtlar EXCEL Dosyasından Başarıyla Aktarıldı."));
        QCOMPARE(form->Edit1->text(), workbook);
        QCOMPARE(form->FDMemTable1->rowCount(), 3);
        // The third sheet row carries 10000000003, and the first row's B date, 1 November, lands
        // in EGITIMBASTAR.
        QCOMPARE(form->FDMemTable1->value(2, TraineeTable::TC).toString(), QStringLiteral("10000000003"));
        QCOMPARE(form->FDMemTable1->value(0, TraineeTable::EGITIMBASTAR).toDate(), QDate(2026, 11, 1));

        // A failing import shows its error, not the success message; the path box keeps the path
        // and the table keeps the class it held.
        QVERIFY(mapping.open(QIODevice::WriteOnly | QIODevice::Truncate));
        // A mapping without StartLine makes the import fail, and the error names the missing
        // start-line setting.
        mapping.write("[EXCEL_COLOUMS]\nColoum1=A\n");
        mapping.close();
        form->Edit1->clear();
        spy.clear();
        chooseWorkbook();
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.boxes().first().text.contains(QStringLiteral("\"Vari Başlangıç Satırı\"")),
                 qPrintable(spy.boxes().first().text));
        // The path box is set to the chosen file even though the import failed, while the table
        // keeps its 3 rows.
        QCOMPARE(form->Edit1->text(), workbook);
        QCOMPARE(form->FDMemTable1->rowCount(), 3);
        OrvaApp::setProgramFolder(QString());
    }

    // A class with photos and ticks imported again: the operator is asked first, and the
    // photos and ticks move to the rows with the same T.C. Kimlik No, or the class starts empty,
    // or nothing changes at all.
    void reImportAsksFirst_data()
    {
        QTest::addColumn<int>("answer");
        QTest::addColumn<QStringList>("newClass"); // "T.C.|name" per sheet row
        QTest::addColumn<QList<int>>("photoRows"); // new rows with a photo after the import
        QTest::addColumn<QList<int>>("tickedRows");
        QTest::addColumn<QStringList>("listed"); // lines of the question's details
        // The old class: AYŞE 12345678900 ticked with a photo, MEHMET 12345678901 a photo,
        // GÜLŞEN 12345678902 ticked with a photo, İSMAİL 12345678903 nothing.
        const QStringList reordered = {QStringLiteral("12345678902|GÜLŞEN ÇAKIR"),
                                       QStringLiteral("12345678900|AYŞE YILMAZ"),
                                       QStringLiteral("99999999999|MEHMET ÖZTÜRK"),
                                       QStringLiteral("55555555555|ADI SOYADI UZUN OLAN BİR YENİ KURSİYER")};
        const QStringList mehmetChanged = {
            QStringLiteral("Satır 2: 12345678901 MEHMET ÖZTÜRK — T.C. Kimlik No değişmiş: yeni listede aynı isim "
                           "99999999999 ile")};
        // Yes carries GÜLŞEN's and AYŞE's photos and ticks to new rows 0 and 1. MEHMET's photo
        // stays behind and is listed under his changed number.
        QTest::newRow("carried over by T.C.")
            << int(QMessageBox::Yes) << reordered << QList<int> {0, 1} << QList<int> {0, 1} << mehmetChanged;
        QTest::newRow("started empty") << int(QMessageBox::No) << reordered << QList<int>() << QList<int>()
                                       << mehmetChanged;
        // AYŞE's number appears twice, so nothing is carried for her. MEHMET's photo moves to row
        // 2, and GÜLŞEN's photo and tick move to row 3.
        const QStringList twice = {QStringLiteral("12345678900|AYŞE YILMAZ"), QStringLiteral("12345678900|AYŞE YILMAZ"),
                                   QStringLiteral("12345678901|MEHMET ÖZTÜRK"),
                                   QStringLiteral("12345678902|GÜLŞEN ÇAKIR")};
        QTest::newRow("a T.C. twice in the new rows carries nothing for it")
            << int(QMessageBox::Yes) << twice << QList<int> {2, 3} << QList<int> {3}
            << QStringList {QStringLiteral(
                   "Satır 1: 12345678900 AYŞE YILMAZ — bu T.C. Kimlik No yeni listede birden çok satırda var")};
        QTest::newRow("cancelled") << int(QMessageBox::Cancel) << reordered << QList<int>() << QList<int>()
                                   << mehmetChanged;
    }
    void reImportAsksFirst()
    {
        QFETCH(int, answer);
        QFETCH(QStringList, newClass);
        QFETCH(QList<int>, photoRows);
        QFETCH(QList<int>, tickedRows);
        QFETCH(QStringList, listed);
        QTemporaryDir folder;
        OrvaApp::setProgramFolder(folder.path());
        writeMapping(folder.path(), classMapping);
        const QString workbook = folder.filePath(QStringLiteral("kurs.xlsx"));
        QList<QPair<QString, QString>> trainees;
        // Each data line splits at the first '|' into T.C. number and name.
        for (const QString &line : newClass)
            trainees.append({line.section(QLatin1Char('|'), 0, 0), line.section(QLatin1Char('|'), 1)});
        writeClass(workbook, trainees);

        addTrainees(*form->FDMemTable1);
        form->FDMemTable1->setCurrentRow(1);
        form->Edit1->setText(QStringLiteral("/home/merkez/eski.xlsx"));
        const QStringList before = rowsOf(*form->FDMemTable1);
        // The old photos are kept by row so carried photos can be compared byte for byte.
        QList<QByteArray> oldPhotos;
        for (int row = 0; row < 4; ++row)
            oldPhotos.append(form->FDMemTable1->value(row, Field::RESIM).toByteArray());

        BoxLog log;
        log.answers = {QMessageBox::StandardButton(answer)};
        // Only the first data row saves a picture of the question box.
        if (qstrcmp(QTest::currentDataTag(), "carried over by T.C.") == 0)
            log.grabName = QStringLiteral("ana_form-reimport-question");
        chooseInFileDialog(this, workbook);
        QTest::mouseClick(form->JvBitBtn2, Qt::LeftButton);
        OrvaApp::setProgramFolder(QString());

        QVERIFY(!log.boxes.isEmpty());
        const BoxLog::Box question = log.boxes.first();
        QCOMPARE(question.caption, QStringLiteral("Aktar"));
        QStringList buttons = question.buttons;
        buttons.sort();
        QCOMPARE(buttons,
                 QStringList({QStringLiteral("Boş Başla"), QStringLiteral("T.C. ile Taşı"), QStringLiteral("Vazgeç")}));
        // The question counts what would be lost: 3 trainees with 3 photos and 2 ticks.
        QVERIFY2(question.text.contains(QStringLiteral("3 kursiyerin 3 fotoğrafı ve 2 işareti")),
                 qPrintable(question.text));
        QCOMPARE(question.details.split(QLatin1Char('\n')), listed);

        // Vazgeç leaves rows, current row and path box exactly as they were, and shows nothing
        // after the question.
        if (answer == QMessageBox::Cancel) {
            QCOMPARE(log.boxes.size(), 1);
            QCOMPARE(rowsOf(*form->FDMemTable1), before);
            QCOMPARE(form->FDMemTable1->currentRow(), 1);
            QCOMPARE(form->Edit1->text(), QStringLiteral("/home/merkez/eski.xlsx"));
            return;
        }
        QCOMPARE(log.boxes.size(), 2);
        const QString report = log.boxes.last().text;
        QVERIFY2(report.startsWith(QStringLiteral("Kayıtlar EXCEL Dosyasından Başarıyla Aktarıldı.")),
                 qPrintable(report));
        QCOMPARE(form->Edit1->text(), workbook);
        const TraineeTable &table = *form->FDMemTable1;
        QCOMPARE(table.rowCount(), newClass.size());
        for (int row = 0; row < table.rowCount(); ++row) {
            // SIRA is renumbered from 1 in sheet order, whatever the old numbering was.
            QCOMPARE(table.value(row, Field::SIRA).toInt(), row + 1);
            QCOMPARE(table.value(row, Field::SEC).toBool(), tickedRows.contains(row));
            QCOMPARE(table.hasPhoto(row), photoRows.contains(row));
        }
        if (answer == QMessageBox::Yes) {
            // Each photo is the one of the trainee with that number, byte for byte.
            for (int row : photoRows) {
                const QString tc = table.value(row, Field::TC).toString();
                // The old row index equals the T.C.'s last digit. For example, 12345678902 is
                // GÜLŞEN, old row 2.
                const int old = int(tc.right(1).toInt());
                QCOMPARE(table.value(row, Field::RESIM).toByteArray(), oldPhotos[old]);
            }
            QVERIFY2(
                report.contains(QStringLiteral("Fotoğraf ve işaretler %1 kursiyere taşındı.").arg(photoRows.size())),
                qPrintable(report));
            QVERIFY2(report.contains(listed.first()), qPrintable(report));
        }
        // The long name was cut to its field's 30 characters, and that is said.
        if (newClass.last().size() > 42)
            QVERIFY2(report.contains(QStringLiteral("1 hücredeki metin")), qPrintable(report));
        else
            QVERIFY2(!report.contains(QStringLiteral("hücredeki")), qPrintable(report));
    }

    void importErrorsLeaveTheTableAsItWas_data()
    {
        QTest::addColumn<QByteArray>("mapping");
        QTest::addColumn<QString>("message");
        QTest::newRow("a column that is no letter") << QByteArray(classMapping).replace("Coloum5=E", "Coloum5=*")
                                                    << QStringLiteral("\"Adı Soyadı\" kullanılamıyor");
        // Sheet row 2 holds a name where a date belongs: row 1 was read in full before it.
        QTest::newRow("text in a date column, second row")
            << QByteArray(classMapping).replace("Coloum7=B", "Coloum7=E") << QStringLiteral("satır 1, sütun 5");
        // An empty mapping means no file is written at all.
        QTest::newRow("no mapping file") << QByteArray() << QStringLiteral("Sütun ayarları henüz kaydedilmemiş");
    }
    void importErrorsLeaveTheTableAsItWas()
    {
        QFETCH(QByteArray, mapping);
        QFETCH(QString, message);
        QTemporaryDir folder;
        OrvaApp::setProgramFolder(folder.path());
        if (!mapping.isEmpty())
            writeMapping(folder.path(), mapping);
        const QString workbook = folder.filePath(QStringLiteral("kurs.xlsx"));
        writeClass(workbook,
                   {{QStringLiteral("12345678900"), QStringLiteral("AYŞE YILMAZ")},
                    {QStringLiteral("12345678909"), QStringLiteral("YENİ KURSİYER")}});
        addTrainees(*form->FDMemTable1);
        form->FDMemTable1->setCurrentRow(2);
        const QStringList before = rowsOf(*form->FDMemTable1);

        BoxLog log;
        chooseInFileDialog(this, workbook);
        QTest::mouseClick(form->JvBitBtn2, Qt::LeftButton);
        OrvaApp::setProgramFolder(QString());

        // Only the error appears. The re-import question about the old photos never shows, so
        // these errors are found before it would be asked.
        QCOMPARE(log.boxes.size(), 1);
        QVERIFY2(log.boxes.first().text.contains(message), qPrintable(log.boxes.first().text));
        QCOMPARE(rowsOf(*form->FDMemTable1), before);
        // The current row stays where it was, along with every field.
        QCOMPARE(form->FDMemTable1->currentRow(), 2);
        QCOMPARE(form->Edit1->text(), workbook); // the path box shows the chosen file also after a failure
    }

    // Every way out asks before a class with photos or ticks is lost; an untouched table asks
    // nothing more than before.
    void endingAsksForPhotosAndTicks_data()
    {
        QTest::addColumn<bool>("closeBox"); // else "Kapat"
        QTest::addColumn<bool>("work");
        QTest::addColumn<bool>("answer"); // to the question about the class
        QTest::addColumn<int>("questions");
        QTest::addColumn<bool>("ends");
        // The close box asks only the class question, so it asks 0 or 1 questions. "Kapat" asks
        // its own question first, so it asks 1 or 2.
        QTest::newRow("close box, empty table") << true << false << false << 0 << true;
        QTest::newRow("close box, class, No") << true << true << false << 1 << false;
        QTest::newRow("close box, class, Yes") << true << true << true << 1 << true;
        QTest::newRow("Kapat, rows without photos or ticks") << false << false << false << 1 << true;
        QTest::newRow("Kapat, class, No") << false << true << false << 2 << false;
        QTest::newRow("Kapat, class, Yes") << false << true << true << 2 << true;
    }
    void endingAsksForPhotosAndTicks()
    {
        QFETCH(bool, closeBox);
        QFETCH(bool, work);
        QFETCH(bool, answer);
        QFETCH(int, questions);
        QFETCH(bool, ends);
        addTrainees(*form->FDMemTable1);
        if (!work) {
            // Without work, ticks and photos are cleared while the four rows stay, so the rows
            // alone trigger no class question.
            form->FDMemTable1->setTicks(TraineeTable::Ticks::None);
            for (int row = 0; row < 4; ++row)
                form->FDMemTable1->setValue(row, Field::RESIM, QVariant());
        }
        const QStringList before = rowsOf(*form->FDMemTable1);
        MessageBoxSpy spy;
        // Answers are taken in order: "Kapat"'s own question gets Yes, then the class question
        // gets the row's answer.
        if (!closeBox)
            spy.answerNext(QMessageBox::Yes);
        spy.answerNext(answer ? QMessageBox::Yes : QMessageBox::No);
        if (closeBox)
            form->close();
        else
            QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);

        QCOMPARE(spy.boxes().size(), questions);
        if (work) {
            const MessageBoxSpy::Box box = spy.boxes().last();
            QCOMPARE(box.icon, QMessageBox::Warning);
            // Only the first 65 characters are compared. They carry the counts of 4 trainees, 3
            // photos and 2 ticks.
            QCOMPARE(box.text.left(65),
                     QStringLiteral("Aktarılan sınıf (4 kursiyer), 3 fotoğraf ve 2 işaret hiçbir dosyaya").left(65));
        }
        QCOMPARE(OrvaApp::isTerminated(), ends);
        if (!ends) {
            QVERIFY(form->isVisible());
            // Refusing keeps every row, photo and tick as it was.
            QCOMPARE(rowsOf(*form->FDMemTable1), before);
        }
    }

    void statusLineCountsTheClass()
    {
        auto *line = child<QStatusBar>("statusLine");
        QVERIFY(line);
        auto *counts = child<QLabel>("traineeCounts");
        QVERIFY(counts);
        // Under the grid, across the bottom panel.
        QVERIFY(line->mapTo(form.get(), QPoint()).y()
                >= form->cxGrid1->mapTo(form.get(), QPoint()).y() + form->cxGrid1->height());
        const auto shown = [counts] { return counts->text(); };
        QCOMPARE(shown(), QStringLiteral("Kursiyer: 0   İşaretli: 0   Fotoğraflı: 0"));
        addTrainees(*form->FDMemTable1);
        QCOMPARE(shown(), QStringLiteral("Kursiyer: 4   İşaretli: 2   Fotoğraflı: 3"));
        // A tick in the grid, as the operator clicks it.
        TraineeTable &table = *form->FDMemTable1;
        // Goes through the model's setData as a grid click would, so the counts follow model edits
        // and not only the table's own calls.
        QVERIFY(table.setData(table.index(1, Field::SEC), true));
        QCOMPARE(shown(), QStringLiteral("Kursiyer: 4   İşaretli: 3   Fotoğraflı: 3"));
        table.setCurrentRow(3);
        // With row 3 current, the photo goes to İSMAİL, the one trainee without one, so the photo
        // count rises to 4.
        table.storePhoto(portraitJpeg(QColor(90, 90, 160)));
        QCOMPARE(shown(), QStringLiteral("Kursiyer: 4   İşaretli: 3   Fotoğraflı: 4"));
        table.setTicks(TraineeTable::Ticks::None);
        QCOMPARE(shown(), QStringLiteral("Kursiyer: 4   İşaretli: 0   Fotoğraflı: 4"));
        // Emptying the table brings every count back to zero.
        table.reset();
        QCOMPARE(shown(), QStringLiteral("Kursiyer: 0   İşaretli: 0   Fotoğraflı: 0"));

        addTrainees(table);
        form->showStatusMessage(QStringLiteral("4 kursiyerin kartı yazıcıya gönderildi."));
        QCOMPARE(line->currentMessage(), QStringLiteral("4 kursiyerin kartı yazıcıya gönderildi."));
        // A temporary message does not hide the counts label beside it.
        QVERIFY(counts->isVisible());
        QCoreApplication::processEvents();
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        // Grabs only the bottom 60 px, where the status line lies.
        QVERIFY(
            form->grab(QRect(0, form->height() - 60, form->width(), 60))
                .save(
                    QStringLiteral(ORVA_GRAB_DIR "/ana_form-status-line-%1.png").arg(QGuiApplication::platformName())));
    }

    void grabsOfTheMainWindow()
    {
        // Processes pending events so the grab shows the laid-out, painted window.
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("ana_form-empty"));
        addTrainees(*form->FDMemTable1);
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("ana_form-rows"));
    }
};

// Creates the QApplication and runs every private slot as a test, with init() and cleanup() around
// each one.
QTEST_MAIN(TestAnaForm)
#include "tst_ana_form.moc"
