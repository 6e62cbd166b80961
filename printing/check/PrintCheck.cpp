/*
 * Finds what would go wrong on paper by walking the prepared pages once and then checking the data
 * behind them. Checker::run first visits every printed band. It records each distinct dataset row
 * the band shows, with the bare fields its objects read. It sends each object's own problem
 * (overflowing text, photo, QR) to that row, or to a list shared by every document when the object
 * reads no field of the row. Then come the blank-sheet check against the design, the
 * every-document and centre problems, and each row's data checks followed by its object problems.
 * Both run overloads build a fresh Checker, as its tables only grow.
 */
#include "PrintCheck.h"

#include "Expression.h"
#include "OrvaError.h"
#include "QrEncoder.h"
#include "TextLayout.h"
#include "TraineeTable.h"

#include <QBuffer>
#include <QDate>
#include <QHash>
#include <QImageReader>
#include <QLocale>
#include <QSet>

#include <algorithm>
#include <cmath>

namespace {

using Kind = PrintProblem::Kind;

// "frxDBDataset1.TC" → "TC".
QString bareField(const QString &qualified)
{
    // Everything after the last dot; with no dot lastIndexOf gives -1, so the whole name comes
    // back and "TC" stays "TC".
    return qualified.mid(qualified.lastIndexOf(QLatin1Char('.')) + 1);
}

// What a text without a field shows, as the operator sees it on the page: its first line,
// shortened.
QString visibleText(const QString &text)
{
    // Only the first line counts, with runs of white space collapsed to one space; a line over 40
    // characters becomes its first 39 plus an ellipsis.
    QString line = text.section(QLatin1Char('\n'), 0, 0).simplified();
    if (line.size() > 40)
        line = line.left(39) + QChar(0x2026);
    return QStringLiteral("\"%1\" yazısı").arg(line);
}

QString millimetres(double value, int decimals = 1)
{
    // Built once; Turkish formatting puts a decimal comma, so 2.5 reads "2,5 mm".
    static const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    return turkish.toString(value, 'f', decimals) + QStringLiteral(" mm");
}

QString dateText(const QDate &date)
{
    return date.toString(QStringLiteral("dd.MM.yyyy"));
}

// Fields by name, looked up once per dataset: the checks read a few fields of every row.
class FieldIndexes
{
public:
    // A linear search on the dataset pointer and the field's characters. A miss asks the dataset
    // and remembers the answer, -1 included, so a field the dataset lacks is not asked for again.
    // The pointer FIELD is stored, so it must outlive the cache, as the string literals the checks
    // pass do.
    int of(const ReportDataset *dataset, const char *field) const
    {
        for (const Known &known : m_known) {
            if (known.dataset == dataset && qstrcmp(known.field, field) == 0)
                return known.index;
        }
        const int index = dataset->fieldIndex(QLatin1String(field));
        m_known.push_back({dataset, field, index});
        return index;
    }

private:
    struct Known
    {
        const ReportDataset *dataset;
        const char *field;
        int index;
    };
    // Mutable so that the const lookup can fill the cache.
    mutable std::vector<Known> m_known;
};

// A field the checks read from a printed row, or from the centre's row.
class RowValues
{
public:
    RowValues(const FieldIndexes &indexes, const ReportDataset *dataset, int row)
        : m_indexes(indexes)
        , m_dataset(dataset)
        , m_row(row)
    { }

    QVariant value(const char *field) const
    {
        const int index = m_indexes.of(m_dataset, field);
        // A field the dataset lacks reads as a null QVariant instead of being read at index -1.
        return index < 0 ? QVariant() : m_dataset->value(m_row, index);
    }
    QString text(const char *field) const
    {
        const QVariant v = value(field);
        // Byte arrays, such as photo bytes, read as empty instead of being converted; other values
        // are trimmed, so a value of spaces alone counts as empty.
        return v.typeId() == QMetaType::QByteArray ? QString() : v.toString().trimmed();
    }
    QDate date(const char *field) const
    {
        const QVariant v = value(field);
        // Only date and date-time values count; a date stored as text reads as invalid, which the
        // checks treat as an empty date.
        return v.typeId() == QMetaType::QDate || v.typeId() == QMetaType::QDateTime ? v.toDate() : QDate();
    }

private:
    const FieldIndexes &m_indexes;
    const ReportDataset *m_dataset;
    int m_row;
};

// One trainee row as printed, however many bands show it; problems reach it only through addOnce,
// so an object repeated on several pages is listed once.
struct PrintedRow
{
    const ReportDataset *dataset = nullptr;
    int row = -1;
    QSet<QString> fields; // bare names of the row's fields the template prints
    QList<PrintProblem> problems; // from the objects that show it
};

class Checker
{
public:
    explicit Checker(const ReportDatasets &datasets)
        : m_context(datasets)
    { }

