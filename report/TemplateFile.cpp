/*
 * Converts a ReportTemplate to XML and back. Reading goes through Reader, which walks the report,
 * page, band and object elements in nested loops. It checks each attribute against the same limits
 * that TemplateDocument::validate applies, and on failure throws ReadError with the current line;
 * read() turns that into an OrvaError that names the file. Writing in toXml follows the same
 * element names and order, writes numbers in the shortest form that reads back exactly, and throws
 * an OrvaError naming the part as soon as Qt's writer reports a character it could not write.
 * versionFor chooses the version number written, and save hands the finished bytes to AtomicFile.
 */
#include "TemplateFile.h"

#include "AtomicFile.h"
#include "OrvaError.h"

#include <QBuffer>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>

#include <cmath>

namespace {

// Thrown inside the reader with the line it refers to; turned into an OrvaError that names the
// file at the top.
struct ReadError
{
    // The line of the element being read when the problem was found, taken from
    // QXmlStreamReader::lineNumber.
    qint64 line;
    QString message;
};

// The reader matches attribute values against these same names, so writer and reader agree on
// spelling. The final return covers a value outside the four enumerators.
const char *alignmentName(TextAlignment alignment)
{
    switch (alignment) {
    case TextAlignment::Left:
        return "left";
    case TextAlignment::Centre:
        return "center";
    case TextAlignment::Right:
        return "right";
    case TextAlignment::Justify:
        return "justify";
    }
    return "left";
}

class Reader
{
public:
    explicit Reader(QIODevice &device)
        : m_xml(&device)
    { }

    // The root must be a report element whose version is a whole number from 1 up to
    // currentVersion. A missing, unparseable or too new version stops the read before any content
    // is looked at.
    ReportTemplate read()
    {
        ReportTemplate report;
        // False here means either that there is no element at all or that the XML is broken;
        // xmlFailure tells the two apart by the reader's error string.
        if (!m_xml.readNextStartElement())
            xmlFailure();
        if (m_xml.name() != QLatin1String("report"))
            fail(QStringLiteral("kök öğe \"report\" olmalı, \"%1\" bulundu").arg(m_xml.name()));
        const QString version = m_xml.attributes().value(QLatin1String("version")).toString();
        if (version.isEmpty())
            fail(QStringLiteral("\"report\" öğesinde \"version\" özniteliği yok"));
        bool ok = false;
        const int number = version.toInt(&ok);
        if (!ok || number < 1)
            fail(QStringLiteral("sürüm \"%1\" geçersiz").arg(version));
        if (number > TemplateFile::currentVersion)
            fail(QStringLiteral("sürüm %1 bu programdan yeni; en çok %2 okunabilir")
                     .arg(number)
                     .arg(TemplateFile::currentVersion));
        // Version 2 only added attributes: one reader reads both.
        readContent(report);
        return report;
    }

private:
    // [[noreturn]] lets callers such as boolean() and alignment() end after their last fail()
    // without a return statement.
    [[noreturn]] void fail(const QString &message) const { throw ReadError {m_xml.lineNumber(), message}; }

    [[noreturn]] void xmlFailure() const
    {
        throw ReadError {m_xml.lineNumber(),
                         QStringLiteral("XML yapısı bozuk (%1)")
                             .arg(m_xml.errorString().isEmpty() ? QStringLiteral("boş dosya") : m_xml.errorString())};
    }

    // An attribute that is present but empty returns the empty string; only an absent attribute
    // gives FALLBACK.
    QString attribute(const char *name, const QString &fallback = {}) const
    {
        const QXmlStreamAttributes attributes = m_xml.attributes();
        if (!attributes.hasAttribute(QLatin1String(name)))
            return fallback;
        return writable(attributes.value(QLatin1String(name)).toString(),
                        QStringLiteral("\"%1\" değerinde").arg(QLatin1String(name)));
    }

    // A file declared in an encoding other than UTF-8 can decode to characters that XML does
    // not hold; kept, they would make the template unsavable.
    QString writable(const QString &text, const QString &source) const
    {
        const QString character = TemplateFile::unwritableCharacter(text);
        if (!character.isEmpty())
            fail(QStringLiteral("%1 dosyaya yazılamayan bir karakter var (%2)").arg(source, character));
        return text;
    }

