/*
 * Pulls tokens out of an XML document read in chunks from a Source: start tags, end tags, text and
 * the document's end. Bytes sit in one growing buffer that next() scans in place, compacting
 * consumed bytes away and refilling as needed. Names, text and attribute values it reports are
 * therefore views valid only until the next call. UTF-16 and Latin-1 documents pass through a
 * Transcoder that supplies UTF-8. Open element names are stacked to check closing tags, and
 * namespace prefixes are tracked once a namespace is registered. Errors are thrown as Error with
 * the token's line.
 */
#include "XmlScanner.h"

#include <QStringDecoder>

#include <algorithm>
#include <array>
#include <cstring>

namespace {

// Bytes that end a name: white space, the markup characters and quotes.
constexpr std::array<bool, 256> nameEnds = [] {
    std::array<bool, 256> table {};
    for (const unsigned char c : {' ', '\t', '\r', '\n', '/', '>', '<', '=', '"', '\'', '&'})
        table[c] = true;
    return table;
}();

// Bytes that make an attribute value need more than a copy: references, white space that reads
// as a space, and the '<' that may not stand there.
constexpr std::array<bool, 256> valueSpecials = [] {
    std::array<bool, 256> table {};
    for (const unsigned char c : {'&', '<', '\t', '\r', '\n'})
        table[c] = true;
    return table;
}();

// The first BYTE from P on, or END: short runs, the usual case in these parts, without a call.
const char *find(const char *p, const char *end, char byte)
{
    // Checks up to 32 bytes by hand before handing the rest to memchr. Returns END when BYTE does
    // not occur.
    for (const char *stop = std::min(end, p + 32); p < stop; ++p) {
        if (*p == byte)
            return p;
    }
    if (p == end)
        return end;
    const void *found = std::memchr(p, byte, size_t(end - p));
    return found ? static_cast<const char *>(found) : end;
}

// Name bytes are everything outside nameEnds, non-ASCII bytes included, so UTF-8 names pass
// unchecked.
bool isNameByte(char c)
{
    return !nameEnds[static_cast<unsigned char>(c)];
}

constexpr std::array<bool, 256> spaces = [] {
    std::array<bool, 256> table {};
    for (const unsigned char c : {' ', '\t', '\r', '\n'})
        table[c] = true;
    return table;
}();

bool isSpace(char c)
{
    return spaces[static_cast<unsigned char>(c)];
}

// What ends a plain run of character data or of an attribute value when resolving them.
constexpr std::array<bool, 256> textSpecials = [] {
    std::array<bool, 256> table {};
    for (const unsigned char c : {'&', '\r'})
        table[c] = true;
    return table;
}();

// Whether a qualified NAME has the local part LOCAL: "r", "x:r".
bool hasLocalName(QByteArrayView name, QByteArrayView local)
{
    // "x:r" against "r": prefix is 2, name[1] is ':' and the last byte matches, so true. "xr"
    // fails because name[0] is not a colon, and "r" matches with no prefix at all.
    const qsizetype prefix = name.size() - local.size();
    if (prefix < 0 || (prefix > 0 && name[prefix - 1] != ':'))
        return false;
    for (qsizetype i = 0; i < local.size(); ++i) {
        if (name[prefix + i] != local[i])
            return false;
    }
    // A prefix holds no colon of its own: "a:b:r" has the local part "b:r".
    for (qsizetype i = 0; i + 1 < prefix; ++i) {
        if (name[i] == ':')
            return false;
    }
    return true;
}

// The prefix of NAME before its LOCAL part and the colon; empty for none.
QByteArrayView prefixOf(QByteArrayView name, QByteArrayView local)
{
    // Expects LOCAL to be NAME's tail after a colon. "x:r" with "r" gives "x"; "r" with "r" gives
    // an empty view.
    return local.size() < name.size() ? name.first(name.size() - local.size() - 1) : QByteArrayView();
}

// Everything after the last colon, or the whole name when it has none.
QByteArrayView localPart(QByteArrayView name)
{
    for (qsizetype i = name.size() - 1; i >= 0; --i) {
        if (name[i] == ':')
            return name.sliced(i + 1);
    }
    return name;
}

// Counts LF bytes only; a lone CR does not advance the line count.
qint64 lineEnds(const char *from, const char *to)
{
    qint64 count = 0;
    while (from < to) {
        const void *found = std::memchr(from, '\n', size_t(to - from));
        if (!found)
            break;
        ++count;
        from = static_cast<const char *>(found) + 1;
    }
    return count;
}

// Standard UTF-8 encoding of one code point. For example, 0xE9 becomes 0xC3 0xA9, from 0xC0 |
// (0xE9 >> 6) and 0x80 | (0xE9 & 0x3F).
void appendUtf8(std::string &out, char32_t code)
{
    if (code < 0x80) {
        out += char(code);
    } else if (code < 0x800) {
        out += char(0xC0 | (code >> 6));
        out += char(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += char(0xE0 | (code >> 12));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    } else {
        out += char(0xF0 | (code >> 18));
        out += char(0x80 | ((code >> 12) & 0x3F));
        out += char(0x80 | ((code >> 6) & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

// A character XML may carry: tab, line ends and everything from space up, but surrogates and
// the two non-characters at the end of the first plane.
bool isXmlCharacter(char32_t code)
{
    return code == 0x9 || code == 0xA || code == 0xD || (code >= 0x20 && code <= 0xD7FF)
        || (code >= 0xE000 && code <= 0xFFFD) || (code >= 0x10000 && code <= 0x10FFFF);
}

} // namespace

// A document in UTF-16 or Latin-1, handed on as UTF-8.
class XmlScanner::Transcoder
{
public:
    // START is what the scanner had already buffered past any byte order mark. It is converted at
    // once, so no bytes are lost when the source moves here.
    Transcoder(Source source, QStringConverter::Encoding encoding, QByteArrayView start)
        : m_source(std::move(source))
        , m_decoder(encoding)
    {
        convert(start);
    }

    qint64 read(char *buffer, qint64 size)
    {
        // What was handed out is dropped before more is converted, so the pending bytes stay
        // within a read and a converted chunk, however long the document.
        if (m_at > 0 && qint64(m_pending.size()) - m_at < size) {
            m_pending.remove(0, m_at);
            m_at = 0;
        }
        // Converts whole chunks until SIZE bytes are waiting or the source is done. One chunk can
        // yield more than was asked for, and the surplus is kept for the next read.
        while (qint64(m_pending.size()) - m_at < size && !m_ended) {
            m_raw.resize(size_t(chunkSize));
            const qint64 got = m_source(m_raw.data(), chunkSize);
            // A zero or negative read ends the source. The held half of a surrogate pair is
            // flushed then, since nothing can complete it any more.
            if (got <= 0) {
                m_ended = true;
                m_pending += m_highSurrogate.toUtf8(); // a lone half, as the decoder shows it
            } else {
                convert(QByteArrayView(m_raw.data(), got));
            }
        }
        // Returns fewer than SIZE bytes only at the end of the source, and 0 once everything is
        // handed out; the scanner takes 0 as the end of input.
        const qint64 count = std::min<qint64>(size, qint64(m_pending.size()) - m_at);
        std::memcpy(buffer, m_pending.data() + m_at, size_t(count));
        m_at += count;
        if (m_at == qint64(m_pending.size())) {
            m_pending.clear();
            m_at = 0;
        }
        return count;
    }

private:
    void convert(QByteArrayView bytes)
    {
        // A character cut between two chunks waits for the rest: its bytes in the decoder, the
        // first half of a surrogate pair here.
        QString text = m_highSurrogate + QString(m_decoder.decode(bytes));
        m_highSurrogate.clear();
        // For example, a chunk ending in the first half of a surrogate pair keeps that half back,
        // so toUtf8 never sees a split pair.
        if (!text.isEmpty() && text.back().isHighSurrogate()) {
            m_highSurrogate = text.back();
            text.chop(1);
        }
        m_pending += text.toUtf8();
    }

    Source m_source;
    QStringDecoder m_decoder;
    QString m_highSurrogate;
    std::vector<char> m_raw;
    QByteArray m_pending;
    qint64 m_at = 0;
    bool m_ended = false;
};

// m_nameStarts and m_bindingMarks are sized once for maxDepth, since pushName refuses deeper
// nesting. The buffer starts at two chunks. detectEncoding may already throw Error here.
XmlScanner::XmlScanner(Source source)
    : m_source(std::move(source))
    , m_nameStarts(size_t(maxDepth))
    , m_bindingMarks(size_t(maxDepth))
{
    m_buffer.resize(size_t(2 * chunkSize));
    m_names.resize(4096);
    detectEncoding();
}

XmlScanner::~XmlScanner() = default;

// Every parse error leaves through here, carrying the line of the token being read.
void XmlScanner::fail(const QString &what) const
{
    throw Error {what, lineNumber()};
}

qint64 XmlScanner::lineNumber() const
{
    // The line is the count dropped by compaction plus the LF bytes before the token's start. The
    // clamp keeps the range inside the filled buffer.
    const qsizetype at = std::clamp<qsizetype>(m_tokenStart, 0, m_end);
    return 1 + m_linesBefore + lineEnds(m_buffer.data(), m_buffer.data() + at);
}

// Moves unread bytes to the front. Views handed out earlier point at the old positions and are
// stale after this. m_tokenStart moves with the data so that line numbers stay right.
void XmlScanner::compact()
{
    if (m_pos == 0)
        return;
    m_linesBefore += lineEnds(m_buffer.data(), m_buffer.data() + m_pos);
    std::memmove(m_buffer.data(), m_buffer.data() + m_pos, size_t(m_end - m_pos));
    m_end -= m_pos;
    m_tokenStart = std::max<qsizetype>(0, m_tokenStart - m_pos);
    m_pos = 0;
}

// After compacting, having COUNT bytes from m_pos means m_end >= COUNT. It reads a chunk at a
// time, growing the buffer to at least m_end + chunkSize when room runs short, until enough is
// there or the source is done.
bool XmlScanner::refill(qsizetype count)
{
    compact();
    while (m_end < count && !m_eof) {
        if (qsizetype(m_buffer.size()) - m_end < chunkSize)
            m_buffer.resize(std::max(m_buffer.size() * 2, size_t(m_end + chunkSize)));
        const qint64 got = m_transcoder ? m_transcoder->read(m_buffer.data() + m_end, chunkSize)
                                        : m_source(m_buffer.data() + m_end, chunkSize);
        if (got <= 0)
            m_eof = true;
        else
            m_end += qsizetype(got);
    }
    return m_end >= count;
}

void XmlScanner::detectEncoding()
{
    // Four bytes are enough to tell UTF-16 from UTF-8 by the opening "<?".
    ensure(4);
    const auto starts = [this](QByteArrayView bytes) {
        return m_end - m_pos >= bytes.size() && std::memcmp(m_buffer.data() + m_pos, bytes.data(), bytes.size()) == 0;
    };
    QStringConverter::Encoding encoding = QStringConverter::Utf8;
    // A byte order mark is skipped and decides the encoding. Without one, "<?" with interleaved
    // zero bytes shows UTF-16 and its byte order.
    if (starts("\xEF\xBB\xBF")) {
        m_pos += 3;
    } else if (starts("\xFF\xFE")) {
        m_pos += 2;
        encoding = QStringConverter::Utf16LE;
    } else if (starts("\xFE\xFF")) {
        m_pos += 2;
        encoding = QStringConverter::Utf16BE;
    } else if (starts(QByteArrayView("<\0?\0", 4))) {
        encoding = QStringConverter::Utf16LE;
    } else if (starts(QByteArrayView("\0<\0?", 4))) {
        encoding = QStringConverter::Utf16BE;
    } else if (starts("<?xml")) {
        // The declaration names any other encoding; only UTF-8, ASCII and Latin-1 are read.
        ensure(std::min<qsizetype>(m_end - m_pos + chunkSize, 4096));
        const QByteArrayView head(m_buffer.data() + m_pos, std::min<qsizetype>(m_end - m_pos, 4096));
        const qsizetype close = head.indexOf("?>");
        const QByteArrayView declaration = close < 0 ? head : head.first(close);
        const qsizetype at = declaration.indexOf("encoding");
        if (at >= 0) {
            const QByteArrayView rest = declaration.sliced(at + 8).trimmed();
            if (rest.startsWith('=')) {
                const QByteArrayView quoted = rest.sliced(1).trimmed();
                // The first character after '=' is taken as the quote, and the name runs to its
                // next occurrence. For example, encoding='latin1' gives LATIN1 after toUpper and
                // selects Latin-1. A missing closing quote leaves an empty name, which is refused.
                // With no '=' after "encoding", UTF-8 is kept.
                const qsizetype end = quoted.isEmpty() ? -1 : quoted.sliced(1).indexOf(quoted.front());
                const QByteArray written = (end < 0 ? QByteArrayView() : quoted.sliced(1, end)).toByteArray();
                const QByteArray name = written.toUpper();
                if (name == "ISO-8859-1" || name == "LATIN1" || name == "LATIN-1" || name == "ISO_8859-1")
                    encoding = QStringConverter::Latin1;
                else if (name != "UTF-8" && name != "UTF8" && name != "US-ASCII" && name != "ASCII")
                    fail(QStringLiteral("'%1' karakter kodlaması okunamıyor")
                             .arg(QString::fromLatin1(written.left(40))));
            }
        }
    }
    // The declaration itself stays in the buffer; next() later skips it as a processing
    // instruction.
    if (encoding == QStringConverter::Utf8)
        return;
    // The source moves into the Transcoder together with the buffered bytes, and the buffer
    // restarts empty. m_eof is cleared because the raw source may already have ended while
    // converted text still waits. From here on, refill reads only through m_transcoder.
    m_transcoder = std::make_unique<Transcoder>(std::move(m_source), encoding,
                                                QByteArrayView(m_buffer.data() + m_pos, m_end - m_pos));
    m_pos = m_end = 0;
    m_eof = false;
}

XmlScanner::Token XmlScanner::next()
{
    // A self-closing tag was reported as StartElement on the last call. Its EndElement comes now,
    // with the same local name and namespace, and its namespace declarations go out of scope.
    if (m_pendingEnd) {
        m_pendingEnd = false;
        if (!m_namespaces.empty())
            unbindNamespaces(m_pendingMark);
        return Token::EndElement;
    }
    for (;;) {
        // Each token records where it began, so that errors report its line.
        m_tokenStart = m_pos;
        // A CDATA section cut at the buffer's end is continued before anything else.
        if (m_inCdata) {
            if (cdata())
                return Token::Text;
            continue;
        }
        if (m_pos == m_end && !ensure(1)) {
            // At the end of input every element must be closed, and a root must have been seen.
            if (m_depth > 0)
                fail(QStringLiteral("belge yarıda kesilmiş, <%1> öğesi kapanmamış").arg(QString::fromUtf8(openName())));
            if (!m_rootSeen)
                fail(QStringLiteral("belgede hiç öğe yok"));
            return Token::EndOfDocument;
        }
        if (m_buffer[size_t(m_pos)] != '<') {
            if (text())
                return Token::Text;
            continue;
        }
        if (!ensure(2))
            fail(QStringLiteral("belge bir '<' ile bitiyor"));
        const char second = m_buffer[size_t(m_pos + 1)];
        if (second == '/')
            return endTag();
        if (second == '?') {
            // Processing instructions, the XML declaration among them, are skipped without being
            // reported.
            skipPast(2, "?>", QStringLiteral("işleme yönergesi"));
            continue;
        }
        if (second == '!') {
            const auto opens = [this](QByteArrayView with) {
                return ensure(with.size())
                    && std::memcmp(m_buffer.data() + m_pos, with.data(), size_t(with.size())) == 0;
            };
            if (opens("<!--")) {
                skipPast(4, "-->", QStringLiteral("açıklama"));
                continue;
            }
            if (opens("<![CDATA[")) {
                // CDATA counts as text, so it may only appear inside the root.
                if (m_depth == 0)
                    fail(QStringLiteral("kök öğenin dışında bir CDATA bölümü"));
                m_pos += 9;
                m_inCdata = true;
                m_afterCr = false;
                continue;
            }
            // Document type declarations are refused outright, so no entity beyond the five
            // built-in ones can ever be defined.
            if (opens("<!DOCTYPE"))
                fail(QStringLiteral("belge türü bildirimi (DOCTYPE) kabul edilmez"));
            fail(QStringLiteral("geçersiz biçimlendirme '<!'"));
        }
        return startTag();
    }
}

// Skips from m_pos past the first TERMINATOR after the OPENING bytes, reading more input as
// needed.
void XmlScanner::skipPast(qsizetype opening, QByteArrayView terminator, const QString &what)
{
    // Past the opening, so that "<?>" or "<!-->" does not close itself.
    qsizetype from = m_pos + opening;
    for (;;) {
        const QByteArrayView window(m_buffer.data() + from, m_end - from);
        const qsizetype found = window.indexOf(terminator);
        if (found >= 0) {
            m_pos = from + found + terminator.size();
            m_afterCr = false;
            return;
        }
        // At the true end of input, an unclosed comment or instruction is an error.
        if (m_eof)
            fail(QStringLiteral("%1 kapanmamış").arg(what));
        // What was searched is dropped but for a terminator's start at the very end.
        m_pos = std::max(from, m_end - (terminator.size() - 1));
        if (!more())
            fail(QStringLiteral("%1 kapanmamış").arg(what));
        // Keeping TERMINATOR.size() - 1 bytes means a terminator split across two chunks, such as
        // "--" then ">", is still found.
        from = m_pos;
    }
}

// Asks for one chunk more than is unread and reports whether anything new arrived; false means the
// source is exhausted. Buffer data may move.
bool XmlScanner::more()
{
    const qsizetype had = m_end - m_pos;
    ensure(had + chunkSize);
    return m_end - m_pos > had;
}

// Hands out the character data up to the next '<' as m_text, with references not yet resolved.
// Returns false for white space between top-level markup, which is checked and dropped.
bool XmlScanner::text()
{
    const char *data;
    qsizetype end;
    bool cut;
    for (;;) {
        // more() may reallocate the buffer, so the pointer is taken again on every pass.
        data = m_buffer.data();
        end = m_end;
        cut = false;
        if (const char *open = find(data + m_pos, data + m_end, '<'); open != data + m_end) {
            end = open - data;
            break;
        }
        if (m_eof)
            break;
        // The text runs on past the buffer: this piece ends where it is, but never inside a
        // reference, which waits for the next piece whole.
        cut = true;
        const QByteArrayView piece(data + m_pos, m_end - m_pos);
        const qsizetype ampersand = piece.lastIndexOf('&');
        // For example, a piece ending in "a &am" is handed out as "a ", and "&am" waits for the
        // next refill so it can be resolved whole.
        if (ampersand >= 0 && piece.indexOf(';', ampersand) < 0)
            end = m_pos + ampersand;
        if (end > m_pos)
            break;
        // A piece that is only an unfinished reference may grow the buffer up to maxMarkup before
        // it is refused.
        if (m_end - m_pos >= maxMarkup)
            fail(QStringLiteral("bir karakter başvurusu kapanmamış"));
        more();
    }
    m_text = QByteArrayView(data + m_pos, end - m_pos);
    m_textIsCdata = false;
    const bool continues = m_afterCr;
    // Remembered so that a CRLF split between two pieces yields one line end, not two.
    m_afterCr = cut && data[end - 1] == '\r';
    m_pos = end;
    if (m_depth == 0) {
        if (!std::all_of(m_text.begin(), m_text.end(), isSpace))
            fail(m_rootSeen ? QStringLiteral("kök öğeden sonra metin") : QStringLiteral("kök öğeden önce metin"));
        return false; // nothing to hand out
    }
    // A piece that goes on from one ending in CR starts past the LF of that line end.
    if (continues && m_text.startsWith('\n'))
        m_text = m_text.sliced(1);
    return true;
}

// Hands out CDATA content as m_text, possibly over several calls while m_inCdata stays set.
bool XmlScanner::cdata()
{
    const char *data;
    qsizetype close, end;
    bool cut;
    for (;;) {
        data = m_buffer.data();
        // For example, a buffer holding "abc]]" with no closing hands out "abc" and keeps the
        // "]]".
        close = QByteArrayView(data + m_pos, m_end - m_pos).indexOf("]]>");
        cut = close < 0;
        if (!cut) {
            end = m_pos + close;
            break;
        }
        // Kept back: a "]]" at the very end may be the start of the closing.
        end = std::max(m_pos, m_end - 2);
        if (end > m_pos)
            break;
        if (!more())
            fail(QStringLiteral("CDATA bölümü kapanmamış"));
    }
    m_text = QByteArrayView(data + m_pos, end - m_pos);
    m_textIsCdata = true;
    if (m_afterCr && m_text.startsWith('\n'))
        m_text = m_text.sliced(1);
    m_afterCr = cut && data[end - 1] == '\r';
    // Moves past the "]]>" when it was found. Otherwise scanning stays in CDATA mode and resumes
    // at the bytes kept back.
    m_pos = close >= 0 ? end + 3 : end;
    m_inCdata = close < 0;
    // An empty piece is not reported, and next() loops on.
    return !m_text.isEmpty();
}

// Parses the tag at m_pos only from bytes already buffered. It returns false when the tag runs
// past them; the caller then adds data and parses again from the start. Nothing is committed until
// the tag is whole.
bool XmlScanner::parseStartTag(qsizetype &length)
{
    const char *begin = m_buffer.data() + m_pos;
    const char *end = m_buffer.data() + m_end;
    const char *p = begin + 1;
    const char *nameStart = p;
    while (p < end && isNameByte(*p))
        ++p;
    if (p == end)
        return false;
    if (p == nameStart)
        fail(QStringLiteral("geçersiz etiket"));
    // The open elements' names are kept: bounded, so that nesting cannot hold megabytes of them.
    if (p - nameStart > maxName)
        fail(QStringLiteral("bir öğe adı %1 bayttan uzun").arg(maxName));
    // NAME is a view into the buffer; pushName copies it before the buffer can move.
    const QByteArrayView name(nameStart, p - nameStart);
    size_t attributes = 0; // counted here, stored in m_attributeCount once the tag is whole
    bool empty = false;
    for (;;) {
        const char *space = p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return false;
        if (*p == '>') {
            ++p;
            break;
        }
        if (*p == '/') {
            if (p + 1 == end)
                return false;
            if (p[1] != '>')
                fail(QStringLiteral("<%1> etiketinde beklenmeyen '/'").arg(QString::fromUtf8(name)));
            p += 2;
            empty = true;
            break;
        }
        // Attributes must be separated by white space, so <a b="1"c="2"> is refused.
        if (p == space)
            fail(QStringLiteral("<%1> etiketinde öznitelikler arasında boşluk yok").arg(QString::fromUtf8(name)));
        const char *attributeStart = p;
        while (p < end && isNameByte(*p))
            ++p;
        const QByteArrayView attributeName(attributeStart, p - attributeStart);
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return false;
        if (attributeName.isEmpty() || *p != '=')
            fail(QStringLiteral("<%1> etiketinde geçersiz öznitelik").arg(QString::fromUtf8(name)));
        ++p;
        while (p < end && isSpace(*p))
            ++p;
        if (p == end)
            return false;
        // Either quote may delimit a value, and the other may appear inside it.
        const char quote = *p;
        if (quote != '"' && quote != '\'')
            fail(QStringLiteral("<%1> etiketinde tırnaksız öznitelik değeri").arg(QString::fromUtf8(name)));
        ++p;
        const char *valueStart = p;
        // plain marks values that need no resolving; attribute() hands these out straight from the
        // buffer.
        bool plain = true;
        while (p < end && *p != quote) {
            plain = plain && !valueSpecials[static_cast<unsigned char>(*p)];
            ++p;
        }
        if (p == end)
            return false;
        const QByteArrayView value(valueStart, p - valueStart);
        if (!plain && value.contains('<'))
            fail(QStringLiteral("<%1> etiketinde öznitelik değerinde '<'").arg(QString::fromUtf8(name)));
        // Attribute slots grow to 2n + 8 and are reused from tag to tag.
        if (attributes == m_attributes.size())
            m_attributes.resize(attributes * 2 + 8);
        // Field by field: a whole struct built first and copied in costs a stall on every
        // attribute, the copy reading back what was just stored in pieces.
        Attribute &attribute = m_attributes[attributes++];
        attribute.name = attributeName;
        attribute.value = value;
        attribute.plain = plain;
        ++p;
    }
    // LENGTH covers the whole tag, so the caller can step m_pos past it.
    length = p - begin;
    m_attributeCount = attributes;
    m_localName = localPart(name);
    // A second top-level element is refused once its tag has been fully parsed.
    if (m_depth == 0 && m_rootSeen)
        fail(QStringLiteral("kök öğeden sonra ikinci bir öğe"));
    m_rootSeen = true;
    // Namespace work only runs once a namespace has been registered. The mark is where this
    // element's bindings start, so its end can drop them. It is stored per depth for an open
    // element, or in m_pendingMark for a self-closing one.
    if (!m_namespaces.empty()) {
        const qsizetype mark = qsizetype(m_bindings.size());
        bindNamespaces();
        m_namespace = resolvePrefix(prefixOf(name, m_localName));
        if (empty)
            m_pendingMark = mark;
        else
            m_bindingMarks[size_t(m_depth)] = mark;
    }
    // A self-closing element is not pushed on the name stack. Its EndElement is queued instead, so
    // m_depth stays unchanged.
    if (empty)
        m_pendingEnd = true;
    else
        pushName(name);
    return true;
}

QByteArrayView XmlScanner::openName() const
{
    // The innermost open name runs from its start to m_namesEnd, the top of the name stack.
    const qsizetype start = m_nameStarts[size_t(m_depth - 1)];
    return QByteArrayView(m_names.data() + start, m_namesEnd - start);
}

void XmlScanner::pushName(QByteArrayView name)
{
    if (m_depth >= maxDepth)
        fail(QStringLiteral("öğeler %1 kattan derin iç içe").arg(maxDepth));
    // Grows to twice the needed size so that repeated pushes rarely reallocate.
    if (m_namesEnd + name.size() > qsizetype(m_names.size()))
        m_names.resize(size_t(2 * (m_namesEnd + name.size())));
    m_nameStarts[size_t(m_depth++)] = m_namesEnd;
    char *to = m_names.data() + m_namesEnd;
    for (const char c : name)
        *to++ = c;
    m_namesEnd += name.size();
}

XmlScanner::Token XmlScanner::startTag()
{
    qsizetype length = 0;
    // Each incomplete attempt asks for more data; maxMarkup caps how far one tag may grow the
    // buffer.
    while (!parseStartTag(length)) {
        if (m_end - m_pos >= maxMarkup)
            fail(QStringLiteral("bir etiket %1 bayttan uzun").arg(maxMarkup));
        if (!more())
            fail(QStringLiteral("belge bir etiketin ortasında bitiyor"));
    }
    m_pos += length;
    m_afterCr = false;
    return Token::StartElement;
}

// White space may follow the name before '>', and the name must match the innermost open element.
XmlScanner::Token XmlScanner::endTag()
{
    for (;;) {
        const char *begin = m_buffer.data() + m_pos;
        const char *end = m_buffer.data() + m_end;
        const char *p = begin + 2;
        while (p < end && isNameByte(*p))
            ++p;
        const QByteArrayView name(begin + 2, p - (begin + 2));
        while (p < end && isSpace(*p))
            ++p;
        if (p == end) {
            if (m_end - m_pos >= maxMarkup)
                fail(QStringLiteral("bir etiket %1 bayttan uzun").arg(maxMarkup));
            if (!more())
                fail(QStringLiteral("belge bir etiketin ortasında bitiyor"));
            continue;
        }
        // An empty name or any byte other than '>' after the white space makes the tag invalid.
        if (name.isEmpty() || *p != '>')
            fail(QStringLiteral("geçersiz kapanış etiketi"));
        if (m_depth == 0)
            fail(QStringLiteral("</%1> açılmamış bir öğeyi kapatıyor").arg(QString::fromUtf8(name)));
        const QByteArrayView open = openName();
        if (!XmlScanner::same(open, name))
            fail(
                QStringLiteral("<%1> öğesi </%2> ile kapanıyor").arg(QString::fromUtf8(open), QString::fromUtf8(name)));
        // The namespace is resolved before the element's own bindings are dropped, since its
        // prefix may be declared on that same element.
        m_localName = localPart(name);
        // Popping the name stack only resets m_namesEnd to this element's start.
        m_namesEnd = m_nameStarts[size_t(--m_depth)];
        if (!m_namespaces.empty()) {
            m_namespace = resolvePrefix(prefixOf(name, m_localName));
            unbindNamespaces(m_bindingMarks[size_t(m_depth)]);
        }
        m_pos += p + 1 - begin;
        m_afterCr = false;
        return Token::EndElement;
    }
}

// Finds the first attribute whose name ends in LOCALNAME after an optional prefix, ignoring
// namespaces. A value that needs resolving is written to m_attributeValue, so a later resolved
// value overwrites the view returned earlier.
bool XmlScanner::attribute(QByteArrayView localName, QByteArrayView &value)
{
    for (size_t i = 0; i < m_attributeCount; ++i) {
        const Attribute &attribute = m_attributes[i];
        if (!hasLocalName(attribute.name, localName))
            continue;
        if (attribute.plain) {
            value = attribute.value;
        } else {
            m_attributeValue.clear();
            resolve(attribute.value, m_attributeValue, true);
            value = QByteArrayView(m_attributeValue.data(), qsizetype(m_attributeValue.size()));
        }
        return true;
    }
    return false;
}

// Appends the current text token to OUT. CDATA has its CR and CRLF turned into LF; other text has
// its references resolved.
void XmlScanner::appendText(std::string &out)
{
    if (m_textIsCdata) {
        // Taken as written, but for its line ends.
        for (qsizetype i = 0; i < m_text.size(); ++i) {
            if (m_text[i] != '\r') {
                out += m_text[i];
                continue;
            }
            out += '\n';
            if (i + 1 < m_text.size() && m_text[i + 1] == '\n')
                ++i;
        }
        return;
    }
    resolve(m_text, out, false);
}

// Copies plain runs in one append and stops at the bytes that need work. In text, CR and CRLF
// become LF. In attribute values they become a single space, as do tab and LF. Every reference
// must close with ';' within RAW.
void XmlScanner::resolve(QByteArrayView raw, std::string &out, bool attribute)
{
    const char *p = raw.begin();
    const char *end = raw.end();
    while (p < end) {
        const char *run = p;
        if (attribute) {
            while (p < end && *p != '&' && *p != '\r' && *p != '\t' && *p != '\n')
                ++p;
        } else {
            while (p < end && !textSpecials[static_cast<unsigned char>(*p)])
                ++p;
        }
        out.append(run, size_t(p - run));
        if (p == end)
            break;
        if (*p == '\r') {
            out += attribute ? ' ' : '\n';
            ++p;
            if (p < end && *p == '\n')
                ++p;
            continue;
        }
        if (*p != '&') {
            out += ' '; // white space in an attribute value reads as a space
            ++p;
            continue;
        }
        const void *semicolon = std::memchr(p, ';', size_t(end - p));
        if (!semicolon)
            fail(QStringLiteral("bir karakter başvurusu kapanmamış"));
        const QByteArrayView reference(p + 1, static_cast<const char *>(semicolon) - p - 1);
        p = static_cast<const char *>(semicolon) + 1;
        // Only the five predefined entities are known; any other name is refused.
        if (reference == "amp") {
            out += '&';
        } else if (reference == "lt") {
            out += '<';
        } else if (reference == "gt") {
            out += '>';
        } else if (reference == "quot") {
            out += '"';
        } else if (reference == "apos") {
            out += '\'';
        } else if (reference.startsWith('#') && reference.size() > 1) {
            // Numeric references take decimal digits, or hex after a lowercase x, so "&#65;" and
            // "&#x41;" both give 'A'. The running value is checked after every digit, so a long
            // digit run fails before it can overflow.
            const bool hex = reference[1] == 'x';
            const QByteArrayView digits = reference.sliced(hex ? 2 : 1);
            char32_t code = 0;
            bool valid = !digits.isEmpty();
            for (const char c : digits) {
                int digit;
                if (c >= '0' && c <= '9')
                    digit = c - '0';
                else if (hex && c >= 'a' && c <= 'f')
                    digit = c - 'a' + 10;
                else if (hex && c >= 'A' && c <= 'F')
                    digit = c - 'A' + 10;
                else
                    digit = -1;
                if (digit < 0) {
                    valid = false;
                    break;
                }
                code = code * (hex ? 16 : 10) + char32_t(digit);
                if (code > 0x10FFFF) {
                    valid = false;
                    break;
                }
            }
            // Zero, surrogates and any other code point XML cannot carry are refused, even when
            // written as references.
            if (!valid || !isXmlCharacter(code))
                fail(QStringLiteral("geçersiz karakter başvurusu &%1;")
                         .arg(QString::fromUtf8(reference.first(std::min<qsizetype>(reference.size(), 20)))));
            appendUtf8(out, code);
        } else {
            fail(QStringLiteral("tanımsız varlık &%1;")
                     .arg(QString::fromUtf8(reference.first(std::min<qsizetype>(reference.size(), 20)))));
        }
    }
}

// Ids are positions counted from 1, and 0 stands for no namespace. Registering the first URI also
// switches on prefix tracking in the scanner.
int XmlScanner::registerNamespace(QByteArrayView uri)
{
    m_namespaces.push_back(uri.toByteArray());
    return int(m_namespaces.size());
}

// The element's xmlns declarations come into scope with it.
void XmlScanner::bindNamespaces()
{
    for (size_t i = 0; i < m_attributeCount; ++i) {
        const QByteArrayView name = m_attributes[i].name;
        // Only "xmlns" for the default namespace and "xmlns:p" declare anything; a name such as
        // "xmlnsx" is an ordinary attribute.
        if (!name.startsWith("xmlns") || (name.size() > 5 && name[5] != ':'))
            continue;
        const QByteArrayView prefix = name.size() > 5 ? name.sliced(6) : QByteArrayView();
        const QByteArrayView uri = attributeValue(qsizetype(i));
        // A URI that was never registered binds with id 0, the same as no namespace.
        int id = 0;
        for (size_t known = 0; known < m_namespaces.size(); ++known) {
            if (XmlScanner::same(m_namespaces[known], uri))
                id = int(known) + 1;
        }
        if (m_bindings.size() >= size_t(maxBindings))
            fail(QStringLiteral("%1'den çok ad alanı bildirimi").arg(maxBindings));
        // The prefix is kept apart from the buffer, which moves on.
        m_bindings.push_back({qsizetype(m_prefixes.size()), prefix.size(), id});
        m_prefixes.append(prefix.data(), size_t(prefix.size()));
        // The cached view points into m_prefixes, which the append may have moved, so the cache is
        // dropped.
        m_cachedId = -1;
    }
}

void XmlScanner::unbindNamespaces(qsizetype mark)
{
    if (qsizetype(m_bindings.size()) == mark)
        return;
    // The dropped bindings' prefixes sit at the end of m_prefixes, so cutting it at the first
    // dropped binding's start frees exactly those.
    m_prefixes.resize(size_t(m_bindings[size_t(mark)].prefixStart));
    m_bindings.resize(size_t(mark));
    m_cachedId = -1;
}

int XmlScanner::resolvePrefix(QByteArrayView prefix)
{
    // A one-entry cache spares the search when consecutive names use the same prefix.
    if (m_cachedId >= 0 && XmlScanner::same(m_cachedPrefix, prefix))
        return m_cachedId;
    // The search runs innermost first, so a redeclared prefix shadows the outer binding.
    for (auto binding = m_bindings.rbegin(); binding != m_bindings.rend(); ++binding) {
        const QByteArrayView bound(m_prefixes.data() + binding->prefixStart, binding->prefixSize);
        if (XmlScanner::same(bound, prefix)) {
            m_cachedPrefix = bound;
            m_cachedId = binding->id;
            return binding->id;
        }
    }
    // The prefixes xml and xmlns are bound by definition; no default namespace means none.
    if (prefix.isEmpty() || prefix == "xml" || prefix == "xmlns")
        return 0;
    fail(QStringLiteral("'%1' önekinin ad alanı bildirilmemiş")
             .arg(QString::fromUtf8(prefix.first(std::min<qsizetype>(prefix.size(), 40)))));
}

QByteArrayView XmlScanner::attributeLocalName(qsizetype index) const
{
    return localPart(m_attributes[size_t(index)].name);
}

int XmlScanner::attributeNamespace(qsizetype index)
{
    const QByteArrayView name = m_attributes[size_t(index)].name;
    const QByteArrayView local = localPart(name);
    // Unprefixed attributes take no namespace, since the default namespace does not apply to
    // attributes, so 0 is returned without a lookup.
    if (local.size() == name.size() || m_namespaces.empty())
        return 0;
    return resolvePrefix(prefixOf(name, local));
}

// Uses the same scratch buffer as attribute(), so a resolved value lasts only until the next value
// is resolved.
QByteArrayView XmlScanner::attributeValue(qsizetype index)
{
    const Attribute &attribute = m_attributes[size_t(index)];
    if (attribute.plain)
        return attribute.value;
    m_attributeValue.clear();
    resolve(attribute.value, m_attributeValue, true);
    return QByteArrayView(m_attributeValue.data(), qsizetype(m_attributeValue.size()));
}

// Needs an exact local name and the same resolved namespace id; the first attribute meeting both
// wins.
bool XmlScanner::attribute(int namespaceId, QByteArrayView localName, QByteArrayView &value)
{
    for (size_t i = 0; i < m_attributeCount; ++i) {
        if (XmlScanner::same(attributeLocalName(qsizetype(i)), localName)
            && attributeNamespace(qsizetype(i)) == namespaceId) {
            value = attributeValue(qsizetype(i));
            return true;
        }
    }
    return false;
}
