/*
 * Compiles a small expression language over report datasets into a tree of shared, read-only nodes
 * and evaluates it against the current rows of a DataContext. Parser is a recursive-descent reader
 * that tokenizes on demand and resolves every dataset and field reference while compiling, so
 * unknown names fail at compile time and evaluation only reads values by index. evaluateNode walks
 * the tree, relying on truth, compareValues and displayText for the language's loose typing.
 * BracketText splits template text into literal pieces and bracketed expressions compiled the same
 * way, and formatDateTime and displayText turn values into the printed text.
 */
#include "Expression.h"

#include "OrvaError.h"

#include <QDate>
#include <QDateTime>

#include <array>
#include <cmath>

// Names match case-insensitively and the first dataset in the context's list wins; null means no
// dataset has that name.
const ReportDataset *DataContext::find(const QString &name) const
{
    for (const ReportDataset *dataset : m_datasets) {
        if (dataset->name().compare(name, Qt::CaseInsensitive) == 0)
            return dataset;
    }
    return nullptr;
}

// Which members matter depends on kind: Literal uses literal, Field uses dataset and field,
// Compare uses op and two children, Not one child, FormatDateTime the format then the value, and
// And, Or and Concat two or more children.
struct Expression::Node
{
    enum Kind { Literal, Field, FormatDateTime, Compare, And, Or, Not, Concat };
    Kind kind;
    QVariant literal;
    const ReportDataset *dataset = nullptr;
    int field = -1;
    QString op;
    std::vector<std::shared_ptr<const Node>> children;
};

namespace {

using NodePtr = std::shared_ptr<const Expression::Node>;
using Node = Expression::Node;

// The source as an error message quotes it: a long text only by its beginning.
QString quoted(const QString &source)
{
    // Error messages quote at most this many characters of the source, followed by an ellipsis.
    constexpr int longest = 200;
    return source.size() <= longest ? source : source.left(longest) + QStringLiteral("…");
}

// position is the index of the token's first character after skipped whitespace; error messages
// report it 1-based.
struct Token
{
    enum Type { End, String, Name, QuotedName, Number, Symbol };
    Type type = End;
    QString text;
    int position = 0;
};

// Precedence from loosest to tightest: or, and, not, a single comparison, + concatenation, then
// literals, brackets, field references and FormatDateTime calls. The constructor reads the first
// token, so m_token always holds the token being examined and m_position the index just after it.
class Parser
{
public:
    Parser(const QString &source, const DataContext &context)
        : m_source(source)
        , m_context(context)
    {
        advance();
    }

    NodePtr parseAll()
    {
        // Anything left after a complete expression fails here, such as the second "=" in "ds.x =
        // 1 = 2", since a comparison takes only one operator.
        NodePtr root = parseOr();
        if (m_token.type != Token::End)
            fail(QStringLiteral("beklenmeyen \"%1\"").arg(m_token.text));
        return root;
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("İfade hatası, %1. karakterde %2: %3")
                            .arg(m_token.position + 1)
                            .arg(what, quoted(m_source)));
    }

    // Brackets, "not" and function arguments nest; each level is a call here and in the
    // evaluator, so a machine-made text of thousands of levels would overflow the stack.
    struct Nested
    {
        // Counts one level for the guard's lifetime; going past Expression::maximumNesting throws
        // before the deeper parse is made.
        explicit Nested(Parser &parser)
            : m_parser(parser)
        {
            if (++m_parser.m_depth > Expression::maximumNesting)
                m_parser.fail(QStringLiteral("iç içe en çok %1 düzey olabilir").arg(Expression::maximumNesting));
        }
        ~Nested() { --m_parser.m_depth; }
        Parser &m_parser;
    };