    // The order of the result is set here: blank-sheet problems, then those of every document,
    // then the centre's, then each row in the order it first printed, with its data problems
    // before its objects' problems.
    QList<PrintProblem> run(const ReportTemplate *design, const PreparedReport &report)
    {
        for (const PreparedPage &page : report.pages) {
            for (const PrintedBand &band : page.bands)
                visit(page, band);
        }
        QList<PrintProblem> problems;
        // Without a design, a dataset that printed nothing cannot be told apart from one the
        // template never uses, so that check is skipped.
        if (design)
            checkNothingPrinted(*design, report, problems);
        problems.append(m_everyDocument);
        checkCentre(problems);
        // Certificate numbers are compared only among rows whose template prints them. Identity
        // numbers are compared among all printed rows, since the same person twice matters even
        // when the number is not on paper.
        const QHash<QString, QList<int>> certificateRows = printedValues("SERTIFIKANO", true);
        const QHash<QString, QList<int>> identityRows = printedValues("TC", false);
        for (const PrintedRow &printed : m_rows) {
            checkRow(printed, certificateRows, identityRows, problems);
            const QString number = numberOf(printed);
            const QString name = values(printed).text("ISIM");
            // Taken by value, so the row, number and name are stamped on each copy while the
            // stored problems stay as they were.
            for (PrintProblem problem : printed.problems) {
                problem.row = printed.row;
                problem.number = number;
                problem.name = name;
                problems.append(problem);
            }
        }
        return problems;
    }

private:
    void visit(const PreparedPage &page, const PrintedBand &band)
    {
        // A band printed outside a data row (row below 0), or over a dataset the context cannot
        // find, ties nothing to a trainee.
        const ReportDataset *dataset = band.row >= 0 ? m_context.find(band.dataset) : nullptr;
        PrintedRow *printed = nullptr;
        if (dataset) {
            // Each dataset and row pair maps to its place in m_rows, so a second band showing the
            // row extends the same entry. The pointer into m_rows is taken after push_back, which
            // may move the vector.
            const auto key = qMakePair(dataset, band.row);
            auto found = m_rowIndex.constFind(key);
            if (found == m_rowIndex.constEnd()) {
                found = m_rowIndex.insert(key, int(m_rows.size()));
                m_rows.push_back({dataset, band.row, {}, {}});
            }
            printed = &m_rows[*found];
        }
        // Clamped to the page's items, so a band whose item count runs past them reads no further.
        const int end = std::min(int(page.items.size()), band.firstItem + band.itemCount);
        // Every printing of a band holds the same objects reading the same fields: sorted out once.
        const QString bandKey = band.band + QLatin1Char('\x1f') + band.dataset;
        // The key joins band and dataset names with a unit separator, so two different pairs
        // cannot run together into one key.
        auto info = m_bands.constFind(bandKey);
        if (info == m_bands.constEnd()) {
            BandFields sorted;
            for (int i = band.firstItem; i < end; ++i) {
                bool bound = false;
                for (const QString &field : fieldsOf(page.items[size_t(i)])) {
                    // The row's own fields tie a problem to the trainee; anything else (the
                    // centre's fields, fixed texts) is the same on every document.
                    if (dataset
                        && field.section(QLatin1Char('.'), 0, 0).compare(dataset->name(), Qt::CaseInsensitive) == 0) {
                        // The prefix before the first dot is matched to the row's dataset without
                        // regard to case; with dataset frxDBDataset1, "frxDBDataset1.isim" adds
                        // ISIM.
                        sorted.rowFields.insert(bareField(field).toUpper());
                        bound = true;
                    } else {
                        m_usedElsewhere.insert(field);
                    }
                }
                // One flag per item, by its offset in the band, which every later printing of the
                // band reuses.
                sorted.rowBound.push_back(bound);
            }
            info = m_bands.insert(bandKey, sorted);
        }
        if (printed)
            printed->fields.unite(info->rowFields);
        for (int i = band.firstItem; i < end; ++i) {
            const PageItem &item = page.items[size_t(i)];
            const QStringList &fields = fieldsOf(item);
            const size_t index = size_t(i - band.firstItem);
            // An item past the cached flags, as a later printing with more items than the first
            // would have, counts as not tied to the row.
            const bool rowBound = index < info->rowBound.size() && info->rowBound[index];
            std::optional<PrintProblem> problem;
            if (const auto *text = std::get_if<TextItem>(&item))
                problem = checkText(*text);
            else if (const auto *image = std::get_if<ImageItem>(&item))
                problem = checkPhoto(*image);
            else if (const auto *qr = std::get_if<QrItem>(&item))
                problem = checkQr(*qr);
            if (!problem)
                continue;
            // The checks leave the field empty; it is filled with the item's field captions, each
            // caption once, or with what the object shows when it reads no field.
            if (problem->field.isEmpty()) {
                QStringList shown;
                for (const QString &field : fields) {
                    const QString caption = PrintCheck::fieldCaption(field);
                    if (!shown.contains(caption))
                        shown.append(caption);
                }
                problem->field = shown.isEmpty() ? whatItShows(item) : shown.join(QStringLiteral(", "));
            }
            // A problem goes to the row only when this item reads one of the row's own fields;
            // otherwise it is the same on every document and is listed once for all.
            if (printed && rowBound)
                addOnce(printed->problems, *problem);
            else
                addOnce(m_everyDocument, *problem);
        }
    }

