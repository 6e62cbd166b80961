#include "Frm_Ayarlar_Form.h"

#include "AccountSettingsTab.h"
#include "ColumnMapping.h"
#include "Fonts.h"
#include "FormControls.h"
#include "MessageBoxes.h"
#include "SvgPictures.h"

#include <QCheckBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyle>
#include <QTabBar>
#include <QTabWidget>

TAyarlar_Form *Ayarlar_Form = nullptr;

namespace {

constexpr int noLimit = 0;

// Typing rules of an edit, applied to each typed character before it reaches the edit.
class TypingFilter : public QObject
{
public:
    enum class Kind { Digits, ColumnLetters };

    TypingFilter(Kind kind, int limit, QLineEdit *edit)
        : QObject(edit)
        , m_kind(kind)
        , m_limit(limit)
    {
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto *edit = static_cast<QLineEdit *>(watched);
        auto *key = static_cast<QKeyEvent *>(event);
        return m_kind == Kind::Digits ? filterDigit(edit, key) : filterLetter(edit, key);
    }

private:
    bool full(const QLineEdit *edit) const
    {
        return m_limit != noLimit && edit->text().size() - edit->selectedText().size() >= m_limit;
    }

    // Digits only, up to the limit; editing keys keep working.
    bool filterDigit(QLineEdit *edit, const QKeyEvent *key) const
    {
        const QString text = key->text();
        if (text.isEmpty() || !text.front().isPrint())
            return false;
        for (const QChar c : text) {
            if (c < u'0' || c > u'9')
                return true;
        }
        return full(edit);
    }

