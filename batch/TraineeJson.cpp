/*
 * Turns the trainee table into a UTF-8 JSON array without building a QString or a JSON document in
 * between. Writer::add writes one object per row into the Output buffer. After each row, the
 * buffer is handed to the sink once it holds at least 256 KiB; finish() closes the array and hands
 * out the rest. appendValue chooses the form by the field's type: appendString escapes and encodes
 * UTF-16 straight into the buffer, and dates are cached per field. Both write() overloads drive a
 * Writer over every row of a table.
 */
#include "TraineeJson.h"

#include "TraineeTable.h"

#include <QDate>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

namespace TraineeJson {

// The JSON as it is written: UTF-8 straight from the table's fields into one buffer, handed to
// the sink in pieces of about PIECE bytes, so a long table is never held twice.
class Writer::Output
{
public:
    // The buffer starts 64 KiB larger than a piece, so the row that crosses the threshold usually
    // fits without growing it.
    static constexpr size_t piece = 256 * 1024;

    explicit Output(const std::function<void(const QByteArray &)> &sink)
        : m_sink(sink)
        , m_bytes(piece + 64 * 1024)
    { }

    // Room for COUNT more bytes; what is written there is kept by commit().
    char *room(size_t count)
    {
        // A returned pointer stays valid only until the next call that may grow the vector. Its
        // bytes count only once commit() or append() moves m_size past them.
        if (m_size + count > m_bytes.size())
            m_bytes.resize(m_size + count);
        return m_bytes.data() + m_size;
    }
    void commit(const char *end) { m_size = size_t(end - m_bytes.data()); }

    void append(const char *bytes, size_t count)
    {
        std::memcpy(room(count), bytes, count);
        m_size += count;
    }
    template<size_t N> void append(const char (&literal)[N]) { append(literal, N - 1); }

    void flushIfFull()
    {
        if (m_size >= piece)
            flush();
    }
    void flush()
    {
        // fromRawData does not copy: the piece points into m_bytes, which is written over from the
        // start once m_size is reset. That is why a sink must copy what it keeps.
        m_sink(QByteArray::fromRawData(m_bytes.data(), qsizetype(m_size)));
        m_size = 0;
    }