    static const QStringList &fieldsOf(const PageItem &item)
    {
        // Every item alternative has a fields list, so one generic lambda returns it by reference.
        return std::visit([](const auto &it) -> const QStringList & { return it.fields; }, item);
    }

    // An object without a field, named by what the operator sees of it.
    static QString whatItShows(const PageItem &item)
    {
        if (const auto *text = std::get_if<TextItem>(&item))
            return visibleText(text->plainText());
        if (std::holds_alternative<QrItem>(item))
            return QStringLiteral("QR kodu");
        return QStringLiteral("resim");
    }

    static void addOnce(QList<PrintProblem> &problems, const PrintProblem &problem)
    {
        for (const PrintProblem &known : problems) {
            // Duplicates are judged by kind, field and message only; row, number and name are
            // still unset at this point and stamped later.
            if (known.kind == problem.kind && known.field == problem.field && known.message == problem.message)
                return;
        }
        problems.append(problem);
    }

    // Whether a text fits was decided while preparing, at the size it prints; items prepared
    // elsewhere are measured here by the same rule.
    static std::optional<PrintProblem> checkText(const TextItem &text)
    {
        // Starts from the extent recorded at preparation; fits() overwrites it only for an item
        // that was not measured then.
        TextLayout::Extent extent = text.overflow;
        if (text.fit == TextFit::Fits || (text.fit == TextFit::Unmeasured && TextLayout::fits(text, &extent)))
            return std::nullopt;
        const double room = text.box.width() - text.insets.left - text.insets.right;
        // The width case wins: a line wider than the room between the insets is reported as such.
        // Otherwise the lines run below the box, by baseline minus box height; a baseline at 23 mm
        // in a 20 mm box reports 3,0 mm.
        QString what = extent.width > room
            ? QStringLiteral("satır %1, kutu %2 genişliğinde").arg(millimetres(extent.width), millimetres(room))
            : QStringLiteral("%1 satır, kutunun altından %2 taşıyor")
                  .arg(extent.lines)
                  .arg(millimetres(extent.baseline - text.box.height()));
        // The leading % stays literal before the placeholder, so a scale of 0.85 reads %85, the
        // Turkish order.
        if (text.fontScale < 1.0)
            what += QStringLiteral(" (yazı %%1 boyuna küçültüldüğü hâlde)").arg(std::lround(text.fontScale * 100));
        return PrintProblem {
            Kind::TextOverflow, -1, {}, {}, {}, QStringLiteral("Yazı kutusuna sığmıyor: %1.").arg(what)};
    }

