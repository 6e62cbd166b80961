#include "PrinterOffsets.h"

#include "OrvaError.h"
#include "UserSettingsFile.h"

#include <QHash>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace PrinterOffsets {

namespace {

const char section[] = "PrinterOffsets";

// What the errors call the file's section.
QString what()
{
    return QStringLiteral("Yazıcı ayarları");
}

// A printer's name may hold any character: it is percent-encoded, and then spelt in the file
// as QSettings spells a key ("%" itself as "%25"), so files it wrote read the same.
QByteArray key(const QString &printer, const char *axis)
{
    QByteArray spelt;
    for (const char c : QUrl::toPercentEncoding(printer)) {
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
            || c == '.')
            spelt += c;
        else
            spelt += '%' + QByteArray::number(uchar(c), 16).toUpper().rightJustified(2, '0');
    }
    return spelt + '\\' + axis;
}

double normalised(double value)
{
    if (!std::isfinite(value))
        return 0.0;
    const double stepped = std::round(std::clamp(value, -limit, limit) / step) * step;
    return stepped == 0.0 ? 0.0 : stepped; // no "-0"
}

} // namespace

QPointF normalised(QPointF offset)
{
    return QPointF(normalised(offset.x()), normalised(offset.y()));
}

QPointF load(const QString &printer)
{
    QHash<QByteArray, QByteArray> values;
    try {
        values = UserSettingsFile::section(section, what());
    } catch (const OrvaError &) {
        return {}; // printing goes on unshifted; saving an offset says what is wrong
    }
    const auto value = [&values, &printer](const char *axis) {
        return QString::fromUtf8(values.value(key(printer, axis), "0")).toDouble();
    };
    return normalised(QPointF(value("Horizontal"), value("Vertical")));
}

void save(const QString &printer, QPointF offset)
{
    offset = normalised(offset);
    // On the 0.1 mm step; every other key of the file stays as it was.
    UserSettingsFile::setValues(section,
                                {{key(printer, "Horizontal"), QByteArray::number(offset.x(), 'f', 1)},
                                 {key(printer, "Vertical"), QByteArray::number(offset.y(), 'f', 1)}},
                                what());
}

QPointF onPage(QPointF offset, QSizeF pageSize)
{
    if (pageSize.width() <= pageSize.height())
        return offset;
    return QPointF(-offset.y(), offset.x());
}

} // namespace PrinterOffsets
