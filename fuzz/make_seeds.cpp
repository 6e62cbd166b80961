// Writes the harnesses' seed corpora from the project's own writers: the standard layouts and
// templates saved by the template writer, expressions as those layouts use them, pictures from
// Qt's encoders (a phone JPEG with its EXIF orientation by the photo tests' writer), the column
// mapping as the settings tab saves it, and the settings files and server answers the README
// shows, and workbooks by the readers' own test fixture writers (libxlsxwriter, BIFF records in
// a libgsf compound file, the LibreOffice-made ods fixture), also as the parts the workbook
// harness packs itself. Run by hand when a format changes; the output is kept in the repository:
//
//   build-sanitize/fuzz/orva_fuzz_seeds fuzz/corpus

#include "BiffFixture.h"
#include "ColumnMapping.h"
#include "JpegFile.h"
#include "LayoutArtwork.h"
#include "OrvaError.h"
#include "ReleaseSignature.h"
#include "ReleaseStatement.h"
#include "StandardLayouts.h"
#include "TemplateFile.h"
#include "WorkbookParts.h"
#include "XlsxFixture.h"
#include "ZipFixture.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QStringEncoder>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

// The corpus root from the command line, set in main before any writer runs. Every seed goes into
// a subfolder named after the harness that reads it.
QDir output;

// Creates OUTPUT/HARNESS as needed and truncates any older file of that name, so a rerun
// overwrites seeds in place. A short write throws instead of leaving a partial seed unnoticed.
void write(const QString &harness, const QString &name, const QByteArray &bytes)
{
    if (!output.mkpath(harness))
        throw OrvaError(QStringLiteral("%1 oluşturulamadı").arg(output.filePath(harness)));
    QFile file(output.filePath(harness + QLatin1Char('/') + name));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(bytes) != bytes.size())
        throw OrvaError(QStringLiteral("%1 yazılamadı").arg(file.fileName()));
}

// Encodes into memory with Qt's writer for FORMAT. A quality of -1 leaves the format's default,
// and a failed save, as when no writer exists for the format, throws.
QByteArray encoded(const QImage &image, const char *format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        throw OrvaError(QStringLiteral("%1 resmi yazılamadı").arg(QLatin1String(format)));
    return bytes;
}

// The layouts' own pictures, small enough that a seed stays a few kilobytes.
StandardLayouts::Pictures smallPictures()
{
    // Each picture is scaled down to a few pixels before encoding, for example the card background
    // to 24 by 7, so that template seeds embedding them stay small.
    StandardLayouts::Pictures pictures;
    pictures.cardBackground = encoded(LayoutArtwork::cardBackground().scaled(24, 7), "JPEG", 80);
    pictures.certificateFrame = encoded(LayoutArtwork::certificateFrame().scaled(16, 11), "JPEG", 80);
    pictures.logo = encoded(LayoutArtwork::logo().scaled(8, 6), "PNG");
    pictures.watermark = encoded(LayoutArtwork::watermark().scaled(6, 6), "PNG");
    return pictures;
}

// Texts past the nesting limit, in the shapes that once overflowed the stack: brackets, a
// chain of "not", long chains of "+" and "and".
QStringList tooDeep()
{
    const QString field = QStringLiteral("frxDBDataset1.\"TC\"");
    // The order matters to the callers: entry 0 is the bracket nest, entry 1 the chain of "not",
    // entry 2 seventy nested FormatDateTime calls. templates() uses entry 1 as a filter and entry
    // 0 as a text.
    return {QStringLiteral("(").repeated(100) + field + QStringLiteral(")").repeated(100),
            QStringLiteral("not ").repeated(100) + QStringLiteral("1"),
            QStringLiteral("FormatDateTime('d', ").repeated(70) + QStringLiteral("<frxDBDataset1.\"VERTARIH\">")
                + QStringLiteral(")").repeated(70)};
}

// Chains of one operator, long enough to have overflowed the stack when each term was a level
// deeper than the one before, short enough for a seed.
QStringList longChains()
{
    // Entry 0 joins 1001 terms with "+", entry 1 joins 701 with "and", entry 2 joins 801 with
    // "or". templates() takes entries 1 and 0 in that order.
    return {QStringLiteral("'a'+").repeated(1000) + QStringLiteral("<frxDBDataset1.\"SIRA\">"),
            QStringLiteral("1 and ").repeated(700) + QStringLiteral("<frxDBDataset1.\"SEC\">"),
            QStringLiteral("0 or ").repeated(800) + QStringLiteral("<frxDBDataset1.\"SEC\">='True'")};
}