    static std::optional<PrintProblem> checkPhoto(const ImageItem &image)
    {
        if (image.fields.isEmpty())
            return std::nullopt; // a picture of the template itself
        // No bytes at all means the row has no photo.
        if (image.encoded.isEmpty())
            return PrintProblem {
                Kind::MissingPhoto, -1, {}, {}, {}, QStringLiteral("Fotoğraf yok: fotoğraf çerçevesi boş basılır.")};
        // JPEG and PNG, as the crop dialog and the photo folder store them, by their signature;
        // anything else is asked of the image readers.
        if (image.encoded.startsWith("\xFF\xD8\xFF") || image.encoded.startsWith("\x89PNG\r\n\x1A\n"))
            return std::nullopt;
        // Copied because QBuffer needs a non-const array; canRead asks whether any image reader
        // recognizes the data, without decoding it in full.
        QByteArray bytes = image.encoded;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        QImageReader reader(&buffer);
        if (!reader.canRead())
            return PrintProblem {
                Kind::UnreadablePhoto,
                -1,
                {},
                {},
                {},
                QStringLiteral("Fotoğraf bir resim olarak okunamıyor: fotoğraf çerçevesi boş basılır.")};
        return std::nullopt;
    }

    std::optional<PrintProblem> checkQr(const QrItem &qr)
    {
        // A blank text with no field is the template's own object and is not reported; with a
        // field, the row's value is empty.
        if (qr.text.trimmed().isEmpty()) {
            if (qr.fields.isEmpty())
                return std::nullopt;
            return PrintProblem {
                Kind::EmptyQrCode, -1, {}, {}, {}, QStringLiteral("Kodlanacak metin boş: QR kodu basılmaz.")};
        }
        // With no module count there is nothing to measure, so no density problem is raised.
        if (qr.modules <= 0)
            return std::nullopt;
        // Module width is box width over modules: a 14,2 mm box over 37 modules gives about 0,38
        // mm, below the minimum. The 1e-9 keeps a width exactly at the minimum, such as 10 mm over
        // 25 modules, from failing on rounding.
        const double module = qr.box.width() / qr.modules;
        if (module >= PrintCheck::minimumQrModule - 1e-9)
            return std::nullopt;
        // The message also names the longest prefix of the text that would keep the minimum module
        // in this same box.
        const int longest = PrintCheck::longestQrText(qr.text, qr.box.width());
        return PrintProblem {
            Kind::DenseQrCode,
            -1,
            {},
            {},
            {},
            QStringLiteral("QR kodu çok sık: kare %1, güvenle okunması için en az %2 olmalı. Bu kutuya en çok %3 "
                           "karakterlik kod sığar; bu kod %4 karakter.")
                .arg(millimetres(module, 2), millimetres(PrintCheck::minimumQrModule, 2))
                .arg(longest)
                .arg(qr.text.size())};
    }

    // The centre's name and responsible manager print on every document.
    void checkCentre(QList<PrintProblem> &problems)
    {
        // Only fields printed outside a row can belong to the centre; each is still qualified, and
        // its prefix names the dataset to read.
        for (const QString &field : std::as_const(m_usedElsewhere)) {
            const QString bare = bareField(field).toUpper();
            const bool centre = bare == QLatin1String("KURS_ADI");
            if (!centre && bare != QLatin1String("MESUL_MUDUR"))
                continue;
            const ReportDataset *dataset = m_context.find(field.section(QLatin1Char('.'), 0, 0));
            if (!dataset)
                continue;
            // Only the first row is read; a dataset with no rows counts as an empty value.
            const QString value = dataset->rowCount() > 0
                ? RowValues(m_indexes, dataset, 0).text(centre ? "KURS_ADI" : "MESUL_MUDUR")
                : QString();
            if (!value.isEmpty())
                continue;
            // addOnce, so that one field spelled in two cases gives a single problem.
            addOnce(problems,
                    {Kind::EmptyCentreField,
                     -1,
                     {},
                     {},
                     PrintCheck::fieldCaption(field),
                     centre ? QStringLiteral("Merkezin adı boş: her belgede boş basılır.")
                            : QStringLiteral("Mesul müdürün adı boş: her belgede boş basılır.")});
        }
    }

    RowValues values(const PrintedRow &printed) const { return RowValues(m_indexes, printed.dataset, printed.row); }

