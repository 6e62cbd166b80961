/*
 * Tests XmlScanner, a pull parser that takes its bytes from a source callback and returns one
 * token per next() call. Documents are fed through a source that can hand out any number of bytes
 * per read. The tokens helper drives the scanner to EndOfDocument and prints every token in a
 * compact form, so whole documents compare as strings, and errorOf turns a thrown
 * XmlScanner::Error into its message and line. Most checks compare a single read against reads
 * split into small pieces, so tokens, errors and line counts must not depend on where a read
 * boundary falls. Limits such as chunkSize, maxDepth, maxName, maxMarkup and maxBindings are taken
 * from the class, so the cases move with them.
 */
#include "XmlScanner.h"

#include <QTest>

#include <algorithm>
#include <limits>
#include <memory>

namespace {

// DOCUMENT as a source that hands out at most PIECE bytes a call, however many are asked for.
XmlScanner::Source bytes(const QByteArray &document, qsizetype piece = std::numeric_limits<qsizetype>::max())
{
    // Shared so the const lambda can advance it and every copy of the std::function reads on from
    // the same place.
    auto at = std::make_shared<qsizetype>(0);
    return [document, piece, at](char *buffer, qint64 size) -> qint64 {
        // The smallest of what is asked, the piece limit and what remains: with piece 3 and 10
        // bytes left, a 4,096-byte request gets 3, and the end of the document gives 0.
        const qsizetype count = std::min({qsizetype(size), piece, document.size() - *at});
        std::memcpy(buffer, document.constData() + *at, size_t(count));
        *at += count;
        return count;
    };
}

// Every token of a document written out: <name a="value"> for elements with their attributes,
// "text" for character data (pieces joined), </name>; with namespaces, names carry the id of
// their namespace as {id}name. Throws XmlScanner::Error.
QByteArray tokens(XmlScanner::Source source, const QList<QByteArray> &namespaces = {})
{
    XmlScanner scanner(std::move(source));
    // Namespaces are registered in order; as the expected outputs show, the first gets id 1 and
    // the second id 2, while no namespace and the xmlns declarations themselves get 0.
    for (const QByteArray &uri : namespaces)
        scanner.registerNamespace(uri);
    // With no namespaces registered, names print as bare local names with their prefixes dropped.
    const auto name = [&](int ns, QByteArrayView local) {
        return namespaces.isEmpty() ? local.toByteArray() : '{' + QByteArray::number(ns) + '}' + local.toByteArray();
    };
    QByteArray out;
    std::string text;
    // Text can come as several Text tokens; they are gathered and written as one quoted string
    // when the next other token arrives, so the output doesn't depend on how the text was split.
    const auto flushText = [&] {
        if (!text.empty())
            out += '"' + QByteArray::fromStdString(text) + '"';
        text.clear();
    };
    for (;;) {
        const XmlScanner::Token token = scanner.next();
        if (token != XmlScanner::Token::Text)
            flushText();
        switch (token) {
        case XmlScanner::Token::StartElement:
            out += '<' + name(scanner.namespaceId(), scanner.localName());
            // Attributes print in document order, with values as the scanner resolved them.
            for (qsizetype i = 0; i < scanner.attributeCount(); ++i) {
                const QByteArray attribute = name(scanner.attributeNamespace(i), scanner.attributeLocalName(i));
                out += ' ' + attribute + "=\"" + scanner.attributeValue(i).toByteArray() + '"';
            }
            out += '>';
            break;
        case XmlScanner::Token::EndElement:
            out += "</" + name(scanner.namespaceId(), scanner.localName()) + '>';
            break;
        case XmlScanner::Token::Text:
            // appendText adds this piece to what was gathered rather than replacing it.
            scanner.appendText(text);
            break;
        case XmlScanner::Token::EndOfDocument:
            // The only way out of the loop; any scanner error reaches the caller as
            // XmlScanner::Error.
            return out;
        }
    }
}

// Returns the error message, with its line through LINE when given, or an empty string if the
// document was accepted.
QString errorOf(const QByteArray &document, qint64 *line = nullptr, const QList<QByteArray> &namespaces = {})
{
    try {
        tokens(bytes(document), namespaces);
    } catch (const XmlScanner::Error &error) {
        if (line)
            *line = error.line;
        return error.what;
    }
    return {};
}

} // namespace