    void advance()
    {
        // Skips whitespace and reads one token starting at m_position; a quoted token's text is
        // its content without the quotes.
        int i = m_position;
        while (i < m_source.size() && m_source.at(i).isSpace())
            ++i;
        m_token = Token();
        m_token.position = i;
        if (i >= m_source.size()) {
            m_position = i;
            return;
        }
        const QChar c = m_source.at(i);
        // Single quotes make a string literal and double quotes a quoted field name, so a field
        // name with spaces can be written "Unit Price"; 'it''s' reads as it's.
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Both quotes double themselves inside, as in Pascal.
            QString text;
            int j = i + 1;
            for (;;) {
                if (j >= m_source.size()) {
                    m_position = j;
                    // m_token.position still marks the opening quote, so the error points where
                    // the unclosed text began.
                    fail(QStringLiteral("kapanmamış tırnak"));
                }
                if (m_source.at(j) == c) {
                    if (j + 1 < m_source.size() && m_source.at(j + 1) == c) {
                        text += c;
                        j += 2;
                        continue;
                    }
                    break;
                }
                text += m_source.at(j++);
            }
            m_token.type = c == QLatin1Char('\'') ? Token::String : Token::QuotedName;
            m_token.text = text;
            m_position = j + 1;
            return;
        }
        if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < m_source.size() && (m_source.at(j).isLetterOrNumber() || m_source.at(j) == QLatin1Char('_')))
                ++j;
            m_token.type = Token::Name;
            m_token.text = m_source.mid(i, j - i);
            m_position = j;
            return;
        }
        if (c.isDigit()) {
            int j = i;
            // Digits and dots are taken greedily without checking their shape; "1.2.3" becomes one
            // token that parsePrimary then rejects as not a number.
            while (j < m_source.size() && (m_source.at(j).isDigit() || m_source.at(j) == QLatin1Char('.')))
                ++j;
            m_token.type = Token::Number;
            m_token.text = m_source.mid(i, j - i);
            m_position = j;
            return;
        }
        // The two-character symbols are tried first so "<=" is not read as "<" followed by "=".
        static const std::array<const char *, 3> pairs = {"<>", "<=", ">="};
        for (const char *pair : pairs) {
            if (m_source.mid(i, 2) == QLatin1String(pair)) {
                m_token.type = Token::Symbol;
                m_token.text = QLatin1String(pair);
                m_position = i + 2;
                return;
            }
        }
        // Any other character, "-" and "*" included, is rejected below.
        if (QStringLiteral("=<>(),.+").contains(c)) {
            m_token.type = Token::Symbol;
            m_token.text = c;
            m_position = i + 1;
            return;
        }
        fail(QStringLiteral("tanınmayan karakter \"%1\"").arg(c));
    }

    bool isSymbol(const char *symbol) const
    {
        return m_token.type == Token::Symbol && m_token.text == QLatin1String(symbol);
    }
    bool isKeyword(const char *word) const
    {
        return m_token.type == Token::Name && m_token.text.compare(QLatin1String(word), Qt::CaseInsensitive) == 0;
    }
    void expect(const char *symbol)
    {
        if (!isSymbol(symbol))
            fail(QStringLiteral("\"%1\" bekleniyor").arg(QLatin1String(symbol)));
        advance();
    }

    static NodePtr make(Node::Kind kind, std::vector<NodePtr> children, const QString &op = {})
    {
        auto node = std::make_shared<Node>();
        node->kind = kind;
        node->children = std::move(children);
        node->op = op;
        return node;
    }

    // A chain of one operator is one node with a child per operand, not a left-deep tree: a
    // long chain costs no stack depth to evaluate or to free.
    NodePtr parseOr()
    {
        std::vector<NodePtr> operands {parseAnd()};
        while (isKeyword("or")) {
            advance();
            operands.push_back(parseAnd());
        }
        return operands.size() == 1 ? operands.front() : make(Node::Or, std::move(operands));
    }

    NodePtr parseAnd()
    {
        std::vector<NodePtr> operands {parseNot()};
        while (isKeyword("and")) {
            advance();
            operands.push_back(parseNot());
        }
        return operands.size() == 1 ? operands.front() : make(Node::And, std::move(operands));
    }

    // Each "not" recurses and counts one nesting level, so "not not x" uses two.
    NodePtr parseNot()
    {
        if (isKeyword("not")) {
            const Nested level(*this);
            advance();
            return make(Node::Not, {parseNot()});
        }
        return parseComparison();
    }

    // Returns after the first comparison instead of looping, so a comparison's operands are
    // concatenations or primaries, never other comparisons.
    NodePtr parseComparison()
    {
        NodePtr left = parseConcat();
        for (const char *op : {"=", "<>", "<=", ">=", "<", ">"}) {
            if (isSymbol(op)) {
                advance();
                return make(Node::Compare, {left, parseConcat()}, QLatin1String(op));
            }
        }
        return left;
    }

    // "+" only joins text: evaluation turns each operand into display text, so 1 + 2 yields "12".
    NodePtr parseConcat()
    {
        std::vector<NodePtr> operands {parsePrimary()};
        while (isSymbol("+")) {
            advance();
            operands.push_back(parsePrimary());
        }
        return operands.size() == 1 ? operands.front() : make(Node::Concat, std::move(operands));
    }

    // The dataset must be a bare name, while the field may be bare or double-quoted. Both are
    // resolved here against the context, and their lookup errors carry the quoted source but no
    // character position.
    NodePtr parseField()
    {
        if (m_token.type != Token::Name)
            fail(QStringLiteral("veri kümesi adı bekleniyor"));
        const QString datasetName = m_token.text;
        advance();
        expect(".");
        if (m_token.type != Token::QuotedName && m_token.type != Token::Name)
            fail(QStringLiteral("alan adı bekleniyor"));
        const QString fieldName = m_token.text;
        const ReportDataset *dataset = m_context.find(datasetName);
        if (!dataset)
            throw OrvaError(QStringLiteral("Bilinmeyen veri kümesi \"%1\": %2").arg(datasetName, quoted(m_source)));
        const int field = dataset->fieldIndex(fieldName);
        if (field < 0)
            throw OrvaError(QStringLiteral("\"%1\" veri kümesinde \"%2\" alanı yok: %3")
                                .arg(datasetName, fieldName, quoted(m_source)));
        advance();
        auto node = std::make_shared<Node>();
        node->kind = Node::Field;
        node->dataset = dataset;
        node->field = field;
        return node;
    }

    // Expects m_token at the start of an operand: a literal, a bracketed expression, a
    // <dataset.field> reference, a FormatDateTime(format, value) call or a bare dataset.field
    // reference.
    NodePtr parsePrimary()
    {
        if (m_token.type == Token::String || m_token.type == Token::Number) {
            auto node = std::make_shared<Node>();
            node->kind = Node::Literal;
            if (m_token.type == Token::String) {
                node->literal = m_token.text;
            } else {
                bool ok = false;
                node->literal = m_token.text.toDouble(&ok);
                if (!ok)
                    fail(QStringLiteral("\"%1\" bir sayı değil").arg(m_token.text));
            }
            advance();
            return node;
        }
        if (isSymbol("(")) {
            const Nested level(*this);
            advance();
            NodePtr inner = parseOr();
            expect(")");
            return inner;
        }
        if (isSymbol("<")) {
            advance();
            NodePtr field = parseField();
            // "<ds."F">='x'" reads ">=" as one symbol: take its ">" and leave "=".
            if (isSymbol(">=")) {
                // Rewriting the token in place, rather than advancing, leaves "=" for
                // parseComparison, with the position moved onto the "=".
                m_token.text = QStringLiteral("=");
                ++m_token.position;
            } else {
                expect(">");
            }
            return field;
        }
        if (m_token.type == Token::Name) {
            const QString name = m_token.text;
            const int namePosition = m_token.position;
            // Remembers where scanning stood after the name so the following token can be read
            // again if this turns out not to be a call.
            const int resume = m_position;
            advance();
            if (isSymbol("(")) {
                // FormatDateTime is the only known function, matched case-insensitively; the error
                // points back at the function name.
                if (name.compare(QLatin1String("FormatDateTime"), Qt::CaseInsensitive) != 0) {
                    m_token.position = namePosition;
                    fail(QStringLiteral("bilinmeyen işlev \"%1\"").arg(name));
                }
                const Nested level(*this);
                advance();
                NodePtr format = parseOr();
                expect(",");
                NodePtr value = parseOr();
                expect(")");
                return make(Node::FormatDateTime, {format, value});
            }
            // Not a call: read it again as a dataset name.
            m_position = resume;
            m_token = Token {Token::Name, name, namePosition};
            return parseField();
        }
        fail(m_token.type == Token::End ? QStringLiteral("ifade eksik")
                                        : QStringLiteral("beklenmeyen \"%1\"").arg(m_token.text));
    }

    // Held by reference, so the Parser must not outlive the source text or context it was built
    // with.
    const QString &m_source;
    const DataContext &m_context;
    int m_position = 0;
    int m_depth = 0;
    Token m_token;
};