    // SIRA as the table shows it; with none, the row's position counted from 1, so row 0 gives
    // "1".
    QString numberOf(const PrintedRow &printed) const
    {
        const QString sira = values(printed).text("SIRA");
        return sira.isEmpty() ? QString::number(printed.row + 1) : sira;
    }

    // FIELD's values over the printed rows (only those that print FIELD when PRINTED), empty
    // ones left out: value → indexes into m_rows.
    QHash<QString, QList<int>> printedValues(const char *field, bool printed) const
    {
        QHash<QString, QList<int>> rows;
        for (int i = 0; i < int(m_rows.size()); ++i) {
            const PrintedRow &row = m_rows[size_t(i)];
            if (printed && !row.fields.contains(QLatin1String(field)))
                continue;
            const QString value = values(row).text(field);
            // Keys are case-folded, so "s-1" and "S-1" count as one number; empty values are left
            // out and never make duplicates.
            if (!value.isEmpty())
                rows[value.toCaseFolded()].append(i);
        }
        return rows;
    }

    // The SIRA numbers of the other printed rows that hold VALUE in ROWS.
    QStringList othersWith(const PrintedRow &printed, const QHash<QString, QList<int>> &rows,
                           const QString &value) const
    {
        QStringList others;
        for (int other : rows.value(value.toCaseFolded())) {
            // Every entry but this printed row itself, matched on both row and dataset.
            if (m_rows[size_t(other)].row != printed.row || m_rows[size_t(other)].dataset != printed.dataset)
                others.append(numberOf(m_rows[size_t(other)]));
        }
        return others;
    }

    // A band over a dataset that printed no row leaves its pages without a trainee: with
    // nobody ticked, "Devam Et" previews and prints a blank sheet.
    void checkNothingPrinted(const ReportTemplate &design, const PreparedReport &report,
                             QList<PrintProblem> &problems) const
    {
        bool anythingOnPaper = false;
        // Whether any page carries any object at all; this picks the ending of the message below.
        for (const PreparedPage &page : report.pages)
            anythingOnPaper = anythingOnPaper || !page.items.empty();
        QSet<const ReportDataset *> named;
        for (const ReportPage &page : design.pages) {
            for (const DataBand &band : page.bands) {
                const ReportDataset *dataset = band.dataset.isEmpty() ? nullptr : m_context.find(band.dataset);
                // A dataset already reported is skipped, however many bands of the design name it.
                if (!dataset || named.contains(dataset))
                    continue;
                const bool printed = std::any_of(m_rows.begin(), m_rows.end(),
                                                 [dataset](const PrintedRow &row) { return row.dataset == dataset; });
                if (printed)
                    continue;
                named.insert(dataset);
                // SEC is the tick column; when the dataset has none, the count stays 0.
                const int ticks = dataset->fieldIndex(QStringLiteral("SEC"));
                int ticked = 0;
                for (int row = 0; ticks >= 0 && row < dataset->rowCount(); ++row)
                    ticked += dataset->value(row, ticks).toBool() ? 1 : 0;
                QString why;
                // The reason is picked in this order: no rows at all, then nobody ticked, then
                // ticked rows that the band's filter all dropped, with their count.
                if (dataset->rowCount() == 0)
                    why = QStringLiteral("Tabloda kursiyer yok: önce Aktar ile kursiyerleri aktarın.");
                else if (ticks >= 0 && ticked == 0)
                    why = QStringLiteral("Yazdırılmak üzere işaretlenmiş kursiyer yok: yazdırılacak kursiyerlerin %1 "
                                         "kutusunu işaretleyin.")
                              .arg(TraineeTable::caption(TraineeTable::SEC));
                else
                    why =
                        QStringLiteral("İşaretli %1 kursiyerin hiçbiri bu şablonun süzgecinden geçmiyor.").arg(ticked);
                why += anythingOnPaper
                    ? QStringLiteral(" Böyle yazdırılırsa sayfada hiçbir kursiyer olmaz.")
                    : QStringLiteral(" Önizleme boş bir sayfa gösterir; böyle yazdırılırsa kâğıt boş çıkar.");
                problems.append({Kind::NothingPrinted,
                                 -1,
                                 {},
                                 {},
                                 ticks >= 0 ? TraineeTable::caption(TraineeTable::SEC) : dataset->name(),
                                 why});
            }
        }
    }

