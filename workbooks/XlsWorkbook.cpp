#include "XlsWorkbook.h"

#include "NumberFormats.h"
#include "OrvaError.h"
#include "PackedStrings.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QtEndian>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Record types of the BIFF5, BIFF7 and BIFF8 workbook streams that the reader uses.
enum RecordType : quint16 {
    FORMULA = 0x0006,
    EOF_RECORD = 0x000A,
    DATEMODE = 0x0022,
    FILEPASS = 0x002F,
    CONTINUE = 0x003C,
    WINDOW1 = 0x003D,
    CODEPAGE = 0x0042,
    BOUNDSHEET = 0x0085,
    MULRK = 0x00BD,
    MULBLANK = 0x00BE,
    RSTRING = 0x00D6,
    XF = 0x00E0,
    SST = 0x00FC,
    LABELSST = 0x00FD,
    BLANK = 0x0201,
    NUMBER = 0x0203,
    LABEL = 0x0204,
    BOOLERR = 0x0205,
    STRING = 0x0207,
    RK = 0x027E,
    FORMAT = 0x041E,
    BOF = 0x0809,
};

constexpr double days1904 = 1462; // the 1904 date system counts from 01.01.1904

// A record body shorter than its contents claim.
struct ShortRecord
{
};

struct Record
{
    quint16 type = 0;
    qint64 offset = 0; // of its header in the stream, for messages
    QByteArrayView body; // in the stream's buffer, until the next record is read
};

// Strings of Excel 5.0/95 files: bytes in the workbook's Windows code page.
class CodePage
{
public:
    CodePage() { setCodePage(1252); }
    ~CodePage()
    {
        if (m_iconv != iconv_t(-1))
            iconv_close(m_iconv);
    }
    CodePage(const CodePage &) = delete;
    CodePage &operator=(const CodePage &) = delete;

    void setCodePage(int number)
    {
        if (m_iconv != iconv_t(-1))
            iconv_close(m_iconv);
        m_iconv = iconv_t(-1);
        QByteArray name;
        switch (number) {
        case 367: // ASCII
        case 1200: // UTF-16, not met in these files: their bytes read as Latin-1
            break;
        case 10000:
        case 32768:
            name = "MACINTOSH";
            break;
        case 32769:
            name = "CP1252";
            break;
        default:
            name = "CP" + QByteArray::number(number);
        }
        if (!name.isEmpty())
            m_iconv = iconv_open("UTF-16LE", name.constData());
        if (!name.isEmpty() && m_iconv == iconv_t(-1)) // a code page this system lacks
            m_iconv = iconv_open("UTF-16LE", "CP1252");
    }

    QString decode(const char *bytes, int count) const
    {
        if (m_iconv == iconv_t(-1) || count == 0)
            return QString::fromLatin1(bytes, count);
        // Double-byte code pages give at most one UTF-16 unit per byte.
        QString text(count, Qt::Uninitialized);
        char *in = const_cast<char *>(bytes);
        size_t inLeft = size_t(count);
        char *out = reinterpret_cast<char *>(text.data());
        size_t outLeft = size_t(count) * 2;
        iconv(m_iconv, nullptr, nullptr, nullptr, nullptr);
        while (inLeft > 0) {
            if (iconv(m_iconv, &in, &inLeft, &out, &outLeft) != size_t(-1))
                break;
            if (errno == E2BIG || outLeft < 2)
                break;
            // A byte the code page does not define: shown as a replacement character.
            *reinterpret_cast<char16_t *>(out) = u'\uFFFD';
            out += 2;
            outLeft -= 2;
            ++in;
            --inLeft;
        }
        text.truncate(qsizetype(size_t(count) - outLeft / 2));
        return text;
    }

private:
    iconv_t m_iconv = iconv_t(-1);
};

// COUNT UTF-16 code units stored little-endian at BYTES, in any alignment.
QString fromUtf16LittleEndian(const char *bytes, int count)
{
    QString text(count, Qt::Uninitialized);
    qFromLittleEndian<quint16>(bytes, count, text.data());
    return text;
}

// Little-endian reading inside one record body; running past its end throws ShortRecord.
class Bytes
{
public:
    explicit Bytes(QByteArrayView data, int position = 0)
        : m_data(data)
        , m_position(position)
    { }

