/*
 * Builds the designer's two property panels: ObjectPanel edits the selected object's geometry,
 * content, font, paragraph and picture settings, and PagePanel edits the current page's paper and
 * margins and its current band. Each control's signal becomes a copy-change-store step on the
 * TemplateDocument (edit, applyFont, editPage, editBand), tagged with a merge key for its kind of
 * control. The document's changed signal then calls refresh, which writes the stored values back
 * into the controls. While refresh runs, m_refreshing is raised so those writes are not taken as
 * new edits. Rich text is edited in a QTextEdit instead, converted to and from the template's
 * paragraphs and spans by richTextToDocument and documentToRichText, and committed after every
 * editor change.
 */
#include "DesignerPanels.h"

#include "FileDialogs.h"
#include "MessageBoxes.h"
#include "OrvaError.h"

#include <QCheckBox>
#include <QColorDialog>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QFile>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QImage>
#include <QLineEdit>
#include <QLocale>
#include <QPageSize>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QVBoxLayout>

#include <cmath>

namespace {

// The character set travels with the formatting; Qt ignores it.
constexpr int charsetProperty = QTextFormat::UserProperty + 1;

// Alignment choices in combo order. Each entry's enum value is stored as the item's data, so the
// combo is read with currentData and set with findData rather than by index.
const QList<QPair<TextAlignment, QString>> &alignments()
{
    static const QList<QPair<TextAlignment, QString>> list {{TextAlignment::Left, QStringLiteral("Sola")},
                                                            {TextAlignment::Centre, QStringLiteral("Ortaya")},
                                                            {TextAlignment::Right, QStringLiteral("Sağa")},
                                                            {TextAlignment::Justify, QStringLiteral("İki yana")}};
    return list;
}

// Converts a template font to an editor character format. The charset goes into the user property
// so it survives a round trip through the rich text editor and comes back out in fontStyle.
QTextCharFormat charFormat(const FontStyle &font)
{
    QTextCharFormat format;
    format.setFontFamilies(QStringList {font.family});
    format.setFontPointSize(font.points);
    format.setFontWeight(font.bold ? QFont::Bold : QFont::Normal);
    format.setFontItalic(font.italic);
    format.setForeground(font.colour);
    format.setProperty(charsetProperty, font.charset);
    return format;
}

// Reads a character format back into a template font, starting from the default font so any
// attribute the format leaves unset keeps the default. A missing or empty family, a size of zero
// or less, or no foreground brush all leave the default value. Weight counts as bold only above
// Medium: DemiBold (600) gives bold, Medium (500) does not.
FontStyle fontStyle(const QTextCharFormat &format)
{
    FontStyle font = TemplateDocument::defaultFont();
    const QStringList families = format.fontFamilies().toStringList();
    if (!families.isEmpty() && !families.first().isEmpty())
        font.family = families.first();
    if (format.fontPointSize() > 0)
        font.points = format.fontPointSize();
    font.bold = format.fontWeight() > QFont::Medium;
    font.italic = format.fontItalic();
    if (format.foreground().style() != Qt::NoBrush)
        font.colour = format.foreground().color();
    if (format.hasProperty(charsetProperty))
        font.charset = format.stringProperty(charsetProperty);
    return font;
}

// Millimetres are shown and typed with the decimal comma, whatever the system's language:
// "210,00 mm", and "1,5" typed is one and a half.
QLocale millimetreLocale()
{
    return QLocale(QLocale::Turkish, QLocale::Turkey);
}

// Makes a millimetre spin box limited to MINIMUM..MAXIMUM, with two decimals, half-millimetre
// steps and the decimal-comma locale. With keyboard tracking off, valueChanged comes when the user
// presses Enter, leaves the box or steps with the arrows.
QDoubleSpinBox *millimetres(const char *name, double minimum, double maximum, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(minimum, maximum);
    box->setDecimals(2);
    box->setSingleStep(0.5);
    box->setSuffix(QStringLiteral(" mm"));
    box->setLocale(millimetreLocale());
    // A value is taken when it is complete, not at every keystroke.
    box->setKeyboardTracking(false);
    return box;
}

// Sets the object name and hands the widget back, so creating and naming a control fit in one
// expression.
template<typename T> T *named(T *widget, const char *name)
{
    widget->setObjectName(QLatin1String(name));
    return widget;
}

// Writes the value only when it differs. An unchanged value then emits no valueChanged, and the
// text the user is typing in the box is not rewritten.
void setValue(QDoubleSpinBox *box, double value)
{
    if (box->value() != value)
        box->setValue(value);
}

// Paper sizes offered in the page panel, in combo order. Both the combo and the matching of a
// page's paper against a named size walk this list.
const QList<QPageSize::PageSizeId> &papers()
{
    static const QList<QPageSize::PageSizeId> list {QPageSize::A4, QPageSize::A5,     QPageSize::A3,
                                                    QPageSize::B5, QPageSize::Letter, QPageSize::Legal};
    return list;
}

} // namespace

// Fills DOCUMENT from RICH, replacing whatever it held. A cleared document still has one empty
// block, so the first paragraph takes over that block and each later paragraph starts a new one.
// With no paragraphs the document is left with just that empty block.
void richTextToDocument(const RichTextObject &rich, QTextDocument &document)
{
    document.clear();
    document.setDefaultFont(QFont(TemplateDocument::defaultFont().family, int(TemplateDocument::defaultFont().points)));
    QTextCursor cursor(&document);
    bool first = true;
    for (const RichParagraph &paragraph : rich.paragraphs) {
        QTextBlockFormat block;
        block.setAlignment(toQtAlignment(paragraph.alignment));
        // The block's own character format comes from the first span, or from the default font for
        // a paragraph with no spans, so an empty paragraph still shows and takes typing in its
        // font.
        const QTextCharFormat start = paragraph.spans.isEmpty() ? charFormat(TemplateDocument::defaultFont())
                                                                : charFormat(paragraph.spans.first().font);
        if (first)
            cursor.setBlockFormat(block), cursor.setBlockCharFormat(start);
        else
            cursor.insertBlock(block, start);
        first = false;
        // Each span goes in with its own format, so a paragraph of two spans in different fonts
        // gives two differently formatted runs of text.
        for (const RichSpan &span : paragraph.spans)
            cursor.insertText(span.text, charFormat(span.font));
    }
}