    void checkRow(const PrintedRow &printed, const QHash<QString, QList<int>> &certificateRows,
                  const QHash<QString, QList<int>> &identityRows, QList<PrintProblem> &problems) const
    {
        const RowValues values = this->values(printed);
        const QString number = numberOf(printed);
        const QString name = values.text("ISIM");
        // Every data problem carries the row, its number and name, and the caption of the grid
        // column it concerns.
        const auto add = [&](Kind kind, TraineeTable::Field field, const QString &message) {
            problems.append({kind, printed.row, number, name, TraineeTable::caption(field), message});
        };
        // printed.fields holds upper-case bare names, so each field is asked for in upper case.
        const auto prints = [&](const char *field) { return printed.fields.contains(QLatin1String(field)); };

        if (prints("TC")) {
            // Validity is checked only when the number is on paper.
            const QString problem = PrintCheck::identityNumberProblem(values.text("TC"));
            if (!problem.isEmpty())
                add(Kind::InvalidIdentityNumber, TraineeTable::TC, problem);
        }
        // The same person twice, whether or not the template prints the number.
        if (const QString identity = values.text("TC"); !identity.isEmpty()) {
            const QStringList others = othersWith(printed, identityRows, identity);
            if (!others.isEmpty())
                add(Kind::DuplicateIdentityNumber, TraineeTable::TC,
                    QStringLiteral("Aynı T.C. Kimlik No (%1) şu sıradaki kursiyerde de var: %2.")
                        .arg(identity, others.join(QStringLiteral(", "))));
        }
        if (prints("ISIM") && name.isEmpty())
            add(Kind::EmptyName, TraineeTable::ISIM, QStringLiteral("Ad soyad boş."));
        if (prints("SERTIFIKANO")) {
            const QString certificate = values.text("SERTIFIKANO");
            if (certificate.isEmpty()) {
                add(Kind::EmptyCertificateNumber, TraineeTable::SERTIFIKANO, QStringLiteral("Belge numarası boş."));
            } else {
                const QStringList others = othersWith(printed, certificateRows, certificate);
                if (!others.isEmpty())
                    add(Kind::DuplicateCertificateNumber, TraineeTable::SERTIFIKANO,
                        QStringLiteral("Aynı belge numarası (%1) şu sıradaki kursiyerde de var: %2.")
                            .arg(certificate, others.join(QStringLiteral(", "))));
            }
        }

        struct DateField
        {
            TraineeTable::Field field;
            const char *label;
        };
        static const DateField dates[] = {{TraineeTable::EGITIMBASTAR, "Eğitimin başlangıç tarihi"},
                                          {TraineeTable::EGITIMBITTAR, "Eğitimin bitiş tarihi"},
                                          {TraineeTable::VERTARIH, "Veriliş tarihi"},
                                          {TraineeTable::GECTARIH, "Geçerlilik tarihi"}};
        // A date is reported empty when it prints and is not a real date value, one stored as text
        // included.
        for (const DateField &date : dates) {
            const char *field = TraineeTable::fieldInfo(date.field).name;
            if (prints(field) && !values.date(field).isValid())
                add(Kind::EmptyDate, date.field, QStringLiteral("%1 boş.").arg(QString::fromUtf8(date.label)));
        }
        // A pair is checked when the template prints either date of it: the printed one is
        // wrong, or the one it follows from is.
        const auto order = [&](const char *earlierField, const char *laterField, bool laterMayEqual,
                               TraineeTable::Field field, const QString &message) {
            if (!prints(earlierField) && !prints(laterField))
                return;
            const QDate earlier = values.date(earlierField);
            const QDate later = values.date(laterField);
            // An empty date is reported above, so the order is judged only between two real dates.
            if (!earlier.isValid() || !later.isValid())
                return;
            // laterMayEqual lets both fall on one day: training may end the day it starts and the
            // certificate be issued the day it ends, but validity must come strictly after issue.
            if (later > earlier || (laterMayEqual && later == earlier))
                return;
            // %1 is the earlier date and %2 the later, so each message places them in the order
            // its wording needs.
            add(Kind::DatesOutOfOrder, field, message.arg(dateText(earlier), dateText(later)));
        };
        order("EGITIMBASTAR", "EGITIMBITTAR", true, TraineeTable::EGITIMBASTAR,
              QStringLiteral("Eğitim, bitişinden (%2) sonra başlıyor (%1)."));
        order("EGITIMBITTAR", "VERTARIH", true, TraineeTable::VERTARIH,
              QStringLiteral("Belge, eğitim bitmeden (%1) verilmiş (%2)."));
        order("VERTARIH", "GECTARIH", false, TraineeTable::GECTARIH,
              QStringLiteral("Geçerlilik tarihi (%2), veriliş tarihinden (%1) sonra değil."));

        // What the workbook said does not print in full: each printed field, in table order.
        const QStringList fields = printed.dataset->fieldNames();
        for (int index = 0; index < fields.size(); ++index) {
            // Only fields the template prints and that the dataset marks as cut at import; index
            // is the dataset's own column position.
            if (!printed.fields.contains(fields.at(index).toUpper()) || !printed.dataset->wasCut(printed.row, index))
                continue;
            // A field unknown to the trainee table has no size to quote, so the message only says
            // it was shortened.
            const int field = TraineeTable::fieldIndex(fields.at(index));
            const QString caption = PrintCheck::fieldCaption(fields.at(index));
            // The value as kept after the cut, which is what prints.
            const QString shown = printed.dataset->value(printed.row, index).toString();
            // Short, so the window's column shows what prints without a tooltip.
            const QString cut = field >= 0 ? QStringLiteral("%1 karaktere kısaltıldı")
                                                 .arg(TraineeTable::fieldInfo(TraineeTable::Field(field)).size)
                                           : QStringLiteral("kısaltıldı");
            problems.append({Kind::TextCut, printed.row, number, name, caption,
                             QStringLiteral("Çalışma kitabındaki metin %1: \"%2\" basılır.").arg(cut, shown)});
        }
    }