    // The column edits take letters (Turkish ones too), blanks and the asterisk, shown in
    // upper case. Every other character is dropped, Backspace and the characters of Ctrl+A,
    // Ctrl+C, Ctrl+V and Ctrl+X among them; keys that give no character, such as Delete and
    // the arrows, are left alone.
    bool filterLetter(QLineEdit *edit, const QKeyEvent *key) const
    {
        static const QRegularExpression accepted(QStringLiteral("^[a-zA-ZğüşıöçĞÜŞİÖÇ\\s*]$"),
                                                 QRegularExpression::CaseInsensitiveOption);
        const bool controlLetter = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            && (key->key() == Qt::Key_A || key->key() == Qt::Key_C || key->key() == Qt::Key_V
                || key->key() == Qt::Key_X);
        if (controlLetter || key->key() == Qt::Key_Backspace)
            return true;
        const QString text = key->text();
        if (text.isEmpty())
            return false;
        // Tab moves the focus before a character is typed; let the edit see it.
        if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
            return false;
        QString typed;
        for (const QChar c : text) {
            if (accepted.match(QString(c)).hasMatch())
                typed += c;
        }
        if (typed.isEmpty())
            return true;
        if (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            return false;
        if (full(edit))
            return true;
        edit->insert(typed.toUpper());
        return true;
    }

    Kind m_kind;
    int m_limit;
};

QCheckBox *freeTextBox(const char *name, int top, QWidget *parent)
{
    auto *box = new QCheckBox(QStringLiteral("Serbest Metin"), parent);
    box->setObjectName(QLatin1String(name));
    box->move(470, top);
    box->adjustSize();
    return box;
}

} // namespace

TAyarlar_Form::TAyarlar_Form(QWidget *parent, AccountDatabase *account)
    : QDialog(parent)
    , PageControl1(new QTabWidget(this))
    , TabSheet1(new QWidget)
    , TabSheet2(new AccountSettingsTab(account))
    , Edit8(mappingEdit(32, true, 2, "Edit8"))
    , EditEgitimTuru(mappingEdit(59, true, 1, "EditEgitimTuru"))
    , EditBasTarihi(mappingEdit(86, true, 1, "EditBasTarihi"))
    , EditBitTarihi(mappingEdit(113, true, 1, "EditBitTarihi"))
    , EditTc(mappingEdit(140, true, noLimit, "EditTc"))
    , EditIsim(mappingEdit(167, true, 1, "EditIsim"))
    , EditSertifikaNo(mappingEdit(194, true, 1, "EditSertifikaNo"))
    , EditVerTarihi(mappingEdit(221, true, 1, "EditVerTarihi"))
    , EditGecTarihi(mappingEdit(248, true, noLimit, "EditGecTarihi"))
    , EditDogrulama(mappingEdit(275, true, noLimit, "EditDogrulama"))
    , EditEk1(mappingEdit(32, false, noLimit, "EditEk1"))
    , EditEk2(mappingEdit(58, false, noLimit, "EditEk2"))
    , EditEk3(mappingEdit(86, false, noLimit, "EditEk3"))
    , EditEk4(mappingEdit(113, false, noLimit, "EditEk4"))
    , CheckBox1(freeTextBox("CheckBox1", 33, TabSheet1))
    , CheckBox2(freeTextBox("CheckBox2", 60, TabSheet1))
    , CheckBox3(freeTextBox("CheckBox3", 87, TabSheet1))
    , CheckBox4(freeTextBox("CheckBox4", 115, TabSheet1))
    , Button3(FormControls::button("Button3", QStringLiteral("Kaydet"), {176, 328, 153, 41}, TabSheet1, 8, true))
    , Button4(FormControls::button("Button4", QStringLiteral("Kapat"), {360, 328, 153, 41}, TabSheet1, 8, true))
    , Image2(new QLabel(TabSheet1))
{
    Ayarlar_Form = this;
    setObjectName(QStringLiteral("Ayarlar_Form"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ayarlar"));
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(574, 444);

    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 8, 574, 435);
    PageControl1->tabBar()->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8, true));
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, QStringLiteral("Satır / Sütun Ayarları"));
    PageControl1->addTab(TabSheet2, QStringLiteral("Kullanıcı Ayarları"));

    const QList<QPair<QString, int>> leftLabels = {
        {QStringLiteral("Vari Başlangıç Satırı :"), 32}, {QStringLiteral("Eğitim Türü"), 59},
        {QStringLiteral("Eğitim Baş. Tarihi :"), 86},    {QStringLiteral("Eğitim Bit. Tarihi :"), 113},
        {QStringLiteral("T.C. Zidizi No :"), 140},       {QStringLiteral("Adı Soyadı :"), 167},
        {QStringLiteral("Sertifika No :"), 194},         {QStringLiteral("Veriliş Tarihi :"), 221},
        {QStringLiteral("Geçerlilik Tarihi :"), 248},    {QStringLiteral("Doğrulama Kodu :"), 275}};
    const QList<QPair<QString, int>> rightLabels = {{QStringLiteral("Ek Bilgi 1 :"), 32},
                                                    {QStringLiteral("Ek Bilgi 2 :"), 58},
                                                    {QStringLiteral("Ek Bilgi 3 :"), 86},
                                                    {QStringLiteral("Ek Bilgi 4 :"), 113}};
    int number = 1;
    for (const auto &[text, top] : leftLabels)
        FormControls::label(nullptr, text, {32, top}, 10, true, TabSheet1)->setObjectName(QStringLiteral("Label%1").arg(number++));
    for (const auto &[text, top] : rightLabels)
        FormControls::label(nullptr, text, {289, top}, 10, true, TabSheet1)->setObjectName(QStringLiteral("Label%1").arg(number++));

    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(360, 139, 153, 156);
    Image2->setScaledContents(true);
    Image2->setPixmap(SvgPictures::pixmap(QStringLiteral(":/images/excel_aktarim.svg"), Image2->size()));

    setTabOrder(Edit8, EditEgitimTuru);
    setTabOrder(EditEgitimTuru, EditBasTarihi);
    setTabOrder(EditBasTarihi, EditBitTarihi);
    setTabOrder(EditBitTarihi, EditTc);
    setTabOrder(EditTc, EditIsim);
    setTabOrder(EditIsim, EditSertifikaNo);
    setTabOrder(EditSertifikaNo, EditVerTarihi);
    setTabOrder(EditVerTarihi, EditGecTarihi);
    setTabOrder(EditGecTarihi, EditDogrulama);
    setTabOrder(EditDogrulama, EditEk1);
    setTabOrder(EditEk1, CheckBox1);
    setTabOrder(CheckBox1, EditEk2);
    setTabOrder(EditEk2, CheckBox2);
    setTabOrder(CheckBox2, EditEk3);
    setTabOrder(EditEk3, CheckBox3);
    setTabOrder(CheckBox3, EditEk4);
    setTabOrder(EditEk4, CheckBox4);
    setTabOrder(CheckBox4, Button3);
    setTabOrder(Button3, Button4);

    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            MessageBoxes::runCommand(this, [this] { TabSheet1Show(); });
    });
    connect(Button3, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::close);

    if (parent)
        move(parent->geometry().center() - rect().center());
}

