/*
 * Returns the bodies of the fenced ini blocks of a Markdown file that mention a section; an
 * unreadable file gives an empty list.
 */
#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

// The ```ini blocks of a Markdown file that hold the section SECTION ("[Database]"), as written.
inline QList<QByteArray> iniExamples(const QString &markdownPath, const QString &section)
{
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    // The lazy match makes each block end at its own closing fence.
    static const QRegularExpression block(QStringLiteral("```ini\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QList<QByteArray> result;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QString body = it.next().captured(1);
        // This is a case-insensitive substring test, so the section may appear anywhere in the
        // block.
        if (body.contains(section, Qt::CaseInsensitive))
            result.append(body.toUtf8());
    }
    return result;
}
