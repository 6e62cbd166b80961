#pragma once

// Helpers of the batch tool's tests: running the real orvakimlik-batch, and course workbooks
// written by real writers (libxlsxwriter here, xlwt through make_course_xls.py).

#include "XlsxFixture.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStringList>
#include <QTest>

#include <functional>

namespace BatchTool {

struct Run
{
    int exitCode = -1; // -1: crashed or did not finish
    QByteArray out;
    QString err;
};

inline QString program()
{
    return QStringLiteral(ORVA_PROGRAM_DIR "/orvakimlik-batch");
}

// Copies the tool, both its halves, into FOLDER, a program folder of the test's own; returns
// the copy of orvakimlik-batch, or an empty string when a copy failed.
inline QString copyTool(const QString &folder)
{
    for (const char *name : {"orvakimlik-batch", "orvakimlik-render"}) {
        const QString from = QStringLiteral(ORVA_PROGRAM_DIR "/%1").arg(QLatin1String(name));
        if (!QFile::copy(from, QDir(folder).filePath(QLatin1String(name))))
            return {};
    }
    return QDir(folder).filePath(QStringLiteral("orvakimlik-batch"));
}

// How a run is started beyond its arguments: set up in the child before it runs (a resource
// limit), standard output into a file.
struct Start
{
    std::function<void()> childSetup;
    QString standardOutputFile;
};

inline Run run(const QStringList &arguments, const QString &executable = program(), const Start &start = {})
{
    QProcess process;
    if (start.childSetup)
        process.setChildProcessModifier(start.childSetup);
    if (!start.standardOutputFile.isEmpty())
        process.setStandardOutputFile(start.standardOutputFile);
    process.start(executable, arguments);
    Run result;
    if (!process.waitForFinished(180000)) {
        process.kill();
        process.waitForFinished();
        result.err = QStringLiteral("did not finish");
        return result;
    }
    if (process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.out = process.readAllStandardOutput();
    result.err = QString::fromUtf8(process.readAllStandardError());
    return result;
}

inline QString describe(const Run &run)
{
    return QStringLiteral("exit %1\nstdout: %2\nstderr: %3")
        .arg(run.exitCode)
        .arg(QString::fromUtf8(run.out.left(2000)), run.err);
}

struct Trainee
{
    QString name;
    double tc;
    QString code; // DOGRULAMAKODU
};

inline QList<Trainee> courseTrainees(int count)
{
    const QStringList names = {QStringLiteral("AYŞE YILMAZ"),  QStringLiteral("MEHMET ÖZTÜRK"),
                               QStringLiteral("GÜLŞEN ÇAKIR"), QStringLiteral("İSMAİL KOÇ"),
                               QStringLiteral("ŞÜKRÜ GÜNEŞ"),  QStringLiteral("ÇİĞDEM IŞIK")};
    QList<Trainee> trainees;
    for (int i = 0; i < count; ++i) {
        QString code = QStringLiteral("https://dogrula.example/belge?no=2020-%1&ad=%2")
                           .arg(101 + i)
                           .arg(QString(names[i % names.size()]).replace(QLatin1Char(' '), QLatin1Char('+')));
        trainees.append({names[i % names.size()], 10000000001.0 + i, code});
    }
    return trainees;
}

// The mapping the course workbooks are laid out for: a header row, trainees from row 2 in
// columns A to I, the branch in J; EK1 a fixed text.
inline QByteArray courseMapping(int startLine = 2)
{
    return "[EXCEL_COLOUMS]\nStartLine=" + QByteArray::number(startLine)
        + "\nColoum1=A\nColoum2=B\nColoum3=C\nColoum4=D\nColoum5=E\nColoum6=F\nColoum7=G\nColoum8=H\nColoum9=I\n"
          "Coloum10=Merkez Şubesi\nColoum11=J\nColoum12=\nColoum13=\nEK1=1\nEK2=0\nEK3=1\nEK4=1\n";
}

// A course in the first sheet "Liste": the header, then TRAINEES; EXTRAROWS more rows after
// them, the first holding a date typed as text in the issue-date column.
inline bool writeCourseXlsx(const QString &path, const QList<Trainee> &trainees, int extraRows = 0)
{
    XlsxFixture book(path);
    lxw_worksheet *list = book.sheet("Liste");
    const QStringList headers = {QStringLiteral("Eğitim"),  QStringLiteral("Başlangıç"),  QStringLiteral("Bitiş"),
                                 QStringLiteral("TC"),      QStringLiteral("Ad Soyad"),   QStringLiteral("Sertifika"),
                                 QStringLiteral("Veriliş"), QStringLiteral("Geçerlilik"), QStringLiteral("Kod"),
                                 QStringLiteral("Şube")};
    for (int column = 1; column <= headers.size(); ++column)
        XlsxFixture::text(list, 1, column, headers[column - 1]);
    for (int i = 0; i < trainees.size(); ++i) {
        const int row = 2 + i;
        XlsxFixture::text(list, row, 1, QStringLiteral("Temel İlk Yardım Eğitimi Programı 2020 Kasım"));
        book.date(list, row, 2, 2020, 11, 5);
        book.date(list, row, 3, 2020, 11, 7, 17, 30); // a time of day, dropped
        book.identity(list, row, 4, trainees[i].tc);
        XlsxFixture::text(list, row, 5, trainees[i].name);
        XlsxFixture::text(list, row, 6, QStringLiteral("2020-06-%1").arg(101 + i));
        book.date(list, row, 7, 2020, 11, 5);
        if (i != 2)
            book.date(list, row, 8, 2023, 11, 5); // the third trainee's cell stays empty
        XlsxFixture::text(list, row, 9, trainees[i].code);
        XlsxFixture::text(list, row, 10, QStringLiteral("Kadıköy"));
    }
    for (int extra = 0; extra < extraRows; ++extra) {
        const int row = 2 + int(trainees.size()) + extra;
        XlsxFixture::text(list, row, 5, QStringLiteral("EK SATIR %1").arg(extra + 1));
        if (extra == 0)
            XlsxFixture::text(list, row, 7, QStringLiteral("20.11.2020")); // a date typed as text
    }
    return book.close();
}

// Runs make_course_xls.py: the course as an Excel 97-2003 workbook written by xlwt.
inline bool writeCourseXls(const QString &path)
{
    QProcess python;
    python.start(QStringLiteral("/usr/bin/python3"),
                 {QStringLiteral(ORVA_SOURCE_DIR "/batch/tests/fixtures/make_course_xls.py"), path});
    if (!python.waitForFinished(60000) || python.exitCode() != 0) {
        qWarning("make_course_xls.py failed: %s", python.readAllStandardError().constData());
        return false;
    }
    return true;
}

// The shared workbooks of other projects' test suites, used in place.
inline QString sharedWorkbook(const QString &name)
{
    return QStringLiteral(ORVA_SOURCE_DIR "/../shared/fixtures/workbooks/") + name;
}

inline bool writeFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    return file.write(content) == content.size();
}

} // namespace BatchTool