    int remaining() const { return int(m_data.size()) - m_position; }
    quint8 u8() { return quint8(*take(1)); }
    quint16 u16() { return qFromLittleEndian<quint16>(take(2)); }
    quint32 u32() { return qFromLittleEndian<quint32>(take(4)); }
    double f64()
    {
        double value;
        std::memcpy(&value, take(8), 8);
        return qFromLittleEndian(value);
    }
    void skip(int n) { take(n); }
    const char *take(int n)
    {
        if (n < 0 || n > remaining())
            throw ShortRecord();
        const char *at = m_data.data() + m_position;
        m_position += n;
        return at;
    }

    // An XLUnicodeString with a 16-bit character count, as in BIFF8's LABEL, STRING and FORMAT.
    QString unicodeString()
    {
        const int count = u16();
        const quint8 flags = u8();
        int runs = 0, extension = 0;
        if (flags & 0x08)
            runs = u16();
        if (flags & 0x04)
            extension = int(u32());
        QString text = characters(count, flags & 0x01);
        skip(runs * 4);
        if (extension < 0 || extension > remaining())
            throw ShortRecord();
        skip(extension);
        return text;
    }

    // A BIFF5 string: an 8- or 16-bit byte count, then bytes in the workbook's code page.
    QString byteString(int countSize, const CodePage &codePage)
    {
        const int count = countSize == 1 ? u8() : u16();
        return codePage.decode(take(count), count);
    }

    QString characters(int count, bool wide)
    {
        if (wide)
            return fromUtf16LittleEndian(take(count * 2), count);
        // Compressed characters are the low bytes of UTF-16, that is Latin-1.
        return QString::fromLatin1(take(count), count);
    }

private:
    QByteArrayView m_data;
    int m_position;
};

// The shared string table: an SST record and the CONTINUE records after it read as one stream,
// where a string's characters may break into the next record, which then starts with a fresh
// flags byte saying whether the rest is compressed.
class ContinuedBytes
{
public:
    explicit ContinuedBytes(const QList<QByteArray> &parts)
        : m_parts(parts)
    { }

    bool atEnd()
    {
        while (m_part < m_parts.size() && m_position >= m_parts[m_part].size()) {
            ++m_part;
            m_position = 0;
        }
        return m_part >= m_parts.size();
    }
    quint8 u8()
    {
        if (atEnd())
            throw ShortRecord();
        return quint8(m_parts[m_part][m_position++]);
    }
    quint16 u16()
    {
        const quint16 low = u8();
        return quint16(low | (u8() << 8));
    }
    quint32 u32()
    {
        const quint32 low = u16();
        return low | (quint32(u16()) << 16);
    }
    void skip(qint64 n)
    {
        while (n > 0) {
            if (atEnd())
                throw ShortRecord();
            const qint64 step = qMin<qint64>(n, m_parts[m_part].size() - m_position);
            m_position += int(step);
            n -= step;
        }
    }

    // The next string, packed into PACKED when its characters lie in one record (the usual case).
    QString string(PackedStrings &packed)
    {
        const int count = u16();
        quint8 flags = u8();
        int runs = 0;
        qint64 extension = 0;
        if (flags & 0x08)
            runs = u16();
        if (flags & 0x04)
            extension = u32();
        QString text;
        while (text.size() < count) {
            if (m_part < m_parts.size() && m_position >= m_parts[m_part].size()) {
                // The characters continue in the next record, behind a new flags byte.
                ++m_part;
                m_position = 0;
                flags = u8();
            }
            if (m_part >= m_parts.size())
                throw ShortRecord();
            const QByteArray &part = m_parts[m_part];
            const bool wide = flags & 0x01;
            const int available = int(part.size() - m_position) / (wide ? 2 : 1);
            if (available == 0)
                throw ShortRecord();
            const int n = qMin(available, count - int(text.size()));
            const char *at = part.constData() + m_position;
            if (text.isEmpty() && n == count)
                text = wide ? packed.fromUtf16LittleEndian(at, n) : packed.fromLatin1(at, n);
            else
                text += wide ? fromUtf16LittleEndian(at, n) : QString::fromLatin1(at, n);
            m_position += n * (wide ? 2 : 1);
        }
        skip(qint64(runs) * 4 + extension);
        return text;
    }

private:
    const QList<QByteArray> &m_parts;
    int m_part = 0;
    int m_position = 0;
};