void templates()
{
    const StandardLayouts::Pictures pictures = smallPictures();
    // Numbers the layouts from 1 in the order StandardLayouts::all() gives them, so layout-1.fr3
    // is its first entry. Reordering that list renames the seeds.
    int n = 0;
    for (const StandardLayouts::Layout layout : StandardLayouts::all())
        write(QStringLiteral("template"), QStringLiteral("layout-%1.fr3").arg(++n),
              TemplateFile::toXml(StandardLayouts::build(layout, pictures)));

    // Two pages, landscape, rich text, a field picture, a QR code, bands without a dataset.
    ReportTemplate report;
    for (int p = 0; p < 2; ++p) {
        ReportPage page;
        // Page 0 is portrait A4 at 210 by 297. Page 1 is landscape A5, yet its paper keeps the
        // portrait width and height 148 by 210, with only the orientation saying landscape.
        page.settings.orientation = p ? PageOrientation::Landscape : PageOrientation::Portrait;
        page.settings.paperName = p ? QStringLiteral("A5") : QStringLiteral("A4");
        page.settings.paper = p ? QSizeF(148, 210) : QSizeF(210, 297);
        DataBand title;
        title.name = QStringLiteral("Baslik");
        title.height = 20;
        TextObject heading;
        // Two bracketed expressions on two lines. The first reads from the second dataset, the one
        // no band below is bound to.
        heading.text = QStringLiteral("[frxDBDataset2.\"KURS_ADI\"]\n[FormatDateTime('dd.mm.yyyy', "
                                      "<frxDBDataset1.\"VERTARIH\">)]");
        heading.alignment = TextAlignment::Centre;
        heading.wordWrap = false;
        heading.font.colour = QColor(20, 40, 160);
        title.objects.push_back({QStringLiteral("Memo1"), QRectF(0, 0, 120, 15), heading});
        page.bands.push_back(title);

        DataBand rows;
        rows.name = QStringLiteral("MasterData1");
        rows.dataset = QStringLiteral("frxDBDataset1");
        rows.height = 40;
        // Mixes both field spellings, one in angle brackets and one bare, with "not", a string
        // comparison, "and" and "<".
        rows.filter = QStringLiteral("not (<frxDBDataset1.\"SEC\"> = 'False') and frxDBDataset1.\"SIRA\" < 3");
        RichTextObject rich;
        RichParagraph paragraph;
        paragraph.alignment = TextAlignment::Justify;
        FontStyle italic;
        italic.italic = true;
        FontStyle bold;
        bold.bold = true;
        bold.points = 12;
        paragraph.spans = {{QStringLiteral("Sayın "), italic}, {QStringLiteral("[frxDBDataset1.\"ISIM\"]"), bold}};
        rich.paragraphs = {paragraph};
        rows.objects.push_back({QStringLiteral("Rich1"), QRectF(0, 0, 100, 10), rich});
        PictureObject photo;
        photo.dataset = QStringLiteral("frxDBDataset1");
        photo.field = QStringLiteral("RESIM");
        photo.smooth = true;
        rows.objects.push_back({QStringLiteral("Picture2"), QRectF(100, 0, 15.7, 19.5), photo});
        PictureObject logo;
        // The logo carries both its encoded bytes and the image decoded from them, so the template
        // writer has both forms to store.
        logo.data = pictures.logo;
        logo.image = QImage::fromData(logo.data);
        logo.opacity = 0.5;
        rows.objects.push_back({QStringLiteral("Picture1"), QRectF(120, 0, 10, 8), logo});
        rows.objects.push_back({QStringLiteral("Barcode2D2"), QRectF(140, 0, 14.2, 14.2),
                                QrCodeObject {QStringLiteral("<frxDBDataset1.\"DOGRULAMAKODU\">")}});
        page.bands.push_back(rows);
        report.pages.push_back(page);
    }
    write(QStringLiteral("template"), QStringLiteral("two-pages.fr3"), TemplateFile::toXml(report));

    // Regression inputs: expressions nested past the limit in a text and in a filter.
    ReportTemplate deep;
    // page, band and text are reused below. deep receives a copy of page, so later changes made
    // through deep.pages[0] leave page as it is here.
    ReportPage page;
    DataBand band;
    band.name = QStringLiteral("MasterData1");
    band.dataset = QStringLiteral("frxDBDataset1");
    band.height = 10;
    band.filter = tooDeep().at(1);
    TextObject text;
    text.text = QLatin1Char('[') + tooDeep().at(0) + QLatin1Char(']');
    band.objects.push_back({QStringLiteral("Memo1"), QRectF(0, 0, 50, 5), text});
    page.bands.push_back(band);
    deep.pages.push_back(page);
    write(QStringLiteral("template"), QStringLiteral("regression-deep-nesting.fr3"), TemplateFile::toXml(deep));
    // The same template is written again with the and-chain as filter and the "+" chain as text.
    // std::get is valid because object 0 was pushed as a TextObject above.
    deep.pages[0].bands[0].filter = longChains().at(1);
    std::get<TextObject>(deep.pages[0].bands[0].objects[0].content).text =
        QLatin1Char('[') + longChains().at(0) + QLatin1Char(']');
    write(QStringLiteral("template"), QStringLiteral("regression-long-chains.fr3"), TemplateFile::toXml(deep));

    // Regression input: what the writer once let XML change, a carriage return and a colour's
    // transparency.
    ReportTemplate plain;
    plain.script = QStringLiteral("begin\r\nend.");
    // page is the local copy, which still holds the deep filter and the bracket nest, not the
    // chains. The next lines clear the filter and replace the text, so only the band's name,
    // dataset, height and memo rectangle carry over.
    plain.pages.push_back(page);
    DataBand &only = plain.pages[0].bands[0];
    only.filter.clear();
    auto &memo = std::get<TextObject>(only.objects[0].content);
    // A lone carriage return and a CRLF pair in one text, next to the script's CRLF, so both
    // line-end forms reach the writer.
    memo.text = QStringLiteral("bir\riki\r\n[frxDBDataset1.\"TC\"]");
    memo.font.colour = QColor(200, 20, 30, 128);
    write(QStringLiteral("template"), QStringLiteral("regression-round-trip.fr3"), TemplateFile::toXml(plain));
}