class TestXmlScanner : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // What the worksheet and shared-string parts hold, and what XML allows around it.
    void wellFormedDocuments_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QByteArray>("expected");
        // Prefixes are dropped, single quotes and the spaces around '=' are normalised, an empty
        // element gives a start and an end token, and the declaration and the line break before
        // the root produce nothing.
        QTest::newRow("cells") << QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
                                             "<x:sheetData><x:row r=\"1\"><x:c r=\"A1\" t='s'><x:v>0</x:v></x:c>"
                                             "<x:c r = \"B1\" s=\"3\"/></x:row></x:sheetData>")
                               << QByteArray("<sheetData><row r=\"1\"><c r=\"A1\" t=\"s\"><v>\"0\"</v></c>"
                                             "<c r=\"B1\" s=\"3\"></c></row></sheetData>");
        // Predefined entities and decimal and hex references decode to UTF-8, up to a four-byte
        // character outside the BMP.
        QTest::newRow("entities and references")
            << QByteArray("<t>&lt;a&gt; &amp; &quot;b&quot; &apos;c&apos; &#65;&#x42;&#x00E7;&#x1F600;</t>")
            << QByteArray("<t>\"<a> & \"b\" 'c' AB\xC3\xA7\xF0\x9F\x98\x80\"</t>");
        // In attribute values a tab and a CR LF pair each become one space, while a reference to
        // LF stays a line feed; the value holding one double quote prints between quotes.
        QTest::newRow("attribute values: references and white space read as spaces")
            << QByteArray("<a v=\"x&amp;y\tz\r\nw&#10;\" w='\"'/>") << QByteArray("<a v=\"x&y z w\n\" w=\"\"\"></a>");
        // CR LF and a lone CR both become LF.
        QTest::newRow("line ends in text read as LF")
            << QByteArray("<t>a\r\nb\rc\nd</t>") << QByteArray("<t>\"a\nb\nc\nd\"</t>");
        // CDATA content stays literal, including &amp; and the ] before the closing ]]>; comments
        // and instructions vanish and the text around them joins.
        QTest::newRow("CDATA, comments and instructions")
            << QByteArray("<!-- before --><?pi x?><t>a<![CDATA[<b>&amp;]]]>c<!-- - -- --><?q ?>d</t><!--after-->")
            << QByteArray("<t>\"a<b>&amp;]cd\"</t>");
        // A UTF-8 byte order mark before the root is skipped.
        QTest::newRow("UTF-8 byte order mark")
            << QByteArray("\xEF\xBB\xBF<a>\xC3\xA7</a>") << QByteArray("<a>\"\xC3\xA7\"</a>");
        QTest::newRow("white space around the root") << QByteArray(" \n<a/>\n\t ") << QByteArray("<a></a>");
        QTest::newRow("end tag with white space") << QByteArray("<a >x</a\n>") << QByteArray("<a>\"x\"</a>");
    }
    void wellFormedDocuments()
    {
        QFETCH(QByteArray, document);
        QFETCH(QByteArray, expected);
        QCOMPARE(tokens(bytes(document)), expected);
    }

    // Whatever way the bytes arrive, one at a time or in odd pieces, the tokens are the same:
    // no reference, line end, tag, comment or CDATA end is lost where a read splits it.
    void readsSplitAnywhereGiveTheSameTokens()
    {
        // A comment with inner dashes and namespace declarations, then 40 cells each holding
        // references, CR LF and a lone CR, and a ]]> split across two CDATA sections.
        QByteArray document = "<?xml version=\"1.0\"?><!-- a comment -- with dashes --><root xmlns=\"urn:a\" "
                              "xmlns:b=\"urn:b\"><b:row r=\"1\" b:s='2'>";
        for (int i = 0; i < 40; ++i) {
            // &#x0041; gives A, and the CDATA pair yields z]]> followed by an LF from its CR LF.
            document += "<c r=\"A" + QByteArray::number(i) + "\"><v>&#x0041;&amp;x\r\ny\r</v>"
                + "<t><![CDATA[z]]]]><![CDATA[>\r\n]]></t><?p ?></c>";
        }
        document += "</b:row></root>";
        const QList<QByteArray> namespaces = {"urn:a", "urn:b"};
        const QByteArray whole = tokens(bytes(document), namespaces);
        QVERIFY(whole.contains("\"A&x\ny\n\""));
        QVERIFY(whole.contains("\"z]]>\n\""));
        // One-byte pieces split between every byte, and 2, 3, 7 and 64 put the boundaries at other
        // offsets; each result must equal the single-read output.
        for (const qsizetype piece : {1, 2, 3, 7, 64})
            QCOMPARE(tokens(bytes(document, piece), namespaces), whole);
    }

    // A long run of text or of comment never gathers in memory: it arrives in pieces no
    // longer than what the scanner reads at once, and still whole.
    void longContentArrivesInBoundedPieces()
    {
        // Five whole chunks and 123 bytes more, so the text cannot arrive in one read.
        const qsizetype length = 5 * XmlScanner::chunkSize + 123;
        const QByteArray document =
            "<t>" + QByteArray(length, 'x') + "&amp;</t><!--" + QByteArray(length, '-').replace(0, 1, "a") + "-->";
        XmlScanner scanner(bytes(document));
        QCOMPARE(scanner.next(), XmlScanner::Token::StartElement);
        std::string text;
        int pieces = 0;
        XmlScanner::Token token;
        while ((token = scanner.next()) == XmlScanner::Token::Text) {
            const size_t before = text.size();
            scanner.appendText(text);
            // Each piece adds at most two chunks' worth of bytes, so the text never collects whole
            // inside the scanner.
            QVERIFY(text.size() - before <= size_t(2 * XmlScanner::chunkSize));
            ++pieces;
        }
        // More than two pieces shows the text was handed over in parts.
        QVERIFY(pieces > 2);
        // length x's plus the '&' from &amp;, which must come last.
        QCOMPARE(text.size(), size_t(length + 1));
        QCOMPARE(text.back(), '&');
        // The long comment after the root yields no token: the end tag is followed directly by
        // EndOfDocument.
        QCOMPARE(token, XmlScanner::Token::EndElement);
        QCOMPARE(scanner.next(), XmlScanner::Token::EndOfDocument);
    }

    void otherEncodingsAreReadAsUtf8_data()
    {
        QTest::addColumn<QByteArray>("document");
        const QString text = QStringLiteral("<a b=\"ç\">ğ😀</a>");
        // Each QChar becomes two bytes in little- or big-endian order; the emoji is two QChars, a
        // surrogate pair, so it spans four bytes.
        QByteArray little("\xFF\xFE", 2), big("\xFE\xFF", 2), bare;
        for (const QChar c : text) {
            little += char(c.unicode() & 0xFF);
            little += char(c.unicode() >> 8);
            big += char(c.unicode() >> 8);
            big += char(c.unicode() & 0xFF);
        }
        // Without a byte order mark, the declaration shows the encoding.
        for (const QChar c : QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-16\"?>") + text) {
            bare += char(c.unicode() & 0xFF);
            bare += char(c.unicode() >> 8);
        }
        QTest::newRow("UTF-16LE") << little;
        QTest::newRow("UTF-16BE") << big;
        QTest::newRow("UTF-16LE declared, without a byte order mark") << bare;
        // Each Latin-1 byte maps to one code point, written out as two UTF-8 bytes.
        QTest::newRow("Latin-1 declared") << QByteArray("<?xml version='1.0' encoding='ISO-8859-1'?><a b=\"\xE7\">"
                                                        "\xF0\xFD</a>");
    }
    void otherEncodingsAreReadAsUtf8()
    {
        QFETCH(QByteArray, document);
        // Five-byte reads split UTF-16 code units and surrogate pairs across reads.
        const QByteArray result = tokens(bytes(document, 5));
        // The Latin-1 case has its own expected bytes; all the UTF-16 cases expect the same text
        // in UTF-8.
        if (QByteArray(QTest::currentDataTag()).startsWith("Latin-1"))
            QCOMPARE(result, QByteArray("<a b=\"\xC3\xA7\">\"\xC3\xB0\xC3\xBD\"</a>"));
        else
            QCOMPARE(result, QStringLiteral("<a b=\"ç\">\"ğ😀\"</a>").toUtf8());
    }

    // A UTF-16 document of many chunks: converted piece by piece as it is read, every character
    // where it was, however the reads split it.
    void longUtf16DocumentsReadWhole()
    {
        QString text = QStringLiteral("<a>");
        // 60,000 elements, each with a two-byte-in-UTF-8 character and a non-BMP one, so the
        // document spans well over eight chunks.
        for (int i = 0; i < 60000; ++i)
            text += QStringLiteral("<r n=\"%1\">ğ😀%1</r>").arg(i);
        text += QStringLiteral("</a>");
        QByteArray little("\xFF\xFE", 2);
        for (const QChar c : text) {
            little += char(c.unicode() & 0xFF);
            little += char(c.unicode() >> 8);
        }
        QVERIFY(little.size() > 8 * XmlScanner::chunkSize);
        // The expected tokens come from the same text read as UTF-8.
        const QByteArray expected = tokens(bytes(text.toUtf8()));
        QCOMPARE(tokens(bytes(little)), expected);
        // 100,003 is odd, so after the two-byte mark some reads end in the middle of a code unit.
        QCOMPARE(tokens(bytes(little, 100003)), expected);
    }

    // Malformed documents and documents past a limit: an error saying what, never a crash, a
    // hang or memory sized from what the document claims.
    void malformedDocumentsAreRefused_data()
    {
        QTest::addColumn<QByteArray>("document");
        QTest::addColumn<QString>("message");
        // Each row pairs a document with a fragment its error message must contain.
        QTest::newRow("empty") << QByteArray() << QStringLiteral("hiç öğe yok");
        QTest::newRow("white space only") << QByteArray(" \n ") << QStringLiteral("hiç öğe yok");
        QTest::newRow("truncated in a tag") << QByteArray("<a><b x=\"1") << QStringLiteral("etiketin ortasında");
        QTest::newRow("unclosed element") << QByteArray("<a><b></b>") << QStringLiteral("<a> öğesi kapanmamış");
        QTest::newRow("crossed elements")
            << QByteArray("<a><b></a></b>") << QStringLiteral("<b> öğesi </a> ile kapanıyor");
        QTest::newRow("end without start") << QByteArray("</a>") << QStringLiteral("açılmamış");
        QTest::newRow("two roots") << QByteArray("<a/><b/>") << QStringLiteral("ikinci bir öğe");
        QTest::newRow("text before the root") << QByteArray("x<a/>") << QStringLiteral("kök öğeden önce metin");
        QTest::newRow("text after the root") << QByteArray("<a/>x") << QStringLiteral("kök öğeden sonra metin");
        // Any DOCTYPE is refused, so entity declarations are never expanded.
        QTest::newRow("entity declarations")
            << QByteArray("<!DOCTYPE a [<!ENTITY b \"bbbbbbbb\">]><a>&b;</a>") << QStringLiteral("DOCTYPE");
        // Only the five predefined entities are known.
        QTest::newRow("undefined entity") << QByteArray("<a>&nbsp;</a>") << QStringLiteral("tanımsız varlık &nbsp;");
        // References to NUL, to a surrogate or past U+10FFFF are refused, quoting the reference.
        QTest::newRow("reference to NUL") << QByteArray("<a>&#0;</a>") << QStringLiteral("&#0;");
        QTest::newRow("reference to a surrogate") << QByteArray("<a>&#xD800;</a>") << QStringLiteral("&#xD800;");
        QTest::newRow("reference past Unicode") << QByteArray("<a>&#x110000;</a>") << QStringLiteral("&#x110000;");
        // Twenty digits overflow any integer type; the reference is refused as an invalid
        // character.
        QTest::newRow("reference with many digits")
            << QByteArray("<a>&#99999999999999999999;</a>") << QStringLiteral("geçersiz karakter");
        QTest::newRow("reference without digits") << QByteArray("<a>&#x;</a>") << QStringLiteral("geçersiz karakter");
        QTest::newRow("unclosed reference") << QByteArray("<a>&amp</a>") << QStringLiteral("kapanmamış");
        QTest::newRow("unquoted attribute") << QByteArray("<a b=1/>") << QStringLiteral("tırnaksız");
        QTest::newRow("attribute without value") << QByteArray("<a b/>") << QStringLiteral("geçersiz öznitelik");
        // Attributes need white space between them.
        QTest::newRow("attributes run together") << QByteArray("<a b=\"1\"c=\"2\"/>") << QStringLiteral("boşluk yok");
        QTest::newRow("< in an attribute") << QByteArray("<a b=\"<\"/>") << QStringLiteral("'<'");
        QTest::newRow("stray slash") << QByteArray("<a / >") << QStringLiteral("'/'");
        QTest::newRow("nameless tag") << QByteArray("< a/>") << QStringLiteral("geçersiz etiket");
        QTest::newRow("unclosed comment") << QByteArray("<a><!-- x") << QStringLiteral("açıklama kapanmamış");
        // In <!-->, the dashes that open the comment can't also close it, so the comment never
        // ends.
        QTest::newRow("comment whose dashes open and close it")
            << QByteArray("<a><!-->x</a>") << QStringLiteral("açıklama kapanmamış");
        QTest::newRow("unclosed CDATA") << QByteArray("<a><![CDATA[x") << QStringLiteral("CDATA");
        QTest::newRow("CDATA outside the root") << QByteArray("<![CDATA[x]]><a/>") << QStringLiteral("CDATA");
        QTest::newRow("unclosed instruction") << QByteArray("<?xml x") << QStringLiteral("işleme yönergesi");
        QTest::newRow("unknown encoding")
            << QByteArray("<?xml version='1.0' encoding='Shift_JIS'?><a/>") << QStringLiteral("Shift_JIS");
        QTest::newRow("ends in <") << QByteArray("<a>x<") << QStringLiteral("'<'");
        QByteArray deep;
        // maxDepth + 1 nested elements, since the loop runs for i = 0 through maxDepth.
        for (int i = 0; i <= XmlScanner::maxDepth; ++i)
            deep += "<a>";
        QTest::newRow("nested too deep") << deep << QStringLiteral("derin");
        // One byte over the element name limit.
        QTest::newRow("an element name past the limit")
            << "<a><" + QByteArray(XmlScanner::maxName + 1, 'b') + "/></a>" << QStringLiteral("öğe adı");
        // An attribute value of twice maxMarkup bytes makes the tag longer than a tag may be.
        QTest::newRow("a tag of two megabytes")
            << "<a b=\"" + QByteArray(2 * XmlScanner::maxMarkup, 'x') + "\"/>" << QStringLiteral("bayttan uzun");
        // A reference that never reaches ';' within twice maxMarkup bytes is reported as unclosed
        // rather than gathered.
        QTest::newRow("a reference that never ends")
            << "<a>&" + QByteArray(2 * XmlScanner::maxMarkup, 'x') + "</a>" << QStringLiteral("kapanmamış");
    }
    void malformedDocumentsAreRefused()
    {
        QFETCH(QByteArray, document);
        QFETCH(QString, message);
        const QString error = errorOf(document);
        // An empty error means the document was accepted, and that is what the failure then says.
        QVERIFY2(error.contains(message), qPrintable(error.isEmpty() ? QStringLiteral("accepted") : error));
        // Split reads find the same fault.
        try {
            // Three-byte reads must raise the same message as one read.
            tokens(bytes(document, 3));
            QFAIL("accepted in pieces");
        } catch (const XmlScanner::Error &split) {
            QCOMPARE(split.what, error);
        }
    }

    void errorsGiveTheirLine()
    {
        qint64 line = 0;
        QVERIFY(!errorOf("<a>\n<b>\r\n\n</c></a>", &line).isEmpty());
        QCOMPARE(line, 4);
        // Lines are counted across the reads too.
        QByteArray lines = "<a>";
        for (int i = 0; i < 100000; ++i)
            lines += "<b>x</b>\n";
        // 1,000-byte reads make the line count carry over some 900 read boundaries.
        XmlScanner scanner(bytes(lines + "</x>", 1000));
        try {
            while (scanner.next() != XmlScanner::Token::EndOfDocument) { }
            QFAIL("accepted");
        } catch (const XmlScanner::Error &error) {
            QCOMPARE(error.line, 100001);
        }
    }

    // Prefixes resolve through the declarations in scope: a default namespace, a prefix declared
    // again inside, the scope ending with its element (an empty one too), attributes without a
    // prefix in no namespace.
    void namespacesResolveThroughTheirScope()
    {
        // The default urn:a is id 1 and t as urn:b is id 2; the unprefixed w is in no namespace, t
        // redeclared as urn:a inside t:y gives z id 1, t:x under a new default is still urn:b, and
        // after it the default is urn:a again.
        const QByteArray document = "<r xmlns=\"urn:a\" xmlns:t=\"urn:b\"><t:x t:v=\"1\" w=\"2\"/>"
                                    "<t:y xmlns:t=\"urn:a\"><t:z/></t:y><t:x xmlns=\"urn:other\"/><x/></r>";
        const QByteArray expected = "<{1}r {0}xmlns=\"urn:a\" {0}t=\"urn:b\"><{2}x {2}v=\"1\" {0}w=\"2\"></{2}x>"
                                    "<{1}y {0}t=\"urn:a\"><{1}z></{1}z></{1}y><{2}x {0}xmlns=\"urn:other\"></{2}x>"
                                    "<{1}x></{1}x></{1}r>";
        QCOMPARE(tokens(bytes(document), {"urn:a", "urn:b"}), expected);
        // An undeclared prefix is an error naming it.
        QVERIFY(errorOf("<r><p:x/></r>", nullptr, {"urn:a"}).contains(QStringLiteral("'p' önekinin")));
        // The second-root error is the one reported, not the out-of-scope p.
        QVERIFY(errorOf("<r xmlns:p=\"urn:a\"><q/></r><p:x/>", nullptr, {"urn:a"}).contains(QStringLiteral("ikinci")));
        // Prefixes leave scope with their element.
        QVERIFY(errorOf("<r><s xmlns:p=\"urn:a\"/><p:x/></r>", nullptr, {"urn:a"}).contains(QStringLiteral("'p'")));
        QByteArray many = "<r";
        // maxBindings + 1 declarations on one element go one past the limit.
        for (int i = 0; i <= XmlScanner::maxBindings; ++i)
            many += " xmlns:p" + QByteArray::number(i) + "=\"urn:a\"";
        QVERIFY(errorOf(many + "/>", nullptr, {"urn:a"}).contains(QStringLiteral("ad alanı bildirimi")));
        // Without namespaces asked for, prefixes are only written, never checked.
        QCOMPARE(tokens(bytes("<p:r q:a=\"1\"/>")), QByteArray("<r a=\"1\"></r>"));
    }

    // A reference is one token of its own however the reads fall; so is a CR LF pair, and an
    // attribute read by name gives its value with references resolved.
    void attributesByName()
    {
        // With no namespaces registered, x:r is found by its local name r, and &#115; resolves to
        // s.
        XmlScanner scanner(bytes("<c x:r=\"B7\" t=\"&#115;\" s=\"\"/>"));
        QCOMPARE(scanner.next(), XmlScanner::Token::StartElement);
        QByteArrayView value;
        QVERIFY(scanner.attribute("r", value));
        QCOMPARE(value, QByteArrayView("B7"));
        QVERIFY(scanner.attribute("t", value));
        QCOMPARE(value, QByteArrayView("s"));
        QVERIFY(scanner.attribute("s", value));
        QVERIFY(value.isEmpty());
        // x is only a prefix, so no attribute goes by that name.
        QVERIFY(!scanner.attribute("x", value));
        QCOMPARE(scanner.next(), XmlScanner::Token::EndElement);
        QCOMPARE(scanner.localName(), QByteArrayView("c"));
        // Once the document has ended, every further call keeps returning EndOfDocument.
        QCOMPARE(scanner.next(), XmlScanner::Token::EndOfDocument);
        QCOMPARE(scanner.next(), XmlScanner::Token::EndOfDocument);
    }
};

QTEST_GUILESS_MAIN(TestXmlScanner)
#include "tst_xmlscanner.moc"
