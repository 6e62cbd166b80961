#include "Fonts.h"
#include "Frm_Ana_Form.h"
#include "Frm_Ayarlar_Form.h"
#include "MessageBoxSpy.h"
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
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>

using Field = TraineeTable::Field;

namespace {

// A portrait "photo" with a face-like shape, so a grab shows where thumbnails land.
QByteArray portraitJpeg(const QColor &colour)
{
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
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

void addTrainees(TraineeTable &table)
{
    const QStringList names = {QStringLiteral("AYŞE YILMAZ"), QStringLiteral("MEHMET ÖZTÜRK"),
                               QStringLiteral("GÜLŞEN ÇAKIR"), QStringLiteral("İSMAİL KOÇ")};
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
        if (colours[i].isValid())
            table.storePhoto(portraitJpeg(colours[i]));
    }
}

void saveGrab(QWidget &window, const QString &name)
{
    QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
    const QString platform = QGuiApplication::platformName();
    const QString path = QStringLiteral(ORVA_GRAB_DIR "/%1-%2.png").arg(name, platform);
    QVERIFY2(window.grab().save(path), qPrintable(path));
}

} // namespace

class TestAnaForm : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<TAna_Form> form;

    template<typename T> T *child(const char *name) const { return form->findChild<T *>(QLatin1String(name)); }

