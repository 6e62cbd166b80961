// "render --user": the centre's row from the program's account database after the login
// dialog's check, the password read from standard input. Real SQLite files and a real
// PostgreSQL server on loopback (tools/with-postgres.sh), reached through Database.ini beside a
// copy of the tool.

#include "BatchTool.h"
#include "PrintFixtures.h"
#include "TemplateFile.h"
#include "TestDatabases.h"

#include <QTemporaryDir>
#include <QTest>

using namespace BatchTool;
using namespace PrintFixtures;

namespace {

// Turns a UTF-8 literal into a QString; every Turkish user name, password and centre name in these
// cases passes through it, so their letters outside ASCII reach the tool and the database
// unchanged.
QString s(const char *text)
{
    return QString::fromUtf8(text);
}

// Builds the Database.ini that the copied tool finds beside itself. It writes one key=value line
// per setting under [Database]: for SQLite only the file, otherwise host, port, database, user,
// password and CA file.
QByteArray connectionFile(const ConnectionSettings &settings)
{
    // Any server kind other than SQLite is written as PostgreSQL.
    if (settings.server == ConnectionSettings::Server::Sqlite)
        return "[Database]\nServer=SQLite\nFile=" + settings.file.toUtf8() + '\n';
    return "[Database]\nServer=PostgreSQL\nHost=" + settings.host.toUtf8()
        + "\nPort=" + QByteArray::number(settings.port) + "\nDatabase=" + settings.database.toUtf8()
        + "\nUser=" + settings.user.toUtf8() + "\nPassword=" + settings.password.toUtf8()
        + "\nCAFile=" + settings.caFile.toUtf8() + '\n';
}

// Starts PROGRAM, writes INPUT to its standard input and then closes it. The tool therefore sees
// end of input after the password, which the empty-input case relies on to give no password at
// all.
Run runWithInput(const QString &program, const QStringList &arguments, const QByteArray &input)
{
    QProcess process;
    process.start(program, arguments);
    process.write(input);
    process.closeWriteChannel();
    Run result;
    // Waits two minutes at most. A run still going then is killed and reaped, and the default Run
    // is returned with nothing read from its output.
    if (!process.waitForFinished(120000)) {
        process.kill();
        process.waitForFinished();
        return result;
    }
    // A crash is recorded as -1, so it can never pass for the 0 or 1 the cases expect.
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

} // namespace

// Each run gets a fresh copy of the tool pointed at one account database. The workbook, mapping
// and template are written once in initTestCase and read by every run.
class TestBatchAccount : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir; // the workbook, the mapping, the template
    QString path(const QString &name) const { return m_dir.filePath(name); }

private Q_SLOTS:
    // Writes two trainees, the course mapping and a card whose two text fields take KURS_ADI and
    // MESUL_MUDUR from frxDBDataset2. The account rows added below fill those two fields, and the
    // valid cases look for them on the page.
    void initTestCase()
    {
        QVERIFY(writeCourseXlsx(path(s("kurs.xlsx")), courseTrainees(2)));
        QVERIFY(writeFile(path(s("ayarlar.ini")), courseMapping()));
        TemplateFile::save(
            cardTemplate({text(s("Memo7"), QRectF(33, 46, 80, 5), s("[frxDBDataset2.\"KURS_ADI\"]")),
                          text(s("Memo9"), QRectF(33, 52, 80, 5), s("[frxDBDataset2.\"MESUL_MUDUR\"]"))}),
            path(s("kart.fr3")));
    }

    // The rows come from addDatabaseRows, one per database kind; the test body fetches the row's
    // database through ORVA_FETCH_DATABASE.
    void passwordCheckedAsAtTheLogin_data() { addDatabaseRows(); }

