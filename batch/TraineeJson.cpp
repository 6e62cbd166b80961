#include "TraineeJson.h"

#include "TraineeTable.h"

#include <QDate>

namespace TraineeJson {

namespace {

void appendString(QByteArray &out, const QString &text)
{
    out += '"';
    for (const char c : text.toUtf8()) {
        switch (c) {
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
            if (static_cast<unsigned char>(c) < 0x20)
                out +=
                    QByteArray("\\u00") + QByteArray::number(static_cast<unsigned char>(c), 16).rightJustified(2, '0');
            else
                out += c;
        }
    }
    out += '"';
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
        if (date.year() >= 0 && date.year() <= 9999)
            appendString(out, QString::asprintf("%04d-%02d-%02d", date.year(), date.month(), date.day()));
        else
            appendString(out, date.toString(Qt::ISODate));
        break;
    }
    case TraineeTable::FieldType::Text:
        appendString(out, value.toString());
        break;
    }
}

} // namespace

QByteArray write(const TraineeTable &table)
{
    QByteArray out("[");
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
    }
    out += table.rowCount() == 0 ? "]\n" : "\n]\n";
    return out;
}

} // namespace TraineeJson
