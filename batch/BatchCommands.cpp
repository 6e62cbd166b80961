#include "BatchCommands.h"

#include "AtomicFile.h"
#include "ColumnMapping.h"
#include "ConsoleProgress.h"
#include "OrvaError.h"
#include "SpreadsheetImport.h"
#include "TraineeJson.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFileInfo>

#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

#include <cerrno>

#include <sys/stat.h>
#include <unistd.h>

namespace BatchCommands {

using CommandLine::UsageError;

namespace {

// A failed write to standard output: a full disk behind a redirection, say. The file is named
// when it is one.
OrvaError outputError(int errorNumber)
{
    QString where;
    struct stat info
    {
    };
    if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode)) {
        const QString file = QFileInfo(QStringLiteral("/proc/self/fd/%1").arg(STDOUT_FILENO)).symLinkTarget();
        if (!file.isEmpty())
            where = QStringLiteral(" (%1)").arg(shown(file));
    }
    return OrvaError(QStringLiteral("Standart çıktıya%1 yazılamadı (%2). Çıktı eksik kaldı.")
                         .arg(where, AtomicFile::reason(errorNumber)));
}

void writeOutput(const char *data, size_t size)
{
    if (std::fwrite(data, 1, size, stdout) != size)
        throw outputError(errno);
}

} // namespace

void writeTo(FILE *stream, const QByteArray &bytes)
{
    if (stream != stdout) {
        // Nothing is left to tell a failed message on standard error to.
        std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
        std::fflush(stream);
        return;
    }
    writeOutput(bytes.constData(), size_t(bytes.size()));
    if (std::fflush(stdout) != 0)
        throw outputError(errno);
}

void finishOutput()
{
    if (std::fflush(stdout) != 0)
        throw outputError(errno);
    // Redirected to a file, the output is done once it is on the disk, where some file systems
    // first find that it is full. A pipe or a terminal cannot be synced (EINVAL).
    struct stat info
    {
    };
    if (::fstat(STDOUT_FILENO, &info) == 0 && S_ISREG(info.st_mode) && ::fsync(STDOUT_FILENO) != 0 && errno != EINVAL)
        throw outputError(errno);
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

// The import's rows written to stdout as JSON on a thread of its own, batch by batch as the
// import hands them out, and not kept: on two cores reading the workbook and writing overlap,
// and a long class costs the memory of a few batches, not of the whole table.
class JsonOnThread
{
public:
    JsonOnThread()
        : m_json([](const QByteArray &piece) { writeOutput(piece.constData(), size_t(piece.size())); })
        , m_worker([this] { work(); })
    { }
    ~JsonOnThread() { stop(); }
    JsonOnThread(const JsonOnThread &) = delete;
    JsonOnThread &operator=(const JsonOnThread &) = delete;

    // Takes the batch's rows, waiting while a few batches are still to be written; BATCH is
    // left empty, with room for the next.
    void take(std::vector<TraineeTable::Record> &batch)
    {
        std::vector<TraineeTable::Record> next;
        {
            std::unique_lock<std::mutex> hold(m_mutex);
            m_changed.wait(hold, [this] { return m_queue.size() < depth || m_failure; });
            if (m_failure)
                std::rethrow_exception(m_failure);
            m_queue.push_back(std::move(batch));
            if (!m_spare.empty()) {
                next = std::move(m_spare.back());
                m_spare.pop_back();
            }
        }
        m_changed.notify_all();
        batch = std::move(next);
    }

    // Writes what is left and closes the array.
    void finish()
    {
        stop();
        if (m_failure)
            std::rethrow_exception(m_failure);
        m_json.finish();
    }

private:
    static constexpr size_t depth = 4;

    void stop()
    {
        if (!m_worker.joinable())
            return;
        {
            const std::lock_guard<std::mutex> hold(m_mutex);
            m_done = true;
        }
        m_changed.notify_all();
        m_worker.join();
    }

    void work()
    {
        try {
            for (;;) {
                std::vector<TraineeTable::Record> batch;
                {
                    std::unique_lock<std::mutex> hold(m_mutex);
                    m_changed.wait(hold, [this] { return !m_queue.empty() || m_done; });
                    if (m_queue.empty())
                        return;
                    batch = std::move(m_queue.front());
                    m_queue.pop_front();
                }
                m_changed.notify_all();
                for (const TraineeTable::Record &record : batch)
                    m_json.add(record);
                batch.clear();
                const std::lock_guard<std::mutex> hold(m_mutex);
                m_spare.push_back(std::move(batch));
            }
        } catch (...) {
            {
                const std::lock_guard<std::mutex> hold(m_mutex);
                m_failure = std::current_exception();
            }
            m_changed.notify_all();
        }
    }

    TraineeJson::Writer m_json; // the worker's until it ends
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::deque<std::vector<TraineeTable::Record>> m_queue;
    std::vector<std::vector<TraineeTable::Record>> m_spare; // written batches, their room kept
    bool m_done = false;
    std::exception_ptr m_failure;
    std::thread m_worker; // last: it starts once everything above exists
};

int runImport(const CommandLine::ImportOptions &options)
{
    ConsoleProgress::catchInterrupts();
    const QString mapping = mappingPath(QStringLiteral("import"), options.mapping);
    ConsoleProgress progress;
    JsonOnThread json;
    QString error;
    try {
        SpreadsheetImport::run(
            [&json](std::vector<TraineeTable::Record> &batch) { json.take(batch); }, absolute(options.workbook),
            mapping, {},
            [&progress](int stored, int total) { progress.step(QStringLiteral("Aktarılıyor"), stored, total); });
    } catch (const OrvaError &e) {
        error = e.message();
    }
    progress.clear();
    try {
        json.finish();
        finishOutput();
    } catch (const OrvaError &e) {
        // An import error of its own is told first; a failed output ends the import with itself.
        if (!error.isEmpty() && error != e.message())
            report(error);
        throw;
    }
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
            finishOutput();
            return Success;
        case CommandLine::Invocation::Action::Version:
            writeTo(stdout, QByteArrayLiteral("orvakimlik-batch " ORVA_VERSION "\n"));
            finishOutput();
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