    bool has(const char *name) const { return m_xml.attributes().hasAttribute(QLatin1String(name)); }

    // A number with an optional unit; only UNIT is accepted.
    double number(const char *name, double fallback, const char *unit) const
    {
        // Example: with unit mm, "12.5mm" loses its suffix and reads as 12.5, and a bare "12.5"
        // reads the same. "12.5cm" keeps its suffix, fails to parse and is refused. With an empty
        // unit, as for opacity, the suffix test always succeeds and chop removes nothing.
        if (!has(name))
            return fallback;
        QString text = attribute(name).trimmed();
        if (text.endsWith(QLatin1String(unit)))
            text.chop(int(qstrlen(unit)));
        bool ok = false;
        const double value = text.trimmed().toDouble(&ok);
        if (!ok || !qIsFinite(value))
            fail(QStringLiteral("\"%1\" değeri sayı değil: \"%2\" (birim %3)")
                     .arg(QLatin1String(name), attribute(name), QLatin1String(unit)));
        return value;
    }

    // A left of "-5mm" passes only where ALLOWNEGATIVE is set, as box() sets it for left and top;
    // a width of "-5mm" is refused. A value larger in size than largestLength is refused whatever
    // its sign.
    double length(const char *name, double fallback = 0.0, bool allowNegative = false) const
    {
        const double value = number(name, fallback, "mm");
        if (!allowNegative && value < 0)
            fail(QStringLiteral("\"%1\" eksi olamaz: \"%2\"").arg(QLatin1String(name), attribute(name)));
        if (std::abs(value) > TemplateFile::largestLength)
            fail(QStringLiteral("\"%1\" en çok %2 mm olabilir: \"%3\"")
                     .arg(QLatin1String(name))
                     .arg(TemplateFile::largestLength)
                     .arg(attribute(name)));
        return value;
    }

    // A text as long as a template may hold: SOURCE names it in the message.
    QString bounded(const QString &text, const QString &source) const
    {
        // The limits are the same as TemplateDocument's checkText: N line feeds make N + 1 lines,
        // so a count equal to mostTextLines is one line too many.
        if (text.size() > TemplateFile::longestText)
            fail(QStringLiteral("%1 en çok %2 karakter olabilir, %3 karakter")
                     .arg(source)
                     .arg(TemplateFile::longestText)
                     .arg(text.size()));
        if (text.count(QLatin1Char('\n')) >= TemplateFile::mostTextLines)
            fail(QStringLiteral("%1 en çok %2 satır olabilir").arg(source).arg(TemplateFile::mostTextLines));
        return text;
    }

    QString boundedAttribute(const char *name) const
    {
        return bounded(attribute(name), QStringLiteral("\"%1\"").arg(QLatin1String(name)));
    }

    // Case and surrounding blanks are ignored, so " TRUE " reads as true. Any other value is
    // refused.
    bool boolean(const char *name, bool fallback) const
    {
        if (!has(name))
            return fallback;
        const QString text = attribute(name).trimmed().toLower();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
        fail(QStringLiteral("\"%1\" değeri true ya da false olmalı: \"%2\"").arg(QLatin1String(name), attribute(name)));
    }

    // Accepts the four names that alignmentName writes, in any case; a missing align attribute
    // gives FALLBACK.
    TextAlignment alignment(TextAlignment fallback) const
    {
        if (!has("align"))
            return fallback;
        const QString text = attribute("align").trimmed().toLower();
        for (TextAlignment candidate :
             {TextAlignment::Left, TextAlignment::Centre, TextAlignment::Right, TextAlignment::Justify}) {
            if (text == QLatin1String(alignmentName(candidate)))
                return candidate;
        }
        fail(QStringLiteral("\"align\" değeri left, center, right ya da justify olmalı: \"%1\"")
                 .arg(attribute("align")));
    }

