#include "XlsWorkbook.h"

#include "NumberFormats.h"
#include "OrvaError.h"

#include <gsf/gsf-infile-msole.h>
#include <gsf/gsf-infile.h>
#include <gsf/gsf-input-stdio.h>
#include <gsf/gsf-utils.h>

#include <QDir>
#include <QFile>
#include <QHash>
#include <QList>
#include <QtEndian>

#include <climits>
#include <cstring>
#include <mutex>
#include <vector>

namespace {

// Record types of the BIFF8 workbook stream that the reader uses.
enum RecordType : quint16 {
    FORMULA = 0x0006,
    EOF_RECORD = 0x000A,
    DATEMODE = 0x0022,
    FILEPASS = 0x002F,
    CONTINUE = 0x003C,
    WINDOW1 = 0x003D,
    BOUNDSHEET = 0x0085,
    MULRK = 0x00BD,
    RSTRING = 0x00D6,
    XF = 0x00E0,
    SST = 0x00FC,
    LABELSST = 0x00FD,
    DIMENSIONS = 0x0200,
    NUMBER = 0x0203,
    LABEL = 0x0204,
    BOOLERR = 0x0205,
    STRING = 0x0207,
    RK = 0x027E,
    FORMAT = 0x041E,
    BOF = 0x0809,
};

constexpr double days1904 = 1462; // the 1904 date system counts from 01.01.1904
constexpr int maxColumns = 16384;
constexpr quint32 maxRows = 65536; // of a BIFF8 sheet

// A record body shorter than its contents claim.
struct ShortRecord
{
};

struct Record
{
    quint16 type = 0;
    qint64 offset = 0; // of its header in the stream, for messages
    QByteArray body;
};

// Little-endian reading inside one record body; running past its end throws ShortRecord.
class Bytes
{
public:
    explicit Bytes(const QByteArray &data, int position = 0)
        : m_data(data)
        , m_position(position)
    { }

    int remaining() const { return m_data.size() - m_position; }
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
        const char *at = m_data.constData() + m_position;
        m_position += n;
        return at;
    }

    // An XLUnicodeString with a 16-bit character count, as in LABEL, STRING and FORMAT.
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
        if (extension > remaining())
            throw ShortRecord();
        skip(extension);
        return text;
    }

    QString characters(int count, bool wide)
    {
        if (wide) {
            const char *at = take(count * 2);
            QString text(count, Qt::Uninitialized);
            for (int i = 0; i < count; ++i)
                text[i] = QChar(qFromLittleEndian<quint16>(at + 2 * i));
            return text;
        }
        // Compressed characters are the low bytes of UTF-16, that is Latin-1.
        return QString::fromLatin1(take(count), count);
    }

private:
    const QByteArray &m_data;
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

    QString string()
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
        text.reserve(count);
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
            const int available = (part.size() - m_position) / (wide ? 2 : 1);
            if (available == 0)
                throw ShortRecord();
            const int n = qMin(available, count - int(text.size()));
            const char *at = part.constData() + m_position;
            if (wide) {
                for (int i = 0; i < n; ++i)
                    text.append(QChar(qFromLittleEndian<quint16>(at + 2 * i)));
            } else {
                text.append(QString::fromLatin1(at, n));
            }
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

struct Sheet
{
    qint64 offset = 0; // of its BOF record in the workbook stream
    bool worksheet = false;
};

class XlsWorkbook : public Workbook
{
public:
    explicit XlsWorkbook(const QString &path)
        : m_path(path)
    {
        static std::once_flag initialised;
        std::call_once(initialised, [] { gsf_init(); });
        openStream();
        guarded([this] { readGlobals(); });
    }

    QString path() const override { return m_path; }

    int usedRowCount() override
    {
        int count = 0;
        guarded([&] { count = firstSheetRowCount(); });
        return count;
    }