    void passwordCheckedAsAtTheLogin()
    {
        ORVA_FETCH_DATABASE(database);
        // Two accounts let one centre's password be tried against the other and let the page be
        // checked for the wrong centre's name. The first password mixes letters outside ASCII, a
        // quote and a blank.
        database->addAccount(s("merkez"), s("Şifre'1 ç"), s("ORVA İLK YARDIM EĞİTİM MERKEZİ"), s("Dr. Ali Veli"));
        database->addAccount(s("diger"), s("başka"), s("BAŞKA MERKEZ"), s("Dr. Başka"));

        // Gives each row its own program folder, so the copied tool reads only this row's
        // Database.ini.
        QTemporaryDir programFolder;
        const QString tool = copyTool(programFolder.path());
        QVERIFY(!tool.isEmpty());
        QVERIFY(writeFile(programFolder.filePath(s("Database.ini")), connectionFile(database->settings())));

        const QString out = programFolder.filePath(s("kartlar.pdf"));
        // Before every run, the output path is given a known earlier PDF, so a refused run can be
        // seen to leave it untouched. If that file cannot be written, the case gets a default Run
        // and its checks fail.
        const auto render = [&](const QString &user, const QByteArray &input) {
            QFile::remove(out);
            if (!writeFile(out, "%PDF-1.4 the earlier cards"))
                return Run {};
            return runWithInput(tool,
                                {s("render"), path(s("kart.fr3")), path(s("kurs.xlsx")), s("--mapping"),
                                 path(s("ayarlar.ini")), s("--out"), out, s("--user"), user},
                                input);
        };
        // Returns true only when the output still opens and holds exactly the bytes written before
        // the run.
        const auto earlierPdfKept = [&out] {
            QFile file(out);
            return file.open(QIODevice::ReadOnly) && file.readAll() == "%PDF-1.4 the earlier cards";
        };

        // `what` names the case in failure messages. `valid` says whether the tool must print
        // (exit 0) or refuse the login (exit 1).
        struct Case
        {
            const char *what;
            QString user;
            QByteArray input;
            bool valid;
        };
        // The line end, \r\n included, is dropped from the password and blanks around the user
        // name are trimmed. A blank before the line end stays part of the password, so that case
        // must fail.
        const QList<Case> cases = {
            {"right password, UTF-8, with a line end", s("merkez"), "Şifre'1 ç\n", true},
            {"right password, Windows line end", s("merkez"), "Şifre'1 ç\r\n", true},
            {"blanks around the user name, as the dialog drops them", s("  merkez "), "Şifre'1 ç\n", true},
            // Letters outside ASCII hash as '?', as they do at the login.
            {"another letter in the same place", s("merkez"), "Şifre'1 ş\n", true},
            {"wrong password", s("merkez"), "Sifre'1 c\n", false},
            {"another centre's password", s("merkez"), "başka\n", false},
            {"blank after the password is part of it", s("merkez"), "Şifre'1 ç \n", false},
            {"no password at all", s("merkez"), "", false},
            {"unknown user", s("yok"), "Şifre'1 ç\n", false},
        };
        // Every case reuses the same folder and database; only the user and the standard input
        // change.
        for (const Case &c : cases) {
            const Run result = render(c.user, c.input);
            if (c.valid) {
                QVERIFY2(result.exitCode == 0,
                         qPrintable(QString::fromUtf8(c.what) + QLatin1Char('\n') + describe(result)));
                const QList<QList<Word>> pages = pdfWords(out);
                QCOMPARE(pages.size(), 1);
                // The page must carry the merkez centre's course name and manager and not the
                // other centre's name, so the row comes from the user given and not from any
                // stored account.
                QVERIFY2(pageTexts(pages[0]).contains(s("EĞİTİM")) && pageTexts(pages[0]).contains(s("Veli")), c.what);
                QVERIFY2(!pageTexts(pages[0]).contains(s("BAŞKA")), c.what);
            } else {
                // A refused login exits 1, names the user exactly as given (blanks included) and
                // says no PDF was written, and the earlier file survives.
                QVERIFY2(result.exitCode == 1,
                         qPrintable(QString::fromUtf8(c.what) + QLatin1Char('\n') + describe(result)));
                QVERIFY2(result.err.contains(s("Kullanıcı Adı, Şifre Hatalı! Kullanıcı: ") + c.user),
                         qPrintable(result.err));
                QVERIFY2(result.err.contains(s("PDF yazılmadı.")), qPrintable(result.err));
                QVERIFY2(earlierPdfKept(), c.what);
            }
            // The password is never echoed or written anywhere.
            QVERIFY2(!result.err.contains(s("Şifre'1")), c.what);
        }
    }

