/*
 * Builds the settings dialog: a first tab of ten mapping edits plus four extra edits with their
 * Serbest Metin boxes, and a second tab for the account. Each edit gets an EditRules validator,
 * which filters only what comes into it; column edits also get ColumnKeys, which drops keys that
 * would type no letter. A programmatic show, or a return to the first tab, reloads every edit from
 * the mapping file through TabSheet1Show. Kaydet runs BosKontrol, then checks each field with
 * ColumnMapping::unusable, and writes all pairs with ColumnMapping::write. The global Ayarlar_Form
 * points at the live dialog while it exists.
 */
#include "Frm_Ayarlar_Form.h"

#include "AccountSettingsTab.h"
#include "ColumnMapping.h"
#include "Fonts.h"
#include "FormControls.h"
#include "IniText.h"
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
#include <QValidator>

// Set by the constructor to the dialog being built, and cleared by its destructor only while it
// still points there, so it is null once that dialog is gone.
TAyarlar_Form *Ayarlar_Form = nullptr;

namespace {

// A limit of 0 lets an edit take text of any length; EditRules checks for it before truncating.
constexpr int noLimit = 0;

// The rules of an edit, for whatever way text comes in: typed, pasted by any key or the context
// menu, dropped, or given by an input method. Every such change passes the edit's validator,
// which sees the whole new text; comparing it with the text before tells what came in, and only
// that part is filtered, so a value loaded from the file stays as it was.
class EditRules : public QValidator
{
public:
    enum class Kind { Digits, ColumnLetters, FreeText };

    // Parented to the edit, the validator is deleted along with it. m_previous must follow the
    // text after every change, which the textChanged connection does, including text that
    // showLoaded sets while no validator is installed.
    EditRules(Kind kind, int limit, QLineEdit *edit)
        : QValidator(edit)
        , m_kind(kind)
        , m_limit(limit)
        , m_previous(edit->text())
    {
        edit->setValidator(this);
        QObject::connect(edit, &QLineEdit::textChanged, this, [this](const QString &text) { m_previous = text; });
    }

    // The common start and end of the old and new text are found, and only the middle is treated
    // as new. For example, with before AB and input AxB: prefix 1, suffix 1, added x. A
    // ColumnLetters edit with limit 1 makes that X, and room = max(0, 1 - (3 - 1)) = 0, so nothing
    // is kept, the input goes back to AB and the cursor sits at 1.
    State validate(QString &input, int &position) const override
    {
        const QString &before = m_previous;
        qsizetype prefix = 0;
        const qsizetype shorter = qMin(before.size(), input.size());
        while (prefix < shorter && before.at(prefix) == input.at(prefix))
            ++prefix;
        qsizetype suffix = 0;
        // Bounding the suffix by shorter - prefix keeps the two from overlapping: before AA and
        // input AAA give prefix 2, suffix 0, added A.
        while (suffix < shorter - prefix
               && before.at(before.size() - 1 - suffix) == input.at(input.size() - 1 - suffix))
            ++suffix;
        const QString added = input.mid(prefix, input.size() - prefix - suffix);
        if (added.isEmpty())
            return Acceptable; // a deletion, or no change

        QString kept = filtered(added);
        if (m_limit != noLimit) {
            // Room is the limit minus the characters that were already there; if those alone reach
            // the limit, room is 0 and nothing new is kept.
            const qsizetype room = qMax<qsizetype>(0, m_limit - (input.size() - added.size()));
            kept.truncate(room);
        }
        // The text is rebuilt from the unchanged ends and the kept part, with the cursor after the
        // kept part. The result is always Acceptable, since nothing unwanted remains in it.
        input = input.left(prefix) + kept + input.right(suffix);
        position = int(prefix + kept.size());
        return Acceptable;
    }

private:
    QString filtered(const QString &added) const
    {
        // The column letters, Turkish ones too, blanks and the asterisk; a line break is no
        // blank here, since it would end the value in the mapping file.
        static const QRegularExpression letter(QStringLiteral("^[a-zA-ZğüşıöçĞÜŞİÖÇ\\s*]$"),
                                               QRegularExpression::CaseInsensitiveOption);
        QString result;
        switch (m_kind) {
        case Kind::Digits:
            // Only ASCII digits survive, so pasting 12a keeps 12.
            for (const QChar c : added) {
                if (c >= u'0' && c <= u'9')
                    result += c;
            }
            return result;
        case Kind::ColumnLetters:
            for (const QChar c : added) {
                // The unsafe test comes first because \s would also match a line break. Every kept
                // letter is then made upper case.
                if (!IniText::isUnsafe(c) && letter.match(QString(c)).hasMatch())
                    result += c;
            }
            return result.toUpper();
        case Kind::FreeText:
            break;
        }
        // Free text keeps whatever IniText::singleLine returns for the added part.
        return IniText::singleLine(added);
    }