private Q_SLOTS:
    void initTestCase()
    {
        Fonts::registerWindowFonts();
        VisualStyle::apply(*qApp, QStringLiteral(ORVA_SOURCE_DIR "/app/style"));
        OrvaApp::setTitle(QStringLiteral("Orva Zidizi Yazdırma Programı V.:1.0"));
    }

    void init()
    {
        OrvaApp::clearTerminated();
        form = std::make_unique<TAna_Form>();
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void cleanup() { form.reset(); }

    void windowCaptionSizeAndFont()
    {
        QCOMPARE(Ana_Form, form.get());
        QCOMPARE(form->windowTitle(), QStringLiteral("Orva Zidizi Yazdırma Program V.:1.1"));
        QCOMPARE(form->size(), QSize(1021, 615));
        QCOMPARE(form->font().family(), QStringLiteral("Tahoma"));
        QCOMPARE(form->font().pixelSize(), 11);
        QVERIFY(form->windowFlags() & Qt::WindowMinMaxButtonsHint);
        QVERIFY(form->windowFlags() & Qt::WindowCloseButtonHint);
        // Centred on the screen's work area; on a smaller screen the caption stays reachable.
        const QRect available = form->screen()->availableGeometry();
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
        QCOMPARE(top->geometry(), QRect(0, 0, 1021, 91));
        QCOMPARE(bottom->geometry(), QRect(0, 615 - 39, 1021, 39));
        QCOMPARE(middle->geometry(), QRect(0, 91, 1021, 615 - 91 - 39));
        auto *grid = child<TraineeGrid>("cxGrid1");
        QVERIFY(grid);
        QCOMPARE(grid->parentWidget(), middle);
        QCOMPARE(grid->geometry(), QRect(9, 15, 1021 - 18, middle->height() - 30));

        // The grid follows the window when it grows.
        form->resize(1200, 700);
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
        QCOMPARE(centreCaption->x(), form->JvBitBtn5->geometry().right() + 1 + 6);
        QCOMPARE(centre->x(), centreCaption->x());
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
        addTrainees(*form->FDMemTable1);
        form->Edit1->setText(QStringLiteral("/home/merkez/kurs.xlsx"));
        form->FDMemTable1->setCurrentRow(1);
        MessageBoxSpy spy;
        spy.answerNext(QMessageBox::No);
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);

        QCOMPARE(spy.boxes().size(), 1);
        const MessageBoxSpy::Box box = spy.boxes().first();
        QCOMPARE(box.caption, QStringLiteral("Kapat"));
        QCOMPARE(box.text, QStringLiteral("Programdan Çıkmak İstediğinizden Emin Misiniz?"));
        QCOMPARE(box.icon, QMessageBox::NoIcon);
        QCOMPARE(box.buttons, QMessageBox::Yes | QMessageBox::No);

        QVERIFY(!OrvaApp::isTerminated());
        QVERIFY(form->isVisible());
        QCOMPARE(form->Edit1->text(), QStringLiteral("/home/merkez/kurs.xlsx"));
        QCOMPARE(form->FDMemTable1->rowCount(), 4);
        QCOMPARE(form->FDMemTable1->currentRow(), 1);
        QCOMPARE(form->FDMemTable1->value(3, Field::ISIM).toString(), QStringLiteral("İSMAİL KOÇ"));
        QCOMPARE(form->FDMemTable1->value(0, Field::SEC).toBool(), true);
    }

    void kapatAnsweredYesEndsTheProgram()
    {
        MessageBoxSpy spy;
        spy.answerNext(QMessageBox::Yes);
        QTest::mouseClick(form->JvBitBtn5, Qt::LeftButton);
        QCOMPARE(spy.boxes().size(), 1);
        QVERIFY(OrvaApp::isTerminated());
    }

    void closeBoxEndsTheProgramWithoutAQuestion()
    {
        MessageBoxSpy spy;
        form->close();
        QVERIFY(spy.boxes().isEmpty());
        QVERIFY(OrvaApp::isTerminated());
    }

    void ayarlarOpensAFreshModalDialogEachTime()
    {
        QTemporaryDir folder;
        OrvaApp::setProgramFolder(folder.path());
        QStringList shown;
        for (int round = 0; round < 2; ++round) {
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
            QTRY_VERIFY(!Ayarlar_Form);
        }
        OrvaApp::setProgramFolder(QString());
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
        QCOMPARE(seen,
                 QStringList({QStringLiteral("Tüm Dosyalar (*.*)"), QStringLiteral("Excel Dosyaları"),
                              QStringLiteral("Excel Dosyaları"), QStringLiteral("OpenDialog1"),
                              QStringLiteral("Excel Veri Dosyası Seçimi"), QStringLiteral("xls")}));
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
        chooseWorkbook();
        QCOMPARE(spy.texts(), QStringList(QStringLiteral("Kayıtlar EXCEL Dosyasından Başarıyla Aktarıldı.")));
        QCOMPARE(form->Edit1->text(), workbook);
        QCOMPARE(form->FDMemTable1->rowCount(), 3);
        QCOMPARE(form->FDMemTable1->value(2, TraineeTable::TC).toString(), QStringLiteral("10000000003"));
        QCOMPARE(form->FDMemTable1->value(0, TraineeTable::EGITIMBASTAR).toDate(), QDate(2026, 11, 1));

        // A failing import shows its error, not the success message; the path box keeps the path.
        QVERIFY(mapping.open(QIODevice::WriteOnly | QIODevice::Truncate));
        mapping.write("[EXCEL_COLOUMS]\nColoum1=A\n");
        mapping.close();
        form->Edit1->clear();
        spy.clear();
        chooseWorkbook();
        QCOMPARE(spy.boxes().size(), 1);
        QCOMPARE(spy.boxes().first().icon, QMessageBox::Critical);
        QVERIFY2(spy.boxes().first().text.contains(QStringLiteral("StartLine")), qPrintable(spy.boxes().first().text));
        QCOMPARE(form->Edit1->text(), workbook);
        QCOMPARE(form->FDMemTable1->rowCount(), 0);
        OrvaApp::setProgramFolder(QString());
    }

    void grabsOfTheMainWindow()
    {
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("ana_form-empty"));
        addTrainees(*form->FDMemTable1);
        QCoreApplication::processEvents();
        saveGrab(*form, QStringLiteral("ana_form-rows"));
    }
};

QTEST_MAIN(TestAnaForm)
#include "tst_ana_form.moc"