// Every text, span, filter and QR expression of the standard layouts, with its date format.
void expressions()
{
    // The pictures are needed only because build() takes them. No picture ends up in an expression
    // seed.
    const StandardLayouts::Pictures pictures = smallPictures();
    QStringList seeds;
    for (const StandardLayouts::Layout layout : StandardLayouts::all()) {
        const ReportTemplate report = StandardLayouts::build(layout, pictures);
        for (const ReportPage &page : report.pages) {
            for (const DataBand &band : page.bands) {
                // An expression seed is a date-format line, then the text. Filters, spans and QR
                // expressions have no format, so their first line is empty.
                if (!band.filter.isEmpty())
                    seeds.append(QLatin1Char('\n') + band.filter);
                for (const ReportObject &object : band.objects) {
                    if (const auto *text = std::get_if<TextObject>(&object.content)) {
                        // Only texts holding '[' have an expression to parse. A QR object's
                        // expression is taken whole, with no such check.
                        if (text->text.contains(QLatin1Char('[')))
                            seeds.append(text->dateFormat + QLatin1Char('\n') + text->text);
                    } else if (const auto *rich = std::get_if<RichTextObject>(&object.content)) {
                        for (const RichParagraph &paragraph : rich->paragraphs) {
                            for (const RichSpan &span : paragraph.spans) {
                                if (span.text.contains(QLatin1Char('[')))
                                    seeds.append(QLatin1Char('\n') + span.text);
                            }
                        }
                    } else if (const auto *qr = std::get_if<QrCodeObject>(&object.content)) {
                        seeds.append(QLatin1Char('\n') + qr->expression);
                    }
                }
            }
        }
    }
    // Many layouts share texts. removeDuplicates keeps the first occurrence in order, so numbering
    // still follows the layout order before the hand-written seeds are added.
    seeds.removeDuplicates();
    // Hand-written seeds: every date token the format line may hold, comparison and logic
    // operators, string plus number, and numbers too long for any integer type next to a decimal
    // fraction.
    seeds << QStringLiteral("dddd d mmmm yyyy, ddd mmm yy hh:nn:ss.zzz h:m \"/\" 'x'\n[frxDBDataset1.\"VERTARIH\"]")
          << QStringLiteral("\n[(1 = 1) and not ('a' <> 'b') or 2 >= 1.5] [frxDBDataset1.\"SEC\" + '-' + 3]")
          << QStringLiteral("\nNo [frxDBDataset1.\"SIRA\"] / [99999999999999999999] / [0.1]");
    // Numbers are zero-padded to two digits, layout-01, layout-02 and so on. A hundredth seed
    // would get three digits and sort differently.
    int n = 0;
    for (const QString &seed : seeds)
        write(QStringLiteral("expression"), QStringLiteral("layout-%1").arg(++n, 2, 10, QLatin1Char('0')),
              seed.toUtf8());
    n = 0;
    // Each deep text is wrapped in "\n[...]" so the whole text is one expression with an empty
    // format line. The chain seeds below are written bare after the line break.
    for (const QString &text : tooDeep())
        write(QStringLiteral("expression"), QStringLiteral("regression-deep-%1").arg(++n),
              QByteArray("\n[") + text.toUtf8() + "]");
    n = 0;
    for (const QString &text : longChains())
        write(QStringLiteral("expression"), QStringLiteral("regression-chain-%1").arg(++n), "\n" + text.toUtf8());
}

