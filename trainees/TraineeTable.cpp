/*
 * Keeps trainee rows as typed records and converts incoming values under each field's rules before
 * a record stores them. A QVariant arriving through setValue or setData passes through convert,
 * which returns null for an empty value or throws OrvaError with a Turkish message naming the
 * field; Record::setValue then calls the typed setter, which sets the field's stored bit and, for
 * texts, its cut bit. The table-level setValue edits a copy of the row and writes it back, with
 * one dataChanged, only when the value or its nullness differs. Appends and takeRows batch their
 * model notifications and then move the current row, which emits currentRowChanged; setTicks
 * covers the rows it changed with one dataChanged.
 */
#include "TraineeTable.h"

#include "OrvaError.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>

#include <cmath>

namespace {

using FieldType = TraineeTable::FieldType;

// Day serials as spreadsheets and the report engine count them: days since 30.12.1899, the
// time of day as the fraction. The range is that of years 1 to 9999.
const QDate serialEpoch(1899, 12, 30);
constexpr double firstSerial = -693593.0;
// lastSerial is the whole-day serial of the last date; dateFromSerial admits anything below
// lastSerial + 1, so a time-of-day fraction on that last day still passes.
constexpr double lastSerial = 2958465.0;

// Returns the first LIMIT characters of TEXT, counting a surrogate pair as one, so a cut never
// splits a pair; text of LIMIT characters or fewer comes back whole. Example: limit 2 and "a", a
// pair, "b" (four units): characters reaches 2 at i == 3, and left(3) keeps "a" and the whole
// pair.
QString cutToCharacters(const QString &text, int limit)
{
    int characters = 0;
    for (int i = 0; i < text.size(); ++characters) {
        if (characters == limit)
            return text.left(i);
        // A character outside the basic plane is one character in two UTF-16 units.
        const bool pair = text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate();
        i += pair ? 2 : 1;
    }
    return text;
}

// Every conversion failure ends here, so each message quotes the value's text and the field's
// name; [[noreturn]] lets callers end a path with it and no return.
[[noreturn]] void refuse(const QVariant &value, const char *field, const QString &reason)
{
    throw OrvaError(
        QStringLiteral("'%1' değeri %2 alanı için %3.").arg(value.toString(), QLatin1String(field), reason));
}

// Only built-in integer and floating types count; a numeric string is not a number here, so the
// callers parse text on their own path.
bool isNumber(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

// NaN and infinities fail isfinite before any range test. A serial in range becomes the epoch plus
// its whole days and the fraction is dropped, so 45000.75 and 45000.0 give the same date.
QDate dateFromSerial(double serial, const char *field)
{
    if (!std::isfinite(serial) || serial < firstSerial || serial >= lastSerial + 1)
        refuse(QVariant(serial), field, QStringLiteral("geçerli bir tarih değil"));
    // The integer part is the day, also before the epoch (-1.5 is 29.12.1899, 12:00).
    return serialEpoch.addDays(qint64(std::trunc(serial)));
}

// Formats are tried in order, date-only ones first, and the first valid result wins; any time of
// day is dropped. Text with a time after the date fails both date-only formats and is caught by
// the second list, and ISO text with a "T" separator by the last try.
QDate dateFromText(const QVariant &value, const char *field)
{
    const QString text = value.toString().trimmed();
    static const QStringList dateFormats = {QStringLiteral("d.M.yyyy"), QStringLiteral("yyyy-MM-dd")};
    for (const QString &format : dateFormats) {
        const QDate date = QDate::fromString(text, format);
        if (date.isValid())
            return date;
    }
    static const QStringList dateTimeFormats = {QStringLiteral("d.M.yyyy H:mm"), QStringLiteral("d.M.yyyy H:mm:ss")};
    for (const QString &format : dateTimeFormats) {
        const QDateTime dateTime = QDateTime::fromString(text, format);
        if (dateTime.isValid())
            return dateTime.date();
    }
    const QDateTime iso = QDateTime::fromString(text, Qt::ISODate);
    if (iso.isValid())
        return iso.date();
    refuse(value, field, QStringLiteral("geçerli bir tarih değil"));
}

// The value a field holds after storing VALUE into it; a null QVariant for an empty field.
QVariant convert(const TraineeTable::FieldInfo &info, const QVariant &value)
{
    // An invalid QVariant and a typed null both mean empty, so the field becomes null rather than
    // being refused.
    if (!value.isValid() || value.isNull())
        return {};
    const bool isText = value.typeId() == QMetaType::QString;
    // Blank or whitespace-only text empties a non-text field; a text field keeps it, because
    // setText stores even an empty text as non-null.
    if (isText && info.type != FieldType::Text && value.toString().trimmed().isEmpty())
        return {};

    switch (info.type) {
    case FieldType::Text:
        // Values with no string form are refused. A QDate is written in the display format, so it
        // reads as the grid shows dates; anything else takes QVariant's string form.
        if (!value.canConvert<QString>())
            refuse(value, info.name, QStringLiteral("bir metin değil"));
        // Cut by setText, which remembers that it cut.
        if (value.typeId() == QMetaType::QDate)
            return value.toDate().toString(TraineeTable::displayFormat());
        return value.toString();

    case FieldType::Integer: {
        if (isNumber(value)) {
            const double number = value.toDouble();
            // The bound check comes before lround, so the rounded result always fits an int.
            // Halves round away from zero: 2.5 stores 3, -2.5 stores -3.
            if (!std::isfinite(number) || std::abs(number) > 2147483647.0)
                refuse(value, info.name, QStringLiteral("geçerli bir tam sayı değil"));
            return int(std::lround(number));
        }
        // Text must be a whole decimal integer after trimming; "12.0" or "1e3" fails toInt and is
        // refused.
        bool ok = false;
        const int number = value.toString().trimmed().toInt(&ok);
        if (!ok)
            refuse(value, info.name, QStringLiteral("geçerli bir tam sayı değil"));
        return number;
    }

    // A bool passes as is, any nonzero number is true, and text must spell True or False in any
    // letter case; the text "1" or "yes" is refused.
    case FieldType::Boolean: {
        if (value.typeId() == QMetaType::Bool)
            return value.toBool();
        if (isNumber(value))
            return value.toDouble() != 0.0;
        const QString text = value.toString().trimmed();
        if (text.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
            return true;
        if (text.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
            return false;
        refuse(value, info.name, QStringLiteral("geçerli bir mantıksal değer değil"));
    }

    // Only a QByteArray is accepted; empty bytes become null, as setPicture treats them.
    case FieldType::Picture: {
        if (value.typeId() != QMetaType::QByteArray)
            refuse(value, info.name, QStringLiteral("bir resim değil"));
        const QByteArray bytes = value.toByteArray();
        return bytes.isEmpty() ? QVariant() : QVariant(bytes);
    }

    // An invalid QDate or QDateTime empties the field, a date-time keeps only its date, a number
    // is read as a day serial and anything else as text.
    case FieldType::Date:
        switch (value.typeId()) {
        case QMetaType::QDate:
            return value.toDate().isValid() ? QVariant(value.toDate()) : QVariant();
        case QMetaType::QDateTime:
            return value.toDateTime().isValid() ? QVariant(value.toDateTime().date()) : QVariant();
        default:
            if (isNumber(value))
                return dateFromSerial(value.toDouble(), info.name);
            return dateFromText(value, info.name);
        }
    }
    // Each case above returns or throws, so this is reached only for a type outside the enum.
    return {};
}

// Where each text and date field lives in its record's arrays; -1 for the other fields.
constexpr std::array<int, TraineeTable::FieldCount> slots = {
    -1, -1, -1, // SIRA, SEC, RESIM
    0, // EGITIMTURU
    0,  1, // EGITIMBASTAR, EGITIMBITTAR
    1,  2,  3, // TC, ISIM, SERTIFIKANO
    2,  3, // VERTARIH, GECTARIH
    4,  5,  6,  7, 8, 9 // DOGRULAMAKODU, EGITIMCI, EK1 to EK4
};

} // namespace

// Only text and date fields have a slot; the assertion catches a call for SIRA, SEC or RESIM in
// debug builds.
int TraineeTable::Record::slotOf(Field field)
{
    Q_ASSERT(field >= 0 && field < FieldCount && slots[size_t(field)] >= 0);
    return slots[size_t(field)];
}

// Both the stored and the cut bit are dropped and the storage reset to its default, so value()
// then reports null and wasCut false.
void TraineeTable::Record::clear(Field field)
{
    m_stored &= ~(1u << field);
    m_cut &= ~(1u << field);
    switch (fields()[field].type) {
    case FieldType::Integer:
        m_integer = 0;
        break;
    case FieldType::Boolean:
        m_boolean = false;
        break;
    case FieldType::Picture:
        m_picture.clear();
        break;
    case FieldType::Text:
        m_texts[size_t(slotOf(field))] = QString();
        break;
    case FieldType::Date:
        m_dates[size_t(slotOf(field))] = QDate();
        break;
    }
}

void TraineeTable::Record::setInteger(Field field, int value)
{
    Q_ASSERT(fields()[field].type == FieldType::Integer);
    m_integer = value;
    mark(field);
}

void TraineeTable::Record::setBoolean(Field field, bool value)
{
    Q_ASSERT(fields()[field].type == FieldType::Boolean);
    m_boolean = value;
    mark(field);
}

// Empty bytes go to clear, so a stored picture is never empty.
void TraineeTable::Record::setPicture(Field field, QByteArray jpeg)
{
    Q_ASSERT(fields()[field].type == FieldType::Picture);
    if (jpeg.isEmpty())
        return clear(field);
    m_picture = std::move(jpeg);
    mark(field);
}

// Example: a size-15 field given 16 units gets its first 15 characters and its cut bit; given 16
// units holding one surrogate pair (15 characters), cutToCharacters returns the text whole and the
// cut bit is cleared.
void TraineeTable::Record::setText(Field field, QString text)
{
    Q_ASSERT(fields()[field].type == FieldType::Text);
    const int size = fields()[field].size;
    // No more UTF-16 units than the size means no more characters either: kept as it is, sharing
    // its characters with the cell it came from.
    const bool fits = text.size() <= size;
    m_texts[size_t(slotOf(field))] = fits ? std::move(text) : cutToCharacters(text, size);
    // Surrogate pairs count as one character: more units than the size need not mean a cut.
    const bool cut = !fits && m_texts[size_t(slotOf(field))].size() < text.size();
    // A text that fits clears any cut bit left by an earlier value of the field.
    m_cut = cut ? m_cut | (1u << field) : m_cut & ~(1u << field);
    mark(field);
}

void TraineeTable::Record::setDate(Field field, QDate date)
{
    Q_ASSERT(fields()[field].type == FieldType::Date);
    if (!date.isValid())
        return clear(field);
    m_dates[size_t(slotOf(field))] = date;
    mark(field);
}

// dateFromSerial throws before setDate runs, so a refused serial leaves the field as it was.
void TraineeTable::Record::setDateSerial(Field field, double serial)
{
    setDate(field, dateFromSerial(serial, fields()[field].name));
}

// convert throws before the record changes, so a refused value leaves the field untouched; the
// typed setters then apply the same rules as a direct import, cutting included.
void TraineeTable::Record::setValue(Field field, const QVariant &value)
{
    Q_ASSERT(field >= 0 && field < FieldCount);
    const QVariant stored = convert(fields()[field], value);
    if (!stored.isValid())
        return clear(field);
    switch (fields()[field].type) {
    case FieldType::Integer:
        return setInteger(field, stored.toInt());
    case FieldType::Boolean:
        return setBoolean(field, stored.toBool());
    case FieldType::Picture:
        return setPicture(field, stored.toByteArray());
    case FieldType::Text:
        return setText(field, stored.toString());
    case FieldType::Date:
        return setDate(field, stored.toDate());
    }
}

// SIRA, SEC and RESIM read their single members; texts and dates are read from their slots.
QVariant TraineeTable::Record::value(Field field) const
{
    if (isNull(field))
        return {};
    switch (fields()[field].type) {
    case FieldType::Integer:
        return m_integer;
    case FieldType::Boolean:
        return m_boolean;
    case FieldType::Picture:
        return m_picture;
    case FieldType::Text:
        return text(field);
    case FieldType::Date:
        return date(field);
    }
    return {};
}

// Entries sit in enum order, so fields()[field] is that field's own entry; size bounds texts in
// setText.
const std::array<TraineeTable::FieldInfo, TraineeTable::FieldCount> &TraineeTable::fields()
{
    static const std::array<FieldInfo, FieldCount> table = {{
        {SIRA, "SIRA", FieldType::Integer, 0, 5},
        {SEC, "SEC", FieldType::Boolean, 0, 5},
        {RESIM, "RESIM", FieldType::Picture, 0, 0},
        {EGITIMTURU, "EGITIMTURU", FieldType::Text, 30, 0},
        {EGITIMBASTAR, "EGITIMBASTAR", FieldType::Date, 0, 0},
        {EGITIMBITTAR, "EGITIMBITTAR", FieldType::Date, 0, 0},
        {TC, "TC", FieldType::Text, 15, 15},
        {ISIM, "ISIM", FieldType::Text, 30, 26},
        {SERTIFIKANO, "SERTIFIKANO", FieldType::Text, 20, 0},
        {VERTARIH, "VERTARIH", FieldType::Date, 0, 0},
        {GECTARIH, "GECTARIH", FieldType::Date, 0, 0},
        {DOGRULAMAKODU, "DOGRULAMAKODU", FieldType::Text, 100, 90},
        {EGITIMCI, "EGITIMCI", FieldType::Text, 30, 26},
        {EK1, "EK1", FieldType::Text, 50, 26},
        {EK2, "EK2", FieldType::Text, 20, 26},
        {EK3, "EK3", FieldType::Text, 26, 0},
        {EK4, "EK4", FieldType::Text, 26, 0},
    }};
    return table;
}

// A linear search over the names; "tc" finds TC.
int TraineeTable::fieldIndex(const QString &name)
{
    for (const FieldInfo &info : fields()) {
        if (name.compare(QLatin1String(info.name), Qt::CaseInsensitive) == 0)
            return info.field;
    }
    return -1;
}

// Captions hold Turkish letters and are decoded as UTF-8; a field outside the enum gives an empty
// string.
QString TraineeTable::caption(Field field)
{
    static const char *const captions[FieldCount] = {"SIRA",
                                                     "SEÇ",
                                                     "RESİM",
                                                     "EĞİTİM TÜRÜ",
                                                     "EĞT. BAŞ. TARİHİ",
                                                     "EĞT. BİT. TARİHİ",
                                                     "T.C. KİMLİK NO",
                                                     "İSİM SOYİSİM",
                                                     "SERTİFİKA NO",
                                                     "VERİLİŞ TARİHİ",
                                                     "GEÇ. TARİHİ",
                                                     "DOĞRULAMA KODU",
                                                     "EĞİTİMCİ İSMİ",
                                                     "EK1",
                                                     "EK2",
                                                     "EK3",
                                                     "EK4"};
    return field >= 0 && field < FieldCount ? QString::fromUtf8(captions[field]) : QString();
}

TraineeTable::TraineeTable(QObject *parent)
    : QAbstractTableModel(parent)
{
    setObjectName(QStringLiteral("FDMemTable1"));
}

// The signal follows endResetModel, so its listeners already see the empty table.
void TraineeTable::reset()
{
    beginResetModel();
    m_rows.clear();
    m_currentRow = -1;
    endResetModel();
    Q_EMIT currentRowChanged(-1);
}

// Both resets stay open while the rows swap, so each table's views see a single reset; clearing
// SOURCE afterwards frees the rows this table held before. A self-transfer returns early, since
// the swap and clear would empty the table. With no rows, setCurrentRow(-1) matches -1 and sends
// no second signal.
void TraineeTable::takeRows(TraineeTable &source)
{
    if (&source == this)
        return;
    source.beginResetModel();
    beginResetModel();
    std::swap(m_rows, source.m_rows);
    source.m_rows.clear();
    source.m_currentRow = -1;
    m_currentRow = -1;
    endResetModel();
    source.endResetModel();
    Q_EMIT source.currentRowChanged(-1);
    Q_EMIT currentRowChanged(-1);
    setCurrentRow(int(m_rows.size()) - 1);
}

// The row is inserted before it becomes current, so currentRowChanged listeners find it in the
// model.
int TraineeTable::appendRow()
{
    const int row = int(m_rows.size());
    beginInsertRows({}, row, row);
    m_rows.emplace_back();
    endInsertRows();
    setCurrentRow(row);
    return row;
}

// Each record is moved into block storage and RECORDS is then cleared for the caller's next batch;
// an empty batch sends no signal and keeps the current row.
void TraineeTable::appendRecords(std::vector<Record> &records)
{
    if (records.empty())
        return;
    const int first = int(m_rows.size());
    beginInsertRows({}, first, first + int(records.size()) - 1);
    for (Record &record : records)
        m_rows.emplace_back() = std::move(record);
    endInsertRows();
    records.clear();
    setCurrentRow(int(m_rows.size()) - 1);
}

// Values are stored one by one after the row exists, each with its own dataChanged; a refused
// value throws and leaves the row appended with the values stored before it.
int TraineeTable::appendRow(std::initializer_list<std::pair<Field, QVariant>> values)
{
    const int row = appendRow();
    for (const auto &[field, value] : values)
        setValue(row, field, value);
    return row;
}

// The message counts rows from 1: row 0 is reported as row 1.
void TraineeTable::checkRow(int row, const char *operation) const
{
    if (row < 0 || row >= int(m_rows.size()))
        throw OrvaError(QStringLiteral("Eğitim alan tablosunda %1 yapılamadı: %2. satır yok.")
                            .arg(QString::fromUtf8(operation))
                            .arg(row + 1));
}

// Converting into a copy means a throw leaves the stored row untouched; both value and nullness
// are compared, and only a real change is written back and signalled.
void TraineeTable::setValue(int row, Field field, const QVariant &value)
{
    checkRow(row, "kayıt");
    Q_ASSERT(field >= 0 && field < FieldCount);
    Record &stored = m_rows[size_t(row)];
    Record changed = stored;
    changed.setValue(field, value);
    if (changed.value(field) == stored.value(field) && changed.isNull(field) == stored.isNull(field))
        return;
    stored = std::move(changed);
    const QModelIndex at = index(row, field);
    Q_EMIT dataChanged(at, at);
}

// Out-of-range rows or fields read as null rather than throwing.
QVariant TraineeTable::value(int row, Field field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= FieldCount)
        return {};
    return m_rows[size_t(row)].value(field);
}

// Counts cells, not rows: a row with two cut texts adds 2. Only setText sets cut bits, so other
// fields add nothing.
int TraineeTable::cutCount() const
{
    int count = 0;
    for (size_t row = 0; row < m_rows.size(); ++row)
        for (const FieldInfo &info : fields())
            count += m_rows[row].wasCut(info.field) ? 1 : 0;
    return count;
}

bool TraineeTable::isNull(int row, Field field) const
{
    if (row < 0 || row >= int(m_rows.size()) || field < 0 || field >= FieldCount)
        return true;
    return m_rows[size_t(row)].isNull(field);
}

// -1 means no current row; a row out of range is ignored, and setting the same row emits nothing.
void TraineeTable::setCurrentRow(int row)
{
    if (row < -1 || row >= int(m_rows.size()) || row == m_currentRow)
        return;
    m_currentRow = row;
    Q_EMIT currentRowChanged(row);
}

// A null SEC counts as unticked yet is always written, so after any call every row holds a
// non-null tick. setBoolean is called directly, so no per-row signal fires; first and last span
// the changed rows, and one signal may cover unchanged rows between them. Example: ticks on rows 0
// and 2 of three, Invert: all three change and one signal covers 0 to 2.
void TraineeTable::setTicks(Ticks ticks)
{
    int first = -1;
    int last = -1;
    for (int row = 0; row < int(m_rows.size()); ++row) {
        Record &record = m_rows[size_t(row)];
        const bool ticked = !record.isNull(SEC) && record.boolean(SEC);
        bool wanted = ticked;
        switch (ticks) {
        case Ticks::All:
            wanted = true;
            break;
        case Ticks::None:
            wanted = false;
            break;
        case Ticks::Invert:
            wanted = !ticked;
            break;
        case Ticks::WithPhoto:
            wanted = hasPhoto(row);
            break;
        }
        if (!record.isNull(SEC) && wanted == ticked)
            continue;
        record.setBoolean(SEC, wanted);
        first = first < 0 ? row : first;
        last = row;
    }
    if (first >= 0)
        Q_EMIT dataChanged(index(first, SEC), index(last, SEC));
}

// With no current row (-1) checkRow throws; empty bytes clear the photo under the field rules.
void TraineeTable::storePhoto(const QByteArray &jpeg)
{
    checkRow(m_currentRow, "fotoğraf kaydı");
    setValue(m_currentRow, RESIM, jpeg);
}

// A flat table: a valid parent has no rows.
int TraineeTable::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int TraineeTable::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : FieldCount;
}

// Display shows dates as dd.MM.yyyy and leaves null cells and pictures blank; the edit role hands
// back the typed value, RESIM's bytes included.
QVariant TraineeTable::data(const QModelIndex &index, int role) const
{
    if (!index.isValid())
        return {};
    const auto field = Field(index.column());
    if (index.row() < 0 || index.row() >= int(m_rows.size()) || field < 0 || field >= FieldCount)
        return {};
    const Record &record = m_rows[size_t(index.row())];
    switch (role) {
    case Qt::DisplayRole:
        if (record.isNull(field) || fields()[field].type == FieldType::Picture)
            return {};
        if (fields()[field].type == FieldType::Date)
            return record.date(field).toString(displayFormat());
        return record.value(field);
    case Qt::EditRole:
        return record.value(field);
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
    default:
        return {};
    }
}

// A refused value becomes false for the view instead of an escaping exception; only the edit role
// is accepted.
bool TraineeTable::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    try {
        setValue(index.row(), Field(index.column()), value);
    } catch (const OrvaError &) {
        return false;
    }
    return true;
}

// Headers show the field names, not the captions from caption().
QVariant TraineeTable::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < FieldCount)
        return QLatin1String(fields()[section].name);
    return QAbstractTableModel::headerData(section, orientation, role);
}

// Every valid cell is reported editable and selectable.
Qt::ItemFlags TraineeTable::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemNeverHasChildren;
}