// Reads DOCUMENT back into paragraphs: one paragraph per block and one span per fragment. A
// document always holds at least one block, so an empty editor gives one paragraph with no spans.
QList<RichParagraph> documentToRichText(const QTextDocument &document)
{
    QList<RichParagraph> paragraphs;
    for (QTextBlock block = document.begin(); block.isValid(); block = block.next()) {
        RichParagraph paragraph;
        paragraph.alignment = fromQtAlignment(block.blockFormat().alignment());
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            QString text = fragment.text();
            // A soft line break has no place in a span; embedded objects print nothing.
            text.replace(QChar::LineSeparator, QLatin1Char(' '));
            text.remove(QChar::ObjectReplacementCharacter);
            if (text.isEmpty())
                continue;
            const FontStyle font = fontStyle(fragment.charFormat());
            // Neighbouring fragments whose fonts compare equal are joined: "ab" and "cd" in the
            // same font become one span "abcd". Fragments that differ only in attributes FontStyle
            // does not keep also collapse into one span this way.
            if (!paragraph.spans.isEmpty() && paragraph.spans.last().font == font)
                paragraph.spans.last().text += text;
            else
                paragraph.spans.append({text, font});
        }
        paragraphs.append(paragraph);
    }
    return paragraphs;
}

// Builds the panel's groups, giving each control an object name, then connects each control to an
// edit of the object in m_ref. Which groups and rows are visible depends on the object's kind and
// is switched in refresh.
ObjectPanel::ObjectPanel(TemplateDocument *document, FieldChoices fields, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("objectPanel"));
    setLocale(millimetreLocale());
    auto *layout = new QVBoxLayout(this);

    auto *geometryGroup = named(new QGroupBox(tr("Nesne"), this), "geometryGroup");
    auto *geometry = new QFormLayout(geometryGroup);
    nameEdit = named(new QLineEdit(geometryGroup), "nameEdit");
    leftEdit = millimetres("leftEdit", -1000, 1000, geometryGroup);
    topEdit = millimetres("topEdit", -1000, 1000, geometryGroup);
    widthEdit = millimetres("widthEdit", 0.5, 2000, geometryGroup);
    heightEdit = millimetres("heightEdit", 0.5, 2000, geometryGroup);
    geometry->addRow(tr("Ad"), nameEdit);
    geometry->addRow(tr("Sol"), leftEdit);
    geometry->addRow(tr("Üst"), topEdit);
    geometry->addRow(tr("Genişlik"), widthEdit);
    geometry->addRow(tr("Yükseklik"), heightEdit);
    layout->addWidget(geometryGroup);

    contentGroup = named(new QGroupBox(tr("İçerik"), this), "contentGroup");
    auto *content = new QVBoxLayout(contentGroup);
    textContent = named(new QPlainTextEdit(contentGroup), "textContent");
    textContent->setTabChangesFocus(true);
    richContent = named(new QTextEdit(contentGroup), "richContent");
    // Pasted text arrives without its formatting, so formatting enters only through the panel's
    // font and paragraph controls.
    richContent->setAcceptRichText(false);
    richContent->setTabChangesFocus(true);
    qrExpression = named(new QLineEdit(contentGroup), "qrExpression");
    qrExpression->setPlaceholderText(QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">"));
    auto *pickerRow = new QHBoxLayout;
    fieldPicker = named(new QComboBox(contentGroup), "fieldPicker");
    // The field lists hold "dataset.field" names. insertField and the picture handlers split them
    // at the dot.
    fieldPicker->addItems(fields);
    insertFieldButton = named(new QPushButton(tr("Alan Ekle"), contentGroup), "insertFieldButton");
    pickerRow->addWidget(fieldPicker, 1);
    pickerRow->addWidget(insertFieldButton);
    content->addWidget(textContent);
    content->addWidget(richContent);
    content->addWidget(qrExpression);
    content->addLayout(pickerRow);
    layout->addWidget(contentGroup);

    fontGroup = named(new QGroupBox(tr("Yazı Tipi"), this), "fontGroup");
    auto *fontForm = new QFormLayout(fontGroup);
    fontFamily = named(new QComboBox(fontGroup), "fontFamily");
    fontFamily->setEditable(true);
    fontFamily->addItems({QStringLiteral("Arial"), QStringLiteral("Times New Roman"), QStringLiteral("Tahoma"),
                          QStringLiteral("Courier New"), QStringLiteral("Verdana")});
    fontSize = named(new QDoubleSpinBox(fontGroup), "fontSize");
    fontSize->setRange(1, 400);
    fontSize->setDecimals(1);
    fontSize->setSuffix(QStringLiteral(" pt"));
    fontSize->setKeyboardTracking(false);
    auto *styleRow = new QHBoxLayout;
    fontBold = named(new QCheckBox(tr("Kalın"), fontGroup), "fontBold");
    fontItalic = named(new QCheckBox(tr("İtalik"), fontGroup), "fontItalic");
    fontColour = named(new QPushButton(tr("Renk…"), fontGroup), "fontColour");
    styleRow->addWidget(fontBold);
    styleRow->addWidget(fontItalic);
    styleRow->addWidget(fontColour);
    fontForm->addRow(tr("Yazı tipi"), fontFamily);
    fontForm->addRow(tr("Boyut"), fontSize);
    fontForm->addRow(styleRow);
    layout->addWidget(fontGroup);

    paragraphGroup = named(new QGroupBox(tr("Paragraf"), this), "paragraphGroup");
    auto *paragraphForm = new QFormLayout(paragraphGroup);
    alignment = named(new QComboBox(paragraphGroup), "alignment");
    for (const auto &entry : alignments())
        alignment->addItem(entry.second, int(entry.first));
    // Line spacing may be negative, down to -50 mm, and steps by a tenth of a millimetre like the
    // insets.
    lineSpacing = millimetres("lineSpacing", -50, 50, paragraphGroup);
    lineSpacing->setSingleStep(0.1);
    insetLeft = millimetres("insetLeft", 0, 100, paragraphGroup);
    insetTop = millimetres("insetTop", 0, 100, paragraphGroup);
    insetRight = millimetres("insetRight", 0, 100, paragraphGroup);
    for (QDoubleSpinBox *inset : {insetLeft, insetTop, insetRight})
        inset->setSingleStep(0.1);
    wordWrap = named(new QCheckBox(tr("Satır kaydır"), paragraphGroup), "wordWrap");
    dateFormat = named(new QComboBox(paragraphGroup), "dateFormat");
    dateFormat->setEditable(true);
    // The empty first entry lets a text object have no date format.
    dateFormat->addItems({QString(), QStringLiteral("dd.mm.yyyy"), QStringLiteral("dd\"/\"mm\"/\"yyyy"),
                          QStringLiteral("d mmmm yyyy"), QStringLiteral("dd.mm.yy")});
    dateFormat->lineEdit()->setPlaceholderText(QStringLiteral("dd.mm.yyyy"));
    paragraphForm->addRow(tr("Hizalama"), alignment);
    paragraphForm->addRow(tr("Satır aralığı"), lineSpacing);
    paragraphForm->addRow(tr("Sol boşluk"), insetLeft);
    paragraphForm->addRow(tr("Üst boşluk"), insetTop);
    paragraphForm->addRow(tr("Sağ boşluk"), insetRight);
    shrinkToFit = named(new QCheckBox(tr("Sığmazsa küçült"), paragraphGroup), "shrinkToFit");
    shrinkToFit->setToolTip(tr("Kutusuna sığmayan metnin yazısı, sığana dek adım adım küçülür."));
    // The minimum scale is shown as a whole percent from 10 to 100. The model keeps it as a
    // fraction, so 75 % is 0.75.
    shrinkMinimum = named(new QSpinBox(paragraphGroup), "shrinkMinimum");
    shrinkMinimum->setRange(10, 100);
    shrinkMinimum->setSingleStep(5);
    shrinkMinimum->setPrefix(QStringLiteral("%"));
    shrinkMinimum->setKeyboardTracking(false);
    shrinkMinimum->setToolTip(tr("Yazının küçülebileceği en küçük boy, tasarım boyunun yüzdesi."));
    paragraphForm->addRow(wordWrap);
    paragraphForm->addRow(tr("Tarih biçimi"), dateFormat);
    paragraphForm->addRow(shrinkToFit);
    paragraphForm->addRow(tr("En küçük boy"), shrinkMinimum);
    layout->addWidget(paragraphGroup);

    pictureGroup = named(new QGroupBox(tr("Resim"), this), "pictureGroup");
    auto *pictureForm = new QFormLayout(pictureGroup);
    pictureSource = named(new QComboBox(pictureGroup), "pictureSource");
    pictureSource->addItems({tr("Dosyadan (şablonda saklı)"), tr("Veri alanından")});
    pictureField = named(new QComboBox(pictureGroup), "pictureField");
    pictureField->addItems(fields);
    loadPictureButton = named(new QPushButton(tr("Resim Dosyası Seç…"), pictureGroup), "loadPictureButton");
    fitBoxToPicture = named(new QPushButton(tr("Kutuyu Resme Uydur"), pictureGroup), "fitBoxToPicture");
    fitBoxToPicture->setToolTip(tr("Yüksekliği, genişlik korunarak resmin oranına getirir."));
    pictureSmooth = named(new QCheckBox(tr("Yumuşak ölçekle"), pictureGroup), "pictureSmooth");
    // Opacity is a fraction from 0 to 1, shown with three decimals.
    pictureOpacity = named(new QDoubleSpinBox(pictureGroup), "pictureOpacity");
    pictureOpacity->setRange(0, 1);
    pictureOpacity->setDecimals(3);
    pictureOpacity->setSingleStep(0.05);
    pictureOpacity->setKeyboardTracking(false);
    pictureForm->addRow(tr("Kaynak"), pictureSource);
    pictureForm->addRow(tr("Alan"), pictureField);
    pictureForm->addRow(loadPictureButton);
    pictureForm->addRow(fitBoxToPicture);
    pictureForm->addRow(pictureSmooth);
    pictureForm->addRow(tr("Opaklık"), pictureOpacity);
    layout->addWidget(pictureGroup);
    layout->addStretch(1);

    // Geometry and name.
    connect(nameEdit, &QLineEdit::editingFinished, this, [this] {
        // Taken on editingFinished, not at every keystroke. A name that trims to empty leaves the
        // object's name as it was.
        const QString name = nameEdit->text().trimmed();
        edit(TemplateDocument::MergeName, tr("Ad"), [&](ReportObject &object) {
            if (!name.isEmpty())
                object.name = name;
        });
    });
    // Connects a geometry spin box to one side of the box. SET either moves the box (moveLeft and
    // moveTop keep width and height) or resizes it (setWidth and setHeight keep left and top). For
    // a box at 10,20 sized 40×15, left 12 gives 12,20 40×15 and width 30 gives 10,20 30×15. All
    // four boxes share MergeGeometry.
    auto geometryEdit = [this](QDoubleSpinBox *box, void (*set)(QRectF &, double)) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, set](double value) {
            edit(TemplateDocument::MergeGeometry, tr("Konum ve boyut"),
                 [&](ReportObject &object) { set(object.box, roundMillimetres(value)); });
        });
    };
    geometryEdit(leftEdit, [](QRectF &box, double v) { box.moveLeft(v); });
    geometryEdit(topEdit, [](QRectF &box, double v) { box.moveTop(v); });
    geometryEdit(widthEdit, [](QRectF &box, double v) { box.setWidth(v); });
    geometryEdit(heightEdit, [](QRectF &box, double v) { box.setHeight(v); });

    // Content.
    connect(textContent, &QPlainTextEdit::textChanged, this, [this] {
        // Each keystroke commits the whole text under MergeText. Objects that are not text objects
        // are copied back unchanged.
        const QString text = textContent->toPlainText();
        edit(TemplateDocument::MergeText, tr("Metin"), [&](ReportObject &object) {
            if (auto *memo = std::get_if<TextObject>(&object.content))
                memo->text = text;
        });
    });
    // Any change in the rich editor is committed as the object's paragraphs, including formatting
    // applied by the font and alignment controls, since QTextEdit's textChanged also fires for
    // format changes.
    connect(richContent, &QTextEdit::textChanged, this, [this] { commitRichText(); });
    connect(richContent, &QTextEdit::currentCharFormatChanged, this, [this](const QTextCharFormat &format) {
        // When the cursor moves onto text with another format, the font controls follow it.
        // refreshFontControls raises m_refreshing, so setting those controls does not apply the
        // font back.
        const ReportObject *object = m_document->object(m_ref);
        if (!m_refreshing && object && std::holds_alternative<RichTextObject>(object->content))
            refreshFontControls(fontStyle(format));
    });
    connect(richContent, &QTextEdit::cursorPositionChanged, this, [this] {
        if (m_refreshing || !m_document->object(m_ref))
            return;
        // The blocker stops the combo's currentIndexChanged, which would otherwise merge the shown
        // alignment back into the block.
        const QSignalBlocker blocker(alignment);
        alignment->setCurrentIndex(
            alignment->findData(int(fromQtAlignment(richContent->textCursor().blockFormat().alignment()))));
    });
    // textEdited fires only for the user's typing, so setText in refresh does not commit.
    // insertField emits it by hand to commit its own change.
    connect(qrExpression, &QLineEdit::textEdited, this, [this](const QString &text) {
        edit(TemplateDocument::MergeQr, tr("QR kod"), [&](ReportObject &object) {
            if (auto *qr = std::get_if<QrCodeObject>(&object.content))
                qr->expression = text;
        });
    });
    connect(insertFieldButton, &QPushButton::clicked, this, [this] { insertField(); });

    // Font: the whole text object, or the selected characters of a rich text.
    connect(fontFamily, &QComboBox::currentTextChanged, this, [this](const QString &family) {
        // An empty family, as while the editable combo is being cleared, is ignored.
        if (family.trimmed().isEmpty())
            return;
        applyFont(
            TemplateDocument::MergeFontFamily, [&](FontStyle &font) { font.family = family.trimmed(); },
            [&](QTextCharFormat &format) { format.setFontFamilies(QStringList {family.trimmed()}); });
    });
    connect(fontSize, &QDoubleSpinBox::valueChanged, this, [this](double points) {
        applyFont(
            TemplateDocument::MergeFontSize, [&](FontStyle &font) { font.points = points; },
            [&](QTextCharFormat &format) { format.setFontPointSize(points); });
    });
    connect(fontBold, &QCheckBox::toggled, this, [this](bool on) {
        applyFont(
            TemplateDocument::MergeFontBold, [&](FontStyle &font) { font.bold = on; },
            [&](QTextCharFormat &format) { format.setFontWeight(on ? QFont::Bold : QFont::Normal); });
    });
    connect(fontItalic, &QCheckBox::toggled, this, [this](bool on) {
        applyFont(
            TemplateDocument::MergeFontItalic, [&](FontStyle &font) { font.italic = on; },
            [&](QTextCharFormat &format) { format.setFontItalic(on); });
    });
    connect(fontColour, &QPushButton::clicked, this, [this] {
        QColorDialog dialog(this);
        dialog.setObjectName(QStringLiteral("colourDialog"));
        dialog.setOption(QColorDialog::DontUseNativeDialog);
        // Cancelling the dialog leaves the font untouched.
        if (dialog.exec() != QDialog::Accepted)
            return;
        const QColor colour = dialog.selectedColor();
        applyFont(
            TemplateDocument::MergeFontColour, [&](FontStyle &font) { font.colour = colour; },
            [&](QTextCharFormat &format) { format.setForeground(colour); });
    });

    // Paragraph.
    connect(alignment, &QComboBox::currentIndexChanged, this, [this] {
        const auto value = TextAlignment(alignment->currentData().toInt());
        const ReportObject *object = m_document->object(m_ref);
        if (m_refreshing || !object)
            return;
        // For rich text the alignment goes into the block or blocks under the editor's cursor and
        // reaches the template through textChanged and commitRichText. For a plain text object it
        // is set on the object directly.
        if (std::holds_alternative<RichTextObject>(object->content)) {
            QTextBlockFormat format;
            format.setAlignment(toQtAlignment(value));
            richContent->textCursor().mergeBlockFormat(format);
            return;
        }
        edit(TemplateDocument::MergeAlignment, tr("Hizalama"), [&](ReportObject &changed) {
            if (auto *memo = std::get_if<TextObject>(&changed.content))
                memo->alignment = value;
        });
    });
    // Connects a paragraph spin box. SET writes either the line spacing or one inset, for a text
    // object or a rich text. The three insets share MergeInsets; line spacing has its own key.
    auto paragraphEdit = [this](QDoubleSpinBox *box, int key, void (*set)(double &, TextInsets &, double)) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, key, set](double value) {
            edit(key, tr("Paragraf"), [&](ReportObject &object) {
                value = roundMillimetres(value);
                if (auto *memo = std::get_if<TextObject>(&object.content))
                    set(memo->lineSpacing, memo->insets, value);
                else if (auto *rich = std::get_if<RichTextObject>(&object.content))
                    set(rich->lineSpacing, rich->insets, value);
            });
        });
    };
    paragraphEdit(lineSpacing, TemplateDocument::MergeLineSpacing,
                  [](double &spacing, TextInsets &, double v) { spacing = v; });
    paragraphEdit(insetLeft, TemplateDocument::MergeInsets, [](double &, TextInsets &i, double v) { i.left = v; });
    paragraphEdit(insetTop, TemplateDocument::MergeInsets, [](double &, TextInsets &i, double v) { i.top = v; });
    paragraphEdit(insetRight, TemplateDocument::MergeInsets, [](double &, TextInsets &i, double v) { i.right = v; });
    connect(wordWrap, &QCheckBox::toggled, this, [this](bool on) {
        edit(TemplateDocument::MergeWrap, tr("Satır kaydır"), [&](ReportObject &object) {
            if (auto *memo = std::get_if<TextObject>(&object.content))
                memo->wordWrap = on;
        });
    });
    connect(dateFormat, &QComboBox::currentTextChanged, this, [this](const QString &format) {
        edit(TemplateDocument::MergeDateFormat, tr("Tarih biçimi"), [&](ReportObject &object) {
            if (auto *memo = std::get_if<TextObject>(&object.content))
                memo->dateFormat = format;
        });
    });

    // Shared by both shrink controls: CHANGE is applied to the shrink settings of a text or rich
    // text object, and other kinds are copied back unchanged.
    const auto editShrink = [this](const std::function<void(ShrinkToFit &)> &change) {
        edit(TemplateDocument::MergeShrink, tr("Sığmazsa küçült"), [&](ReportObject &object) {
            if (auto *memo = std::get_if<TextObject>(&object.content))
                change(memo->shrink);
            else if (auto *rich = std::get_if<RichTextObject>(&object.content))
                change(rich->shrink);
        });
    };
    connect(shrinkToFit, &QCheckBox::toggled, this,
            [editShrink](bool on) { editShrink([on](ShrinkToFit &shrink) { shrink.enabled = on; }); });
    // The percent becomes a fraction: 80 gives a minimum scale of 0.8.
    connect(shrinkMinimum, &QSpinBox::valueChanged, this, [editShrink](int percent) {
        editShrink([percent](ShrinkToFit &shrink) { shrink.minimumScale = percent / 100.0; });
    });

    // Picture.
    connect(pictureSource, &QComboBox::activated, this, [this](int index) {
        // A source change acts only when it differs from the picture's current kind; choosing the
        // same source does nothing.
        const ReportObject *object = m_document->object(m_ref);
        if (!object)
            return;
        const auto *picture = std::get_if<PictureObject>(&object->content);
        if (index == 0 && picture && picture->isFieldPicture()) {
            // A fixed picture needs its file: without one the source stays as it was.
            MessageBoxes::runCommand(this, [this] { choosePictureFile(); });
            // refresh sets the combo back to the picture's actual source, so a cancelled or failed
            // file choice shows the data field source again.
            refresh();
        } else if (index == 1 && picture && !picture->isFieldPicture()) {
            // Switching to a data field drops the stored file bytes and image. The picked
            // "dataset.field" entry is split, and an entry without a dot leaves the field empty.
            const QStringList field = pictureField->currentText().split(QLatin1Char('.'));
            edit(TemplateDocument::MergePicture, tr("Resim kaynağı"), [&](ReportObject &changed) {
                auto &target = std::get<PictureObject>(changed.content);
                target.data.clear();
                target.image = QImage();
                target.dataset = field.value(0);
                target.field = field.value(1);
            });
        }
    });
    connect(pictureField, &QComboBox::activated, this, [this] {
        const QStringList field = pictureField->currentText().split(QLatin1Char('.'));
        edit(TemplateDocument::MergePicture, tr("Resim alanı"), [&](ReportObject &object) {
            auto *picture = std::get_if<PictureObject>(&object.content);
            // The field changes only for a picture already taken from a field; a fixed picture
            // keeps its file.
            if (picture && picture->isFieldPicture()) {
                picture->dataset = field.value(0);
                picture->field = field.value(1);
            }
        });
    });
    connect(loadPictureButton, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { choosePictureFile(); }); });
    connect(fitBoxToPicture, &QPushButton::clicked, this, [this] {
        edit(TemplateDocument::NoMerge, tr("Kutuyu resme uydur"), [&](ReportObject &object) {
            const auto *picture = std::get_if<PictureObject>(&object.content);
            // The new height is width × image height / image width. A 50 mm wide box with a
            // 400×200 pixel image becomes 25 mm high. A null or zero-width image leaves the box as
            // it was.
            if (picture && !picture->image.isNull() && picture->image.width() > 0)
                object.box.setHeight(
                    roundMillimetres(object.box.width() * picture->image.height() / picture->image.width()));
        });
    });
    connect(pictureSmooth, &QCheckBox::toggled, this, [this](bool on) {
        edit(TemplateDocument::MergePicture, tr("Yumuşak ölçekle"), [&](ReportObject &object) {
            if (auto *picture = std::get_if<PictureObject>(&object.content))
                picture->smooth = on;
        });
    });
    connect(pictureOpacity, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        edit(TemplateDocument::MergePicture, tr("Opaklık"), [&](ReportObject &object) {
            if (auto *picture = std::get_if<PictureObject>(&object.content))
                picture->opacity = value;
        });
    });

    // Every document change, the panel's own edits included, flows back into the controls through
    // refresh.
    connect(m_document, &TemplateDocument::changed, this, [this] { refresh(); });
    // Starts with no object, so the panel is disabled and its fields are cleared.
    setTarget({});
}