// One byte for the extension the harness gives the file (its list: jpg png bmp gif tif webp
// ppm tga jpeg txt, none), then the file.
void pictures()
{
    // A 12 by 9 photo with a red 6 by 4 block in one corner. A rotated or mirrored decode
    // therefore differs from the upright one.
    QImage photo(12, 9, QImage::Format_RGB32);
    photo.fill(QColor(230, 232, 236));
    QPainter painter(&photo);
    painter.fillRect(0, 0, 6, 4, QColor(200, 40, 40));
    painter.end();
    QImage transparent(8, 6, QImage::Format_ARGB32);
    // Alpha 90 of 255 gives a partly transparent PNG, not a fully opaque or fully clear one.
    transparent.fill(QColor(20, 120, 40, 90));

    const QByteArray jpeg = encoded(photo, "JPEG", 90);
    // The leading byte indexes the harness's extension list: 0 jpg, 1 png, 2 bmp, 4 tif, 5 webp, 6
    // ppm. The same JPEG gets EXIF orientations 6 and 3.
    write(QStringLiteral("picture"), QStringLiteral("phone-exif-6.jpg"), '\0' + JpegFile::withExifOrientation(jpeg, 6));
    write(QStringLiteral("picture"), QStringLiteral("phone-exif-3.jpg"), '\0' + JpegFile::withExifOrientation(jpeg, 3));
    // A JPEG under index 1, the png extension, so the content and the file name disagree.
    write(QStringLiteral("picture"), QStringLiteral("jpeg-named-png"), '\1' + jpeg);
    write(QStringLiteral("picture"), QStringLiteral("alpha.png"), '\1' + encoded(transparent, "PNG"));
    write(QStringLiteral("picture"), QStringLiteral("photo.bmp"), '\2' + encoded(photo, "BMP"));
    write(QStringLiteral("picture"), QStringLiteral("photo.tif"), '\4' + encoded(photo, "TIFF"));
    write(QStringLiteral("picture"), QStringLiteral("photo.webp"), '\5' + encoded(photo, "WEBP", 80));
    write(QStringLiteral("picture"), QStringLiteral("photo.ppm"), '\6' + encoded(photo, "PPM"));
    // '\12' is octal, so the byte is 10, past the ten extensions jpg to txt (0 to 9). It selects
    // the list's last entry, none.
    write(QStringLiteral("picture"), QStringLiteral("png-without-name"), '\12' + encoded(photo, "PNG"));
}