QVariant evaluateNode(const Node &node, const DataContext &context);

// Only booleans, non-zero numbers and the text "True" in any case are true; the string "1", a date
// and an empty value are all false.
bool truth(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Double:
        return value.toDouble() != 0.0;
    case QMetaType::QString:
        return value.toString().compare(QLatin1String("True"), Qt::CaseInsensitive) == 0;
    default:
        return false;
    }
}

bool isNumeric(const QVariant &value)
{
    return value.typeId() == QMetaType::Int || value.typeId() == QMetaType::Double;
}

// Returns negative, zero or positive. Int and Double mix numerically and two dates compare by day,
// but a date against a date-time, or a number against text, compares display texts: a Double field
// holding 5 equals '5', and text compares case-sensitively.
int compareValues(const QVariant &a, const QVariant &b)
{
    if (isNumeric(a) && isNumeric(b)) {
        const double x = a.toDouble();
        const double y = b.toDouble();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    if (a.typeId() == QMetaType::QDate && b.typeId() == QMetaType::QDate) {
        const qint64 x = a.toDate().toJulianDay();
        const qint64 y = b.toDate().toJulianDay();
        return x < y ? -1 : (x > y ? 1 : 0);
    }
    // Everything else compares as text, so a boolean field equals 'True' or 'False'.
    return displayText(a).compare(displayText(b));
}

QVariant evaluateNode(const Node &node, const DataContext &context)
{
    switch (node.kind) {
    case Node::Literal:
        return node.literal;
    case Node::Field: {
        // A row outside the dataset, such as one before the first or in an empty dataset, gives an
        // invalid value, which prints as empty text and counts as false.
        const int row = context.row(node.dataset);
        if (row < 0 || row >= node.dataset->rowCount())
            return {};
        return node.dataset->value(row, node.field);
    }
    case Node::FormatDateTime: {
        // The format is evaluated and taken as text, so it may itself be any expression.
        const QString format = displayText(evaluateNode(*node.children[0], context));
        const QVariant value = evaluateNode(*node.children[1], context);
        if (value.typeId() == QMetaType::QDate)
            return formatDateTime(format, value.toDate().startOfDay());
        if (value.typeId() == QMetaType::QDateTime)
            return formatDateTime(format, value.toDateTime());
        // An empty date prints as nothing, as a field reference does.
        if (!value.isValid() || displayText(value).isEmpty())
            return QString();
        throw OrvaError(QStringLiteral("FormatDateTime bir tarih bekliyor, \"%1\" geldi.").arg(displayText(value)));
    }
    case Node::Compare: {
        const int order =
            compareValues(evaluateNode(*node.children[0], context), evaluateNode(*node.children[1], context));
        const QString &op = node.op;
        if (op == QLatin1String("="))
            return order == 0;
        if (op == QLatin1String("<>"))
            return order != 0;
        if (op == QLatin1String("<"))
            return order < 0;
        if (op == QLatin1String(">"))
            return order > 0;
        if (op == QLatin1String("<="))
            return order <= 0;
        // The parser builds only the six operators above, so the remaining case is ">=".
        return order >= 0;
    }
    case Node::And:
        // Left to right, stopping at the first operand that decides.
        for (const NodePtr &child : node.children) {
            if (!truth(evaluateNode(*child, context)))
                return false;
        }
        return true;
    case Node::Or:
        for (const NodePtr &child : node.children) {
            if (truth(evaluateNode(*child, context)))
                return true;
        }
        return false;
    case Node::Not:
        return !truth(evaluateNode(*node.children[0], context));
    // Each operand becomes display text with the default formats, so a date field joins as
    // dd.mm.yyyy.
    case Node::Concat: {
        QString joined;
        for (const NodePtr &child : node.children)
            joined += displayText(evaluateNode(*child, context));
        return joined;
    }
    }
    // Reached by no kind the parser builds; an invalid value results.
    return {};
}

} // namespace