    Kind m_kind;
    int m_limit;
    QString m_previous;
};

// The keys a column edit drops although they type no letter: Backspace and every key that types
// a control character, such as Ctrl+A, Ctrl+C, Ctrl+V, Ctrl+X and Ctrl+Z. Delete and the arrows
// type nothing and are left alone, and so are the keys that move the focus or close a dialog.
class ColumnKeys : public QObject
{
public:
    explicit ColumnKeys(QLineEdit *edit)
        : QObject(edit)
    {
        // The filter sees the edit's key presses before the edit does, and it is deleted with the
        // edit, which is its parent.
        edit->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject *, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        // Returning true swallows the event, so Backspace removes nothing in a column edit; the
        // focus and dialog keys are let through.
        switch (key->key()) {
        case Qt::Key_Backspace:
            return true;
        case Qt::Key_Tab:
        case Qt::Key_Backtab:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Escape:
            return false;
        default:
            break;
        }
        // Ctrl or Meta with A to Z is caught by key code as well as by its text, so the shortcut
        // is dropped whether or not the platform delivers it as a control character.
        const bool controlLetter = (key->modifiers() & (Qt::ControlModifier | Qt::MetaModifier))
            && key->key() >= Qt::Key_A && key->key() <= Qt::Key_Z;
        const bool controlCharacter = !key->text().isEmpty() && key->text().front().unicode() < 0x20;
        return controlLetter || controlCharacter;
    }
};

QCheckBox *freeTextBox(const char *name, int top, QWidget *parent)
{
    auto *box = new QCheckBox(QStringLiteral("Serbest Metin"), parent);
    box->setObjectName(QLatin1String(name));
    // x 470 puts the box to the right of the extra edit at the same height.
    box->move(470, top);
    box->adjustSize();
    return box;
}

} // namespace