    DataContext m_context;
    FieldIndexes m_indexes;
    std::vector<PrintedRow> m_rows;
    // Position in m_rows of each dataset and row pair, so repeated printings merge into one entry.
    QHash<QPair<const ReportDataset *, int>, int> m_rowIndex;
    QList<PrintProblem> m_everyDocument;
    QSet<QString> m_usedElsewhere; // qualified fields that print, outside a printed row
    struct BandFields
    {
        QSet<QString> rowFields; // bare, upper case
        std::vector<bool> rowBound; // per item of the band
    };
    // Per band and dataset, as keyed in visit: the row fields its items read and which items are
    // tied to the row.
    QHash<QString, BandFields> m_bands;
};

} // namespace

namespace PrintCheck {

QList<PrintProblem> run(const ReportTemplate &design, const PreparedReport &prepared, const ReportDatasets &datasets)
{
    return Checker(datasets).run(&design, prepared);
}

QList<PrintProblem> run(const PreparedReport &report, const ReportDatasets &datasets)
{
    return Checker(datasets).run(nullptr, report);
}

QString fieldCaption(const QString &field)
{
    const QString bare = bareField(field);
    // The prefix before the first dot, or empty for a bare name.
    const QString dataset = field.contains(QLatin1Char('.')) ? field.section(QLatin1Char('.'), 0, 0) : QString();
    // The centre's fields by the labels of the settings tab that shows them.
    static const std::pair<const char *, const char *> centre[] = {{"KURS_ADI", "Eğitim Merkezi Adı"},
                                                                   {"MESUL_MUDUR", "Mesul Müdür"},
                                                                   {"ADRES", "Adres"},
                                                                   {"TELEFON", "Telefon Numarası"},
                                                                   {"IL_SAG_MUD1", "İl Sağlık Müdürü"},
                                                                   {"IL_SAG_MUD2", "İl Sağ. Müd. 2. Satır"},
                                                                   {"IL_SAG_MUD3", "İl Sağ. Müd. 3. Satır"},
                                                                   {"USER_NAME", "Kullanıcı Adı"}};
    // Any prefix but frxDBDataset2, or none, tries the trainee table first, so a bare name found
    // in both tables gets the trainee caption.
    const bool trainees =
        dataset.isEmpty() || dataset.compare(QLatin1String("frxDBDataset2"), Qt::CaseInsensitive) != 0;
    if (trainees) {
        if (const int index = TraineeTable::fieldIndex(bare); index >= 0)
            return TraineeTable::caption(TraineeTable::Field(index));
    }
    // Matched without regard to case; a name in neither table comes back bare, its prefix dropped.
    for (const auto &[name, label] : centre) {
        if (bare.compare(QLatin1String(name), Qt::CaseInsensitive) == 0)
            return QString::fromUtf8(label);
    }
    return bare;
}

QString identityNumberProblem(const QString &number)
{
    // The checks run in a fixed order and the first failure is the message: empty, non-digit,
    // length, leading zero, check digits. "1234567895O" is reported for its letter, not its
    // length.
    if (number.isEmpty())
        return QStringLiteral("T.C. Kimlik No boş.");
    for (const QChar c : number) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return QStringLiteral("T.C. Kimlik No yalnızca rakamlardan oluşmalı: \"%1\".").arg(number);
    }
    if (number.size() != 11)
        return QStringLiteral("T.C. Kimlik No 11 haneli olmalı, %1 haneli: %2.").arg(number.size()).arg(number);
    if (number.at(0) == QLatin1Char('0'))
        return QStringLiteral("T.C. Kimlik No 0 ile başlayamaz: %1.").arg(number);
    // Both check digits are recomputed from the first nine and the whole number compared:
    // 123456789 completes to 12345678950, so 12345678951 fails.
    if (withCheckDigits(QStringView(number).left(9)) != number)
        return QStringLiteral("T.C. Kimlik No'nun denetim haneleri tutmuyor: %1.").arg(number);
    return {};
}