// Excel's value for an RK number: a 30-bit integer or the high 30 bits of a double, either
// possibly divided by 100.
double rkNumber(quint32 rk)
{
    double value;
    if (rk & 0x02) {
        value = double(qint32(rk) >> 2);
    } else {
        const quint64 bits = quint64(rk & 0xFFFFFFFC) << 32;
        std::memcpy(&value, &bits, 8);
    }
    return (rk & 0x01) ? value / 100 : value;
}

QString errorText(quint8 code)
{
    switch (code) {
    case 0x00:
        return QStringLiteral("#NULL!");
    case 0x07:
        return QStringLiteral("#DIV/0!");
    case 0x0F:
        return QStringLiteral("#VALUE!");
    case 0x17:
        return QStringLiteral("#REF!");
    case 0x1D:
        return QStringLiteral("#NAME?");
    case 0x24:
        return QStringLiteral("#NUM!");
    case 0x2A:
        return QStringLiteral("#N/A");
    default:
        return QStringLiteral("#GETTING_DATA");
    }
}

template<typename T> struct GObjectDeleter
{
    void operator()(T *object) const
    {
        if (object)
            g_object_unref(object);
    }
};
template<typename T> using GObjectPtr = std::unique_ptr<T, GObjectDeleter<T>>;

struct SheetEntry
{
    qint64 offset = 0; // of its BOF record in the workbook stream
    bool worksheet = false;
};

// What every sheet of the workbook shares, and how it reports damage.
struct Globals
{
    QString path;
    bool biff8 = true; // false: Excel 5.0/95 (BIFF5, BIFF7)
    CodePage codePage;
    bool date1904 = false;
    std::vector<bool> dateStyles;
    QStringList sharedStrings;
    Record lastRecord; // for messages: type and offset only

    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(path), what));
    }
    [[noreturn]] void failDamaged(const QString &where) const
    {
        fail(QStringLiteral("dosya bozuk ya da eksik (%1).").arg(where));
    }
    [[noreturn]] void failShort() const
    {
        failDamaged(QStringLiteral("kayıt 0x%1, konum %2 beklenenden kısa")
                        .arg(lastRecord.type, 4, 16, QLatin1Char('0'))
                        .arg(lastRecord.offset));
    }
    // A string of LABEL, RSTRING, STRING and FORMAT in the workbook's own form.
    QString string(Bytes &bytes) const { return biff8 ? bytes.unicodeString() : bytes.byteString(2, codePage); }
};

// Reads the records of the workbook stream in order, through a buffer of its own, so that
// each sheet's reader keeps its place whatever the others do.
class RecordStream
{
public:
    RecordStream(GsfInput *stream, Globals &globals)
        : m_stream(gsf_input_dup(stream, nullptr))
        , m_globals(globals)
    {
        if (!m_stream)
            globals.failDamaged(QStringLiteral("çalışma kitabı bölümü okunamadı"));
        m_size = gsf_input_size(m_stream.get());
    }

    void seek(qint64 offset)
    {
        if (offset < 0 || offset >= m_size || gsf_input_seek(m_stream.get(), offset, G_SEEK_SET))
            m_globals.failDamaged(QStringLiteral("sayfa konumu %1 dosyanın dışında").arg(offset));
        m_position = offset;
        m_filled = 0;
        m_at = 0;
    }

    // Reads the record at the stream's position. False at the end of the stream.
    bool next(Record &record)
    {
        const qint64 offset = m_position;
        if (!fill(4)) {
            if (available() == 0)
                return false;
            m_globals.failDamaged(QStringLiteral("konum %1'de yarım kayıt").arg(offset));
        }
        const char *header = m_buffer.data() + m_at;
        record.type = qFromLittleEndian<quint16>(header);
        const quint16 length = qFromLittleEndian<quint16>(header + 2);
        record.offset = offset;
        m_globals.lastRecord.type = record.type;
        m_globals.lastRecord.offset = offset;
        if (!fill(4 + length))
            m_globals.failDamaged(QStringLiteral("konum %1'deki kayıt dosyanın sonunda kesilmiş").arg(offset));
        record.body = QByteArrayView(m_buffer.data() + m_at + 4, length);
        m_at += 4 + length;
        m_position += 4 + length;
        return true;
    }

private:
    int available() const { return m_filled - m_at; }