void columnMappings(const QString &scratch)
{
    // The mapping is written into scratch and read back, so the seed holds exactly the bytes
    // ColumnMapping::write produces.
    const QString path = QDir(scratch).filePath(ColumnMapping::fileName());
    QList<QPair<QString, QString>> values;
    const QStringList &keys = ColumnMapping::keys();
    // Paired by index with ColumnMapping::keys(). The loop runs over keys, so keys() must not have
    // more than these 18 entries, and any extra value here is ignored.
    const QStringList settings = {QStringLiteral("2"),     QStringLiteral("A"),  QStringLiteral("B"),
                                  QStringLiteral("C"),     QStringLiteral("D"),  QStringLiteral("E"),
                                  QStringLiteral("F"),     QStringLiteral("G"),  QStringLiteral("H"),
                                  QStringLiteral("I"),     QStringLiteral("AB"), QStringLiteral("Boş Geldi"),
                                  QStringLiteral("Şişli"), QStringLiteral("K"),  QStringLiteral("0"),
                                  QStringLiteral("1"),     QStringLiteral("1"),  QStringLiteral("0")};
    for (int i = 0; i < keys.size(); ++i)
        values.append({keys[i], settings[i]});
    ColumnMapping::write(path, values);
    QFile saved(path);
    if (!saved.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("%1 okunamadı").arg(path));
    const QByteArray utf8 = saved.readAll();
    write(QStringLiteral("column_mapping"), QStringLiteral("settings-tab.ini"), utf8);
    // An older file in the Windows code page, with comments, quotes and another section.
    QStringEncoder windows1254("windows-1254");
    write(QStringLiteral("column_mapping"), QStringLiteral("windows-1254.ini"),
          windows1254(QStringLiteral("; eski dosya\n[DIGER]\nStartLine=9\n") + QString::fromUtf8(utf8)
                      + QStringLiteral("Coloum13 = \"Şube İçi\"\n")));
}

void settingsFiles()
{
    // Database settings: a password holding ";", "{", "}" and "=". The next seeds add a UTF-8 BOM
    // with CRLF lines and lower-case section and keys, a section before [Database], and three
    // encryption settings.
    write(QStringLiteral("database_ini"), QStringLiteral("sqlserver.ini"),
          "; the vendor's server\n[Database]\nServer=SQLServer\nHost=db.example.com\nPort=1433\nDatabase=ORVA\n"
          "User=kimlik_app\nPassword=p;a}s{s=\nEncryption=strict\nDriver=FreeTDS\nTdsVersion=7.4\n"
          "ConnectTimeout=15\n");
    write(QStringLiteral("database_ini"), QStringLiteral("postgresql.ini"),
          "\xEF\xBB\xBF[database]\r\nserver = PostgreSQL\r\nhost=127.0.0.1\r\ndatabase=orva\r\nuser=orva\r\n"
          "password=\r\n# comment\r\n");
    write(QStringLiteral("database_ini"), QStringLiteral("sqlite.ini"),
          "[Other]\nServer=x\n[Database]\nServer=SQLite\nFile=accounts/kimlik.sqlite\n");
    write(QStringLiteral("database_ini"), QStringLiteral("postgresql-tls.ini"),
          "[Database]\nServer=PostgreSQL\nHost=db.example.com\nDatabase=orva\nUser=orva\nPassword=p\n"
          "Encryption=require\nCAFile=ca.pem\n");
    write(QStringLiteral("database_ini"), QStringLiteral("sqlserver-off.ini"),
          "[Database]\nServer=SQLServer\nHost=127.0.0.1\nDatabase=ORVA\nUser=u\nEncryption=off\n");

    // Update settings: an FTP password with "," and ";". The second seed has CRLF, lower-case
    // section names and no port or folder.
    write(QStringLiteral("upgrade_ini"), QStringLiteral("readme.ini"),
          "[Web]\nAddress=http://www.example.com\n[FTP]\nHost=ftp.example.com\nPort=21\nFolder=/httpdocs\n"
          "User=orva\nPassword=a,b;c\n");
    write(QStringLiteral("upgrade_ini"), QStringLiteral("defaults.ini"),
          "; no port, no folder\r\n[web]\r\naddress = https://orva.example/\r\n[ftp]\r\nhost=10.0.0.1\r\n"
          "user=u\r\npassword=p\r\n");

    // Each answer follows the harness's input form: the Content-Type value, a line break, then the
    // body.
    write(QStringLiteral("version_answer"), QStringLiteral("plain"), "text/plain\n1.1.0.0\r\n");
    // The literal is split after the BOM's bytes because a hex escape takes every hex digit after
    // it. Joined, "\xBF1" would swallow the "1" of the version.
    write(QStringLiteral("version_answer"), QStringLiteral("bom"),
          "text/plain; charset=UTF-8\n\xEF\xBB\xBF"
          "1.1.0.0");
    // A quoted charset parameter and a body whose last byte is not ASCII.
    write(QStringLiteral("version_answer"), QStringLiteral("windows-1254"),
          "text/plain; charset=\"windows-1254\"\n1.2.0.\xDD");
    QStringEncoder utf16("UTF-16LE");
    // A body encoded by QStringEncoder as UTF-16LE, under a charset parameter with no space after
    // the semicolon.
    write(QStringLiteral("version_answer"), QStringLiteral("utf-16"),
          "text/plain;charset=utf-16le\n" + QByteArray(utf16(QStringLiteral("1.1.0.0"))));
    // An empty Content-Type, with a body shorter than a full version.
    write(QStringLiteral("version_answer"), QStringLiteral("none"), "\n1.0");

    write(QStringLiteral("account_file"), QStringLiteral("readme.json"),
          "{\"KURS_ADI\": \"ORVA \u0130LK YARDIM E\u011e\u0130T\u0130M MERKEZ\u0130\", \"MESUL_MUDUR\": \"Dr. Ali "
          "Veli\",\n"
          " \"IL_SAG_MUD1\": \"Dr. Ay\u015fe Kaya\", \"IL_SAG_MUD2\": \"\u0130l Sa\u011fl\u0131k\", \"IL_SAG_MUD3\": "
          "\"M\u00fcd\u00fcr\u00fc\"}\n");
    // Values that are not strings: an integer, a ten-digit number, null and a double near the top
    // of its range.
    write(QStringLiteral("account_file"), QStringLiteral("numbers.json"),
          "{\"id\": 17, \"Telefon\": 2125550101, \"ADRES\": null, \"PASS\": 1.5e300}");
}

