// A picture file as the photo step reads it, by the format its extension names and then by its
// content, with the EXIF orientation applied.
//
// Input: one byte that picks the file's extension, then the file.

#include "FuzzSupport.h"
#include "OrvaError.h"
#include "PictureFile.h"

#include <QImage>

namespace {

const char *const extensions[] = {"jpg", "png", "bmp", "gif", "tif", "webp", "ppm", "tga", "jpeg", "txt", ""};

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzSupport::startGuiApplication();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *bytes, size_t size)
{
    if (size < 1)
        return 0;
    const QString extension = QLatin1String(extensions[bytes[0] % std::size(extensions)]);
    const QString path =
        FuzzSupport::writeScratch(extension.isEmpty() ? QStringLiteral("resim") : QStringLiteral("resim.") + extension,
                                  FuzzSupport::bytes(bytes + 1, size - 1));
    try {
        const QImage picture = PictureFile::load(path);
        ORVA_FUZZ_CHECK(!picture.isNull());
        ORVA_FUZZ_CHECK(picture.format() == QImage::Format_RGB32
                        || picture.format() == QImage::Format_ARGB32_Premultiplied);
        ORVA_FUZZ_CHECK(qint64(picture.width()) * picture.height() * 4
                        <= qint64(PictureFile::allocationLimitMiB) * 1024 * 1024);
    } catch (const OrvaError &) { }
    return 0;
}