    // Makes COUNT bytes from the position available in the buffer; false at the stream's end.
    // The bytes not yet read move to the front of the one buffer, which is allocated once.
    bool fill(int count)
    {
        if (available() >= count)
            return true;
        const int kept = available();
        if (kept > 0) // before the first read the buffer has no storage at all
            std::memmove(m_buffer.data(), m_buffer.data() + m_at, size_t(kept));
        m_at = 0;
        m_filled = kept;
        const qint64 left = gsf_input_remaining(m_stream.get());
        const int want = int(qMin<qint64>(qMax(count - kept, 64 * 1024), left));
        if (want > 0) {
            if (m_buffer.size() < size_t(kept + want))
                m_buffer.resize(size_t(kept + want));
            if (!gsf_input_read(m_stream.get(), size_t(want), reinterpret_cast<guint8 *>(m_buffer.data() + kept)))
                m_globals.failDamaged(QStringLiteral("konum %1 okunamadı").arg(m_position));
            m_filled += want;
        }
        return available() >= count;
    }

    GObjectPtr<GsfInput> m_stream;
    Globals &m_globals;
    qint64 m_size = 0;
    qint64 m_position = 0;
    std::vector<char> m_buffer;
    int m_filled = 0; // bytes of the buffer that hold the stream
    int m_at = 0;
};

bool isCellRecord(quint16 type)
{
    switch (type) {
    case NUMBER:
    case RK:
    case MULRK:
    case LABELSST:
    case LABEL:
    case RSTRING:
    case BOOLERR:
    case FORMULA:
    case BLANK:
    case MULBLANK:
        return true;
    default:
        return false;
    }
}

// A substream starts with a BOF record of BIFF5, BIFF7 or BIFF8; returns whether it is BIFF8.
bool readBof(const Record &record, const Globals &globals, const QString &what)
{
    // BIFF2 to BIFF4 have their own BOF record types.
    if (record.type == 0x0009 || record.type == 0x0209 || record.type == 0x0409)
        globals.fail(QStringLiteral("Excel 4.0 ya da daha eski biçimde; Excel'de \"Excel 97-2003 Çalışma Kitabı\" "
                                    "ya da daha yeni biçimde kaydedip yeniden deneyin."));
    if (record.type != BOF || record.body.size() < 4)
        globals.fail(QStringLiteral("bir Excel çalışma kitabı değil (%1 başlangıcı bulunamadı).").arg(what));
    Bytes bytes(record.body);
    const quint16 version = bytes.u16();
    if (version == 0x0600)
        return true;
    if (version == 0x0500)
        return false;
    globals.fail(QStringLiteral("Excel 4.0 ya da daha eski biçimde; Excel'de \"Excel 97-2003 Çalışma Kitabı\" "
                                "ya da daha yeni biçimde kaydedip yeniden deneyin."));
}

// One sheet's substream, read forward: every row holding a value, one at a time.
class XlsSheetRows : public SheetRows
{
public:
    XlsSheetRows(Globals &globals, GsfInput *stream, qint64 offset, bool firstWorksheet, const QString &what)
        : m_globals(globals)
        , m_records(stream, globals)
        , m_firstWorksheet(firstWorksheet)
    {
        guarded([&] {
            m_records.seek(offset);
            Record record;
            if (!m_records.next(record))
                globals.failDamaged(QStringLiteral("%1 bulunamadı").arg(what));
            readBof(record, globals, what);
        });
    }

    bool isFirstWorksheet() const override { return m_firstWorksheet; }

    bool next(SheetRow &row) override
    {
        bool found = false;
        guarded([&] { found = readRow(row); });
        return found;
    }

private:
    template<typename F> void guarded(F &&work)
    {
        try {
            work();
        } catch (const ShortRecord &) {
            m_globals.failShort();
        }
    }

    void failOrder(int row) const
    {
        m_globals.fail(
            QStringLiteral("sayfanın satırları sırasız (satır %1, %2'den sonra).").arg(row).arg(m_current.number));
    }

