#pragma once

#include <QAbstractTableModel>
#include <QByteArray>
#include <QVariant>

#include <array>
#include <deque>
#include <initializer_list>
#include <utility>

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
    static QString displayFormat() { return QStringLiteral("dd.MM.yyyy"); }

    explicit TraineeTable(QObject *parent = nullptr);

    // Closes and reopens the table: the same fields, no rows, no current row.
    void reset();

    // Adds an empty row at the end and makes it the current row; returns its index.
    int appendRow();
    // Adds a row at the end with these values (the field rules apply) and makes it current.
    int appendRow(std::initializer_list<std::pair<Field, QVariant>> values);

    // Stores VALUE into a field of ROW under the field rules. A null or invalid QVariant makes
    // the field null. Throws OrvaError, naming the field, for a value the field cannot hold.
    void setValue(int row, Field field, const QVariant &value);
    // The stored value: int, bool, QByteArray, QString or QDate; a null QVariant when empty.
    QVariant value(int row, Field field) const;
    bool isNull(int row, Field field) const { return !value(row, field).isValid(); }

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
    using Row = std::array<QVariant, FieldCount>;

    void checkRow(int row, const char *operation) const;

    // Rows never move as the table grows: a long import appends without copying what it holds.
    std::deque<Row> m_rows;
    int m_currentRow = -1;
};
