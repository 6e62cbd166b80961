// The program's file dialogs: Qt's own dialog in Turkish, under the C locale (the test's
// environment sets LANG=C), with readable columns, and each kind of file opening in the folder
// used last for it, kept in the user's settings file beside the other settings.
#include "FileDialogs.h"
#include "QtTranslation.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyledItemDelegate>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeView>

#include <functional>

namespace {

void write(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), bytes.size());
}

// Runs ACTION on the file dialog once it is on screen, from the dialog's own event loop.
void whenDialog(const std::function<void(QFileDialog *)> &action)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, qApp, [poll, action] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        if (!dialog || !dialog->isVisible())
            return;
        poll->stop();
        poll->deleteLater();
        action(dialog);
    });
    poll->start(20);
}

// Types NAME into the dialog's name field and presses its accept button, as a user does.
void typeAndAccept(QFileDialog *dialog, const QString &name)
{
    auto *edit = dialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    auto *buttons = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
    QVERIFY(edit && buttons);
    edit->setText(name);
    QPushButton *accept = buttons->button(dialog->acceptMode() == QFileDialog::AcceptSave ? QDialogButtonBox::Save
                                                                                          : QDialogButtonBox::Open);
    QVERIFY(accept);
    QTest::mouseClick(accept, Qt::LeftButton);
}

QStringList shownButtons(const QFileDialog &dialog)
{
    QStringList texts;
    for (const QAbstractButton *button : dialog.findChild<QDialogButtonBox *>()->buttons())
        texts.append(button->text().remove(u'&'));
    return texts;
}

} // namespace

class TestFileDialogs : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir settings;
    QTemporaryDir files;

    QString settingsFile() const
    {
        return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"),
                         QStringLiteral("OrvaKimlik"))
            .fileName();
    }