    bool readRow(SheetRow &out)
    {
        Record &record = m_record;
        while (!m_ended) {
            if (!m_records.next(record) || record.type == EOF_RECORD) {
                m_ended = true;
                break;
            }
            if (record.type == BOF) {
                skipSubstream();
                continue;
            }
            if (record.type == STRING) {
                // The text result of the formula just before it.
                if (m_stringColumn > 0 && !m_current.cells.empty() && m_current.cells.back().first == m_stringColumn) {
                    Bytes bytes(record.body);
                    m_current.cells.back().value = CellValue::fromText(m_globals.string(bytes));
                }
                m_stringColumn = 0;
                continue;
            }
            if (!isCellRecord(record.type))
                continue;
            Bytes bytes(record.body);
            const int row = bytes.u16() + 1;
            m_stringColumn = 0;
            if (row != m_current.number) {
                if (row < m_current.number)
                    failOrder(row);
                const bool ready = !m_current.cells.empty();
                if (ready)
                    finish(out);
                m_current.number = row;
                m_current.cells.clear();
                m_current.cells.reserve(m_cellsOfLastRow); // rows tend to hold as many cells as the one before
                m_sorted = true;
                readCell(record.type, bytes);
                if (ready)
                    return true;
                continue;
            }
            readCell(record.type, bytes);
        }
        if (m_current.cells.empty())
            return false;
        finish(out);
        return true;
    }

    void finish(SheetRow &out)
    {
        m_cellsOfLastRow = m_current.cells.size();
        out.number = m_current.number;
        out.repeat = 1;
        out.cells = std::move(m_current.cells);
        m_current.cells.clear();
        if (!m_sorted)
            out.sortColumns();
    }

    // Skips an embedded substream (a chart on the sheet) up to its EOF.
    void skipSubstream()
    {
        Record record;
        int depth = 1;
        while (depth > 0 && m_records.next(record)) {
            if (record.type == BOF)
                ++depth;
            else if (record.type == EOF_RECORD)
                --depth;
        }
    }

    void store(int column, CellValue value)
    {
        if (column > SheetLimits::maxColumns)
            m_globals.failDamaged(QStringLiteral("satır %1, geçersiz sütun %2").arg(m_current.number).arg(column));
        if (value.type == CellValue::Type::Empty)
            return;
        if (!m_current.cells.empty() && m_current.cells.back().first >= column)
            m_sorted = false;
        m_current.cells.push_back({column, column, std::move(value)});
    }

    CellValue number(double value, int style) const
    {
        const bool date =
            style >= 0 && size_t(style) < m_globals.dateStyles.size() && m_globals.dateStyles[size_t(style)];
        if (date && m_globals.date1904)
            value += days1904;
        return CellValue::fromNumber(value, date);
    }

    // A cell record after its row number.
    void readCell(quint16 type, Bytes &bytes)
    {
        const int column = bytes.u16() + 1;
        switch (type) {
        case NUMBER: {
            const int style = bytes.u16();
            store(column, number(bytes.f64(), style));
            break;
        }
        case RK: {
            const int style = bytes.u16();
            store(column, number(rkNumber(bytes.u32()), style));
            break;
        }
        case MULRK: {
            const int count = (bytes.remaining() - 2) / 6;
            for (int i = 0; i < count; ++i) {
                const int style = bytes.u16();
                store(column + i, number(rkNumber(bytes.u32()), style));
            }
            break;
        }
        case LABELSST: {
            bytes.u16();
            const quint32 index = bytes.u32();
            if (index >= quint32(m_globals.sharedStrings.size()))
                m_globals.failDamaged(QStringLiteral("satır %1, sütun %2: paylaşılan metin %3 yok")
                                          .arg(m_current.number)
                                          .arg(column)
                                          .arg(index));
            store(column, CellValue::fromText(m_globals.sharedStrings.at(int(index))));
            break;
        }
        case LABEL:
        case RSTRING:
            bytes.u16();
            store(column, CellValue::fromText(m_globals.string(bytes)));
            break;
        case BOOLERR: {
            bytes.u16();
            const quint8 value = bytes.u8();
            const bool isError = bytes.u8() != 0;
            store(column, isError ? CellValue::fromError(errorText(value)) : CellValue::fromBoolean(value != 0));
            break;
        }
        case FORMULA: {
            const int style = bytes.u16();
            const char *result = bytes.take(8);
            if (quint8(result[6]) != 0xFF || quint8(result[7]) != 0xFF) {
                double value;
                std::memcpy(&value, result, 8);
                store(column, number(qFromLittleEndian(value), style));
                break;
            }
            switch (quint8(result[0])) {
            case 0: // text, in the STRING record that follows
                store(column, CellValue::fromText(QString()));
                m_stringColumn = column;
                break;
            case 1:
                store(column, CellValue::fromBoolean(result[2] != 0));
                break;
            case 2:
                store(column, CellValue::fromError(errorText(quint8(result[2]))));
                break;
            default: // an empty text
                break;
            }
            break;
        }
        default: // blanks: a style without a value
            break;
        }
    }

