/*
 * Reads one account row from a JSON file. It opens the file, parses it and requires a top-level
 * object. Each key, uppercased, must be an AccountRow field name, and each value is turned into
 * text. Every failure is thrown as an OrvaError naming the file; for a syntax error, lineAndColumn
 * turns the parser's byte offset into a line and column.
 */
#include "AccountFile.h"

#include "OrvaError.h"

#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>

#include <cmath>

namespace AccountFile {

namespace {

// Line and column of a byte offset, both from 1, for the message of a syntax error.
QPair<int, int> lineAndColumn(const QByteArray &text, int offset)
{
    // Example: for the text "{\n  x" and offset 5, the prefix holds one newline, so the line is 2;
    // two characters precede the offset on that line, so the column is 3. The column counts
    // decoded UTF-16 characters rather than bytes, so a two-byte Turkish letter counts once.
    const QByteArray before = text.left(offset);
    const int line = int(before.count('\n')) + 1;
    const int lineStart = int(before.lastIndexOf('\n')) + 1;
    return {line, int(QString::fromUtf8(before.mid(lineStart)).size()) + 1};
}

} // namespace

AccountRow read(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw OrvaError(QStringLiteral("Hesap dosyası açılamadı: %1 (%2)").arg(path, file.errorString()));
    const QByteArray text = file.readAll();
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(text, &error);
    if (error.error != QJsonParseError::NoError) {
        const auto [line, column] = lineAndColumn(text, error.offset);
        throw OrvaError(QStringLiteral("Hesap dosyası geçerli bir JSON değil: %1, satır %2, sütun %3: %4")
                            .arg(path)
                            .arg(line)
                            .arg(column)
                            .arg(error.errorString()));
    }
    if (!document.isObject())
        throw OrvaError(
            QStringLiteral("Hesap dosyası alan adlarından metinlere bir JSON nesnesi olmalı: %1").arg(path));

    AccountRow row;
    const QJsonObject object = document.object();
    const QStringList &names = AccountRow::fieldNames();
    for (auto it = object.constBegin(); it != object.constEnd(); ++it) {
        // Keys are matched after uppercasing, so "kurs_adi" and "KURS_ADI" both set the same
        // field.
        const QString field = it.key().toUpper();
        if (!names.contains(field))
            throw OrvaError(QStringLiteral("Hesap dosyasında bilinmeyen alan \"%1\": %2. Bilinen alanlar: %3")
                                .arg(it.key(), path, names.join(QStringLiteral(", "))));
        const QJsonValue value = it.value();
        if (value.isString()) {
            row.setValue(field, value.toString());
        } else if (value.isNull()) {
            row.setValue(field, QString());
        } else if (value.isDouble() && std::floor(value.toDouble()) == value.toDouble()
                   && std::abs(value.toDouble()) < 1e15) {
            row.setValue(field, QString::number(qint64(value.toDouble())));
        } else if (value.isDouble()) {
            row.setValue(field, QString::number(value.toDouble(), 'g', 15));
        } else {
            throw OrvaError(
                QStringLiteral("Hesap dosyasında \"%1\" alanının değeri bir metin olmalı: %2").arg(it.key(), path));
        }
    }
    return row;
}

} // namespace AccountFile
