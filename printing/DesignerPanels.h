#pragma once

#include "TemplateDocument.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QGroupBox;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTextCharFormat;
class QTextDocument;
class QTextEdit;

// The fields both datasets offer, as "frxDBDataset1.TC", for the field pickers.
using FieldChoices = QStringList;

// Rich text and Qt's text document, both ways: paragraphs become blocks, spans fragments.
void richTextToDocument(const RichTextObject &rich, QTextDocument &document);
QList<RichParagraph> documentToRichText(const QTextDocument &document);

// The properties of the selected object. Every edit is one command on the document's undo
// stack; the panel follows the document when it changes, also on undo and redo.
class ObjectPanel : public QWidget
{
    Q_OBJECT

public:
    ObjectPanel(TemplateDocument *document, FieldChoices fields, QWidget *parent = nullptr);

    void setTarget(ObjectRef ref);
    ObjectRef target() const { return m_ref; }

    // Embeds the picture file PATH in the selected picture object; throws OrvaError for a file
    // that is not a picture.
    void loadPictureFile(const QString &path);
    // Asks for a picture file and embeds it; false when the user cancels.
    bool choosePictureFile();

    QLineEdit *nameEdit;
    QDoubleSpinBox *leftEdit, *topEdit, *widthEdit, *heightEdit;
    QGroupBox *contentGroup;
    QPlainTextEdit *textContent;
    QTextEdit *richContent;
    QLineEdit *qrExpression;
    QComboBox *fieldPicker;
    QPushButton *insertFieldButton;
    QGroupBox *fontGroup;
    QComboBox *fontFamily;
    QDoubleSpinBox *fontSize;
    QCheckBox *fontBold, *fontItalic;
    QPushButton *fontColour;
    QGroupBox *paragraphGroup;
    QComboBox *alignment;
    QDoubleSpinBox *lineSpacing, *insetLeft, *insetTop, *insetRight;
    QCheckBox *wordWrap;
    QComboBox *dateFormat;
    QCheckBox *shrinkToFit;
    QSpinBox *shrinkMinimum; // percent of the designed size
    QGroupBox *pictureGroup;
    QComboBox *pictureSource;
    QComboBox *pictureField;
    QPushButton *loadPictureButton;
    QPushButton *fitBoxToPicture;
    QCheckBox *pictureSmooth;
    QDoubleSpinBox *pictureOpacity;

private:
    void refresh();
    void refreshFontControls(const FontStyle &font);
    void refreshShrink(const ShrinkToFit &shrink);
    template<typename Change> void edit(int mergeKey, const QString &text, Change change);
    void applyFont(int mergeKey, const std::function<void(FontStyle &)> &change,
                   const std::function<void(QTextCharFormat &)> &rich);
    void insertField();
    void commitRichText();

    TemplateDocument *m_document;
    ObjectRef m_ref;
    bool m_refreshing = false;
};

// The current page's paper, orientation and margins, and the current band's settings.
class PagePanel : public QWidget
{
    Q_OBJECT

public:
    PagePanel(TemplateDocument *document, QStringList datasets, QWidget *parent = nullptr);

    void setTarget(int page, int band);

    QComboBox *paperSize;
    QDoubleSpinBox *paperWidth, *paperHeight;
    QComboBox *orientation;
    QDoubleSpinBox *marginLeft, *marginTop, *marginRight, *marginBottom;
    QGroupBox *bandGroup;
    QLineEdit *bandName;
    QComboBox *bandDataset;
    QDoubleSpinBox *bandHeight;
    QLineEdit *bandFilter;
    QPushButton *addBandButton, *removeBandButton;

Q_SIGNALS:
    void bandAdded(int band);

private:
    void refresh();
    void editPage(int mergeKey, const std::function<void(PageSettings &)> &change);
    void editBand(int mergeKey, const std::function<void(BandSettings &)> &change);

    TemplateDocument *m_document;
    int m_page = 0;
    int m_band = 0;
    bool m_refreshing = false;
};
