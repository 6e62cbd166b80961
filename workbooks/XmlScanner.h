#pragma once

#include <QByteArrayView>
#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <vector>

// A forward pull scanner for the large XML parts of workbooks (a worksheet, its shared strings),
// read chunk by chunk from a source: elements with their attributes, and character data with
// its entities resolved. It checks what the structure needs (tags that close in order, one root
// element, nothing but markup around it, entity and character references) and is bounded: a
// buffer of a chunk plus the longest tag allowed, a nesting depth, no document type
// declarations (package parts may not carry one), so no entity can expand.
//
// Element names are matched by local name, as written after any prefix ("x:row" is "row"), as
// the readers of Office Open XML parts do. A reader that tells names apart by namespace
// (OpenDocument) registers the namespaces it knows and asks for an element's or an attribute's
// namespace; prefixes are then resolved through the xmlns declarations in scope, and a prefix
// without one is an error. Text is taken as UTF-8
// (UTF-16 and Latin-1 documents are converted as they are read); a byte that is no UTF-8 reads
// as a replacement character when the text is converted, as elsewhere in the readers.
class XmlScanner
{
public:
    // Fills BUFFER with up to SIZE bytes of the document; returns how many, 0 at its end. A read
    // error is thrown by the source.
    using Source = std::function<qint64(char *buffer, qint64 size)>;

    // Malformed XML or a limit passed: what, and the line where it was met.
    struct Error
    {
        QString what;
        qint64 line;
    };

    static constexpr qsizetype chunkSize = 256 * 1024;
    static constexpr qsizetype maxMarkup = 1024 * 1024; // one tag with its attributes
    static constexpr int maxDepth = 256;
    static constexpr qsizetype maxName = 4096; // an element's name with its prefix
    static constexpr int maxBindings = 128; // namespace declarations in scope at once

    enum class Token { StartElement, EndElement, Text, EndOfDocument };

    // Whether two names are the same bytes; names are short, so without a call into the library.
    static bool same(QByteArrayView a, QByteArrayView b)
    {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (a[i] != b[i])
                return false;
        }
        return true;
    }

    explicit XmlScanner(Source source);
    ~XmlScanner();
    XmlScanner(const XmlScanner &) = delete;
    XmlScanner &operator=(const XmlScanner &) = delete;

    // The next token. Throws Error for XML that is not well formed or passes a limit. An empty
    // element gives a StartElement and then its EndElement. Text may come in several pieces.
    Token next();

    // StartElement, EndElement: the element's name after any prefix.
    QByteArrayView localName() const { return m_localName; }
    // StartElement: an attribute's value by local name, entities resolved; false when absent.
    // The view lasts until the next call.
    bool attribute(QByteArrayView localName, QByteArrayView &value);
    // Text: appends this piece of character data to OUT, references resolved and line ends as
    // XML reads them (CR LF and a lone CR as LF).
    void appendText(std::string &out);

    // The line of the token last returned, from 1.
    qint64 lineNumber() const;

    // Namespaces. A namespace registered before the first token gets an id from 1; 0 stands for
    // every other namespace and for none. Registering one turns on the resolution of prefixes.
    int registerNamespace(QByteArrayView uri);
    // StartElement, EndElement: the element's namespace.
    int namespaceId() const { return m_namespace; }
    // StartElement: the attributes, in the order written, xmlns declarations among them.
    qsizetype attributeCount() const { return qsizetype(m_attributeCount); }
    QByteArrayView attributeLocalName(qsizetype index) const;
    // An attribute's namespace: an unprefixed attribute has none (0).
    int attributeNamespace(qsizetype index);
    // An attribute's value, entities resolved; the view lasts until the next call.
    QByteArrayView attributeValue(qsizetype index);
    // An attribute's value by namespace and local name; false when absent.
    bool attribute(int namespaceId, QByteArrayView localName, QByteArrayView &value);

private:
    struct Attribute
    {
        QByteArrayView name; // local
        QByteArrayView value; // as written
        bool plain; // no reference or white space to resolve
    };

    // Makes COUNT bytes from the scan position available; false at the document's end.
    bool ensure(qsizetype count) { return m_end - m_pos >= count || refill(count); }
    bool refill(qsizetype count);
    // Reads up to a chunk past what the buffer holds; false when the document has no more.
    bool more();
    QByteArrayView openName() const; // of the innermost open element
    void bindNamespaces();
    void unbindNamespaces(qsizetype mark);
    int resolvePrefix(QByteArrayView prefix);
    void compact();
    [[noreturn]] void fail(const QString &what) const;
    void detectEncoding();
    Token startTag();
    Token endTag();
    // Scan character data; false when the piece is not handed out.
    bool text();
    bool cdata();
    // Skips from the scan position, past OPENING bytes of markup, to past TERMINATOR.
    void skipPast(qsizetype opening, QByteArrayView terminator, const QString &what);
    bool parseStartTag(qsizetype &length);
    void pushName(QByteArrayView name);
    void resolve(QByteArrayView raw, std::string &out, bool attribute);

    Source m_source;
    class Transcoder;
    std::unique_ptr<Transcoder> m_transcoder;
    std::vector<char> m_buffer;
    qsizetype m_pos = 0; // the next byte to scan
    qsizetype m_end = 0; // bytes in the buffer
    qsizetype m_tokenStart = 0;
    bool m_eof = false;
    qint64 m_linesBefore = 0; // line ends in the bytes already dropped from the buffer

    QByteArrayView m_localName;
    std::vector<Attribute> m_attributes; // the first m_attributeCount are the tag's
    size_t m_attributeCount = 0;
    std::string m_attributeValue;
    QByteArrayView m_text;
    bool m_textIsCdata = false;
    bool m_afterCr = false; // the last text piece ended in a CR
    bool m_inCdata = false;
    bool m_pendingEnd = false;

    std::vector<char> m_names; // the open elements' qualified names, one after another
    qsizetype m_namesEnd = 0;
    std::vector<qsizetype> m_nameStarts; // maxDepth of them
    int m_depth = 0;
    bool m_rootSeen = false;

    struct Binding
    {
        qsizetype prefixStart; // in m_prefixes
        qsizetype prefixSize;
        int id;
    };
    std::vector<QByteArray> m_namespaces; // registered, id = index + 1
    std::string m_prefixes;
    std::vector<Binding> m_bindings; // in scope, innermost last
    std::vector<qsizetype> m_bindingMarks; // bindings before each open element's own
    qsizetype m_pendingMark = 0; // of an empty element, until its end
    QByteArrayView m_cachedPrefix; // the last prefix resolved, into m_prefixes
    int m_cachedId = -1; // -1: nothing cached
    int m_namespace = 0;
};