// Throws instead of returning an empty array, so a missing fixture stops the run rather than
// writing an empty seed.
QByteArray fileBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("%1 okunamadı").arg(path));
    return file.readAll();
}

// The parts of the zip package at PATH but those SKIP names, which no reader looks at.
QList<QPair<QString, QByteArray>> zipParts(const QString &path, const std::function<bool(const QString &)> &skip)
{
    int error = 0;
    // Opened read-only with libzip. The error code is filled but only the null result is checked.
    zip_t *archive = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY, &error);
    if (!archive)
        throw OrvaError(QStringLiteral("%1 açılamadı").arg(path));
    QList<QPair<QString, QByteArray>> parts;
    for (zip_int64_t index = 0; index < zip_get_num_entries(archive, 0); ++index) {
        zip_stat_t stat;
        // An entry whose stat fails is left out silently, not treated as an error.
        if (zip_stat_index(archive, zip_uint64_t(index), 0, &stat) != 0)
            continue;
        const QString name = QString::fromUtf8(stat.name);
        if (skip(name))
            continue;
        // stat.size is the uncompressed size, so each part is read whole in one zip_fread. Any
        // shorter read throws.
        QByteArray content(qsizetype(stat.size), Qt::Uninitialized);
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(index), 0);
        if (!file || zip_fread(file, content.data(), stat.size) != zip_int64_t(stat.size))
            throw OrvaError(QStringLiteral("%1 içindeki %2 okunamadı").arg(path, name));
        zip_fclose(file);
        parts.append({name, content});
    }
    // zip_discard closes the archive without writing anything back.
    zip_discard(archive);
    return parts;
}

// A course list as centres keep one: a heading row, then trainees with identity numbers, dates
// in three formats, a time, and texts with Turkish letters, out to column AB.
void writeCourse(XlsxFixture &book)
{
    // The XlsxFixture helpers count from 1, as the heading loop does, so column 28 is AB. The raw
    // libxlsxwriter calls below count from 0.
    lxw_worksheet *sheet = book.sheet("Kurs");
    const QStringList heading = {QStringLiteral("Eğitim"), QStringLiteral("Ad Soyad"), QStringLiteral("TC")};
    for (int column = 1; column <= heading.size(); ++column)
        XlsxFixture::text(sheet, 1, column, heading[column - 1]);
    XlsxFixture::text(sheet, 2, 1, QStringLiteral("Temel İlk Yardım"));
    XlsxFixture::text(sheet, 2, 2, QStringLiteral("Şükrü Öztürk"));
    // Identity numbers have 11 digits, beyond a 32-bit int, so they reach the readers' 64-bit
    // number paths.
    book.identity(sheet, 2, 3, 12345678901);
    book.date(sheet, 2, 4, 2024, 3, 5);
    book.longDate(sheet, 2, 5, 1999, 12, 31);
    book.date(sheet, 2, 6, 2024, 3, 5, 14, 30);
    XlsxFixture::number(sheet, 2, 7, 2.5);
    XlsxFixture::text(sheet, 3, 2, QStringLiteral("Ayşe Çelik"));
    book.identity(sheet, 3, 3, 10000000146);
    XlsxFixture::text(sheet, 3, 28, QStringLiteral("AB sütunu"));
    worksheet_write_boolean(sheet, 3, 8, 1, nullptr);
    worksheet_write_formula_num(sheet, 3, 9, "=1+1", nullptr, 2);
    // Row 4 is left empty, so this text comes after a blank row.
    XlsxFixture::text(sheet, 5, 1, QStringLiteral("boş satırdan sonra"));
}

