/*
 * Builds test xlsx files with libxlsxwriter. The constructor creates the workbook and four number
 * formats: date, date with time, long date and plain integer. The cell writers take rows and
 * columns from 1 and pass them to libxlsxwriter from 0, so row 1, column 1 becomes cell (0, 0).
 * close() writes the file once, and the destructor calls it for tests that never do.
 */
#pragma once

// Test workbooks written by libxlsxwriter, a real xlsx writer, the way centres' files are laid
// out. Rows and columns count from 1 here as in the program.

#include <QFile>
#include <QString>

#include <xlsxwriter.h>

class XlsxFixture
{
public:
    explicit XlsxFixture(const QString &path, bool inlineStrings = false)
        : m_path(QFile::encodeName(path))
    {
        lxw_workbook_options options = {};
        // libxlsxwriter's constant_memory mode writes strings inline in the sheet instead of into
        // the shared string table, which lets tests cover both layouts.
        options.constant_memory = inlineStrings ? LXW_TRUE : LXW_FALSE;
        m_book = workbook_new_opt(m_path.constData(), &options);
        m_date = format(QByteArrayLiteral("dd.mm.yyyy"));
        m_dateTime = format(QByteArrayLiteral("dd.mm.yyyy hh:mm"));
        m_longDate = format(QByteArrayLiteral("d mmmm yyyy;@"));
        m_identity = format(QByteArrayLiteral("0"));
    }
    ~XlsxFixture() { close(); }

    // Writes the file; returns false on a writer error.
    bool close()
    {
        // A second close, or the destructor after an explicit close, writes nothing and reports
        // success.
        if (!m_book)
            return true;
        const lxw_error error = workbook_close(m_book);
        m_book = nullptr;
        // m_book is cleared whatever the outcome, so a failed close is not retried.
        return error == LXW_NO_ERROR;
    }

    lxw_worksheet *sheet(const char *name) { return workbook_add_worksheet(m_book, name); }
    lxw_format *format(const QByteArray &numberFormat)
    {
        lxw_format *f = workbook_add_format(m_book);
        format_set_num_format(f, numberFormat.constData());
        return f;
    }

    static void text(lxw_worksheet *s, int row, int column, const QString &value)
    {
        worksheet_write_string(s, lxw_row_t(row - 1), lxw_col_t(column - 1), value.toUtf8().constData(), nullptr);
    }
    static void number(lxw_worksheet *s, int row, int column, double value, lxw_format *f = nullptr)
    {
        worksheet_write_number(s, lxw_row_t(row - 1), lxw_col_t(column - 1), value, f);
    }
    void date(lxw_worksheet *s, int row, int column, int y, int m, int d, int hour = -1, int minute = 0)
    {
        // A negative hour selects the date-only format and writes midnight. Any other hour uses
        // the date-with-time format.
        lxw_datetime when = {y, m, d, hour < 0 ? 0 : hour, minute, 0};
        worksheet_write_datetime(s, lxw_row_t(row - 1), lxw_col_t(column - 1), &when, hour < 0 ? m_date : m_dateTime);
    }
    void longDate(lxw_worksheet *s, int row, int column, int y, int m, int d)
    {
        lxw_datetime when = {y, m, d, 0, 0, 0};
        worksheet_write_datetime(s, lxw_row_t(row - 1), lxw_col_t(column - 1), &when, m_longDate);
    }
    void identity(lxw_worksheet *s, int row, int column, double value) { number(s, row, column, value, m_identity); }

private:
    QByteArray m_path;
    lxw_workbook *m_book = nullptr;
    lxw_format *m_date = nullptr;
    lxw_format *m_dateTime = nullptr;
    lxw_format *m_longDate = nullptr;
    lxw_format *m_identity = nullptr;
};