    // Each attribute starts from BASE, so a rich-text span inherits what its paragraph set, and
    // the paragraph inherits the object's font. Only attributes present on the element override.
    FontStyle font(const FontStyle &base) const
    {
        FontStyle font = base;
        font.family = attribute("font", base.family);
        font.points = number("size", base.points, "pt");
        // The range check also runs on an inherited size, so a base outside the range is refused
        // even when there is no size attribute.
        if (font.points < TemplateFile::smallestFontPoints || font.points > TemplateFile::largestFontPoints)
            fail(QStringLiteral("yazı boyu %1 ile %2 pt arasında olmalı: \"%3\"")
                     .arg(TemplateFile::smallestFontPoints)
                     .arg(TemplateFile::largestFontPoints)
                     .arg(attribute("size")));
        font.bold = boolean("bold", base.bold);
        font.italic = boolean("italic", base.italic);
        font.charset = attribute("charset", base.charset);
        if (has("color")) {
            // QColor parses colour names and hex forms. An unrecognised value is refused rather
            // than read as an invalid colour.
            const QColor colour(attribute("color"));
            if (!colour.isValid())
                fail(QStringLiteral("renk tanınmadı: \"%1\"").arg(attribute("color")));
            // The file holds eight bits a channel; the longer forms QColor also reads
            // ("#rrrgggbbb", "#rrrrggggbbbb") are taken at that precision, as saving writes them.
            font.colour = QColor::fromRgba(colour.rgba());
        }
        return font;
    }

    TextInsets insets(const TextInsets &base) const
    {
        // Only left, top and right insets exist, and each defaults to BASE's.
        return {length("inset-left", base.left), length("inset-top", base.top), length("inset-right", base.right)};
    }

    // Version 2: a text may shrink to fit its box, down to a percentage of its size.
    ShrinkToFit shrink() const
    {
        // shrink-minimum is parsed and range-checked even when shrink-to-fit is off, so a bad
        // value is refused either way. Example: "57%" gives 0.57 when shrinking is on; when it is
        // off, the default minimum stays.
        ShrinkToFit shrink;
        shrink.enabled = boolean("shrink-to-fit", false);
        const double percent = number("shrink-minimum", shrink.minimumScale * 100.0, "%");
        if (percent <= 0 || percent > 100)
            fail(QStringLiteral("\"shrink-minimum\" 0 ile 100 arasında bir yüzde olmalı: \"%1\"")
                     .arg(attribute("shrink-minimum")));
        // A minimum without shrinking changes nothing printed and is not written back, so it
        // is not kept either: the template reads the same after it is saved.
        if (shrink.enabled)
            shrink.minimumScale = percent / 100.0;
        return shrink;
    }

    // Left and top may be negative; width and height may not.
    QRectF box() const
    {
        return QRectF(length("left", 0, true), length("top", 0, true), length("width"), length("height"));
    }

    // The element's own text; a child element is an error.
    QString text()
    {
        // The name is saved before reading on, because m_xml.name() changes with each token.
        const QString name = m_xml.name().toString();
        QString out;
        // The loop ends on this element's EndElement, which leaves the reader where the caller's
        // readNextStartElement loop expects it. Reaching the end of input first means the XML is
        // broken.
        while (!m_xml.atEnd()) {
            const auto token = m_xml.readNext();
            if (token == QXmlStreamReader::Characters)
                out += m_xml.text();
            else if (token == QXmlStreamReader::EndElement) {
                // Picture content skips the text checks. It is base64 broken over lines, which the
                // caller cleans, decodes and checks itself.
                if (name == QLatin1String("picture"))
                    return out;
                return bounded(writable(out, QStringLiteral("\"%1\" metninde").arg(name)),
                               QStringLiteral("\"%1\" metni").arg(name));
            } else if (token == QXmlStreamReader::StartElement)
                fail(QStringLiteral("\"%1\" içinde \"%2\" öğesi olamaz").arg(name, m_xml.name()));
        }
        xmlFailure();
    }

