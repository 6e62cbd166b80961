/*
 * Sorts out the characters that would break an INI line and turns operator text into one line.
 * isUnsafe builds on isLineBreak, and the key and value checks both build on isUnsafe.
 */
#include "IniText.h"

namespace IniText {

bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case u'\n':
    case u'\r':
    case u'\v':
    case u'\f':
    case 0x0085:
    case 0x2028:
    case 0x2029:
        return true;
    default:
        return false;
    }
}

bool isUnsafe(QChar c)
{
    return c.unicode() == 0 || isLineBreak(c);
}

bool isSafeValue(const QString &value)
{
    for (const QChar c : value) {
        if (isUnsafe(c))
            return false;
    }
    return true;
}

bool isSafeKey(const QString &key)
{
    // trimmed() strips any whitespace, so a key such as " a" or "a\t" is refused, as is an empty
    // key.
    if (key.isEmpty() || key.trimmed() != key || !isSafeValue(key))
        return false;
    for (const QChar c : key) {
        if (c == u'=' || c == u'[' || c == u']' || c == u';' || c == u'#')
            return false;
    }
    return true;
}

QString singleLine(const QString &text)
{
    QString result;
    result.reserve(text.size());
    bool inBreak = false;
    for (const QChar c : text) {
        // NUL is dropped before inBreak is touched, so "a\n\0\nb" still gives "a b".
        if (c.unicode() == 0)
            continue;
        if (isLineBreak(c)) {
            if (!inBreak)
                result += u' ';
            inBreak = true;
            continue;
        }
        inBreak = false;
        result += c;
    }
    return result;
}

} // namespace IniText
