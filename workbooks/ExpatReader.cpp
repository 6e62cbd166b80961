/*
 * Streams one XML entry through an expat parser and passes each element and each run of text to
 * the subclass's virtual handlers. parse() fills expat's own buffer straight from the device in
 * fixed chunks. Expat then calls the static onStart, onEnd and onText functions, which find the
 * reader again through the parser's user data. Any exception a handler throws is held by guarded()
 * and rethrown from parse(). A handler may call suspend(), which makes parse() return true; the
 * next call to parse() resumes where it stopped.
 */
#include "ExpatReader.h"

#include "OrvaError.h"

#include <QDir>
#include <QIODevice>

#include <expat.h>

#include <cstring>

namespace {

// Bytes requested from expat's buffer and read from the device on each pass: 256 KiB.
constexpr int chunk = 256 * 1024;
// The separator given to XML_ParserCreateNS; localName splits on the same character, so the two
// must stay equal.
constexpr char separator = '|';

} // namespace

ExpatReader::ExpatReader(QIODevice &device, QString workbook, QString entry, bool namespaces)
    : m_device(device)
    , m_workbook(std::move(workbook))
    , m_part(std::move(entry))
    , m_parser(namespaces ? XML_ParserCreateNS(nullptr, separator) : XML_ParserCreate(nullptr))
{
    // Expat returns null when it cannot allocate a parser.
    if (!m_parser)
        throw std::bad_alloc();
    // Expat hands this pointer back to every callback, so the reader must stay at one address;
    // copying is deleted for that reason.
    XML_SetUserData(m_parser, this);
    XML_SetElementHandler(m_parser, &ExpatReader::onStart, &ExpatReader::onEnd);
    XML_SetCharacterDataHandler(m_parser, &ExpatReader::onText);
}

// Freeing the parser also ends any parse that was left suspended.
ExpatReader::~ExpatReader()
{
    XML_ParserFree(m_parser);
}

// Scans back from the end to the last ':' or separator: "x:row" and "uri|row" give "row", and
// "row" gives the whole name. The view points into NAME and is valid only as long as NAME is.
QByteArrayView ExpatReader::localName(const char *name)
{
    const char *end = name + std::strlen(name);
    const char *start = end;
    while (start > name && start[-1] != ':' && start[-1] != separator)
        --start;
    return QByteArrayView(start, end - start);
}

// ATTRIBUTES is expat's null-terminated array of name/value pairs; the first pair whose local name
// matches wins, so "r:id" and "id" both match "id".
const char *ExpatReader::attribute(const char **attributes, const char *wanted)
{
    for (int i = 0; attributes[i]; i += 2) {
        if (localName(attributes[i]) == QByteArrayView(wanted))
            return attributes[i + 1];
    }
    return nullptr;
}

void ExpatReader::fail(const QString &what) const
{
    throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(m_workbook), what));
}

// The line of the event being handled, or of the error after a failed parse.
int ExpatReader::lineNumber() const
{
    return int(XML_GetCurrentLineNumber(m_parser));
}

// Asks expat for a resumable stop, which takes effect once the current callback returns. The flag
// is set only when expat accepts the request, and repeated calls are ignored.
void ExpatReader::suspend()
{
    if (!m_suspended && XML_StopParser(m_parser, XML_TRUE) == XML_STATUS_OK)
        m_suspended = true;
}

// Each pass either resumes a suspended parse or feeds the next chunk. The loop runs until a chunk
// of length zero has been parsed as final. After that, and after any error, m_done makes every
// later call return false at once.
bool ExpatReader::parse()
{
    while (!m_done) {
        XML_Status status;
        if (m_suspended) {
            m_suspended = false;
            status = XML_ResumeParser(m_parser);
        } else {
            void *buffer = XML_GetBuffer(m_parser, chunk);
            if (!buffer)
                throw std::bad_alloc();
            // Reads straight into expat's buffer, so no copy is needed.
            const qint64 got = m_device.read(static_cast<char *>(buffer), chunk);
            if (got < 0) {
                m_done = true;
                throw OrvaError(m_device.errorString());
            }
            // A read of 0 bytes marks the end; parsing that empty chunk as final makes expat
            // report elements left unclosed.
            m_final = got == 0;
            status = XML_ParseBuffer(m_parser, int(got), m_final);
        }
        // The stop made in guarded() makes expat return XML_STATUS_ERROR. The held exception is
        // rethrown before that status is checked, so the handler's own error is reported, not a
        // corrupt-XML message.
        if (m_error) {
            m_done = true;
            std::rethrow_exception(m_error);
        }
        if (status == XML_STATUS_ERROR) {
            m_done = true;
            fail(QStringLiteral("%1 bölümü bozuk (satır %2: %3).")
                     .arg(m_part)
                     .arg(lineNumber())
                     .arg(QString::fromUtf8(XML_ErrorString(XML_GetErrorCode(m_parser)))));
        }
        if (status == XML_STATUS_SUSPENDED) {
            m_suspended = true;
            return true;
        }
        m_suspended = false;
        // With m_final still false, the loop reads the next chunk.
        m_done = m_final;
    }
    return false;
}

// Errors thrown inside expat's callbacks stop the parser and surface in parse().
template<typename Function> void ExpatReader::guarded(Function function)
{
    // Once an exception is held, later callbacks do nothing, so the exception parse() rethrows is
    // the first one.
    if (m_error)
        return;
    try {
        function();
    } catch (...) {
        m_error = std::current_exception();
        // A non-resumable stop: the parse cannot go on after a handler has failed.
        XML_StopParser(m_parser, XML_FALSE);
    }
}

// Each of the three callbacks casts the user data back to the reader and runs the handler through
// guarded(), so no exception crosses expat's C frames.
void ExpatReader::onStart(void *self, const char *name, const char **attributes)
{
    auto *reader = static_cast<ExpatReader *>(self);
    reader->guarded([&] { reader->startElement(name, attributes); });
}

void ExpatReader::onEnd(void *self, const char *name)
{
    auto *reader = static_cast<ExpatReader *>(self);
    reader->guarded([&] { reader->endElement(name); });
}

void ExpatReader::onText(void *self, const char *data, int length)
{
    auto *reader = static_cast<ExpatReader *>(self);
    reader->guarded([&] { reader->characters(data, length); });
}
