#include "TraineeJson.h"

#include "TraineeTable.h"

#include <QDate>

namespace TraineeJson {

namespace {

void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    const QByteArray utf8 = text.toUtf8();
    const char *begin = utf8.constData();
    const char *end = begin + utf8.size();
    const char *plain = begin; // the run of characters that need no escape, copied at once
    for (const char *c = begin; c < end; ++c) {
        const unsigned char byte = static_cast<unsigned char>(*c);
        if (byte >= 0x20 && byte != '"' && byte != '\\')
            continue;
        out.append(plain, c - plain);
        plain = c + 1;
        switch (byte) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            out += QByteArray("\\u00") + QByteArray::number(byte, 16).rightJustified(2, '0');
        }
    }
    out.append(plain, end - plain);
    out += '"';
}

void appendDigits(QByteArray &out, int value, int width)
{
    char digits[4];
    for (int i = width - 1; i >= 0; --i, value /= 10)
        digits[i] = char('0' + value % 10);
    out.append(digits, width);
}

void appendValue(QByteArray &out, TraineeTable::FieldType type, const QVariant &value)
{
    if (!value.isValid()) {
        out += "null";
        return;
    }
    switch (type) {
    case TraineeTable::FieldType::Integer:
        out += QByteArray::number(value.toLongLong());
        break;
    case TraineeTable::FieldType::Boolean:
        out += value.toBool() ? "true" : "false";
        break;
    case TraineeTable::FieldType::Picture:
        out += QByteArray::number(value.toByteArray().size());
        break;
    case TraineeTable::FieldType::Date: {
        const QDate date = value.toDate();
        // Four-digit years as ISO 8601 writes them; the rare year outside that range in Qt's form.
        if (date.year() >= 0 && date.year() <= 9999) {
            out += '"';
            appendDigits(out, date.year(), 4);
            out += '-';
            appendDigits(out, date.month(), 2);
            out += '-';
            appendDigits(out, date.day(), 2);
            out += '"';
        } else
            appendString(out, date.toString(Qt::ISODate));
        break;
    }
    case TraineeTable::FieldType::Text:
        appendString(out, value.toString());
        break;
    }
}

} // namespace

void write(const TraineeTable &table, const std::function<void(const QByteArray &)> &sink)
{
    // Written in pieces of about this size, so a long table is never held twice.
    constexpr qsizetype piece = 256 * 1024;
    QByteArray out("[");
    out.reserve(piece + 4096);
    for (int row = 0; row < table.rowCount(); ++row) {
        out += row == 0 ? "\n  {" : ",\n  {";
        for (const TraineeTable::FieldInfo &info : TraineeTable::fields()) {
            if (info.field != TraineeTable::SIRA)
                out += ", ";
            out += '"';
            out += info.name;
            out += "\": ";
            appendValue(out, info.type, table.value(row, info.field));
        }
        out += '}';
        if (out.size() >= piece) {
            sink(out);
            out.truncate(0);
        }
    }
    out += table.rowCount() == 0 ? "]\n" : "\n]\n";
    sink(out);
}

QByteArray write(const TraineeTable &table)
{
    QByteArray all;
    write(table, [&all](const QByteArray &piece) { all += piece; });
    return all;
}

} // namespace TraineeJson