    Globals &m_globals;
    RecordStream m_records;
    bool m_firstWorksheet;
    Record m_record;
    SheetRow m_current; // the row whose cells are being read
    size_t m_cellsOfLastRow = 0;
    bool m_sorted = true;
    bool m_ended = false;
    int m_stringColumn = 0;
};

bool sameName(const char *name, const char *wanted)
{
    return name && QByteArrayView(name).compare(QByteArrayView(wanted), Qt::CaseInsensitive) == 0;
}

class XlsWorkbook : public Workbook
{
public:
    explicit XlsWorkbook(const QString &path)
    {
        m_globals.path = path;
        static std::once_flag initialised;
        std::call_once(initialised, [] { gsf_init(); });
        openStream();
        try {
            readGlobals();
        } catch (const ShortRecord &) {
            m_globals.failShort();
        }
    }

    QString path() const override { return m_globals.path; }

protected:
    std::unique_ptr<SheetRows> openRows(Sheet sheet) override
    {
        if (sheet == Sheet::First && m_firstSheet < 0)
            fail(QStringLiteral("çalışma sayfası yok."));
        if (sheet == Sheet::Active && m_activeSheet < 0)
            fail(QStringLiteral("etkin sayfa bir çalışma sayfası değil."));
        const int index = sheet == Sheet::First ? m_firstSheet : m_activeSheet;
        return std::make_unique<XlsSheetRows>(
            m_globals, m_stream.get(), m_sheets[size_t(index)].offset, index == m_firstSheet,
            sheet == Sheet::First ? QStringLiteral("ilk sayfa") : QStringLiteral("etkin sayfa"));
    }

private:
    [[noreturn]] void fail(const QString &what) const { m_globals.fail(what); }

    void openStream()
    {
        const QString shown = QDir::toNativeSeparators(m_globals.path);
        GError *error = nullptr;
        m_file.reset(gsf_input_stdio_new(QFile::encodeName(m_globals.path).constData(), &error));
        if (!m_file) {
            const QString reason = error ? QString::fromUtf8(error->message) : QString();
            g_clear_error(&error);
            throw OrvaError(QStringLiteral("%1 açılamadı: %2").arg(shown, reason));
        }
        m_compound.reset(gsf_infile_msole_new(m_file.get(), &error));
        if (!m_compound) {
            const QString reason = error ? QString::fromUtf8(error->message) : QString();
            g_clear_error(&error);
            fail(QStringLiteral("Excel 97-2003 dosyası bozuk (%1).").arg(reason));
        }
        // Stream names compare without regard to case. Excel 97 and later write "Workbook",
        // Excel 5.0/95 "Book"; a file holding both is read from the newer one.
        GsfInfile *compound = m_compound.get();
        int workbook = -1, book = -1;
        for (int i = 0; i < gsf_infile_num_children(compound); ++i) {
            const char *name = gsf_infile_name_by_index(compound, i);
            if (sameName(name, "EncryptedPackage") || sameName(name, "EncryptionInfo"))
                failProtected();
            if (sameName(name, "Workbook") && workbook < 0)
                workbook = i;
            else if (sameName(name, "Book") && book < 0)
                book = i;
        }
        const int chosen = workbook >= 0 ? workbook : book;
        if (chosen < 0)
            fail(QStringLiteral("bir Excel çalışma kitabı değil (içinde çalışma kitabı bölümü yok)."));
        m_stream.reset(gsf_infile_child_by_index(compound, chosen));
        if (!m_stream)
            fail(QStringLiteral("Excel dosyası bozuk (çalışma kitabı bölümü açılamadı)."));
    }