// Common path of the object edits: copy the object in m_ref, let CHANGE alter the copy, and store
// it with MERGEKEY and the description "<object name>: TEXT". Returns without storing while
// refresh is writing into the controls or when m_ref names no object.
template<typename Change> void ObjectPanel::edit(int mergeKey, const QString &text, Change change)
{
    if (m_refreshing)
        return;
    const ReportObject *object = m_document->object(m_ref);
    if (!object)
        return;
    ReportObject changed = *object;
    change(changed);
    m_document->setObject(m_ref, changed, mergeKey, QStringLiteral("%1: %2").arg(object->name, text));
}

// For rich text the change is merged into the editor as a character format, so only the attributes
// FORMAT sets change, and commitRichText then stores it. For a text object CHANGE alters its font
// through edit; other kinds are copied back unchanged.
void ObjectPanel::applyFont(int mergeKey, const std::function<void(FontStyle &)> &change,
                            const std::function<void(QTextCharFormat &)> &rich)
{
    const ReportObject *object = m_document->object(m_ref);
    if (m_refreshing || !object)
        return;
    if (std::holds_alternative<RichTextObject>(object->content)) {
        // The selected characters, or the whole text when nothing is selected.
        QTextCursor cursor = richContent->textCursor();
        if (!cursor.hasSelection())
            cursor.select(QTextCursor::Document);
        QTextCharFormat format;
        rich(format);
        cursor.mergeCharFormat(format);
        return;
    }
    edit(mergeKey, tr("Yazı tipi"), [&](ReportObject &changed) {
        if (auto *memo = std::get_if<TextObject>(&changed.content))
            change(memo->font);
    });
}

