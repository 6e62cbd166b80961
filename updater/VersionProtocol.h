#pragma once

#include <QString>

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
// then cut.
QString publishedVersion(const QByteArray &body, const QByteArray &contentType);

// Versions are compared as whole texts, exactly and case-sensitively; there is no ordering.
inline bool differ(const QString &a, const QString &b)
{
    return a != b;
}

// The recorded version: HKEY_CURRENT_USER "SOFTWARE\Orva Zidizi", string value "Version" on
// Windows; the per-user settings file "Orva Zidizi.ini" (section [General], key Version) in the
// user's configuration folder elsewhere.
namespace Recorded {

// The recorded version, cut; empty when nothing is recorded. Throws OrvaError when the value
// is there but is not a text.
QString read();

// Records VERSION. False when the store cannot be written, and for an empty version or one with
// a line break or NUL, which are never recorded.
bool write(const QString &version);

// Where the value lives, for messages: the registry key or the settings file.
QString location();

} // namespace Recorded

} // namespace VersionProtocol