void workbooks(const QString &scratch)
{
    const QDir folder(scratch);
    // Parts no reader looks at. They are dropped from the parts seeds, so the text form holds only
    // what the readers parse.
    const auto unread = [](const QString &name) {
        return name.startsWith(QLatin1String("docProps/")) || name.startsWith(QLatin1String("xl/theme/"))
            || name.startsWith(QLatin1String("Thumbnails/")) || name == QLatin1String("styles.xml")
            || name == QLatin1String("manifest.rdf") || name == QLatin1String("meta.xml")
            || name.startsWith(QLatin1String("Configurations2/"));
    };

    // Two passes write the same scratch path, first with a shared string table and then with
    // inline strings. Only the first pass also becomes a zip seed.
    for (const bool inlineStrings : {false, true}) {
        const QString path = folder.filePath(QStringLiteral("kurs.xlsx"));
        XlsxFixture book(path, inlineStrings);
        writeCourse(book);
        if (!book.close())
            throw OrvaError(QStringLiteral("%1 yazılamadı").arg(path));
        const QString name = inlineStrings ? QStringLiteral("inline-strings") : QStringLiteral("course");
        write(QStringLiteral("workbook"), name + QStringLiteral(".xlsx"), fileBytes(path));
        write(QStringLiteral("workbook"), name + QStringLiteral("-xlsx-parts"),
              WorkbookParts::join(zipParts(path, unread)));
        if (!inlineStrings)
            write(QStringLiteral("zip"), QStringLiteral("course.xlsx"), fileBytes(path));
    }

    // Excel 97 and Excel 5.0/95 streams, with a shared string table, numbers and formatting.
    using namespace Biff;
    // BIFF8 cells point into a three-string shared string table. A MULBLANK record covers a run of
    // empty cells, and the last label lands in column index 27.
    const QByteArray cells8 = labelSst(0, 0, 0) + labelSst(1, 1, 1) + number(1, 2, 0, 12345678901.0)
        + number(1, 3, 0, 45356) + mulBlank(2, 0, 5) + labelSst(3, 27, 2);
    const QList<QPair<QByteArray, QByteArray>> biff8 = {
        {"Workbook", workbook(0x0600, sst(3, {"Ad Soyad", "Ali Veli", "AB"}), cells8)}};
    // A BIFF5 stream has no shared string table, so its texts are stored in the cells themselves
    // as LABEL and RSTRING records.
    const QByteArray cells5 = label5(1, 1, 0, "\xdd\xfer\xfd") + rstring5(1, 2, "Kaya") + number(1, 3, 0, 2.5);
    const QList<QPair<QByteArray, QByteArray>> biff5 = {{"Book", workbook(0x0500, {}, cells5)}};
    // Each stream list is written into an OLE2 compound file at a scratch path. The file's bytes
    // are then copied into the corpus.
    for (const auto &[name, streams] :
         {std::pair {QStringLiteral("biff8.xls"), biff8}, std::pair {QStringLiteral("biff5.xls"), biff5}}) {
        const QString path = folder.filePath(name);
        if (!writeCompound(path, streams))
            throw OrvaError(QStringLiteral("%1 yazılamadı").arg(path));
        write(QStringLiteral("workbook"), name, fileBytes(path));
    }

    // What the readers' tests keep from real writers: an xls by xlwt, an ods by LibreOffice.
    const QDir fixtures(QStringLiteral(ORVA_SOURCE_DIR "/workbooks/tests/fixtures"));
    write(QStringLiteral("workbook"), QStringLiteral("formul.xls"),
          fileBytes(fixtures.filePath(QStringLiteral("formul.xls"))));
    const QString ods = fixtures.filePath(QStringLiteral("ornek.ods"));
    write(QStringLiteral("workbook"), QStringLiteral("ornek.ods"), fileBytes(ods));
    write(QStringLiteral("workbook"), QStringLiteral("ornek-ods-parts"), WorkbookParts::join(zipParts(ods, unread)));

    // A hand-made ods of the shapes the reader's tests use: repeated rows and columns, spaces
    // by count, dates, a covered cell.
    write(QStringLiteral("workbook"), QStringLiteral("repeats-ods-parts"),
          WorkbookParts::join(
              {{QStringLiteral("mimetype"), "application/vnd.oasis.opendocument.spreadsheet"},
               {QStringLiteral("content.xml"),
                "<office:document-content xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                "xmlns:table=\"urn:oasis:names:tc:opendocument:xmlns:table:1.0\" "
                "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\"><office:body><office:spreadsheet>"
                "<table:table table:name=\"A\"><table:table-column table:number-columns-repeated=\"3\"/>"
                "<table:table-row table:number-rows-repeated=\"2\"><table:table-cell "
                "table:number-columns-repeated=\"2\" office:value-type=\"string\"><text:p>a<text:s "
                "text:c=\"3\"/>b</text:p></table:table-cell></table:table-row><table:table-row><table:table-cell "
                "office:value-type=\"date\" office:date-value=\"2024-03-05T14:30:00\"/><table:covered-table-cell/>"
                "<table:table-cell office:value-type=\"float\" office:value=\"12345678901\"/></table:table-row>"
                "</table:table></office:spreadsheet></office:body></office:document-content>"}}));

    // Zip packages: deflated as writers make them, stored as the harness makes them.
    const QList<QPair<QString, QByteArray>> xlsx = minimalXlsx(
        "<worksheet><sheetData><row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>a</t></is></c></row></sheetData>"
        "</worksheet>");
    // The same parts are zipped twice, deflated by the fixture writer and stored by WorkbookParts,
    // so the zip harness sees both compression methods.
    const QString deflated = folder.filePath(QStringLiteral("deflated.zip"));
    const QString stored = folder.filePath(QStringLiteral("stored.zip"));
    if (!writeZip(deflated, xlsx) || !WorkbookParts::writeZip(stored, xlsx))
        throw OrvaError(QStringLiteral("zip yazılamadı"));
    write(QStringLiteral("zip"), QStringLiteral("deflated.zip"), fileBytes(deflated));
    write(QStringLiteral("zip"), QStringLiteral("stored.zip"), fileBytes(stored));
}

