#pragma once

#include <QString>

// What may stand in a value of the INI files the programs write. INI readers, ours and Windows'
// own, end a value at a line break, so a value that carries one would put the rest of it on a
// line of its own, where it can define another key. NUL ends a value early in C readers.
namespace IniText {

// CR, LF and the other characters that end a line (VT, FF, NEL, U+2028, U+2029).
bool isLineBreak(QChar c);
// A line break or NUL: what no written value may carry.
bool isUnsafe(QChar c);
bool isSafeValue(const QString &value);
// A key may carry none of that either, nor "=", "[", "]", ";" or "#", nor blanks at its ends.
bool isSafeKey(const QString &key);

// TEXT as one line: each run of line breaks becomes one space and NUL characters go. For text
// an operator pastes into a field whose value lands in an INI file.
QString singleLine(const QString &text);

} // namespace IniText