// Converts the whole editor, not just the changed part, and stores it through edit. It is
// therefore skipped while refresh loads the editor.
void ObjectPanel::commitRichText()
{
    const QList<RichParagraph> paragraphs = documentToRichText(*richContent->document());
    edit(TemplateDocument::MergeRichText, tr("Zengin metin"), [&](ReportObject &object) {
        if (auto *rich = std::get_if<RichTextObject>(&object.content))
            rich->paragraphs = paragraphs;
    });
}

// Inserts a reference to the picked field. "dataset.FIELD" becomes [dataset."FIELD"] at the cursor
// in text and rich text, and <dataset."FIELD"> replaces a QR expression. A pick without exactly
// one dot does nothing.
void ObjectPanel::insertField()
{
    const ReportObject *object = m_document->object(m_ref);
    const QStringList field = fieldPicker->currentText().split(QLatin1Char('.'));
    if (!object || field.size() != 2)
        return;
    const QString reference = QStringLiteral("%1.\"%2\"").arg(field[0], field[1]);
    if (std::holds_alternative<TextObject>(object->content)) {
        // Inserting into the editor fires its textChanged, which commits the text.
        textContent->insertPlainText(QLatin1Char('[') + reference + QLatin1Char(']'));
        textContent->setFocus();
    } else if (std::holds_alternative<RichTextObject>(object->content)) {
        richContent->insertPlainText(QLatin1Char('[') + reference + QLatin1Char(']'));
        richContent->setFocus();
    } else if (std::holds_alternative<QrCodeObject>(object->content)) {
        qrExpression->setText(QLatin1Char('<') + reference + QLatin1Char('>'));
        // Emitted by hand because setText does not emit textEdited.
        Q_EMIT qrExpression->textEdited(qrExpression->text());
    }
}

