#pragma once

#include <QString>

// Which spreadsheet number formats show a date or a time, for readers that get a cell's value
// and its format separately.
namespace NumberFormats {
// Formats built into Excel by number (14 to 22, 27 to 36, 45 to 47, 50 to 58).
bool isBuiltInDate(int id);
// A format code such as "dd.mm.yyyy" or "[h]:mm": d, m, y, h or s outside quoted text,
// escaped characters and bracketed colours, locales or conditions.
bool isDateCode(const QString &code);
} // namespace NumberFormats