    // Uses SQLite only. With a terminal on standard input, the tool prints a prompt naming the
    // user and reads the password from the terminal itself.
    void passwordAskedOnATerminalUnseen()
    {
        std::unique_ptr<TestDatabase> database = TestDatabase::create(TestDatabase::Kind::Sqlite);
        QVERIFY(database);
        database->addAccount(s("merkez"), s("gizli-123"), s("ORVA İLK YARDIM EĞİTİM MERKEZİ"), s("Dr. Ali Veli"));
        QTemporaryDir programFolder;
        const QString tool = copyTool(programFolder.path());
        QVERIFY(!tool.isEmpty());
        QVERIFY(writeFile(programFolder.filePath(s("Database.ini")), connectionFile(database->settings())));
        const QString out = programFolder.filePath(s("kartlar.pdf"));

        // Under a pseudo-terminal (util-linux's script): the prompt comes, then the password is
        // typed; the terminal does not show it.
        QStringList quoted;
        // Single-quotes each argument so the shell that script starts keeps every path as one
        // word.
        for (const QString &argument :
             QStringList {tool, s("render"), path(s("kart.fr3")), path(s("kurs.xlsx")), s("--mapping"),
                          path(s("ayarlar.ini")), s("--out"), out, s("--user"), s("merkez")})
            quoted.append(QLatin1Char('\'') + argument + QLatin1Char('\''));
        QProcess terminal;
        // -q keeps script's own messages off the screen, -e passes the tool's exit code on, -c
        // gives the command line, and /dev/null throws the typescript away.
        terminal.start(s("script"), {s("-qec"), quoted.join(QLatin1Char(' ')), s("/dev/null")});
        QByteArray screen;
        // Accumulates output until the prompt shows or 30 seconds pass with nothing new, so a
        // prompt split over two reads is still found.
        while (!screen.contains("merkez için şifre: ") && terminal.waitForReadyRead(30000))
            screen += terminal.readAllStandardOutput();
        QVERIFY2(screen.contains("merkez için şifre: "), screen.constData());
        terminal.write("gizli-123\n");
        QVERIFY(terminal.waitForFinished(60000));
        screen += terminal.readAllStandardOutput();
        QVERIFY2(terminal.exitCode() == 0, screen.constData());
        // `screen` holds everything the terminal displayed, so finding no "gizli" in it means the
        // typed password was not shown.
        QVERIFY2(!screen.contains("gizli"), screen.constData());
        QVERIFY(pageTexts(pdfWords(out).value(0)).contains(s("Veli")));
    }

    // Points the tool at port 9 on loopback, with ConnectTimeout=5 bounding the wait. The run must
    // exit 1, give host:port in the error and create no output file, since none existed before.
    void unreachableDatabase()
    {
        // A PostgreSQL server where none listens: the error says where, and no PDF.
        QTemporaryDir programFolder;
        const QString tool = copyTool(programFolder.path());
        QVERIFY(!tool.isEmpty());
        QVERIFY(writeFile(programFolder.filePath(s("Database.ini")),
                          "[Database]\nServer=PostgreSQL\nHost=127.0.0.1\nPort=9\nDatabase=hesaplar\nUser=orva\n"
                          "Password=x\nConnectTimeout=5\n"));
        const QString out = programFolder.filePath(s("kartlar.pdf"));
        const Run result = runWithInput(tool,
                                        {s("render"), path(s("kart.fr3")), path(s("kurs.xlsx")), s("--mapping"),
                                         path(s("ayarlar.ini")), s("--out"), out, s("--user"), s("merkez")},
                                        "parola\n");
        QVERIFY2(result.exitCode == 1, qPrintable(describe(result)));
        QVERIFY2(result.err.contains(s("127.0.0.1:9")), qPrintable(result.err));
        QVERIFY(!QFile::exists(out));
    }
};

QTEST_MAIN(TestBatchAccount)
#include "tst_batch_account.moc"