// Loads PATH into the picture as a fixed file. Throws OrvaError when the file cannot be opened, or
// when its bytes do not decode or do not begin with a JPEG or PNG signature. On success the raw
// bytes and the decoded image are stored, and the dataset and field are cleared.
void ObjectPanel::loadPictureFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(tr("Resim dosyası açılamadı: %1 (%2).").arg(path, file.errorString()));
    const QByteArray data = file.readAll();
    const QImage image = QImage::fromData(data);
    // The template stores the file as it is; only JPEG and PNG are read back.
    const bool jpeg = data.startsWith("\xFF\xD8\xFF");
    const bool png = data.startsWith("\x89PNG");
    if (image.isNull() || !(jpeg || png))
        throw OrvaError(tr("Resim dosyası okunamadı: %1 (JPEG ya da PNG olmalı).").arg(path));
    edit(TemplateDocument::NoMerge, tr("Resim dosyası"), [&](ReportObject &object) {
        if (auto *picture = std::get_if<PictureObject>(&object.content)) {
            picture->data = data;
            picture->image = image;
            picture->dataset.clear();
            picture->field.clear();
        }
    });
}

// Returns false when the dialog is cancelled. Errors from loadPictureFile go up to the caller, and
// both callers here wrap it in MessageBoxes::runCommand.
bool ObjectPanel::choosePictureFile()
{
    const QString file = FileDialogs::openFile(this, FileDialogs::Kind::Picture, tr("Resim Dosyası Seç"),
                                               tr("Resimler (*.jpg *.jpeg *.png)"), "pictureFileDialog");
    if (file.isEmpty())
        return false;
    loadPictureFile(file);
    return true;
}

