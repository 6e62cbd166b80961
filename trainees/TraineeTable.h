#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QDate>
#include <QString>
#include <QVariant>

#include <array>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

// The in-memory trainee table FDMemTable1: seventeen fields in a fixed order, rows in the
// order they were appended, a current row, and the field rules (texts cut to their size,
// dates without a time of day, every field may be null). Nothing of it is saved.
class TraineeTable : public QAbstractTableModel
{
    Q_OBJECT

public:
    enum Field {
        SIRA,
        SEC,
        RESIM,
        EGITIMTURU,
        EGITIMBASTAR,
        EGITIMBITTAR,
        TC,
        ISIM,
        SERTIFIKANO,
        VERTARIH,
        GECTARIH,
        DOGRULAMAKODU,
        EGITIMCI,
        EK1,
        EK2,
        EK3,
        EK4,
        FieldCount
    };
    enum class FieldType { Integer, Boolean, Picture, Text, Date };

    struct FieldInfo
    {
        Field field;
        const char *name;
        FieldType type;
        int size; // characters, for text fields
        int displayWidth; // characters; 0 where the table sets none
    };

    static const std::array<FieldInfo, FieldCount> &fields();
    static const FieldInfo &fieldInfo(Field field) { return fields()[field]; }
    // Field by name, without regard to case; -1 when there is none.
    static int fieldIndex(const QString &name);
    // The caption over FIELD's column in the trainee grid ("T.C. KİMLİK NO"): the name the
    // operator knows a field by, so every message about a field uses it.
    static QString caption(Field field);
    static QString displayFormat() { return QStringLiteral("dd.MM.yyyy"); }

    // One trainee, each field held in its own type (int, bool, JPEG bytes, QString, QDate) under
    // the field rules; a field never stored is null. The import fills records and appends them
    // in batches, so no field passes through a QVariant on its way into the table.
    class Record
    {
    public:
        bool isNull(Field field) const { return !(m_stored & (1u << field)); }
        // True when the text stored last was longer than the field's size and was cut to it.
        bool wasCut(Field field) const { return m_cut & (1u << field); }
        void clear(Field field);

        void setInteger(Field field, int value);
        void setBoolean(Field field, bool value);
        // Empty bytes make the field null.
        void setPicture(Field field, QByteArray jpeg);
        // Cut to the field's size in characters. Any text, the empty one too, makes the field
        // non-null: an empty cell imports as an empty text.
        void setText(Field field, QString text);
        // An invalid date makes the field null.
        void setDate(Field field, QDate date);
        // A day serial (days since 30.12.1899, the time of day as the fraction); only the day is
        // kept. Throws OrvaError naming the field for a serial no date holds.
        void setDateSerial(Field field, double serial);
        // Converts VALUE under the field rules; a null or invalid QVariant makes the field null.
        // Throws OrvaError, naming the field, for a value the field cannot hold.
        void setValue(Field field, const QVariant &value);

        // The one field of each of these types: SIRA, SEC, RESIM.
        int integer(Field field) const
        {
            Q_ASSERT(field == SIRA);
            return m_integer;
        }
        bool boolean(Field field) const
        {
            Q_ASSERT(field == SEC);
            return m_boolean;
        }
        const QByteArray &picture(Field field) const
        {
            Q_ASSERT(field == RESIM);
            return m_picture;
        }
        const QString &text(Field field) const { return m_texts[size_t(slotOf(field))]; }
        QDate date(Field field) const { return m_dates[size_t(slotOf(field))]; }
        // The field as a QVariant of its type; a null QVariant when null.
        QVariant value(Field field) const;

    private:
        // Where a text or date field lives in its array.
        static int slotOf(Field field);
        void mark(Field field) { m_stored |= 1u << field; }

        quint32 m_stored = 0; // one bit per field
        int m_integer = 0; // SIRA
        bool m_boolean = false; // SEC
        quint32 m_cut = 0; // one bit per text field that setText cut
        QByteArray m_picture; // RESIM
        std::array<QString, 10> m_texts;
        std::array<QDate, 4> m_dates;
    };

    explicit TraineeTable(QObject *parent = nullptr);

    // Closes and reopens the table: the same fields, no rows, no current row.
    void reset();

    // Replaces every row with the rows of SOURCE, in one change views hear of once; the last row
    // becomes current, as after an import. SOURCE is left empty.
    void takeRows(TraineeTable &source);

    // Adds an empty row at the end and makes it the current row; returns its index.
    int appendRow();
    // Adds a row at the end with these values (the field rules apply) and makes it current.
    int appendRow(std::initializer_list<std::pair<Field, QVariant>> values);
    // Adds RECORDS at the end in one insertion (views hear of them once) and makes the last one
    // current. RECORDS is left empty.
    void appendRecords(std::vector<Record> &records);

    // Stores VALUE into a field of ROW under the field rules. A null or invalid QVariant makes
    // the field null. Throws OrvaError, naming the field, for a value the field cannot hold.
    void setValue(int row, Field field, const QVariant &value);
    // The stored value: int, bool, QByteArray, QString or QDate; a null QVariant when empty.
    QVariant value(int row, Field field) const;
    bool isNull(int row, Field field) const;
    // True when the text of ROW's FIELD was cut to the field's size when it was stored.
    bool wasCut(int row, Field field) const { return record(row).wasCut(field); }
    // How many text cells of the whole table were cut when they were stored.
    int cutCount() const;
    // A row's fields in their own types, for readers of many rows. ROW must exist.
    const Record &record(int row) const { return m_rows[size_t(row)]; }

    int currentRow() const { return m_currentRow; }
    void setCurrentRow(int row);

    // Replaces the photo of the current row with the bytes of a JPEG image.
    void storePhoto(const QByteArray &jpeg);
    bool hasPhoto(int row) const { return !value(row, RESIM).toByteArray().isEmpty(); }

    // The print ticks (SEC) of the whole table at once: every row, none, each row turned
    // over, or exactly the rows that have a photo. One change signal covers the rows changed.
    enum class Ticks { All, None, Invert, WithPhoto };
    void setTicks(Ticks ticks);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

Q_SIGNALS:
    void currentRowChanged(int row);

private:
    void checkRow(int row, const char *operation) const;

    // Rows in blocks that never move as the table grows: a long import appends without copying
    // what it holds, and without an allocation per row.
    class Rows
    {
    public:
        size_t size() const { return m_size; }
        Record &operator[](size_t row) { return m_blocks[row / blockRows][row % blockRows]; }
        const Record &operator[](size_t row) const { return m_blocks[row / blockRows][row % blockRows]; }
        Record &emplace_back()
        {
            if (m_size == m_blocks.size() * blockRows)
                m_blocks.push_back(std::make_unique<Record[]>(blockRows));
            return (*this)[m_size++];
        }
        void clear()
        {
            m_blocks.clear();
            m_size = 0;
        }

    private:
        static constexpr size_t blockRows = 256;
        std::vector<std::unique_ptr<Record[]>> m_blocks;
        size_t m_size = 0;
    };
    Rows m_rows;
    int m_currentRow = -1;
};