    CellValue cell(int row, int column) override
    {
        if (row < 1 || column < 1)
            fail(QStringLiteral("satır %1, sütun %2 diye bir hücre yok; satır ve sütunlar 1'den başlar.")
                     .arg(row)
                     .arg(column));
        if (m_activeSheet < 0)
            fail(QStringLiteral("etkin sayfa bir çalışma sayfası değil."));
        guarded([&] { seek(row); });
        if (m_rowNumber != row || size_t(column) > m_cells.size())
            return CellValue::empty();
        return m_cells[size_t(column - 1)];
    }

private:
    [[noreturn]] void fail(const QString &what) const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı okunamadı: %2").arg(QDir::toNativeSeparators(m_path), what));
    }

    [[noreturn]] void failDamaged(const QString &where) const
    {
        fail(QStringLiteral("dosya bozuk ya da eksik (%1).").arg(where));
    }

    template<typename F> void guarded(F &&work)
    {
        try {
            work();
        } catch (const ShortRecord &) {
            failDamaged(QStringLiteral("kayıt 0x%1, konum %2 beklenenden kısa")
                            .arg(m_lastRecord.type, 4, 16, QLatin1Char('0'))
                            .arg(m_lastRecord.offset));
        }
    }

    void openStream()
    {
        const QString shown = QDir::toNativeSeparators(m_path);
        GError *error = nullptr;
        m_file.reset(gsf_input_stdio_new(QFile::encodeName(m_path).constData(), &error));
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
        GsfInfile *compound = m_compound.get();
        const GObjectPtr<GsfInput> encrypted(gsf_infile_child_by_name(compound, "EncryptedPackage"));
        const GObjectPtr<GsfInput> encryption(gsf_infile_child_by_name(compound, "EncryptionInfo"));
        if (encrypted || encryption)
            failProtected();
        m_stream.reset(gsf_infile_child_by_name(compound, "Workbook"));
        if (!m_stream) {
            const GObjectPtr<GsfInput> old(gsf_infile_child_by_name(compound, "Book"));
            if (old)
                fail(QStringLiteral("Excel 5.0/95 ya da daha eski biçimde; Excel'de \"Excel 97-2003 Çalışma "
                                    "Kitabı\" ya da daha yeni biçimde kaydedip yeniden deneyin."));
            fail(QStringLiteral("bir Excel çalışma kitabı değil (içinde çalışma kitabı bölümü yok)."));
        }
    }

    [[noreturn]] void failProtected() const
    {
        throw OrvaError(QStringLiteral("%1 çalışma kitabı parola ile korunuyor; Excel'de parolasını kaldırıp "
                                       "kaydettikten sonra yeniden deneyin.")
                            .arg(QDir::toNativeSeparators(m_path)));
    }

    // Reads the record at the stream's position. False at the end of the stream.
    bool readRecord(Record &record)
    {
        GsfInput *stream = m_stream.get();
        const qint64 offset = gsf_input_tell(stream);
        if (gsf_input_remaining(stream) < 4) {
            if (gsf_input_remaining(stream) == 0)
                return false;
            failDamaged(QStringLiteral("konum %1'de yarım kayıt").arg(offset));
        }
        const guint8 *header = gsf_input_read(stream, 4, nullptr);
        if (!header)
            failDamaged(QStringLiteral("konum %1 okunamadı").arg(offset));
        record.type = qFromLittleEndian<quint16>(header);
        const quint16 length = qFromLittleEndian<quint16>(header + 2);
        record.offset = offset;
        record.body.resize(length);
        if (length > 0) {
            if (gsf_input_remaining(stream) < length)
                failDamaged(QStringLiteral("konum %1'deki kayıt dosyanın sonunda kesilmiş").arg(offset));
            if (!gsf_input_read(stream, length, reinterpret_cast<guint8 *>(record.body.data())))
                failDamaged(QStringLiteral("konum %1 okunamadı").arg(offset));
        }
        m_lastRecord.type = record.type;
        m_lastRecord.offset = offset;
        return true;
    }

    void seekStream(qint64 offset)
    {
        if (offset < 0 || offset >= gsf_input_size(m_stream.get())
            || gsf_input_seek(m_stream.get(), offset, G_SEEK_SET))
            failDamaged(QStringLiteral("sayfa konumu %1 dosyanın dışında").arg(offset));
    }

    // A substream starts with a BOF record of BIFF8.
    void expectBof(const Record &record, const QString &what)
    {
        if (record.type != BOF || record.body.size() < 4)
            fail(QStringLiteral("bir Excel 97-2003 çalışma kitabı değil (%1 başlangıcı bulunamadı).").arg(what));
        Bytes bytes(record.body);
        const quint16 version = bytes.u16();
        if (version != 0x0600)
            fail(QStringLiteral("Excel 5.0/95 ya da daha eski biçimde; Excel'de \"Excel 97-2003 Çalışma "
                                "Kitabı\" ya da daha yeni biçimde kaydedip yeniden deneyin."));
    }

    // The workbook globals: sheets in tab order, the active tab, the date system, number
    // formats of the cell styles and the shared strings.
    void readGlobals()
    {
        Record record;
        if (!readRecord(record))
            fail(QStringLiteral("çalışma kitabı bölümü boş."));
        expectBof(record, QStringLiteral("çalışma kitabı"));
        QHash<int, bool> customDate;
        std::vector<int> styleFormats;
        QList<QByteArray> sst;
        bool inSst = false;
        int activeTab = 0;
        bool ended = false;
        while (!ended && readRecord(record)) {
            Bytes bytes(record.body);
            if (record.type == CONTINUE && inSst) {
                sst.append(record.body);
                continue;
            }
            inSst = false;
            switch (record.type) {
            case FILEPASS:
                failProtected();
            case DATEMODE:
                m_date1904 = bytes.u16() == 1;
                break;
            case WINDOW1:
                bytes.skip(10);
                activeTab = bytes.u16();
                break;
            case BOUNDSHEET: {
                Sheet sheet;
                sheet.offset = bytes.u32();
                bytes.u8(); // visibility
                sheet.worksheet = bytes.u8() == 0;
                m_sheets.push_back(sheet);
                break;
            }
            case FORMAT: {
                const int id = bytes.u16();
                customDate.insert(id, NumberFormats::isDateCode(bytes.unicodeString()));
                break;
            }
            case XF:
                bytes.skip(2);
                styleFormats.push_back(bytes.u16());
                break;
            case SST:
                sst.append(record.body);
                inSst = true;
                break;
            case EOF_RECORD:
                ended = true;
                break;
            default:
                break;
            }
        }
        if (!ended)
            failDamaged(QStringLiteral("çalışma kitabı bölümü yarıda kesilmiş"));

        m_dateStyles.reserve(styleFormats.size());
        for (const int format : styleFormats)
            m_dateStyles.push_back(customDate.contains(format) ? customDate.value(format)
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

    void readSharedStrings(const QList<QByteArray> &parts)
    {
        ContinuedBytes bytes(parts);
        bytes.u32(); // references in the workbook
        const quint32 count = bytes.u32();
        // The count comes from the file: reserve no more than its bytes can hold.
        qint64 size = 0;
        for (const QByteArray &part : parts)
            size += part.size();
        m_sharedStrings.reserve(int(qMin<qint64>(count, size / 3)));
        for (quint32 i = 0; i < count; ++i) {
            if (bytes.atEnd())
                failDamaged(QStringLiteral("paylaşılan metinler %1 yerine %2 tane").arg(count).arg(i));
            m_sharedStrings.append(bytes.string());
        }
    }

    void enterSheet(int index, const QString &what)
    {
        seekStream(m_sheets[size_t(index)].offset);
        Record record;
        if (!readRecord(record))
            failDamaged(QStringLiteral("%1 bulunamadı").arg(what));
        expectBof(record, what);
    }

    static bool isCellRecord(quint16 type)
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
        case 0x0201: // BLANK
        case 0x00BE: // MULBLANK
            return true;
        default:
            return false;
        }
    }

    // Skips an embedded substream (a chart on the sheet) up to its EOF.
    void skipSubstream()
    {
        Record record;
        int depth = 1;
        while (depth > 0 && readRecord(record)) {
            if (record.type == BOF)
                ++depth;
            else if (record.type == EOF_RECORD)
                --depth;
        }
    }

    int firstSheetRowCount()
    {
        if (m_firstSheet < 0)
            fail(QStringLiteral("çalışma sayfası yok."));
        m_cursorValid = false; // the stream position moves away from the active sheet's rows
        enterSheet(m_firstSheet, QStringLiteral("ilk sayfa"));
        Record record;
        int first = INT_MAX, last = -1;
        while (readRecord(record)) {
            if (record.type == EOF_RECORD)
                break;
            if (record.type == BOF) {
                skipSubstream();
                continue;
            }
            if (record.type == DIMENSIONS) {
                Bytes bytes(record.body);
                const quint32 firstRow = bytes.u32();
                const quint32 endRow = bytes.u32(); // one past the last
                if (endRow > maxRows)
                    failDamaged(QStringLiteral("ilk sayfanın boyutları geçersiz (%1 satır)").arg(endRow));
                return endRow > firstRow ? int(qMin<quint32>(endRow - firstRow, INT_MAX)) : 1;
            }
            // Writers that leave the dimensions out: the range of the cells themselves.
            if (isCellRecord(record.type) && record.body.size() >= 2) {
                const int row = qFromLittleEndian<quint16>(record.body.constData());
                first = qMin(first, row);
                last = qMax(last, row);
            }
        }
        return last < 0 ? 1 : last - first + 1;
    }

    // Moves the active sheet's reader to ROW: loads that row's cells, or leaves the next row
    // with cells loaded when ROW has none.
    void seek(int row)
    {
        if (m_cursorValid && row < m_rowNumber)
            m_cursorValid = false;
        if (!m_cursorValid) {
            enterSheet(m_activeSheet, QStringLiteral("etkin sayfa"));
            m_cursorValid = true;
            m_rowNumber = 0;
            m_cells.clear();
            m_hasPending = false;
            m_sheetEnded = false;
            m_stringColumn = 0;
        }
        while (m_rowNumber < row && m_rowNumber != INT_MAX)
            readNextRow();
    }

    void readNextRow()
    {
        m_cells.clear();
        m_stringColumn = 0;
        int rowNumber = 0; // 1-based; 0 while no cell of the row has been seen
        Record &record = m_record;
        while (true) {
            if (m_hasPending) {
                m_hasPending = false; // the record that ended the previous row
            } else if (m_sheetEnded || !readRecord(record) || record.type == EOF_RECORD) {
                m_sheetEnded = true;
                m_rowNumber = rowNumber > 0 ? rowNumber : INT_MAX;
                return;
            }
            if (record.type == BOF) {
                skipSubstream();
                continue;
            }
            if (record.type == STRING) {
                // The text result of the formula just before it.
                if (m_stringColumn > 0) {
                    Bytes bytes(record.body);
                    m_cells[size_t(m_stringColumn - 1)] = CellValue::fromText(bytes.unicodeString());
                    m_stringColumn = 0;
                }
                continue;
            }
            if (!isCellRecord(record.type))
                continue;
            Bytes bytes(record.body);
            const int row = bytes.u16() + 1;
            if (rowNumber == 0) {
                if (row <= m_rowNumber)
                    fail(QStringLiteral("etkin sayfanın satırları sırasız (satır %1, %2'den sonra).")
                             .arg(row)
                             .arg(m_rowNumber));
                rowNumber = row;
            } else if (row != rowNumber) {
                if (row < rowNumber)
                    fail(QStringLiteral("etkin sayfanın satırları sırasız (satır %1, %2'den sonra).")
                             .arg(row)
                             .arg(rowNumber));
                m_hasPending = true;
                m_rowNumber = rowNumber;
                return;
            }
            readCellRecord(record.type, bytes);
        }
    }

    void store(int column, CellValue value)
    {
        if (column > maxColumns)
            failDamaged(QStringLiteral("geçersiz sütun %1").arg(column));
        if (value.type == CellValue::Type::Empty)
            return;
        if (m_cells.size() < size_t(column))
            m_cells.resize(size_t(column));
        m_cells[size_t(column - 1)] = std::move(value);
    }

    CellValue number(double value, int style) const
    {
        const bool date = style >= 0 && size_t(style) < m_dateStyles.size() && m_dateStyles[size_t(style)];
        if (date && m_date1904)
            value += days1904;
        return CellValue::fromNumber(value, date);
    }

    // A cell record after its row number.
    void readCellRecord(quint16 type, Bytes &bytes)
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
            if (index >= quint32(m_sharedStrings.size()))
                failDamaged(QStringLiteral("paylaşılan metin %1 yok").arg(index));
            store(column, CellValue::fromText(m_sharedStrings.at(int(index))));
            break;
        }
        case LABEL:
        case RSTRING:
            bytes.u16();
            store(column, CellValue::fromText(bytes.unicodeString()));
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

    QString m_path;
    GObjectPtr<GsfInput> m_file;
    GObjectPtr<GsfInfile> m_compound;
    GObjectPtr<GsfInput> m_stream;
    Record m_lastRecord; // for messages: type and offset only

    std::vector<Sheet> m_sheets;
    int m_firstSheet = -1;
    int m_activeSheet = -1;
    bool m_date1904 = false;
    std::vector<bool> m_dateStyles;
    QStringList m_sharedStrings;

    bool m_cursorValid = false;
    int m_rowNumber = 0;
    Record m_record; // the current record; kept when it starts the next row
    bool m_hasPending = false;
    bool m_sheetEnded = false;
    int m_stringColumn = 0;
    std::vector<CellValue> m_cells;
};

} // namespace

std::unique_ptr<Workbook> openXlsWorkbook(const QString &path)
{
    return std::make_unique<XlsWorkbook>(path);
}