    // The date last written in a field, as written: a course's dates repeat row after row, and
    // a date's year, month and day cost a calendar computation each time.
    struct WrittenDate
    {
        // The minimum Julian day together with size 0 marks a field with no cached date. The text
        // holds a quote, ten characters and a quote, 12 bytes exactly.
        qint64 julianDay = std::numeric_limits<qint64>::min();
        char text[12];
        size_t size = 0;
    };
    WrittenDate &writtenDate(TraineeTable::Field field) { return m_dates[size_t(field)]; }

private:
    // Refers to Writer::m_sink, which is declared before m_out, so it is built first and destroyed
    // after this object.
    const std::function<void(const QByteArray &)> &m_sink;
    std::vector<char> m_bytes;
    size_t m_size = 0;
    std::array<WrittenDate, TraineeTable::FieldCount> m_dates;
};

namespace {

using Output = Writer::Output;

// A text as a JSON string in UTF-8; a lone surrogate reads as '?', as Qt's own conversion
// writes it.
void appendString(Output &out, const QString &text)
{
    static const char hex[] = "0123456789abcdef";
    const char16_t *units = reinterpret_cast<const char16_t *>(text.constData());
    const qsizetype count = text.size();
    char *p = out.room(size_t(count) * 6 + 2);
    *p++ = '"';
    for (qsizetype i = 0; i < count; ++i) {
        // Four units at a time while they are printable ASCII that needs no escape, most text.
        while (i + 4 <= count) {
            quint64 four;
            std::memcpy(&four, units + i, 8);
            constexpr quint64 ones = 0x0001000100010001;
            const quint64 high = ones * 0x8000;
            const auto hasUnitBelow = [&](quint64 x, quint64 n) { return ((x - ones * n) & ~x & high) != 0; };
            const auto hasUnit = [&](quint64 n) { return hasUnitBelow(four ^ (ones * n), 1); };
            if ((four & (ones * 0xFF80)) != 0 || hasUnitBelow(four, 0x20) || hasUnit(u'"') || hasUnit(u'\\'))
                break;
            for (int k = 0; k < 4; ++k)
                *p++ = char(units[i + k]);
            i += 4;
        }
        if (i == count)
            break;
        const char16_t unit = units[i];
        if (unit < 0x80) {
            if (unit >= 0x20 && unit != u'"' && unit != u'\\') {
                *p++ = char(unit);
                continue;
            }
            *p++ = '\\';
            switch (unit) {
            case u'"':
                *p++ = '"';
                break;
            case u'\\':
                *p++ = '\\';
                break;
            case u'\n':
                *p++ = 'n';
                break;
            case u'\r':
                *p++ = 'r';
                break;
            case u'\t':
                *p++ = 't';
                break;
            default:
                *p++ = 'u';
                *p++ = '0';
                *p++ = '0';
                *p++ = hex[unit >> 4];
                *p++ = hex[unit & 0xF];
            }
        } else if (unit < 0x800) {
            *p++ = char(0xC0 | (unit >> 6));
            *p++ = char(0x80 | (unit & 0x3F));
        } else if (QChar::isSurrogate(unit)) {
            // A valid pair makes one code point in four bytes; a lone high or low surrogate
            // becomes '?'.
            if (QChar::isHighSurrogate(unit) && i + 1 < count && QChar::isLowSurrogate(units[i + 1])) {
                const char32_t code = QChar::surrogateToUcs4(unit, units[++i]);
                *p++ = char(0xF0 | (code >> 18));
                *p++ = char(0x80 | ((code >> 12) & 0x3F));
                *p++ = char(0x80 | ((code >> 6) & 0x3F));
                *p++ = char(0x80 | (code & 0x3F));
            } else {
                *p++ = '?';
            }
        } else {
            *p++ = char(0xE0 | (unit >> 12));
            *p++ = char(0x80 | ((unit >> 6) & 0x3F));
            *p++ = char(0x80 | (unit & 0x3F));
        }
    }
    *p++ = '"';
    out.commit(p);
}

void appendNumber(Output &out, qint64 value)
{
    const QByteArray digits = QByteArray::number(value);
    out.append(digits.constData(), size_t(digits.size()));
}

// Fills from the right, padding with zeros: value 7 at width 2 gives "07". Digits beyond the width
// are dropped, which is why callers stay within range.
char *writeDigits(char *p, int value, int width)
{
    for (int i = width - 1; i >= 0; --i, value /= 10)
        p[i] = char('0' + value % 10);
    return p + width;
}

void appendValue(Output &out, const TraineeTable::FieldInfo &info, const TraineeTable::Record &record)
{
    // A null field is written as null whatever its type.
    if (record.isNull(info.field)) {
        out.append("null");
        return;
    }
    switch (info.type) {
    case TraineeTable::FieldType::Integer:
        appendNumber(out, record.integer(info.field));
        break;
    case TraineeTable::FieldType::Boolean:
        if (record.boolean(info.field))
            out.append("true");
        else
            out.append("false");
        break;
    case TraineeTable::FieldType::Picture:
        // A picture field is written as its byte count, not as its bytes.
        appendNumber(out, record.picture(info.field).size());
        break;
    case TraineeTable::FieldType::Date: {
        const QDate date = record.date(info.field);
        Output::WrittenDate &written = out.writtenDate(info.field);
        // size is 0 until the first date is cached, so the sentinel Julian day never matches a
        // real date.
        if (written.size != 0 && written.julianDay == date.toJulianDay()) {
            out.append(written.text, written.size);
            break;
        }
        // Four-digit years as ISO 8601 writes them; the rare year outside that range in Qt's form.
        int year, month, day;
        date.getDate(&year, &month, &day);
        // Only years 0 to 9999 take the fast path and fill the cache; any other year goes through
        // Qt's text each time and leaves the cache as it was.
        if (year >= 0 && year <= 9999) {
            char *p = written.text;
            *p++ = '"';
            p = writeDigits(p, year, 4);
            *p++ = '-';
            p = writeDigits(p, month, 2);
            *p++ = '-';
            p = writeDigits(p, day, 2);
            *p++ = '"';
            written.size = size_t(p - written.text);
            written.julianDay = date.toJulianDay();
            out.append(written.text, written.size);
        } else {
            appendString(out, date.toString(Qt::ISODate));
        }
        break;
    }
    case TraineeTable::FieldType::Text:
        appendString(out, record.text(info.field));
        break;
    }
}

// '"SIRA": ' and the like, once for all rows.
std::vector<QByteArray> fieldKeys()
{
    std::vector<QByteArray> keys;
    for (const TraineeTable::FieldInfo &info : TraineeTable::fields())
        keys.push_back((info.field == TraineeTable::SIRA ? "\"" : ", \"") + QByteArray(info.name) + "\": ");
    return keys;
}

} // namespace

Writer::Writer(std::function<void(const QByteArray &)> sink)
    : m_sink(std::move(sink))
    , m_out(std::make_unique<Output>(m_sink))
{
    m_out->append("[");
}

Writer::~Writer() = default;

void Writer::add(const TraineeTable::Record &record)
{
    // Built once per process and indexed by the field's enum value, the same order fieldKeys()
    // uses.
    static const std::vector<QByteArray> keys = fieldKeys();
    Output &out = *m_out;
    // m_empty decides whether a comma comes before this row's object.
    if (m_empty)
        out.append("\n  {");
    else
        out.append(",\n  {");
    m_empty = false;
    for (const TraineeTable::FieldInfo &info : TraineeTable::fields()) {
        const QByteArray &key = keys[size_t(info.field)];
        out.append(key.constData(), size_t(key.size()));
        appendValue(out, info, record);
    }
    out.append("}");
    // A flush happens only between rows, so a piece can exceed 256 KiB by up to one row.
    out.flushIfFull();
}

void Writer::finish()
{
    // An empty table gives "[]\n"; otherwise the last object is followed by "\n]\n".
    if (m_empty)
        m_out->append("]\n");
    else
        m_out->append("\n]\n");
    m_out->flush();
}

void write(const TraineeTable &table, const std::function<void(const QByteArray &)> &sink)
{
    Writer writer(sink);
    for (int row = 0; row < table.rowCount(); ++row)
        writer.add(table.record(row));
    writer.finish();
}

QByteArray write(const TraineeTable &table)
{
    QByteArray all;
    // Each piece is borrowed, so it is appended, and so copied, into ALL before the next one
    // arrives.
    write(table, [&all](const QByteArray &piece) { all += piece; });
    return all;
}

} // namespace TraineeJson