// m_ref is set before refresh so the controls show the new target.
void ObjectPanel::setTarget(ObjectRef ref)
{
    m_ref = ref;
    refresh();
}

// Saves m_refreshing and restores it afterwards, because this runs both inside refresh, where the
// flag is already raised, and from the editor's format signal, where it must be lowered again.
// Colour has no control to refresh, since it is chosen with a button.
void ObjectPanel::refreshFontControls(const FontStyle &font)
{
    const bool was = m_refreshing;
    m_refreshing = true;
    if (fontFamily->currentText() != font.family)
        fontFamily->setCurrentText(font.family);
    setValue(fontSize, font.points);
    fontBold->setChecked(font.bold);
    fontItalic->setChecked(font.italic);
    m_refreshing = was;
}

// A scale of 0.75 shows as 75 through lround. The minimum box is enabled only while shrinking is
// on.
void ObjectPanel::refreshShrink(const ShrinkToFit &shrink)
{
    shrinkToFit->setChecked(shrink.enabled);
    shrinkMinimum->setValue(int(std::lround(shrink.minimumScale * 100)));
    shrinkMinimum->setEnabled(shrink.enabled);
}

// Writes the object in m_ref into the controls. m_refreshing stays raised for the whole pass, so
// every signal those writes trigger is dropped by edit and the other handlers. It is lowered again
// on both exits.
void ObjectPanel::refresh()
{
    const ReportObject *object = m_document->object(m_ref);
    setEnabled(object != nullptr);
    m_refreshing = true;
    const bool text = object && std::holds_alternative<TextObject>(object->content);
    const bool rich = object && std::holds_alternative<RichTextObject>(object->content);
    const bool picture = object && std::holds_alternative<PictureObject>(object->content);
    const bool qr = object && std::holds_alternative<QrCodeObject>(object->content);
    // With no object, the text, font and paragraph groups stay visible but disabled, so the empty
    // panel keeps its layout.
    contentGroup->setVisible(text || rich || qr || !object);
    textContent->setVisible(text || !object);
    richContent->setVisible(rich);
    qrExpression->setVisible(qr);
    fontGroup->setVisible(text || rich || !object);
    paragraphGroup->setVisible(text || rich || !object);
    wordWrap->setVisible(!rich);
    dateFormat->setVisible(!rich);
    // setRowVisible hides the date format row's label as well as the combo.
    if (auto *form = qobject_cast<QFormLayout *>(paragraphGroup->layout()))
        form->setRowVisible(dateFormat, !rich);
    pictureGroup->setVisible(picture);

    if (!object) {
        nameEdit->clear();
        textContent->clear();
        m_refreshing = false;
        return;
    }
    // The name is set only when it differs, so a name the user is editing keeps its cursor.
    if (nameEdit->text() != object->name)
        nameEdit->setText(object->name);
    setValue(leftEdit, object->box.left());
    setValue(topEdit, object->box.top());
    setValue(widthEdit, object->box.width());
    setValue(heightEdit, object->box.height());

    if (const auto *memo = std::get_if<TextObject>(&object->content)) {
        // The editor the user types in already holds the text: leave its cursor alone.
        if (textContent->toPlainText() != memo->text)
            textContent->setPlainText(memo->text);
        refreshFontControls(memo->font);
        alignment->setCurrentIndex(alignment->findData(int(memo->alignment)));
        setValue(lineSpacing, memo->lineSpacing);
        setValue(insetLeft, memo->insets.left);
        setValue(insetTop, memo->insets.top);
        setValue(insetRight, memo->insets.right);
        wordWrap->setChecked(memo->wordWrap);
        if (dateFormat->currentText() != memo->dateFormat)
            dateFormat->setCurrentText(memo->dateFormat);
        refreshShrink(memo->shrink);
    } else if (const auto *richText = std::get_if<RichTextObject>(&object->content)) {
        // The editor is reloaded only when its content differs from the stored paragraphs, so an
        // edit the user just made, which already matches, leaves the editor alone. The cursor
        // position is then put back, clamped to characterCount() - 1 because the count includes
        // the closing paragraph separator: an empty editor has count 1, which gives position 0.
        if (documentToRichText(*richContent->document()) != richText->paragraphs) {
            const int position = richContent->textCursor().position();
            richTextToDocument(*richText, *richContent->document());
            QTextCursor cursor = richContent->textCursor();
            cursor.setPosition(std::min(position, richContent->document()->characterCount() - 1));
            richContent->setTextCursor(cursor);
        }
        // The font and alignment controls show the format at the cursor rather than one value for
        // the whole object.
        refreshFontControls(fontStyle(richContent->textCursor().charFormat()));
        alignment->setCurrentIndex(
            alignment->findData(int(fromQtAlignment(richContent->textCursor().blockFormat().alignment()))));
        setValue(lineSpacing, richText->lineSpacing);
        setValue(insetLeft, richText->insets.left);
        setValue(insetTop, richText->insets.top);
        setValue(insetRight, richText->insets.right);
        refreshShrink(richText->shrink);
    } else if (const auto *image = std::get_if<PictureObject>(&object->content)) {
        pictureSource->setCurrentIndex(image->isFieldPicture() ? 1 : 0);
        // Matching ignores case through MatchFixedString. A field missing from the list leaves the
        // combo where it was.
        const int field =
            pictureField->findText(QStringLiteral("%1.%2").arg(image->dataset, image->field), Qt::MatchFixedString);
        if (field >= 0)
            pictureField->setCurrentIndex(field);
        pictureField->setEnabled(image->isFieldPicture());
        // Fitting the box needs the stored image, so only fixed pictures can use it.
        fitBoxToPicture->setEnabled(!image->isFieldPicture());
        pictureSmooth->setChecked(image->smooth);
        setValue(pictureOpacity, image->opacity);
    } else if (const auto *code = std::get_if<QrCodeObject>(&object->content)) {
        if (qrExpression->text() != code->expression)
            qrExpression->setText(code->expression);
    }
    m_refreshing = false;
}