QString withCheckDigits(QStringView first9)
{
    // Anything but nine digits gives an empty string, which no 11-digit number equals.
    if (first9.size() != 9)
        return {};
    int d[11];
    for (int i = 0; i < 9; ++i) {
        if (first9[i] < QLatin1Char('0') || first9[i] > QLatin1Char('9'))
            return {};
        d[i] = first9[i].unicode() - '0';
    }
    // Array positions 0, 2, 4, 6, 8 are the rule's d1, d3, d5, d7, d9, the odd places counted from
    // 1.
    const int odd = d[0] + d[2] + d[4] + d[6] + d[8];
    const int even = d[1] + d[3] + d[5] + d[7];
    // The added 10 keeps the digit in 0–9 when even outweighs 7×odd: odd 1 and even 36 give −29,
    // −9 in C++, then 1. For 100000001: odd 2, even 0, tenth digit 4, eleventh (2+0+4) mod 10 = 6,
    // giving 10000000146.
    d[9] = ((odd * 7 - even) % 10 + 10) % 10;
    d[10] = (odd + even + d[9]) % 10;
    QString number;
    number.reserve(11);
    for (const int digit : d)
        number.append(QChar(u'0' + digit));
    return number;
}

int longestQrText(const QString &text, double width)
{
    // The module count that fits across WIDTH at the minimum: 14,2 / 0,4 = 35,5 gives 35. The 1e-9
    // keeps an exact quotient such as 14 / 0,4 = 35 from flooring to 34.
    const int maximumModules = int(std::floor(width / minimumQrModule + 1e-9));
    const auto fitsIn = [&](int length) {
        try {
            return encodeQr(text.left(length)).modules <= maximumModules;
        } catch (const OrvaError &) {
            // A length too long for every QR version counts as not fitting, which the search
            // treats like a code too big for the box.
            return false; // too long for any code
        }
    };
    // A longer text never needs a smaller code.
    int low = 0;
    int high = int(text.size());
    // Binary search for the largest fitting length. middle rounds up, so when it fits low moves
    // and the loop ends. An empty text, or one whose first character does not fit, returns 0.
    while (low < high) {
        const int middle = (low + high + 1) / 2;
        if (fitsIn(middle))
            low = middle;
        else
            high = middle - 1;
    }
    return low;
}

QString toText(const QList<PrintProblem> &problems)
{
    const auto cell = [](QString text) {
        // A tab or line break in a value would split a column or a line, so both become spaces.
        text.replace(QLatin1Char('\t'), QLatin1Char(' '));
        text.replace(QLatin1Char('\n'), QLatin1Char(' '));
        return text;
    };
    QString out = QStringLiteral("Sıra\tAd Soyad\tAlan\tSorun\n");
    for (const PrintProblem &problem : problems)
        out += QStringLiteral("%1\t%2\t%3\t%4\n")
                   .arg(cell(problem.number), cell(problem.name), cell(problem.field), cell(problem.message));
    return out;
}

} // namespace PrintCheck
