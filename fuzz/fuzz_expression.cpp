// The expression language: a text with expressions in square brackets, printed with a date
// format, as text and rich-text objects print; the same source as a band filter, row by row;
// and the date format alone over dates of every kind.
//
// Input: the date format, a line break, then the text.

#include "Expression.h"
#include "FuzzSupport.h"
#include "OrvaError.h"
#include "ReportData.h"

#include <QDateTime>

namespace {

const FuzzSupport::ReportData *data = nullptr;

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    data = new FuzzSupport::ReportData;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const auto [formatBytes, textBytes] = FuzzSupport::firstLine(FuzzSupport::bytes(bytes, size));
    const QString dateFormat = QString::fromUtf8(formatBytes);
    const QString text = QString::fromUtf8(textBytes);
    DataContext context(data->datasets());
    const int rows = data->trainees().rowCount();

    try {
        const BracketText compiled = BracketText::compile(text, context);
        for (int row = 0; row < rows; ++row) {
            context.setRow(&data->trainees(), row);
            try {
                compiled.evaluate(context, dateFormat);
            } catch (const OrvaError &) { }
        }
    } catch (const OrvaError &) { }

    try {
        const Expression filter = Expression::compile(text, context);
        for (int row = 0; row < rows; ++row) {
            context.setRow(&data->trainees(), row);
            try {
                filter.isTrue(context);
                displayText(filter.evaluate(context), dateFormat);
            } catch (const OrvaError &) { }
        }
    } catch (const OrvaError &) { }

    for (const QDateTime &value :
         {QDateTime(QDate(2026, 11, 16), QTime(9, 5, 7, 45)), QDateTime(QDate(-4713, 1, 1), QTime(0, 0)),
          QDateTime(QDate(9999, 12, 31), QTime(23, 59, 59, 999)), QDateTime()})
        formatDateTime(dateFormat, value);
    return 0;
}