// Members are initialised in the header's declaration order, so TabSheet1 exists before
// mappingEdit and freeTextBox place controls on it. TabSheet1 gets its parent when addTab adds it.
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
    // With WA_DeleteOnClose, closing through Kapat or the close box destroys the dialog, and its
    // destructor clears Ayarlar_Form.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(QStringLiteral("Ayarlar"));
    // With CustomizeWindowHint and only a title and close button, the window has no minimise,
    // maximise or help button. The fixed size matches the absolute positions used below.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(574, 444);

    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setGeometry(0, 8, 574, 435);
    PageControl1->tabBar()->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8, true));
    TabSheet1->setObjectName(QStringLiteral("TabSheet1"));
    TabSheet2->setObjectName(QStringLiteral("TabSheet2"));
    PageControl1->addTab(TabSheet1, ColumnMapping::settingsTab());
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
    // Labels are named Label1 to Label10 on the left and Label11 to Label14 on the right. Their
    // tops equal the edits' tops, which mappingEdit raises by 3 pixels.
    int number = 1;
    for (const auto &[text, top] : leftLabels)
        FormControls::label(nullptr, text, {32, top}, 10, true, TabSheet1)
            ->setObjectName(QStringLiteral("Label%1").arg(number++));
    for (const auto &[text, top] : rightLabels)
        FormControls::label(nullptr, text, {289, top}, 10, true, TabSheet1)
            ->setObjectName(QStringLiteral("Label%1").arg(number++));

    Image2->setObjectName(QStringLiteral("Image2"));
    Image2->setGeometry(360, 139, 153, 156);
    Image2->setScaledContents(true);
    Image2->setPixmap(SvgPictures::pixmap(QStringLiteral(":/images/excel_aktarim.svg"), Image2->size()));

    // Each Ek edit is followed by its own Serbest Metin box, and Kaydet and Kapat come last.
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

    // Returning to the first tab reloads all fourteen edits from the file, replacing any unsaved
    // text in them.
    connect(PageControl1, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 0)
            MessageBoxes::runCommand(this, [this] { TabSheet1Show(); });
    });
    connect(Button3, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { Button3Click(); }); });
    connect(Button4, &QPushButton::clicked, this, &QDialog::close);

    // Moves the dialog so its centre sits on the parent's centre; rect() starts at 0,0, so its
    // centre is half of the fixed 574 by 444 size.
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
    // Left edits sit at x 176 and are 81 wide; right ones sit at x 359 and are 108 wide. Using top
    // - 3 lines each edit up with its label.
    edit->setGeometry(leftColumn ? 176 : 359, top - 3, leftColumn ? 81 : 108, 21);
    const QString objectName = QLatin1String(name);
    // The kind is chosen by object name. Edit8 takes digits up to letterLimit. Each EditEk edit
    // takes free text of any length, whatever letterLimit says. Every other edit takes column
    // letters and also gets ColumnKeys.
    if (objectName == QLatin1String("Edit8")) {
        new EditRules(EditRules::Kind::Digits, letterLimit, edit);
    } else if (objectName.startsWith(QLatin1String("EditEk"))) {
        new EditRules(EditRules::Kind::FreeText, noLimit, edit);
    } else {
        new EditRules(EditRules::Kind::ColumnLetters, letterLimit, edit);
        new ColumnKeys(edit);
    }
    return edit;
}