    void readContent(ReportTemplate &report)
    {
        // Pages and the script may come in any order; a second script element replaces the first.
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() == QLatin1String("page"))
                report.pages.push_back(readPage());
            else if (m_xml.name() == QLatin1String("script"))
                report.script = text();
            else
                fail(QStringLiteral("bilinmeyen öğe \"%1\"").arg(m_xml.name()));
        }
        // readNextStartElement returns false both at the report's end and on an error, so hasError
        // tells them apart.
        if (m_xml.hasError())
            xmlFailure();
    }

    // Paper size defaults to a default-constructed PageSettings' values, orientation to portrait,
    // and each margin to 10 mm.
    ReportPage readPage()
    {
        ReportPage page;
        PageSettings &settings = page.settings;
        settings.paperName = attribute("paper", settings.paperName);
        settings.paper = QSizeF(length("width", settings.paper.width()), length("height", settings.paper.height()));
        if (settings.paper.width() <= 0 || settings.paper.height() <= 0)
            fail(QStringLiteral("kâğıt boyu sıfır olamaz"));
        const QString orientation = attribute("orientation", QStringLiteral("portrait")).trimmed().toLower();
        if (orientation == QLatin1String("portrait"))
            settings.orientation = PageOrientation::Portrait;
        else if (orientation == QLatin1String("landscape"))
            settings.orientation = PageOrientation::Landscape;
        else
            fail(QStringLiteral("\"orientation\" portrait ya da landscape olmalı: \"%1\"").arg(orientation));
        settings.margins = QMarginsF(length("margin-left", 10), length("margin-top", 10), length("margin-right", 10),
                                     length("margin-bottom", 10));
        // Example for a sheet 210 mm wide: margins of 10 + 10 leave 190 mm and pass, while 110 +
        // 100 leave nothing and are refused. The sheet is whatever settings.pageSize() returns.
        const QSizeF sheet = settings.pageSize();
        if (settings.margins.left() + settings.margins.right() >= sheet.width()
            || settings.margins.top() + settings.margins.bottom() >= sheet.height())
            fail(QStringLiteral("kenar boşlukları sayfadan büyük"));
        while (m_xml.readNextStartElement()) {
            if (m_xml.name() != QLatin1String("band"))
                fail(QStringLiteral("sayfada bilinmeyen öğe \"%1\"").arg(m_xml.name()));
            page.bands.push_back(readBand());
        }
        return page;
    }

    // The band name has a default when absent, and the height must be above zero. Every child
    // element is read as an object, and readObject checks its kind.
    DataBand readBand()
    {
        DataBand band;
        band.name = attribute("name", QStringLiteral("MasterData1"));
        band.dataset = attribute("dataset");
        band.height = length("height");
        if (band.height <= 0)
            fail(QStringLiteral("bant \"%1\" için \"height\" sıfırdan büyük olmalı").arg(band.name));
        band.filter = boundedAttribute("filter");
        while (m_xml.readNextStartElement())
            band.objects.push_back(readObject());
        return band;
    }

    ReportObject readObject()
    {
        ReportObject object;
        object.name = attribute("name");
        object.box = box();
        // Name and box come first because all four kinds share them. Every attribute is read
        // before anything moves the reader off the start element.
        const auto kind = m_xml.name();
        if (kind == QLatin1String("text")) {
            TextObject text;
            text.font = font(text.font);
            text.alignment = alignment(text.alignment);
            text.lineSpacing = length("line-spacing", text.lineSpacing, true);
            text.insets = insets(text.insets);
            text.wordWrap = boolean("wrap", text.wordWrap);
            text.dateFormat = boundedAttribute("date-format");
            text.shrink = shrink();
            // text() comes last because it moves the reader past this element; after that,
            // attributes() no longer returns this element's attributes.
            text.text = this->text();
            object.content = text;
        } else if (kind == QLatin1String("richtext")) {
            RichTextObject rich;
            rich.lineSpacing = length("line-spacing", rich.lineSpacing, true);
            rich.insets = insets(rich.insets);
            rich.shrink = shrink();
            // The font attributes on the richtext element serve only as defaults for its
            // paragraphs and spans.
            const FontStyle objectFont = font(FontStyle());
            while (m_xml.readNextStartElement()) {
                if (m_xml.name() != QLatin1String("paragraph"))
                    fail(QStringLiteral("\"richtext\" içinde yalnızca \"paragraph\" olabilir, \"%1\" bulundu")
                             .arg(m_xml.name()));
                RichParagraph paragraph;
                // Each paragraph's alignment defaults to left, whatever is set on the object.
                paragraph.alignment = alignment(TextAlignment::Left);
                const FontStyle paragraphFont = font(objectFont);
                while (m_xml.readNextStartElement()) {
                    if (m_xml.name() != QLatin1String("span"))
                        fail(QStringLiteral("\"paragraph\" içinde yalnızca \"span\" olabilir, \"%1\" bulundu")
                                 .arg(m_xml.name()));
                    RichSpan span;
                    span.font = font(paragraphFont);
                    span.text = text();
                    paragraph.spans.append(span);
                }
                rich.paragraphs.append(paragraph);
            }
            object.content = rich;
        } else if (kind == QLatin1String("picture")) {
            PictureObject picture;
            picture.smooth = boolean("smooth", false);
            picture.opacity = number("opacity", 1.0, "");
            if (picture.opacity < 0 || picture.opacity > 1)
                fail(QStringLiteral("\"opacity\" 0 ile 1 arasında olmalı: \"%1\"").arg(attribute("opacity")));
            picture.dataset = attribute("dataset");
            picture.field = attribute("field");
            // The line is taken before text() moves the reader to the element's end, so the errors
            // below point at the start tag.
            const qint64 line = m_xml.lineNumber();
            const QString data = text().trimmed();
            if (picture.field.isEmpty()) {
                // A dataset names where a field comes from; without a field it changes nothing
                // printed and is not written back, so it is not kept either.
                picture.dataset.clear();
                if (data.isEmpty())
                    throw ReadError {line,
                                     QStringLiteral("resim \"%1\" boş: ne resim verisi ne alan var").arg(object.name)};
                // Line breaks and indentation are layout, not data.
                QByteArray base64 = data.toLatin1();
                // The writer wraps base64 at 76 characters with line feeds, and a hand-edited file
                // may indent it. All of that whitespace is removed before decoding.
                base64.removeIf([](char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t'; });
                picture.data = QByteArray::fromBase64(base64, QByteArray::AbortOnBase64DecodingErrors);
                picture.image = QImage::fromData(picture.data);
                // A picture whose bytes no image format can read is refused here.
                if (picture.image.isNull())
                    throw ReadError {
                        line,
                        QStringLiteral("resim \"%1\" çözülemedi (base64 JPEG ya da PNG bekleniyor)").arg(object.name)};
            } else if (picture.dataset.isEmpty()) {
                throw ReadError {line, QStringLiteral("resim \"%1\" alanı için \"dataset\" gerekli").arg(object.name)};
            }
            object.content = picture;
        } else if (kind == QLatin1String("qrcode")) {
            QrCodeObject qr;
            qr.expression = boundedAttribute("expression");
            // A blank expression is refused even when the attribute itself is present.
            if (qr.expression.trimmed().isEmpty())
                fail(QStringLiteral("QR kodu \"%1\" için \"expression\" gerekli").arg(object.name));
            // Called only to move the reader past the element's end and to refuse any child
            // element; the text it returns is dropped.
            text();
            object.content = qr;
        } else {
            fail(QStringLiteral("bilinmeyen nesne türü \"%1\"").arg(kind));
        }
        return object;
    }

    QXmlStreamReader m_xml;
};

// The shortest text that reads back as the same number: a saved template loads unchanged.
QString number(double value)
{
    // Example: 12.35 is written as "12.35" and 0.1 + 0.2 as "0.30000000000000004", and each reads
    // back as the same double.
    return QString::number(value, 'g', QLocale::FloatingPointShortest);
}

// The suffix is the unit that the reader's number() chops for lengths.
QString mm(double value)
{
    return number(value) + QStringLiteral("mm");
}

QString boolText(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Text as characters. A carriage return goes as a character reference: written as it is, the
// reader would take it for a line end and give back a line feed.
void writeText(QXmlStreamWriter &xml, const QString &text)
{
    qsizetype start = 0;
    // Example: "a\r\nb" is written as "a", then the reference &#13;, then "\nb", and the reader
    // gives back "a\r\nb".
    for (qsizetype end = text.indexOf(QLatin1Char('\r')); end >= 0; end = text.indexOf(QLatin1Char('\r'), start)) {
        xml.writeCharacters(text.mid(start, end - start));
        xml.writeEntityReference(QStringLiteral("#13"));
        start = end + 1;
    }
    xml.writeCharacters(text.mid(start));
}

// Every font attribute is written, defaults included, so reading the file back does not depend on
// the reader's fallbacks.
void writeFont(QXmlStreamWriter &xml, const FontStyle &font)
{
    xml.writeAttribute(QStringLiteral("font"), font.family);
    xml.writeAttribute(QStringLiteral("size"), number(font.points) + QStringLiteral("pt"));
    xml.writeAttribute(QStringLiteral("bold"), boolText(font.bold));
    xml.writeAttribute(QStringLiteral("italic"), boolText(font.italic));
    xml.writeAttribute(QStringLiteral("charset"), font.charset);
    // A colour with transparency keeps it: #aarrggbb.
    xml.writeAttribute(QStringLiteral("color"),
                       font.colour.name(font.colour.alpha() == 255 ? QColor::HexRgb : QColor::HexArgb));
}

void writeInsets(QXmlStreamWriter &xml, const TextInsets &insets)
{
    xml.writeAttribute(QStringLiteral("inset-left"), mm(insets.left));
    xml.writeAttribute(QStringLiteral("inset-top"), mm(insets.top));
    xml.writeAttribute(QStringLiteral("inset-right"), mm(insets.right));
}

// SCALE as the shortest percentage that reads back as SCALE: 0.57 is "57", not the
// "56.99999999999999" that 0.57 × 100 gives.
QString percentText(double scale)
{
    // Tries 1 to 16 significant digits and returns the first text whose value divided by 100
    // equals SCALE exactly. If none does, the shortest form is used.
    for (int digits = 1; digits < 17; ++digits) {
        const QString text = QString::number(scale * 100.0, 'g', digits);
        if (text.toDouble() / 100.0 == scale)
            return text;
    }
    return number(scale * 100.0);
}

// Written only when on, so that a template that does not shrink stays a version 1 file.
void writeShrink(QXmlStreamWriter &xml, const ShrinkToFit &shrink)
{
    if (!shrink.enabled)
        return;
    xml.writeAttribute(QStringLiteral("shrink-to-fit"), boolText(true));
    xml.writeAttribute(QStringLiteral("shrink-minimum"), percentText(shrink.minimumScale) + QStringLiteral("%"));
}

void writeObject(QXmlStreamWriter &xml, const ReportObject &object)
{
    // The name is left out when empty; the reader gives an empty name back for a missing one.
    auto writeBox = [&] {
        if (!object.name.isEmpty())
            xml.writeAttribute(QStringLiteral("name"), object.name);
        xml.writeAttribute(QStringLiteral("left"), mm(object.box.left()));
        xml.writeAttribute(QStringLiteral("top"), mm(object.box.top()));
        xml.writeAttribute(QStringLiteral("width"), mm(object.box.width()));
        xml.writeAttribute(QStringLiteral("height"), mm(object.box.height()));
    };
    if (const auto *text = std::get_if<TextObject>(&object.content)) {
        xml.writeStartElement(QStringLiteral("text"));
        writeBox();
        writeFont(xml, text->font);
        xml.writeAttribute(QStringLiteral("align"), QLatin1String(alignmentName(text->alignment)));
        xml.writeAttribute(QStringLiteral("line-spacing"), mm(text->lineSpacing));
        writeInsets(xml, text->insets);
        xml.writeAttribute(QStringLiteral("wrap"), boolText(text->wordWrap));
        // Left out when empty, because boundedAttribute reads a missing attribute as empty.
        if (!text->dateFormat.isEmpty())
            xml.writeAttribute(QStringLiteral("date-format"), text->dateFormat);
        writeShrink(xml, text->shrink);
        writeText(xml, text->text);
        xml.writeEndElement();
    } else if (const auto *rich = std::get_if<RichTextObject>(&object.content)) {
        xml.writeStartElement(QStringLiteral("richtext"));
        writeBox();
        xml.writeAttribute(QStringLiteral("line-spacing"), mm(rich->lineSpacing));
        writeInsets(xml, rich->insets);
        writeShrink(xml, rich->shrink);
        for (const RichParagraph &paragraph : rich->paragraphs) {
            xml.writeStartElement(QStringLiteral("paragraph"));
            xml.writeAttribute(QStringLiteral("align"), QLatin1String(alignmentName(paragraph.alignment)));
            for (const RichSpan &span : paragraph.spans) {
                xml.writeStartElement(QStringLiteral("span"));
                writeFont(xml, span.font);
                writeText(xml, span.text);
                xml.writeEndElement();
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    } else if (const auto *picture = std::get_if<PictureObject>(&object.content)) {
        xml.writeStartElement(QStringLiteral("picture"));
        writeBox();
        xml.writeAttribute(QStringLiteral("smooth"), boolText(picture->smooth));
        xml.writeAttribute(QStringLiteral("opacity"), number(picture->opacity));
        // A field picture writes its dataset and field and no content.
        if (picture->isFieldPicture()) {
            xml.writeAttribute(QStringLiteral("dataset"), picture->dataset);
            xml.writeAttribute(QStringLiteral("field"), picture->field);
        } else {
            // Lines of 76 characters keep a hand-edited file readable.
            const QByteArray base64 = picture->data.toBase64();
            // The leading line feed puts the data on lines of its own; the reader strips every
            // line feed before decoding.
            QString wrapped = QStringLiteral("\n");
            for (int i = 0; i < base64.size(); i += 76)
                wrapped += QString::fromLatin1(base64.mid(i, 76)) + QLatin1Char('\n');
            xml.writeCharacters(wrapped);
        }
        xml.writeEndElement();
    } else if (const auto *qr = std::get_if<QrCodeObject>(&object.content)) {
        xml.writeStartElement(QStringLiteral("qrcode"));
        writeBox();
        // Always written, because the reader requires a non-blank expression.
        xml.writeAttribute(QStringLiteral("expression"), qr->expression);
        xml.writeEndElement();
    }
}

// Qt's writer leaves out a character XML cannot hold, or after half a surrogate pair writes a
// file that does not load: a text it failed on is refused, with the place it belongs to.
void checkWritten(const QXmlStreamWriter &xml, const QString &where)
{
    // Called after each part, so the message names the part just written.
    if (xml.hasError())
        throw OrvaError(QStringLiteral("Şablon yazılamadı: %1 dosyaya yazılamayan bir karakter tutuyor.").arg(where));
}

} // namespace

namespace TemplateFile {

// Scans the UTF-16 code units and returns a description of the first one that XML cannot hold, or
// an empty string if there is none.
QString unwritableCharacter(QStringView text)
{
    const auto code = [](char16_t unit) {
        // Four uppercase hex digits, zero-padded: unit 0x1 becomes "U+0001".
        return QStringLiteral("U+%1").arg(QString::number(unit, 16).toUpper().rightJustified(4, QLatin1Char('0')));
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i].unicode();
        // Tab, line feed and carriage return are the only units below 0x20 that are allowed.
        if (unit < 0x20 && unit != u'\t' && unit != u'\n' && unit != u'\r')
            return QStringLiteral("denetim karakteri %1").arg(code(unit));
        // A high surrogate followed by a low one is a valid pair, and both units are skipped
        // together. Only a surrogate standing alone reaches the next test.
        if (QChar::isHighSurrogate(unit) && i + 1 < text.size() && QChar::isLowSurrogate(text[i + 1].unicode())) {
            ++i;
            continue;
        }
        if (QChar::isSurrogate(unit))
            return QStringLiteral("eşi olmayan vekil karakter %1").arg(code(unit));
        // U+FFFE and U+FFFF are not characters, and XML does not allow them.
        if (unit == 0xFFFE || unit == 0xFFFF)
            return QStringLiteral("karakter olmayan kod %1").arg(code(unit));
    }
    return {};
}

// Returns 2 only when a text or rich text object shrinks. This matches writeShrink, which writes
// the version 2 attributes only in that case.
int versionFor(const ReportTemplate &report)
{
    for (const ReportPage &page : report.pages) {
        for (const DataBand &band : page.bands) {
            for (const ReportObject &object : band.objects) {
                const auto *text = std::get_if<TextObject>(&object.content);
                const auto *rich = std::get_if<RichTextObject>(&object.content);
                if ((text && text->shrink.enabled) || (rich && rich->shrink.enabled))
                    return 2;
            }
        }
    }
    return 1;
}

ReportTemplate read(QIODevice &device, const QString &fileName)
{
    // ReadError never leaves this function; callers see only an OrvaError carrying the file name
    // and line.
    try {
        return Reader(device).read();
    } catch (const ReadError &error) {
        throw OrvaError(QStringLiteral("Şablon dosyası okunamadı: %1, satır %2: %3.")
                            .arg(fileName)
                            .arg(error.line)
                            .arg(error.message));
    }
}

ReportTemplate fromXml(const QByteArray &xml, const QString &fileName)
{
    // QBuffer takes a non-const pointer, so the input is copied and the copy is read.
    QByteArray copy = xml;
    QBuffer buffer(&copy);
    buffer.open(QIODevice::ReadOnly);
    return read(buffer, fileName);
}

bool load(ReportTemplate &target, const QString &path)
{
    // Cleared first, so TARGET is empty whenever this returns false or throws.
    target.clear();
    // An empty path, or one that is not a regular file, including one that does not exist, is not
    // an error: false tells the caller there was nothing to load.
    if (path.isEmpty() || !QFileInfo(path).isFile())
        return false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Şablon dosyası açılamadı: %1 (%2).").arg(path, file.errorString()));
    // The size is checked before parsing. The message gives the size with Turkish digit grouping
    // and the limit in whole MB.
    if (file.size() > largestFile)
        throw OrvaError(QStringLiteral("Şablon dosyası okunamadı: %1: dosya %2 bayt, bir şablon en çok %3 MB olabilir.")
                            .arg(path, QLocale(QLocale::Turkish, QLocale::Turkey).toString(file.size()))
                            .arg(largestFile / (1024 * 1024)));
    target = read(file, path);
    return true;
}

QByteArray toXml(const ReportTemplate &report)
{
    QByteArray bytes;
    QXmlStreamWriter xml(&bytes);
    // Indents by two spaces; readNextStartElement skips the whitespace this puts between elements.
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(2);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("report"));
    // The version is decided before any content is written.
    xml.writeAttribute(QStringLiteral("version"), QString::number(versionFor(report)));
    xml.writeStartElement(QStringLiteral("script"));
    writeText(xml, report.script);
    xml.writeEndElement();
    checkWritten(xml, QStringLiteral("betik"));
    int pageNumber = 0;
    for (const ReportPage &page : report.pages) {
        // Counted from 1, for the page number in checkWritten's message.
        ++pageNumber;
        const PageSettings &settings = page.settings;
        xml.writeStartElement(QStringLiteral("page"));
        xml.writeAttribute(QStringLiteral("paper"), settings.paperName);
        xml.writeAttribute(QStringLiteral("width"), mm(settings.paper.width()));
        xml.writeAttribute(QStringLiteral("height"), mm(settings.paper.height()));
        xml.writeAttribute(QStringLiteral("orientation"),
                           settings.orientation == PageOrientation::Landscape ? QStringLiteral("landscape")
                                                                              : QStringLiteral("portrait"));
        xml.writeAttribute(QStringLiteral("margin-left"), mm(settings.margins.left()));
        xml.writeAttribute(QStringLiteral("margin-top"), mm(settings.margins.top()));
        xml.writeAttribute(QStringLiteral("margin-right"), mm(settings.margins.right()));
        xml.writeAttribute(QStringLiteral("margin-bottom"), mm(settings.margins.bottom()));
        checkWritten(xml, QStringLiteral("%1. sayfa").arg(pageNumber));
        for (const DataBand &band : page.bands) {
            xml.writeStartElement(QStringLiteral("band"));
            xml.writeAttribute(QStringLiteral("name"), band.name);
            // An empty dataset or filter is left out, and the reader reads a missing one as empty.
            if (!band.dataset.isEmpty())
                xml.writeAttribute(QStringLiteral("dataset"), band.dataset);
            xml.writeAttribute(QStringLiteral("height"), mm(band.height));
            if (!band.filter.isEmpty())
                xml.writeAttribute(QStringLiteral("filter"), band.filter);
            checkWritten(xml, QStringLiteral("bant \"%1\"").arg(band.name));
            for (const ReportObject &object : band.objects) {
                writeObject(xml, object);
                checkWritten(xml, QStringLiteral("%1.%2").arg(band.name, object.name));
            }
            xml.writeEndElement();
        }
        xml.writeEndElement();
    }
    xml.writeEndElement();
    xml.writeEndDocument();
    return bytes;
}

// toXml runs in full before AtomicFile::save is called, so a text the writer refuses throws before
// the file at PATH is touched.
void save(const ReportTemplate &report, const QString &path)
{
    // Templates are read by every user of the program folder: shared, as the umask allows.
    AtomicFile::save(path, toXml(report));
}

} // namespace TemplateFile
