#pragma once

#include <QFile>
#include <QRegularExpression>
#include <QStringList>

#include <initializer_list>

// Helpers of the tests of the settings files the programs read (Database.ini, OrvaUpGrade.ini).

// Writes CONTENT as the file at PATH, replacing it; stops the test run when it cannot.
inline QString writeSettingsFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(content) != content.size())
        qFatal("cannot write the settings file %s", qPrintable(path));
    return path;
}

// UTF-8 texts as a list, for the fragments an error message must hold.
inline QStringList strings(std::initializer_list<const char *> texts)
{
    QStringList result;
    for (const char *text : texts)
        result.append(QString::fromUtf8(text));
    return result;
}

// The ```ini blocks of a Markdown file that hold the section SECTION ("[Database]"), as written.
inline QList<QByteArray> iniExamples(const QString &markdownPath, const QString &section)
{
    QFile file(markdownPath);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QString text = QString::fromUtf8(file.readAll());
    static const QRegularExpression block(QStringLiteral("```ini\\n(.*?)```"),
                                          QRegularExpression::DotMatchesEverythingOption);
    QList<QByteArray> result;
    for (auto it = block.globalMatch(text); it.hasNext();) {
        const QString body = it.next().captured(1);
        if (body.contains(section, Qt::CaseInsensitive))
            result.append(body.toUtf8());
    }
    return result;
}
