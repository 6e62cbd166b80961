#include "BatchCommands.h"

#include "ColumnMapping.h"
#include "ConsoleProgress.h"
#include "OrvaError.h"
#include "SpreadsheetImport.h"
#include "TraineeJson.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>

namespace BatchCommands {

using CommandLine::UsageError;

void writeTo(FILE *stream, const QByteArray &bytes)
{
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

void report(const QString &text)
{
    writeTo(stderr, QStringLiteral("orvakimlik-batch: %1\n").arg(text).toUtf8());
}

QString shown(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

QString absolute(const QString &path)
{
    return QFileInfo(path).absoluteFilePath();
}

QString mappingPath(const QString &command, const QString &given)
{
    if (given.isEmpty())
        return ColumnMapping::defaultPath();
    if (!QFileInfo(given).isFile())
        throw UsageError(QStringLiteral("Sütun ayar dosyası bulunamadı: %1").arg(shown(given)), command);
    return absolute(given);
}

QString importInto(TraineeTable &table, const QString &workbook, const QString &mapping, ConsoleProgress &progress)
{
    try {
        SpreadsheetImport::run(table, absolute(workbook), mapping, {}, [&progress](int stored, int total) {
            progress.step(QStringLiteral("Aktarılıyor"), stored, total);
        });
    } catch (const OrvaError &e) {
        progress.clear();
        return e.message();
    }
    progress.clear();
    return {};
}

namespace {

int runImport(const CommandLine::ImportOptions &options)
{
    ConsoleProgress::catchInterrupts();
    const QString mapping = mappingPath(QStringLiteral("import"), options.mapping);
    ConsoleProgress progress;
    // Each batch of rows is written as it comes and not kept: a long class costs the memory of
    // a batch, not of the whole table.
    TraineeJson::Writer json(
        [](const QByteArray &piece) { std::fwrite(piece.constData(), 1, size_t(piece.size()), stdout); });
    QString error;
    try {
        SpreadsheetImport::run(
            [&json](std::vector<TraineeTable::Record> &batch) {
                for (const TraineeTable::Record &record : batch)
                    json.add(record);
                batch.clear();
            },
            absolute(options.workbook), mapping, {},
            [&progress](int stored, int total) { progress.step(QStringLiteral("Aktarılıyor"), stored, total); });
    } catch (const OrvaError &e) {
        error = e.message();
    }
    progress.clear();
    json.finish();
    std::fflush(stdout);
    if (!error.isEmpty()) {
        report(error);
        return ConsoleProgress::interrupted() ? Interrupted : Failed;
    }
    return Success;
}

} // namespace

bool needsGui(const QStringList &arguments)
{
    try {
        return CommandLine::parse(arguments).action == CommandLine::Invocation::Action::Render;
    } catch (const UsageError &) {
        return false;
    }
}

int run(const QStringList &arguments, const Renderer &render)
{
    try {
        const CommandLine::Invocation invocation = CommandLine::parse(arguments);
        switch (invocation.action) {
        case CommandLine::Invocation::Action::Help:
            writeTo(stdout, CommandLine::helpText(invocation.helpTopic).toUtf8());
            return Success;
        case CommandLine::Invocation::Action::Version:
            writeTo(stdout, QByteArrayLiteral("orvakimlik-batch " ORVA_VERSION "\n"));
            return Success;
        case CommandLine::Invocation::Action::Import:
            return runImport(invocation.import);
        case CommandLine::Invocation::Action::Render:
            return render(invocation.render);
        }
    } catch (const UsageError &e) {
        report(e.message());
        report(e.command().isEmpty() ? QStringLiteral("Yardım için: orvakimlik-batch --help")
                                     : QStringLiteral("Yardım için: orvakimlik-batch %1 --help").arg(e.command()));
        return BadArguments;
    } catch (const OrvaError &e) {
        report(e.message());
        return ConsoleProgress::interrupted() ? Interrupted : Failed;
    }
    return Failed;
}

} // namespace BatchCommands
