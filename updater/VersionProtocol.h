#pragma once

#include <QString>

#include <array>
#include <optional>

// The version protocol both programs follow: the published version on the vendor's web server,
// the version recorded on this workstation by the updater after a successful download, and the
// rules by which they are read and compared.
namespace VersionProtocol {

// Every version text is cut as it is read: converted to the system's ANSI code page (Windows-1254
// where the system has none), cut to its first 7 bytes and converted back. Characters the code
// page cannot hold become "?". For versions of ASCII digits and dots this keeps the first 7
// characters. A version ends at its first line break or NUL as well, so that a short one such
// as "1.2" followed by a line end is "1.2" on every side, and no line break is ever recorded.
QString cut(const QString &text);

// The published version in the body of "/Version.txt" as the web server sent it: decoded by the
// character set its Content-Type names (UTF-8 when it names none, a byte order mark dropped),
// then cut. This is the text shown, recorded, and matched against a release's own statement.
QString publishedVersion(const QByteArray &body, const QByteArray &contentType);
// The same body's first line, decoded the same way but not cut, without the blanks around it:
// what tells whether the published version is newer than the one in use, since the cut
// "1.10.0." could stand for 1.10.0.0 as well as 1.10.0.9.
QString publishedLine(const QByteArray &body, const QByteArray &contentType);

// Whether two version texts differ, exactly and case-sensitively.
inline bool differ(const QString &a, const QString &b)
{
    return a != b;
}

// A version as numbers, for "which is newer": up to four parts of 0 to 65535, as a program's
// build version holds them; missing parts are 0, so "1.2" is 1.2.0.0.
struct Number
{
    std::array<quint16, 4> parts {};

    friend bool operator==(const Number &a, const Number &b) { return a.parts == b.parts; }
    friend bool operator!=(const Number &a, const Number &b) { return a.parts != b.parts; }
    friend bool operator<(const Number &a, const Number &b) { return a.parts < b.parts; }
    friend bool operator>(const Number &a, const Number &b) { return b.parts < a.parts; }
    // "%d.%d.%d.%d".
    QString text() const;
};

// TEXT as a version: one to four parts of decimal digits, each at most 65535, joined by dots.
// One dot at the end is allowed, as the 7-byte cut leaves it ("1.10.0." is 1.10.0.0). Nothing
// for anything else (blanks, letters, an empty part, a fifth part).
std::optional<Number> number(const QString &text);

// The recorded version: HKEY_CURRENT_USER "SOFTWARE\Orva Zidizi", string value "Version" on
// Windows; the per-user settings file "Orva Zidizi.ini" (section [General], key Version) in the
// user's configuration folder elsewhere.
namespace Recorded {

// The recorded version, cut; empty when nothing is recorded. Throws OrvaError when the value
// is there but is not a text.
QString read();

// Records VERSION: digits and dots, as the updater shows a release's version. Throws OrvaError
// naming the store and the reason when it cannot be written (the store as it was), and for
// anything else, above all an empty version or one with a line break, which are never recorded.
void write(const QString &version);

// Where the value lives, for messages: the registry key or the settings file.
QString location();

} // namespace Recorded

} // namespace VersionProtocol