private Q_SLOTS:
    void initTestCase()
    {
        QCOMPARE(QLocale::system().language(), QLocale::C);
        QVERIFY(settings.isValid() && files.isValid());
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, settings.path());
        QVERIFY(settingsFile().startsWith(settings.path()));
        QVERIFY2(QtTranslation::installTurkish(), "qtbase_tr.qm: is qt6-translations-l10n installed?");
        QDir(files.path()).mkpath(QStringLiteral("Sınıf Ekim"));
        QDir(files.path()).mkpath(QStringLiteral("Fotoğraflar"));
        write(
            files.filePath(QStringLiteral("Kart.fr3")),
            "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<TfrxReport Version=\"6.9\"><TfrxReportPage/></TfrxReport>\n");
        write(files.filePath(QStringLiteral("Sınıf Ekim/kurs.xlsx")), QByteArray(2000, 'x'));
        write(files.filePath(QStringLiteral("vesikalik.jpg")), QByteArray(150000, 'j'));
        write(files.filePath(QStringLiteral("liste.pdf")), "%PDF-1.4\n");
        write(files.filePath(QStringLiteral("notlar.html")), "<html><body>not</body></html>\n");
        write(files.filePath(QStringLiteral("simge.gif")), "GIF89a");
    }

    // What the list says a file is: the program's own names for its files, the Turkish name of
    // the type for others; never Qt's English "Folder" or the content's "HTML document".
    void typeNames_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("type");
        QTest::newRow("folder") << QStringLiteral("Sınıf Ekim") << QStringLiteral("Klasör");
        QTest::newRow("template") << QStringLiteral("Kart.fr3") << QStringLiteral("Form şablonu");
        QTest::newRow("workbook") << QStringLiteral("Sınıf Ekim/kurs.xlsx") << QStringLiteral("Excel çalışma kitabı");
        QTest::newRow("photo") << QStringLiteral("vesikalik.jpg") << QStringLiteral("JPEG resmi");
        QTest::newRow("pdf") << QStringLiteral("liste.pdf") << QStringLiteral("PDF belgesi");
        QTest::newRow("other type, from the MIME database")
            << QStringLiteral("simge.gif") << QStringLiteral("GIF görüntüsü");
        QTest::newRow("web page") << QStringLiteral("notlar.html") << QStringLiteral("HTML belgesi");
    }
    void typeNames()
    {
        QFETCH(QString, file);
        QFETCH(QString, type);
        QCOMPARE(FileDialogs::typeName(files.filePath(file)), type);
    }

    // The dialog itself: its list shows those names, its buttons and labels the program's words,
    // and the size and type columns hold their longest text.
    void dialogInTheProgramsWords()
    {
        QFileDialog dialog(nullptr, QStringLiteral("Şablon Aç"));
        dialog.setFileMode(QFileDialog::ExistingFile);
        dialog.setViewMode(QFileDialog::Detail);
        FileDialogs::rememberFolder(FileDialogs::Kind::Template, files.path());
        FileDialogs::prepare(dialog, FileDialogs::Kind::Template);
        QCOMPARE(QDir(dialog.directory()).canonicalPath(), QDir(files.path()).canonicalPath());
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        QCOMPARE(shownButtons(dialog), (QStringList {QStringLiteral("Aç"), QStringLiteral("Vazgeç")}));

        auto *details = dialog.findChild<QTreeView *>(QStringLiteral("treeView"));
        QVERIFY(details);
        QAbstractItemModel *model = details->model();
        const QModelIndex root = details->rootIndex();
        QTRY_COMPARE(model->rowCount(root), 7);
        QMap<QString, QString> types;
        QTRY_VERIFY([&] {
            types.clear();
            for (int row = 0; row < model->rowCount(root); ++row)
                types.insert(model->index(row, 0, root).data().toString(),
                             model->index(row, 2, root).data().toString());
            return types.value(QStringLiteral("Kart.fr3")) == QStringLiteral("Form şablonu");
        }());
        QCOMPARE(types.value(QStringLiteral("Sınıf Ekim")), QStringLiteral("Klasör"));
        QCOMPARE(types.value(QStringLiteral("vesikalik.jpg")), QStringLiteral("JPEG resmi"));
        QCOMPARE(types.value(QStringLiteral("notlar.html")), QStringLiteral("HTML belgesi"));

        // Sizes and dates in Turkish too.
        QString size;
        QString date;
        for (int row = 0; row < model->rowCount(root); ++row) {
            if (model->index(row, 0, root).data().toString() == QStringLiteral("vesikalik.jpg")) {
                size = FileDialogs::detailText(model->index(row, 1, root));
                date = FileDialogs::detailText(model->index(row, 3, root));
            }
        }
        QCOMPARE(size, QStringLiteral("146,5 kB"));
        // The list draws those texts, not the model's own: its delegate measures them.
        int jpeg = 0;
        while (model->index(jpeg, 0, root).data().toString() != QStringLiteral("vesikalik.jpg"))
            ++jpeg;
        QStyleOptionViewItem option;
        option.initFrom(details);
        const QModelIndex sizeCell = model->index(jpeg, 1, root);
        QVERIFY(sizeCell.data().toString() != size);
        QStyledItemDelegate plain;
        QVERIFY(details->itemDelegate()->sizeHint(option, sizeCell) != plain.sizeHint(option, sizeCell));
        QVERIFY2(QRegularExpression(QStringLiteral("^\\d\\d\\.\\d\\d\\.\\d{4} \\d\\d:\\d\\d$")).match(date).hasMatch(),
                 qPrintable(date));

        QHeaderView *header = details->header();
        const QFontMetrics metrics(details->font());
        for (int row = 0; row < model->rowCount(root); ++row) {
            for (int column : {1, 2, 3}) {
                const QString text = FileDialogs::detailText(model->index(row, column, root));
                QVERIFY2(metrics.horizontalAdvance(text) + 8 <= header->sectionSize(column),
                         qPrintable(QStringLiteral("%1: %2 px").arg(text).arg(header->sectionSize(column))));
            }
        }
        QDir().mkpath(QStringLiteral(ORVA_GRAB_DIR));
        QVERIFY(dialog.grab().save(
            QStringLiteral(ORVA_GRAB_DIR "/file_dialog-%1.png").arg(QGuiApplication::platformName())));
    }

    // Each kind of file opens where a file of that kind was chosen last, in this run or a later
    // one; the other settings of the file stay as they were.
    void eachKindStartsInItsLastFolder()
    {
        write(settingsFile(), "[PrinterOffsets]\nLaser\\Horizontal=1.5\n");
        const QString workbooks = files.filePath(QStringLiteral("Sınıf Ekim"));
        whenDialog([&](QFileDialog *dialog) {
            QCOMPARE(dialog->objectName(), QStringLiteral("OpenDialog1"));
            dialog->setDirectory(workbooks);
            typeAndAccept(dialog, QStringLiteral("kurs.xlsx"));
        });
        const QString chosen =
            FileDialogs::openFile(nullptr, FileDialogs::Kind::Workbook, QStringLiteral("Excel Veri Dosyası Seçimi"),
                                  QStringLiteral("Excel Dosyaları (*.xls*)"), "OpenDialog1");
        QCOMPARE(chosen, workbooks + QStringLiteral("/kurs.xlsx"));
        QCOMPARE(FileDialogs::startFolder(FileDialogs::Kind::Workbook), workbooks);
        QVERIFY(FileDialogs::startFolder(FileDialogs::Kind::Pdf) != workbooks);

        // A PDF saved elsewhere: its own folder, the suffix added to a bare name.
        const QString reports = files.filePath(QStringLiteral("Fotoğraflar"));
        whenDialog([&](QFileDialog *dialog) {
            QCOMPARE(shownButtons(*dialog), (QStringList {QStringLiteral("Kaydet"), QStringLiteral("Vazgeç")}));
            QCOMPARE(QDir(dialog->directory()).canonicalPath(),
                     QDir(FileDialogs::startFolder(FileDialogs::Kind::Pdf)).canonicalPath());
            dialog->setDirectory(reports);
            typeAndAccept(dialog, QStringLiteral("liste ekim"));
        });
        QCOMPARE(FileDialogs::saveFile(nullptr, FileDialogs::Kind::Pdf, QStringLiteral("PDF olarak kaydet"),
                                       QStringLiteral("PDF dosyaları (*.pdf)"), QStringLiteral("pdf")),
                 reports + QStringLiteral("/liste ekim.pdf"));

        // The next dialogs start there, kind by kind.
        QString workbookStart;
        whenDialog([&](QFileDialog *dialog) {
            workbookStart = dialog->directory().absolutePath();
            dialog->reject();
        });
        QCOMPARE(FileDialogs::openFile(nullptr, FileDialogs::Kind::Workbook, QStringLiteral("Excel"),
                                       QStringLiteral("Excel Dosyaları (*.xls*)")),
                 QString());
        QCOMPARE(workbookStart, workbooks);
        QCOMPARE(FileDialogs::startFolder(FileDialogs::Kind::Pdf), reports);

        QSettings stored(settingsFile(), QSettings::IniFormat);
        QCOMPARE(stored.value(QStringLiteral("FileDialogFolders/Workbook")).toString(), workbooks);
        QCOMPARE(stored.value(QStringLiteral("FileDialogFolders/Pdf")).toString(), reports);
        QCOMPARE(stored.value(QStringLiteral("PrinterOffsets/Laser/Horizontal")).toString(), QStringLiteral("1.5"));

        // A remembered folder that is gone: the kind's usual folder instead.
        QVERIFY(QDir(reports).removeRecursively());
        QVERIFY(FileDialogs::startFolder(FileDialogs::Kind::Pdf) != reports);
        QVERIFY(QFileInfo(FileDialogs::startFolder(FileDialogs::Kind::Pdf)).isDir());
    }
};

QTEST_MAIN(TestFileDialogs)
#include "tst_filedialogs.moc"