// Builds the page and band groups. Page controls change the PageSettings of m_page through
// editPage, and band controls change band m_band through editBand.
PagePanel::PagePanel(TemplateDocument *document, QStringList datasets, QWidget *parent)
    : QWidget(parent)
    , m_document(document)
{
    setObjectName(QStringLiteral("pagePanel"));
    setLocale(millimetreLocale());
    auto *layout = new QVBoxLayout(this);
    auto *pageGroup = named(new QGroupBox(tr("Sayfa"), this), "pageGroup");
    auto *pageForm = new QFormLayout(pageGroup);
    paperSize = named(new QComboBox(pageGroup), "paperSize");
    for (QPageSize::PageSizeId id : papers()) {
        const QPageSize size(id);
        const QSizeF mm = size.size(QPageSize::Millimeter);
        // Each paper is listed with its size in millimetres in the panel's locale, in shortest
        // form, e.g. "A4 (210 × 297 mm)". The item data is the QPageSize id; the closing "Özel"
        // entry carries -1.
        paperSize->addItem(QStringLiteral("%1 (%2 × %3 mm)")
                               .arg(size.name(), locale().toString(mm.width(), 'g', QLocale::FloatingPointShortest),
                                    locale().toString(mm.height(), 'g', QLocale::FloatingPointShortest)),
                           int(id));
    }
    paperSize->addItem(tr("Özel"), -1);
    paperWidth = millimetres("paperWidth", 10, 2000, pageGroup);
    paperHeight = millimetres("paperHeight", 10, 2000, pageGroup);
    orientation = named(new QComboBox(pageGroup), "orientation");
    orientation->addItem(tr("Dikey"), int(PageOrientation::Portrait));
    orientation->addItem(tr("Yatay"), int(PageOrientation::Landscape));
    marginLeft = millimetres("marginLeft", 0, 500, pageGroup);
    marginTop = millimetres("marginTop", 0, 500, pageGroup);
    marginRight = millimetres("marginRight", 0, 500, pageGroup);
    marginBottom = millimetres("marginBottom", 0, 500, pageGroup);
    pageForm->addRow(tr("Kâğıt"), paperSize);
    pageForm->addRow(tr("Kâğıt genişliği"), paperWidth);
    pageForm->addRow(tr("Kâğıt yüksekliği"), paperHeight);
    pageForm->addRow(tr("Yön"), orientation);
    pageForm->addRow(tr("Sol kenar"), marginLeft);
    pageForm->addRow(tr("Üst kenar"), marginTop);
    pageForm->addRow(tr("Sağ kenar"), marginRight);
    pageForm->addRow(tr("Alt kenar"), marginBottom);
    layout->addWidget(pageGroup);

    bandGroup = named(new QGroupBox(tr("Bant"), this), "bandGroup");
    auto *bandForm = new QFormLayout(bandGroup);
    bandName = named(new QLineEdit(bandGroup), "bandName");
    bandDataset = named(new QComboBox(bandGroup), "bandDataset");
    // The first entry has an empty string as its data: a band without a dataset.
    bandDataset->addItem(tr("(yok: bir kez basılır)"), QString());
    for (const QString &name : datasets)
        bandDataset->addItem(name, name);
    bandHeight = millimetres("bandHeight", 0.5, 2000, bandGroup);
    bandFilter = named(new QLineEdit(bandGroup), "bandFilter");
    bandFilter->setPlaceholderText(QStringLiteral("<frxDBDataset1.\"SEC\">='True'"));
    auto *bandButtons = new QHBoxLayout;
    addBandButton = named(new QPushButton(tr("Bant Ekle"), bandGroup), "addBandButton");
    removeBandButton = named(new QPushButton(tr("Bandı Sil"), bandGroup), "removeBandButton");
    bandButtons->addWidget(addBandButton);
    bandButtons->addWidget(removeBandButton);
    bandForm->addRow(tr("Ad"), bandName);
    bandForm->addRow(tr("Veri kümesi"), bandDataset);
    bandForm->addRow(tr("Yükseklik"), bandHeight);
    bandForm->addRow(tr("Süzgeç"), bandFilter);
    bandForm->addRow(bandButtons);
    layout->addWidget(bandGroup);
    layout->addStretch(1);

    connect(paperSize, &QComboBox::activated, this, [this] {
        const int id = paperSize->currentData().toInt();
        // Choosing the custom entry changes nothing; the size boxes then define a custom paper.
        if (id < 0)
            return;
        const QPageSize size {QPageSize::PageSizeId(id)};
        editPage(TemplateDocument::MergePaper, [&](PageSettings &settings) {
            settings.paperName = size.name();
            settings.paper = size.size(QPageSize::Millimeter);
        });
    });
    auto paperEdit = [this](QDoubleSpinBox *box, bool width) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, width](double value) {
            editPage(TemplateDocument::MergePaper, [&](PageSettings &settings) {
                // The spin boxes show the sheet as it lies; the model keeps the paper upright.
                QSizeF sheet = settings.pageSize();
                (width ? sheet.rwidth() : sheet.rheight()) = roundMillimetres(value);
                // For A4 in landscape the boxes show 297×210. Typing 300 as the width gives a
                // 300×210 sheet, which is stored upright as 210×300. The name becomes that of a
                // listed paper whose upright size matches exactly, otherwise "Özel".
                settings.paper = settings.orientation == PageOrientation::Landscape ? sheet.transposed() : sheet;
                settings.paperName = tr("Özel");
                for (QPageSize::PageSizeId id : papers()) {
                    const QPageSize size(id);
                    if (QSizeF(size.size(QPageSize::Millimeter)) == settings.paper)
                        settings.paperName = size.name();
                }
            });
        });
    };
    paperEdit(paperWidth, true);
    paperEdit(paperHeight, false);
    connect(orientation, &QComboBox::activated, this, [this] {
        const auto value = PageOrientation(orientation->currentData().toInt());
        editPage(TemplateDocument::MergeOrientation, [&](PageSettings &settings) { settings.orientation = value; });
    });
    // SET is a QMarginsF setter member pointer, one per side. All four boxes share MergeMargins.
    auto marginEdit = [this](QDoubleSpinBox *box, void (QMarginsF::*set)(qreal)) {
        connect(box, &QDoubleSpinBox::valueChanged, this, [this, set](double value) {
            editPage(TemplateDocument::MergeMargins,
                     [&](PageSettings &settings) { (settings.margins.*set)(roundMillimetres(value)); });
        });
    };
    marginEdit(marginLeft, &QMarginsF::setLeft);
    marginEdit(marginTop, &QMarginsF::setTop);
    marginEdit(marginRight, &QMarginsF::setRight);
    marginEdit(marginBottom, &QMarginsF::setBottom);

    connect(bandName, &QLineEdit::editingFinished, this, [this] {
        const QString name = bandName->text().trimmed();
        // A name that trims to empty is ignored.
        if (!name.isEmpty())
            editBand(TemplateDocument::MergeBandName, [&](BandSettings &band) { band.name = name; });
    });
    connect(bandDataset, &QComboBox::activated, this, [this] {
        const QString dataset = bandDataset->currentData().toString();
        editBand(TemplateDocument::MergeBandDataset, [&](BandSettings &band) { band.dataset = dataset; });
    });
    connect(bandHeight, &QDoubleSpinBox::valueChanged, this, [this](double value) {
        editBand(TemplateDocument::MergeBandHeight, [&](BandSettings &band) { band.height = roundMillimetres(value); });
    });
    connect(bandFilter, &QLineEdit::editingFinished, this, [this] {
        const QString filter = bandFilter->text();
        editBand(TemplateDocument::MergeBandFilter, [&](BandSettings &band) { band.filter = filter; });
    });
    connect(addBandButton, &QPushButton::clicked, this, [this] {
        // A new band copies the first band of a fresh template. It is named MasterData followed by
        // the page's band count plus one, so a page with two bands gets "MasterData3", and a page
        // index out of range gives "MasterData1". A negative index from insertBand means nothing
        // was inserted, and no signal is sent.
        DataBand band = TemplateDocument::newTemplate().pages.front().bands.front();
        band.name = QStringLiteral("MasterData%1")
                        .arg(m_page < int(m_document->report().pages.size())
                                 ? m_document->report().pages[size_t(m_page)].bands.size() + 1
                                 : 1);
        const int index = m_document->insertBand(m_page, band);
        if (index >= 0)
            Q_EMIT bandAdded(index);
    });
    // m_band is not changed here; the document's changed signal refreshes the panel.
    connect(removeBandButton, &QPushButton::clicked, this, [this] { m_document->removeBand(m_page, m_band); });

    connect(m_document, &TemplateDocument::changed, this, [this] { refresh(); });
    refresh();
}

