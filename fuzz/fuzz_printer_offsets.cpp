// The printers' offsets in the user's settings file (OrvaKimlik.ini): the first line of the
// input is a printer's name, the rest the file. The offset is read as printing reads it, then
// one is saved as "Tamam" saves it; whatever the file held, the saved offset reads back as saved
// and another printer's offset stays what it was.

#include "FuzzSupport.h"
#include "OrvaError.h"
#include "PrinterOffsets.h"

#include <QSettings>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, FuzzSupport::scratchFolder());
    QDir().mkpath(FuzzSupport::scratchFolder() + QStringLiteral("/Orva Zidizi"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    const auto [name, content] = FuzzSupport::firstLine(FuzzSupport::bytes(bytes, size));
    const QString printer = QString::fromUtf8(name);
    FuzzSupport::writeScratch(QStringLiteral("Orva Zidizi/OrvaKimlik.ini"), content);

    const QPointF before = PrinterOffsets::load(printer);
    ORVA_FUZZ_CHECK(before == PrinterOffsets::normalised(before));
    const QString other =
        printer == QStringLiteral("Kart Yazıcısı") ? QStringLiteral("Ofis") : QStringLiteral("Kart Yazıcısı");
    const QPointF otherBefore = PrinterOffsets::load(other);

    const QPointF wanted(-2.35, 9.96);
    try {
        PrinterOffsets::save(printer, wanted);
    } catch (const OrvaError &) {
        return 0; // a file that is none, or too large: refused, left as it was
    }
    ORVA_FUZZ_CHECK(PrinterOffsets::load(printer) == PrinterOffsets::normalised(wanted));
    ORVA_FUZZ_CHECK(PrinterOffsets::load(other) == otherBefore);
    return 0;
}