// All parsing happens here; Field nodes keep the dataset pointers found in this context, so those
// datasets must stay alive while the expression is evaluated.
Expression Expression::compile(const QString &source, const DataContext &context)
{
    Expression expression;
    expression.m_root = Parser(source, context).parseAll();
    return expression;
}

QVariant Expression::evaluate(const DataContext &context) const
{
    return evaluateNode(*m_root, context);
}

// Applies the same truth rules as And, Or and Not.
bool Expression::isTrue(const DataContext &context) const
{
    return truth(evaluate(context));
}

// Non-null only when the whole expression is one field reference: "ds.F" qualifies, "ds.F + ''"
// does not.
const ReportDataset *Expression::fieldDataset() const
{
    return m_root->kind == Node::Field ? m_root->dataset : nullptr;
}

int Expression::fieldIndex() const
{
    return m_root->kind == Node::Field ? m_root->field : -1;
}

// Returns "dataset.field" names in the order they appear in the text, each only once.
QStringList Expression::fields() const
{
    QStringList fields;
    // Depth first without recursion: the tree is as deep as the text nests.
    std::vector<const Node *> pending {m_root.get()};
    while (!pending.empty()) {
        const Node *node = pending.back();
        pending.pop_back();
        if (!node)
            continue;
        if (node->kind == Node::Field && node->dataset) {
            const QString name =
                QStringLiteral("%1.%2").arg(node->dataset->name(), node->dataset->fieldNames().value(node->field));
            if (!fields.contains(name))
                fields.append(name);
        }
        // Children are pushed in reverse so the first child is popped next, keeping left-to-right
        // order.
        for (auto child = node->children.rbegin(); child != node->children.rend(); ++child)
            pending.push_back(child->get());
    }
    return fields;
}

