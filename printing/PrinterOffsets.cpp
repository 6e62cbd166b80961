#include "PrinterOffsets.h"

#include <QSettings>
#include <QUrl>

#include <cmath>

namespace PrinterOffsets {

namespace {

// The user's own settings of the program; a printer's name may hold any character, so it is
// written percent-encoded as a key of its own.
QSettings store()
{
    return QSettings(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Orva Zidizi"),
                     QStringLiteral("OrvaKimlik"));
}

QString key(const QString &printer, const char *axis)
{
    return QStringLiteral("PrinterOffsets/%1/%2")
        .arg(QString::fromLatin1(QUrl::toPercentEncoding(printer)), QLatin1String(axis));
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
    const QSettings settings = store();
    return normalised(QPointF(settings.value(key(printer, "Horizontal"), 0.0).toDouble(),
                              settings.value(key(printer, "Vertical"), 0.0).toDouble()));
}

void save(const QString &printer, QPointF offset)
{
    offset = normalised(offset);
    QSettings settings = store();
    settings.setValue(key(printer, "Horizontal"), offset.x());
    settings.setValue(key(printer, "Vertical"), offset.y());
}

QPointF onPage(QPointF offset, QSizeF pageSize)
{
    if (pageSize.width() <= pageSize.height())
        return offset;
    return QPointF(-offset.y(), offset.x());
}

} // namespace PrinterOffsets