// Both indices are stored before refresh, which disables the panel or the band controls when they
// point at nothing.
void PagePanel::setTarget(int page, int band)
{
    m_page = page;
    m_band = band;
    refresh();
}

// Copies the page's settings, lets CHANGE alter them, and stores them with MERGEKEY. Returns while
// refreshing or when m_page is out of range.
void PagePanel::editPage(int mergeKey, const std::function<void(PageSettings &)> &change)
{
    if (m_refreshing || m_page < 0 || size_t(m_page) >= m_document->report().pages.size())
        return;
    PageSettings settings = m_document->report().pages[size_t(m_page)].settings;
    change(settings);
    const QSizeF sheet = settings.pageSize();
    // Margins are checked against the sheet as it lies. On a 210 mm wide sheet, left 100 with
    // right 110 reaches 210 and is refused. After a refusal the model is unchanged, and refresh
    // puts the controls back to the stored values.
    if (settings.margins.left() + settings.margins.right() >= sheet.width()
        || settings.margins.top() + settings.margins.bottom() >= sheet.height()) {
        // The file could not be read back with margins that leave no printable area.
        MessageBoxes::error(this, tr("Kenar boşlukları kâğıttan büyük olamaz."));
        refresh();
        return;
    }
    m_document->setPageSettings(m_page, settings, mergeKey);
}

// Builds BandSettings from the band's name, dataset, height and filter, applies CHANGE and stores
// the result. Does nothing while refreshing or when there is no band m_band on page m_page.
void PagePanel::editBand(int mergeKey, const std::function<void(BandSettings &)> &change)
{
    const DataBand *band = m_document->band(m_page, m_band);
    if (m_refreshing || !band)
        return;
    BandSettings settings {band->name, band->dataset, band->height, band->filter};
    change(settings);
    m_document->setBandSettings(m_page, m_band, settings, mergeKey);
}

// Without a valid page the panel is disabled and its controls keep their old values.
void PagePanel::refresh()
{
    const auto &pages = m_document->report().pages;
    const bool hasPage = m_page >= 0 && size_t(m_page) < pages.size();
    setEnabled(hasPage);
    if (!hasPage)
        return;
    m_refreshing = true;
    const PageSettings &settings = pages[size_t(m_page)].settings;
    // Starts at the custom entry. Any listed paper whose upright size in millimetres equals
    // settings.paper exactly is chosen instead.
    int paper = paperSize->findData(-1);
    for (QPageSize::PageSizeId id : papers()) {
        if (QSizeF(QPageSize(id).size(QPageSize::Millimeter)) == settings.paper)
            paper = paperSize->findData(int(id));
    }
    paperSize->setCurrentIndex(paper);
    // The size boxes show pageSize(), the sheet as it lies, while the combo matches the upright
    // paper.
    setValue(paperWidth, settings.pageSize().width());
    setValue(paperHeight, settings.pageSize().height());
    orientation->setCurrentIndex(orientation->findData(int(settings.orientation)));
    setValue(marginLeft, settings.margins.left());
    setValue(marginTop, settings.margins.top());
    setValue(marginRight, settings.margins.right());
    setValue(marginBottom, settings.margins.bottom());

    const DataBand *band = m_document->band(m_page, m_band);
    bandGroup->setTitle(band ? tr("Bant: %1").arg(band->name) : tr("Bant"));
    for (QWidget *widget :
         {static_cast<QWidget *>(bandName), static_cast<QWidget *>(bandDataset), static_cast<QWidget *>(bandHeight),
          static_cast<QWidget *>(bandFilter), static_cast<QWidget *>(removeBandButton)})
        widget->setEnabled(band != nullptr);
    if (band) {
        if (bandName->text() != band->name)
            bandName->setText(band->name);
        int dataset = bandDataset->findData(band->dataset);
        // A dataset missing from the panel's list is appended to the combo, so it shows instead of
        // falling back to another entry.
        if (dataset < 0) {
            bandDataset->addItem(band->dataset, band->dataset);
            dataset = bandDataset->count() - 1;
        }
        bandDataset->setCurrentIndex(dataset);
        setValue(bandHeight, band->height);
        if (bandFilter->text() != band->filter)
            bandFilter->setText(band->filter);
    }
    m_refreshing = false;
}