// Text outside brackets is copied verbatim and each [ ... ] becomes its own compiled part, with
// neighbouring literal characters collected into one part: "Total: [ds.T] TL" yields a literal, an
// expression and a literal. An empty "[]" fails, since the parser reports a missing expression.
BracketText BracketText::compile(const QString &text, const DataContext &context)
{
    BracketText result;
    QString literal;
    int i = 0;
    while (i < text.size()) {
        const QChar c = text.at(i);
        if (c != QLatin1Char('[')) {
            literal += c;
            ++i;
            continue;
        }
        // The closing bracket is the first one outside quotes: a format such as 'dd"/"mm' or a
        // field name may hold anything.
        int j = i + 1;
        QChar quote;
        while (j < text.size()) {
            const QChar d = text.at(j);
            // A doubled quote closes and reopens the quote, so in 'a''b]' the "]" still counts as
            // quoted.
            if (!quote.isNull()) {
                if (d == quote)
                    quote = QChar();
            } else if (d == QLatin1Char('\'') || d == QLatin1Char('"')) {
                quote = d;
            } else if (d == QLatin1Char(']')) {
                break;
            }
            ++j;
        }
        // Also reached when a quote inside the bracket never closes.
        if (j >= text.size())
            throw OrvaError(QStringLiteral("\"[\" kapanmamış: %1").arg(quoted(text)));
        if (!literal.isEmpty())
            result.m_parts.push_back({literal, nullptr});
        literal.clear();
        const QString source = text.mid(i + 1, j - i - 1);
        result.m_parts.push_back({QString(), std::make_shared<Expression>(Expression::compile(source, context))});
        i = j + 1;
    }
    if (!literal.isEmpty())
        result.m_parts.push_back({literal, nullptr});
    return result;
}

// A non-empty dateFormat replaces the default format for every date and date-time part; literals
// are copied unchanged.
QString BracketText::evaluate(const DataContext &context, const QString &dateFormat) const
{
    QString out;
    for (const Part &part : m_parts)
        out += part.expression ? displayText(part.expression->evaluate(context), dateFormat) : part.literal;
    return out;
}

// True when at least one bracket was compiled.
bool BracketText::hasExpressions() const
{
    for (const Part &part : m_parts) {
        if (part.expression)
            return true;
    }
    return false;
}

// Merges the parts' field lists in first-seen order without duplicates.
QStringList BracketText::fields() const
{
    QStringList fields;
    for (const Part &part : m_parts) {
        if (!part.expression)
            continue;
        for (const QString &field : part.expression->fields()) {
            if (!fields.contains(field))
                fields.append(field);
        }
    }
    return fields;
}

