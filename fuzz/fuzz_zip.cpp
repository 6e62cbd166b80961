// The zip layer under the xlsx and ods readers: a package opened, the parts the readers look
// for found, read whole and streamed. What reads whole and what streams must agree.

#include "FuzzSupport.h"
#include "OrvaError.h"
#include "ZipArchive.h"

#include <QIODevice>

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startCoreApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    // The parts the xlsx and ods readers look up by name. A name the package lacks is skipped, so
    // each input only exercises entries it really holds, read both whole and as a stream.
    static const QStringList names = {QStringLiteral("mimetype"),
                                      QStringLiteral("content.xml"),
                                      QStringLiteral("META-INF/manifest.xml"),
                                      QStringLiteral("_rels/.rels"),
                                      QStringLiteral("[Content_Types].xml"),
                                      QStringLiteral("xl/workbook.xml"),
                                      QStringLiteral("xl/_rels/workbook.xml.rels"),
                                      QStringLiteral("xl/worksheets/sheet1.xml"),
                                      QStringLiteral("xl/sharedStrings.xml"),
                                      QStringLiteral("xl/styles.xml")};
    // ZipArchive opens a package by path, so each input is first written to a scratch file and
    // replaced by the next one.
    const QString path = FuzzSupport::writeScratch(QStringLiteral("paket.zip"), FuzzSupport::bytes(bytes, size));
    std::unique_ptr<ZipArchive> archive;
    // A package the zip layer refuses to open ends this input with no check, since an OrvaError at
    // open is an expected outcome for mutated bytes.
    try {
        archive = std::make_unique<ZipArchive>(path);
    } catch (const OrvaError &) {
        return 0;
    }
    for (const QString &name : names) {
        if (!archive->contains(name))
            continue;
        QByteArray whole;
        // Each way of reading keeps a flag for whether it ran to the end without an OrvaError. The
        // two contents are compared only when both flags stay true.
        bool readWhole = true;
        try {
            whole = archive->read(name);
        } catch (const OrvaError &) {
            readWhole = false;
        }
        QByteArray streamed;
        bool readStreamed = true;
        try {
            const std::unique_ptr<QIODevice> device = archive->open(name);
            char buffer[4096];
            qint64 got;
            while ((got = device->read(buffer, sizeof buffer)) > 0)
                streamed.append(buffer, got);
            // QIODevice::read returns 0 at the end of the data and -1 on an error. Only a clean
            // end counts as streamed whole, so a stream cut short by -1 is left out of the
            // comparison.
            readStreamed = got == 0;
        } catch (const OrvaError &) {
            readStreamed = false;
        }
        if (readWhole && readStreamed)
            ORVA_FUZZ_CHECK(whole == streamed);
    }
    return 0;
}