// Release statements as orvaupgrade-sign writes them, signed with a key made for the seeds, and
// one body alone, which the harness's strict reader takes whole.
void releaseStatements()
{
    // A key pair made in this run signs both statements. Its secret key is not written to the
    // corpus.
    const ReleaseSignature::KeyPair key = ReleaseSignature::generate();
    ReleaseStatement statement;
    statement.product = QStringLiteral("OrvaKimlik");
    statement.version = QStringLiteral("1.2.0.0");
    statement.fileName = QStringLiteral("OrvaKimlik.Exe");
    statement.size = 48213504;
    // The hash is taken of a fixed text, not of a file. It only gives the statement 32 bytes of
    // the right length.
    statement.sha256 = QCryptographicHash::hash("OrvaKimlik 1.2.0.0", QCryptographicHash::Sha256);
    write(QStringLiteral("release_statement"), QStringLiteral("signed.release"), statement.signedFile(key.secretKey));
    write(QStringLiteral("release_statement"), QStringLiteral("body"), statement.body());
    // A version with a two-digit part and a part of 65535, the largest 16-bit value, with a size
    // of 1.
    statement.version = QStringLiteral("1.10.0.65535");
    statement.size = 1;
    write(QStringLiteral("release_statement"), QStringLiteral("two-digit-parts.release"),
          statement.signedFile(key.secretKey));
}

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication app(argc, argv);
    // Exactly one argument, the corpus folder, is accepted. Anything else exits with 2.
    if (app.arguments().size() != 2) {
        std::fprintf(stderr, "usage: orva_fuzz_seeds CORPUS_FOLDER\n");
        return 2;
    }
    try {
        output = QDir(app.arguments().at(1));
        // The scratch folder is removed when it goes out of scope at the end of the try block,
        // also when a writer throws.
        QTemporaryDir scratch;
        // Seeds are written in this order. The first OrvaError stops the run with exit code 1, and
        // the seeds written so far stay in the corpus.
        templates();
        expressions();
        pictures();
        columnMappings(scratch.path());
        settingsFiles();
        releaseStatements();
        workbooks(scratch.path());
    } catch (const OrvaError &error) {
        std::fprintf(stderr, "orva_fuzz_seeds: %s\n", qPrintable(error.message()));
        return 1;
    }
    return 0;
}