    [[noreturn]] void failProtected() const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı parola ile korunuyor; Excel'de parolasını kaldırıp "
                                       "kaydettikten sonra yeniden deneyin.")
                            .arg(QDir::toNativeSeparators(m_globals.path)));
    }

    // The workbook globals: sheets in tab order, the active tab, the date system, the code
    // page, number formats of the cell styles and the shared strings.
    void readGlobals()
    {
        RecordStream records(m_stream.get(), m_globals);
        Record record;
        if (!records.next(record))
            fail(QStringLiteral("çalışma kitabı bölümü boş."));
        m_globals.biff8 = readBof(record, m_globals, QStringLiteral("çalışma kitabı"));
        QHash<int, bool> customDate;
        std::vector<int> styleFormats;
        QList<QByteArray> sst;
        bool inSst = false;
        int activeTab = 0;
        bool ended = false;
        while (!ended && records.next(record)) {
            Bytes bytes(record.body);
            if (record.type == CONTINUE && inSst) {
                sst.append(record.body.toByteArray());
                continue;
            }
            inSst = false;
            switch (record.type) {
            case FILEPASS:
                failProtected();
            case CODEPAGE:
                m_globals.codePage.setCodePage(bytes.u16());
                break;
            case DATEMODE:
                m_globals.date1904 = bytes.u16() == 1;
                break;
            case WINDOW1:
                bytes.skip(10);
                activeTab = bytes.u16();
                break;
            case BOUNDSHEET: {
                // The same start in both forms: the sheet's offset, its visibility, its kind.
                SheetEntry sheet;
                sheet.offset = bytes.u32();
                bytes.u8();
                sheet.worksheet = bytes.u8() == 0;
                m_sheets.push_back(sheet);
                break;
            }
            case FORMAT: {
                const int id = bytes.u16();
                const QString code = m_globals.biff8 ? bytes.unicodeString() : bytes.byteString(1, m_globals.codePage);
                customDate.insert(id, NumberFormats::isDateCode(code));
                break;
            }
            case XF:
                bytes.skip(2);
                styleFormats.push_back(bytes.u16());
                break;
            case SST:
                if (m_globals.biff8) {
                    sst.append(record.body.toByteArray());
                    inSst = true;
                }
                break;
            case EOF_RECORD:
                ended = true;
                break;
            default:
                break;
            }
        }
        if (!ended)
            m_globals.failDamaged(QStringLiteral("çalışma kitabı bölümü yarıda kesilmiş"));

        m_globals.dateStyles.reserve(styleFormats.size());
        for (const int format : styleFormats)
            m_globals.dateStyles.push_back(customDate.contains(format) ? customDate.value(format)
                                                                       : NumberFormats::isBuiltInDate(format));
        if (!sst.isEmpty())
            readSharedStrings(sst);

        for (size_t i = 0; i < m_sheets.size(); ++i) {
            if (m_sheets[i].worksheet && m_firstSheet < 0)
                m_firstSheet = int(i);
        }
        if (activeTab < int(m_sheets.size()) && m_sheets[size_t(activeTab)].worksheet)
            m_activeSheet = activeTab;
    }

    // The strings present are what the cells refer to, as Excel reads them: a header count
    // that disagrees with them is not trusted.
    void readSharedStrings(const QList<QByteArray> &parts)
    {
        ContinuedBytes bytes(parts);
        bytes.u32(); // references in the workbook
        // The writer's count, as far as the bytes present can hold that many strings (three
        // bytes each at the least): reserved once instead of the list growing by copies.
        qint64 size = 0;
        for (const QByteArray &part : parts)
            size += part.size();
        m_globals.sharedStrings.reserve(qsizetype(std::min<qint64>(bytes.u32(), size / 3)));
        PackedStrings packed;
        while (!bytes.atEnd())
            m_globals.sharedStrings.append(bytes.string(packed));
    }

    Globals m_globals;
    GObjectPtr<GsfInput> m_file;
    GObjectPtr<GsfInfile> m_compound;
    GObjectPtr<GsfInput> m_stream;

    std::vector<SheetEntry> m_sheets;
    int m_firstSheet = -1;
    int m_activeSheet = -1;
};

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const QString &path)
{
    return std::make_unique<XlsWorkbook>(path);
}