// Format letters are case-insensitive and grouped into runs of one letter, whose length picks the
// form: one for unpadded, two for two digits, three for a short name and four or more for a full
// name where names apply.
QString formatDateTime(const QString &format, const QDateTime &value)
{
    static const std::array<const char *, 12> months = {"Ocak",   "Şubat",   "Mart",  "Nisan", "Mayıs", "Haziran",
                                                        "Temmuz", "Ağustos", "Eylül", "Ekim",  "Kasım", "Aralık"};
    static const std::array<const char *, 12> shortMonths = {"Oca", "Şub", "Mar", "Nis", "May", "Haz",
                                                             "Tem", "Ağu", "Eyl", "Eki", "Kas", "Ara"};
    static const std::array<const char *, 7> days = {"Pazartesi", "Salı",      "Çarşamba", "Perşembe",
                                                     "Cuma",      "Cumartesi", "Pazar"};
    static const std::array<const char *, 7> shortDays = {"Pzt", "Sal", "Çar", "Per", "Cum", "Cmt", "Paz"};

    // Day and month names are looked up by number: a date that is none prints as nothing.
    if (!value.isValid())
        return QString();
    const QDate date = value.date();
    const QTime time = value.time();
    auto two = [](int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); };

    QString out;
    bool afterHour = false;
    int i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        // Quoted text is copied without its quotes; an unclosed quote copies the rest of the
        // format.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const int end = format.indexOf(c, i + 1);
            const int stop = end < 0 ? format.size() : end;
            out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        const QChar lower = c.toLower();
        int run = 1;
        while (i + run < format.size() && format.at(i + run).toLower() == lower)
            ++run;
        if (lower == QLatin1Char('d')) {
            if (run == 1)
                out += QString::number(date.day());
            else if (run == 2)
                out += two(date.day());
            else if (run == 3)
                out += QString::fromUtf8(shortDays[date.dayOfWeek() - 1]);
            else
                out += QString::fromUtf8(days[date.dayOfWeek() - 1]);
            afterHour = false;
        } else if (lower == QLatin1Char('m')) {
            // m means minutes right after an h run, with separators in between allowed since they
            // leave afterHour set: "hh:mm" prints hour and minutes, while "dd.mm" prints the
            // month. Three or more m always give a month name.
            if (afterHour && run <= 2) {
                out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            } else if (run == 1) {
                out += QString::number(date.month());
            } else if (run == 2) {
                out += two(date.month());
            } else if (run == 3) {
                out += QString::fromUtf8(shortMonths[date.month() - 1]);
            } else {
                out += QString::fromUtf8(months[date.month() - 1]);
            }
            afterHour = false;
        } else if (lower == QLatin1Char('y')) {
            // One or two y give the last two digits of the year; three or more give the year
            // padded to at least four digits.
            out += run <= 2 ? two(date.year() % 100) : QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            afterHour = false;
        } else if (lower == QLatin1Char('h')) {
            out += run == 1 ? QString::number(time.hour()) : two(time.hour());
            afterHour = true;
        } else if (lower == QLatin1Char('n')) {
            out += run == 1 ? QString::number(time.minute()) : two(time.minute());
            afterHour = false;
        } else if (lower == QLatin1Char('s')) {
            out += run == 1 ? QString::number(time.second()) : two(time.second());
            afterHour = false;
        } else if (lower == QLatin1Char('z')) {
            // Three or more z give milliseconds padded to three digits; fewer give them unpadded.
            out += run >= 3 ? QStringLiteral("%1").arg(time.msec(), 3, 10, QLatin1Char('0'))
                            : QString::number(time.msec());
            afterHour = false;
        } else {
            // Separators and every other character are literal, whatever the locale says.
            out += format.mid(i, run);
        }
        i += run;
    }
    return out;
}

// Bool gives "True" or "False", the same text truth accepts and comparisons match against 'True'.
// Int and other types fall through to QVariant's own conversion.
QString displayText(const QVariant &value, const QString &dateFormat)
{
    switch (value.typeId()) {
    case QMetaType::UnknownType:
    case QMetaType::QByteArray:
        return QString();
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    case QMetaType::QDate:
        return formatDateTime(dateFormat.isEmpty() ? QStringLiteral("dd.mm.yyyy") : dateFormat,
                              value.toDate().startOfDay());
    case QMetaType::QDateTime:
        return formatDateTime(dateFormat.isEmpty() ? QStringLiteral("dd.mm.yyyy hh:nn") : dateFormat,
                              value.toDateTime());
    case QMetaType::Double: {
        // Whole numbers print without a decimal part. The range is checked before the number is
        // made an integer: a number past 2^63 (or NaN) has no integer to become.
        const double number = value.toDouble();
        constexpr double integerLimit = 9223372036854775808.0; // 2^63
        if (std::isfinite(number) && std::trunc(number) == number && number >= -integerLimit && number < integerLimit)
            return QString::number(qint64(number));
        // Other values use up to 15 significant digits with a dot: 2.5 gives "2.5" and 1e20 gives
        // "1e+20".
        return QString::number(number, 'g', 15);
    }
    default:
        return value.toString();
    }
}
