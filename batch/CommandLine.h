#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <stdexcept>

// The command line of orvakimlik-batch: which command, with which files and options. Parsing
// looks at the text only; whether the files exist is for the commands to find out.
namespace CommandLine {

// A command line that cannot be run as written. The program exits with code 2.
class UsageError : public std::runtime_error
{
public:
    UsageError(const QString &message, const QString &command = {})
        : std::runtime_error(message.toStdString())
        , m_message(message)
        , m_command(command)
    { }
    const QString &message() const noexcept { return m_message; }
    // The command whose help explains the mistake; empty for the program's own help.
    const QString &command() const noexcept { return m_command; }

private:
    QString m_message;
    QString m_command;
};

// The trainees to print, by their SIRA: every row, or a list of numbers and ranges.
class Selection
{
public:
    // "all", or numbers and ranges separated by commas: "1,3,5-8". Throws UsageError.
    static Selection parse(const QString &text);

    bool isAll() const { return m_ranges.isEmpty(); }
    bool contains(int sira) const;
    // The highest number the selection names; 0 for "all".
    int highest() const;

private:
    QList<QPair<int, int>> m_ranges;
};

// Where the centre's account row comes from.
struct AccountSource
{
    QString file; // --account FILE.json
    QString user; // --user NAME: the configured database, the password read from stdin
};

struct ImportOptions
{
    QString workbook;
    QString mapping; // empty: ColoumSettings.ini in the program folder
};

struct RenderOptions
{
    QString templatePath;
    QString workbook;
    QString out;
    QString mapping; // empty: ColoumSettings.ini in the program folder
    Selection selection;
    QString photos; // empty: no photos attached
    QString photosReport; // --photos-report FILE.json: the photo summary; empty: none
    AccountSource account;
    bool check = false; // --check: list what would go wrong, exit 3 if anything, no PDF then
    int startSlot = 1; // --start-slot: the first sheet's slot where printing starts
};

struct Invocation
{
    enum class Action { Help, Version, Import, Render };
    Action action = Action::Help;
    QString helpTopic; // Help: the command asked about, empty for the program
    ImportOptions import;
    RenderOptions render;
};

// ARGUMENTS without the program name. Throws UsageError.
Invocation parse(const QStringList &arguments);

// The help of a command ("import", "render"), or of the program when COMMAND is empty.
QString helpText(const QString &command = {});

} // namespace CommandLine