void TAyarlar_Form::keyPressEvent(QKeyEvent *event)
{
    // Esc would drop what the operator typed; only "Kapat" and the close box close the dialog.
    if (event->matches(QKeySequence::Cancel)) {
        // Accepted and not passed on, so QDialog never rejects on Esc.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TAyarlar_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Spontaneous shows come from the window system, such as restoring a minimised window, and
    // they do not reload the tab.
    if (event->spontaneous())
        return;
    // Switching to tab 0 emits currentChanged, which loads the tab; calling TabSheet1Show here as
    // well would load it twice.
    if (PageControl1->currentIndex() != 0)
        PageControl1->setCurrentIndex(0); // loads the tab through currentChanged
    else
        MessageBoxes::runCommand(this, [this] { TabSheet1Show(); });
}

// A value from the file is shown as it stands ("Boş Geldi" in the start row, a lower-case
// column): the edit's rules are for what the operator brings in, and Qt would apply them to
// setText() too.
void TAyarlar_Form::showLoaded(QLineEdit *edit, const QString &text)
{
    const QValidator *rules = edit->validator();
    edit->setValidator(nullptr);
    edit->setText(text);
    // The validator is restored after setText, so text the operator brings in is filtered again.
    // textChanged still fires, which keeps EditRules' previous text equal to the loaded value.
    edit->setValidator(rules);
}

void TAyarlar_Form::TabSheet1Show()
{
    // Reads the file at ColumnMapping::defaultPath(); a missing file gives every field its
    // default.
    const ColumnMapping::File file;
    const QString missing = ColumnMapping::missingValue();
    const QList<QLineEdit *> columnEdits = {Edit8,    EditEgitimTuru,  EditBasTarihi, EditBitTarihi, EditTc,
                                            EditIsim, EditSertifikaNo, EditVerTarihi, EditGecTarihi, EditDogrulama};
    const QStringList &keys = ColumnMapping::keys();
    // Edits and keys pair by index, so Edit8 gets StartLine; a missing key shows Boş Geldi in its
    // edit.
    for (int i = 0; i < columnEdits.size(); ++i)
        showLoaded(columnEdits[i], file.value(keys[i], missing));
    const QList<QLineEdit *> extraEdits = {EditEk1, EditEk2, EditEk3, EditEk4};
    const QList<QCheckBox *> boxes = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
    for (int i = 0; i < 4; ++i) {
        // The extras read Coloum10 to Coloum13 (keys 10 to 13) with an empty default. A box is
        // ticked only when its EK value is exactly 1.
        showLoaded(extraEdits[i], file.value(QStringLiteral("Coloum%1").arg(10 + i), QString()));
        // Loading only ever ticks: a box the operator ticked stays ticked.
        if (file.value(QStringLiteral("EK%1").arg(1 + i), QString()) == QLatin1String("1"))
            boxes[i]->setChecked(true);
    }
}

bool TAyarlar_Form::BosKontrol() const
{
    const QList<const QLineEdit *> checked = {Edit8,    EditEgitimTuru,  EditBasTarihi, EditBitTarihi, EditTc,
                                              EditIsim, EditSertifikaNo, EditVerTarihi, EditGecTarihi, EditDogrulama};
    // Only a truly empty edit counts here: blanks or Boş Geldi pass, and unusable() judges them in
    // Button3Click.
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
    // The edits line up with keys 0 to 13, and the four boxes follow as keys 14 to 17.
    const QList<QLineEdit *> edits = {Edit8,    EditEgitimTuru,  EditBasTarihi, EditBitTarihi, EditTc,
                                      EditIsim, EditSertifikaNo, EditVerTarihi, EditGecTarihi, EditDogrulama,
                                      EditEk1,  EditEk2,         EditEk3,       EditEk4};
    const QList<const QCheckBox *> boxes = {CheckBox1, CheckBox2, CheckBox3, CheckBox4};
    const QStringList &keys = ColumnMapping::keys();
    // A mapping every import would stop on is not saved: the field is named as this tab shows
    // it, and the edit gets the focus.
    for (int i = 0; i < edits.size(); ++i) {
        // An extra field whose box is ticked holds fixed text and is not checked as a column.
        const bool fixedText = i >= 10 && boxes[i - 10]->isChecked();
        if (fixedText)
            continue;
        // For example, EditTc holding ÇA converts to Ç1 and fails to parse, so the message names
        // T.C. Zidizi No and gives the column-letter reason. An empty extra field whose box is not
        // ticked reports boş.
        const QString why = ColumnMapping::unusable(keys[i], edits[i]->text());
        if (why.isEmpty())
            continue;
        QString text = QStringLiteral("Ayarlar kaydedilmedi: \"%1\" %2; bu ayarla her aktarım daha ilk satırda durur.")
                           .arg(ColumnMapping::caption(keys[i]), why);
        // The hint depends on the field: the start row, one of the nine columns, or an extra field
        // that could be ticked instead.
        text += i == 0 ? QStringLiteral("\n\nVerinin başladığı satırın numarasını giriniz.")
            : i < 10   ? QStringLiteral("\n\nSütunun harfini (A ile Z arası) giriniz.")
                       : QStringLiteral("\n\nSütunun harfini giriniz ya da yanındaki \"Serbest Metin\" kutusunu "
                                          "işaretleyip yazılacak metni giriniz.");
        MessageBoxes::information(this, text);
        // The first failing field gets the focus, and nothing is written.
        edits[i]->setFocus();
        return;
    }
    QList<QPair<QString, QString>> values;
    for (int i = 0; i < edits.size(); ++i)
        values.append({keys[i], edits[i]->text()});
    for (int i = 0; i < boxes.size(); ++i)
        values.append({keys[edits.size() + i], boxes[i]->isChecked() ? QStringLiteral("1") : QStringLiteral("0")});
    // write throws OrvaError on an unsafe value or a failed save, so the confirmation appears only
    // after a successful write.
    ColumnMapping::write(ColumnMapping::savePath(), values);
    MessageBoxes::information(this, QStringLiteral("Satır / Sütun Ayarları Kayıt Edildi!"));
}
