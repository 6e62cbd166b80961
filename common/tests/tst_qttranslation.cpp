// Qt's own dialogs, buttons and menus in Turkish, while the process runs under the C locale
// (the test's environment sets LANG=C and LC_ALL=C): the translation is the program's choice.
#include "QtTranslation.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFileDialog>
#include <QGroupBox>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// A caption as the user reads it: without the mnemonic's ampersand and the shortcut.
QString shown(QString text)
{
    // Removes every '&' and keeps only the text before the first tab, so "&Open\tCtrl+O" becomes
    // "Open".
    return text.remove(QLatin1Char('&')).section(QLatin1Char('\t'), 0, 0);
}

// findChildren searches nested widgets too, and isVisibleTo counts buttons that would show with
// the dialog, even when the dialog itself is never shown.
QStringList buttonsOf(const QWidget &dialog)
{
    QStringList texts;
    for (const QPushButton *button : dialog.findChildren<QPushButton *>()) {
        if (button->isVisibleTo(&dialog) && !button->text().isEmpty())
            texts.append(shown(button->text()));
    }
    return texts;
}

QStringList fileDialogButtons(QFileDialog::AcceptMode mode)
{
    QFileDialog dialog;
    // Asks for Qt's own widget dialog, which has a QDialogButtonBox child; without one the
    // function returns an empty list and the comparison fails.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(mode);
    const auto *box = dialog.findChild<QDialogButtonBox *>();
    return box ? buttonsOf(*box) : QStringList();
}

} // namespace

class TestQtTranslation : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase()
    {
        // The point of the test: nothing in the environment asks for Turkish.
        QCOMPARE(QLocale::system().language(), QLocale::C);
    }

    // First, before any translation is installed: a missing file leaves Qt's English texts,
    // with a note on the log and no box.
    void missingTranslationFallsBackToEnglish()
    {
        // An empty temporary folder, so no qtbase_tr.qm can be found there.
        QTemporaryDir empty;
        // QTest fails the slot if this warning is not emitted, so the log note is part of what the
        // test checks.
        QTest::ignoreMessage(QtWarningMsg,
                             QRegularExpression(QStringLiteral("Qt's Turkish translation qtbase_tr.qm was not found in "
                                                               ".*qt6-translations-l10n.*English texts")));
        QVERIFY(!QtTranslation::installTurkish(empty.path()));
        // QtTest runs slots in declaration order, so this runs before any translation is installed
        // and the English texts are still in place.
        QCOMPARE(fileDialogButtons(QFileDialog::AcceptOpen),
                 (QStringList {QStringLiteral("Open"), QStringLiteral("Cancel")}));
    }

    void installsFromTheSystemsQtTranslations()
    {
        // Called with no folder, so the default location is used; the slots after this one depend
        // on it succeeding.
        QVERIFY2(QtTranslation::installTurkish(), "qtbase_tr.qm: is qt6-translations-l10n installed?");
    }

    void fileDialogs()
    {
        QCOMPARE(fileDialogButtons(QFileDialog::AcceptOpen),
                 (QStringList {QStringLiteral("Aç"), QStringLiteral("Vazgeç")}));
        QCOMPARE(fileDialogButtons(QFileDialog::AcceptSave),
                 (QStringList {QStringLiteral("Kaydet"), QStringLiteral("Vazgeç")}));
    }

    void standardButtons()
    {
        QMessageBox box;
        box.setStandardButtons(QMessageBox::Yes | QMessageBox::No | QMessageBox::Ok | QMessageBox::Cancel);
        QStringList texts;
        for (QAbstractButton *button : box.buttons())
            texts.append(shown(button->text()));
        // The order of box.buttons() follows the platform's button layout, so the texts are sorted
        // first; code-unit order gives Evet, Hayır, Tamam, Vazgeç.
        texts.sort();
        QCOMPARE(texts,
                 (QStringList {QStringLiteral("Evet"), QStringLiteral("Hayır"), QStringLiteral("Tamam"),
                               QStringLiteral("Vazgeç")}));
    }

    // Numbers in the windows: the decimal comma shown, and typed.
    void decimalComma()
    {
        // The system locale is C, so the comma can only come from the default locale set by
        // installing the translation.
        QCOMPARE(QLocale().decimalPoint(), QStringLiteral(","));
        QDoubleSpinBox box;
        box.setDecimals(2);
        box.setRange(0, 500);
        box.setSuffix(QStringLiteral(" mm"));
        box.setValue(210);
        // 210 with two decimals, the comma and the suffix gives "210,00 mm".
        QCOMPARE(box.text(), QStringLiteral("210,00 mm"));
        box.show();
        QVERIFY(QTest::qWaitForWindowExposed(&box));
        box.setFocus();
        // Ctrl+A selects the current text so the typed "1,5" replaces it; reading the comma as the
        // decimal point gives 1.5.
        QTest::keyClick(&box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(&box, QStringLiteral("1,5"));
        QTest::keyClick(&box, Qt::Key_Return);
        QCOMPARE(box.value(), 1.5);
    }

    void contextMenuOfAnEdit()
    {
        QLineEdit edit(QStringLiteral("ÖRNEK"));
        // The caller owns the menu that createStandardContextMenu returns, so unique_ptr deletes
        // it.
        std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
        QStringList texts;
        for (const QAction *action : menu->actions()) {
            if (!action->isSeparator())
                texts.append(shown(action->text()));
        }
        QCOMPARE(texts,
                 (QStringList {QStringLiteral("Geri al"), QStringLiteral("Yinele"), QStringLiteral("Kes"),
                               QStringLiteral("Kopyala"), QStringLiteral("Yapıştır"), QStringLiteral("Sil"),
                               QStringLiteral("Tümünü Seç")}));
    }

    void printAndPageSetupDialogs()
    {
        QPrinter printer;
        QPrintDialog print(&printer);
        QCOMPARE(print.windowTitle(), QStringLiteral("Yazdır"));
        QVERIFY2(buttonsOf(print).contains(QStringLiteral("Yazdır")), qPrintable(buttonsOf(print).join(u',')));
        QVERIFY(buttonsOf(print).contains(QStringLiteral("Vazgeç")));
        // The Cancel button must read "Vazgeç", never "İptal".
        QVERIFY(!buttonsOf(print).contains(QStringLiteral("İptal")));

        QPageSetupDialog setup(&printer);
        QCOMPARE(setup.windowTitle(), QStringLiteral("Sayfa Ayarı"));
        QStringList groups;
        // Group titles are the visible captions for the paper and margin sections.
        for (const QGroupBox *group : setup.findChildren<QGroupBox *>())
            groups.append(group->title());
        QVERIFY2(groups.contains(QStringLiteral("Kağıt")) && groups.contains(QStringLiteral("Kenar boşlukları")),
                 qPrintable(groups.join(u',')));
    }
};

QTEST_MAIN(TestQtTranslation)
#include "tst_qttranslation.moc"