TAyarlar_Form::~TAyarlar_Form()
{
    if (Ayarlar_Form == this)
        Ayarlar_Form = nullptr;
}

QLineEdit *TAyarlar_Form::mappingEdit(int top, bool leftColumn, int letterLimit, const char *name)
{
    auto *edit = new QLineEdit(TabSheet1);
    edit->setObjectName(QLatin1String(name));
    edit->setGeometry(leftColumn ? 176 : 359, top - 3, leftColumn ? 81 : 108, 21);
    const QString objectName = QLatin1String(name);
    if (objectName == QLatin1String("Edit8"))
        new TypingFilter(TypingFilter::Kind::Digits, letterLimit, edit);
    else if (!objectName.startsWith(QLatin1String("EditEk")))
        new TypingFilter(TypingFilter::Kind::ColumnLetters, letterLimit, edit);
    return edit;
}

void TAyarlar_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (event->spontaneous())
        return;
    if (PageControl1->currentIndex() != 0)
        PageControl1->setCurrentIndex(0); // loads the tab through currentChanged
    else
        MessageBoxes::runCommand(this, [this] { TabSheet1Show(); });
}

void TAyarlar_Form::TabSheet1Show()
{
    const ColumnMapping::File file;
    const QString missing = ColumnMapping::missingValue();
    const QList<QLineEdit *> columnEdits = {Edit8,    EditEgitimTuru,  EditBasTarihi, EditBitTarihi, EditTc,
                                            EditIsim, EditSertifikaNo, EditVerTarihi, EditGecTarihi, EditDogrulama};
    const QStringList &keys = ColumnMapping::keys();
    for (int i = 0; i < columnEdits.size(); ++i)
        columnEdits[i]->setText(file.value(keys[i], missing));
    const QList<QLineEdit *> extraEdits = {EditEk1, EditEk2, EditEk3, EditEk4};
    const QList<QCheckBox *> boxes = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
    for (int i = 0; i < 4; ++i) {
        extraEdits[i]->setText(file.value(QStringLiteral("Coloum%1").arg(10 + i), QString()));
        // Loading only ever ticks: a box the operator ticked stays ticked.
        if (file.value(QStringLiteral("EK%1").arg(1 + i), QString()) == QLatin1String("1"))
            boxes[i]->setChecked(true);
    }
}

bool TAyarlar_Form::BosKontrol() const
{
    const QList<const QLineEdit *> checked = {Edit8,    EditEgitimTuru,  EditBasTarihi, EditBitTarihi, EditTc,
                                              EditIsim, EditSertifikaNo, EditVerTarihi, EditGecTarihi, EditDogrulama};
    for (const QLineEdit *edit : checked) {
        if (edit->text().isEmpty())
            return true;
    }
    return false;
}

void TAyarlar_Form::Button3Click()
{
    if (BosKontrol()) {
        MessageBoxes::information(this, QStringLiteral("Excel Veri Sütunları Boş Bırakılamaz!"));
        return;
    }
    const QList<const QLineEdit *> edits = {Edit8,    EditEgitimTuru,  EditBasTarihi, EditBitTarihi, EditTc,
                                            EditIsim, EditSertifikaNo, EditVerTarihi, EditGecTarihi, EditDogrulama,
                                            EditEk1,  EditEk2,         EditEk3,       EditEk4};
    const QList<const QCheckBox *> boxes = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
    const QStringList &keys = ColumnMapping::keys();
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < edits.size(); ++i)
        values.append({keys[i], edits[i]->text()});
    for (int i = 0; i < boxes.size(); ++i)
        values.append({keys[edits.size() + i], boxes[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
    ColumnMapping::write(ColumnMapping::savePath(), values);
    MessageBoxes::information(this, QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!"));
}
