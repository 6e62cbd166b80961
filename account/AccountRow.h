#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

// The logged-in centre's row of KIMLIK_LISANS, every field as text. A NULL column, a column
// the row does not have, and every field of an empty row read as empty text.
class AccountRow
{
public:
    // The account query's fields in their order; templates see exactly these.
    static const QStringList &fieldNames();

    QString value(const QString &field) const { return m_values.value(field.toUpper()); }
    void setValue(const QString &field, const QString &text) { m_values.insert(field.toUpper(), text); }

    bool isEmpty() const { return m_values.isEmpty(); }
    void clear() { m_values.clear(); }

    friend bool operator==(const AccountRow &a, const AccountRow &b) { return a.m_values == b.m_values; }
    friend bool operator!=(const AccountRow &a, const AccountRow &b) { return !(a == b); }

private:
    QHash<QString, QString> m_values;
};
