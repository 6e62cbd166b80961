#pragma once

#include "ReportTemplate.h"

#include <QByteArray>
#include <QString>

class QIODevice;

// The ".fr3" template file: XML written by hand or by the program (docs/templates.md).
namespace TemplateFile {

// The newest version this program reads. Version 2 added shrinking texts.
constexpr int currentVersion = 2;

// The oldest version that holds everything REPORT uses: files are written in it, so that an
// older program still reads what it can print as designed and refuses what it cannot.
int versionFor(const ReportTemplate &report);

// What a template may hold: more than any printer prints, and little enough that every file
// loads, prepares and renders in bounded time and memory. A value past one of these is refused
// with the file and line it stands on.
constexpr double largestLength = 2000.0; // millimetres: a sheet side, a band, a box, a position
constexpr double smallestFontPoints = 0.5;
constexpr double largestFontPoints = 1000.0;
constexpr int longestText = 100000; // characters of one text, span, filter or expression
constexpr int mostTextLines = 10000; // lines of one text or span
constexpr qint64 largestFile = 64 * 1024 * 1024; // bytes, embedded pictures included

// Empties TARGET, then reads PATH into it when the file exists. Returns whether it existed; a
// missing file is no error. Throws OrvaError naming the file and the line for a file that
// cannot be read or is not a valid template; TARGET is then left empty.
bool load(ReportTemplate &target, const QString &path);

// Reads a template from DEVICE; FILENAME names it in error messages.
ReportTemplate read(QIODevice &device, const QString &fileName);
ReportTemplate fromXml(const QByteArray &xml, const QString &fileName = QStringLiteral("(bellek)"));

// The first character of TEXT that an XML file cannot hold (a control character other than tab
// and line ends, half of a surrogate pair, U+FFFE or U+FFFF) in words for a message, e.g.
// "denetim karakteri U+0001"; empty when every character can be written.
QString unwritableCharacter(QStringView text);

// Throws OrvaError naming the band and object of a text that holds a character an XML file
// cannot hold: what is written always reads back as it was.
QByteArray toXml(const ReportTemplate &report);
// Writes atomically (AtomicFile): the file is either the old one or the whole new one. Throws
// OrvaError naming the file and why it could not be written ("disk dolu").
void save(const ReportTemplate &report, const QString &path);

} // namespace TemplateFile
