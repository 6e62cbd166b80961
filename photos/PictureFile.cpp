#include "PictureFile.h"

#include "OrvaError.h"

#include <QDir>
#include <QFileInfo>
#include <QImageReader>
#include <QLocale>
#include <QSet>

#include <algorithm>

namespace PictureFile {

namespace {

// The raster formats a photo comes in, with the extensions the dialog offers for each. Only
// those Qt's image plug-ins can read on this machine are offered.
struct Format
{
    const char *name; // Qt's format name
    const char *caption;
    const char *patterns;
};
constexpr Format formats[] = {
    {"jpeg", "JPEG resmi", "*.jpg *.jpeg *.jpe *.jfif"},
    {"png", "PNG resmi", "*.png"},
    {"bmp", "BMP resmi", "*.bmp *.dib"},
    {"tiff", "TIFF resmi", "*.tif *.tiff"},
    {"webp", "WebP resmi", "*.webp"},
    {"gif", "GIF resmi", "*.gif"},
    {"tga", "TGA resmi", "*.tga"},
    {"ppm", "PBM/PGM/PPM resmi", "*.pbm *.pgm *.ppm"},
};

bool readable(const char *format)
{
    return QImageReader::supportedImageFormats().contains(QByteArray(format));
}

QString failure(const QString &path, const QString &reason)
{
    return QStringLiteral("Resim dosyası açılamadı: %1\n%2").arg(QDir::toNativeSeparators(path), reason);
}

QString reasonOf(const QImageReader &reader)
{
    switch (reader.error()) {
    case QImageReader::FileNotFoundError:
        return QStringLiteral("Dosya bulunamadı.");
    case QImageReader::DeviceError:
        return QStringLiteral("Dosya okunamadı.");
    case QImageReader::InvalidDataError:
        return QStringLiteral("Resim verisi bozuk ya da eksik.");
    case QImageReader::UnsupportedFormatError:
    case QImageReader::UnknownError:
        break;
    }
    return QStringLiteral("Dosya tanınan bir resim biçiminde değil.");
}

// Refuses a picture whose decoded pixels would pass the allocation limit before anything is
// decoded, with a message that says how large it is.
void checkSize(const QString &path, const QImageReader &reader)
{
    const QSize size = reader.size();
    if (!size.isValid())
        return;
    const qint64 bytes = qint64(size.width()) * size.height() * 4;
    if (bytes > qint64(allocationLimitMiB) * 1024 * 1024) {
        const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
        throw OrvaError(failure(path,
                                QStringLiteral("Resim çok büyük: %1 × %2 piksel. En çok %3 megapiksellik "
                                               "resimler açılabilir.")
                                    .arg(turkish.toString(size.width()), turkish.toString(size.height()))
                                    .arg(allocationLimitMiB * 1024 * 1024 / 4 / 1000000)));
    }
}

QImage read(const QString &path, QImageReader &reader)
{
    reader.setAutoTransform(true);
    checkSize(path, reader);
    return reader.read();
}

// PATH as a file to read, with the allocation limit in force; throws OrvaError naming it.
QFileInfo checkedFile(const QString &path)
{
    // Set once: pictures are read on several threads at a time.
    static const bool limited = (QImageReader::setAllocationLimit(allocationLimitMiB), true);
    Q_UNUSED(limited);
    const QFileInfo file(path);
    if (!file.exists())
        throw OrvaError(failure(path, QStringLiteral("Dosya bulunamadı.")));
    if (!file.isFile())
        throw OrvaError(failure(path, QStringLiteral("Bu bir dosya değil.")));
    return file;
}

// A reader of PATH when its content is a JPEG, with the same checks as load().
bool openJpeg(const QString &path, QImageReader &reader)
{
    checkedFile(path);
    reader.setFileName(path);
    reader.setDecideFormatFromContent(true);
    if (reader.format() != "jpeg")
        return false;
    checkSize(path, reader);
    return reader.size().isValid();
}

bool turnsQuarter(QImageIOHandler::Transformations turn)
{
    return turn & QImageIOHandler::TransformationRotate90;
}

// REGION of the upright picture in the coordinates of the picture as STORED, before the
// reader's turn: the turn undone, in the order the reader does it (mirror and flip, then a
// quarter turn clockwise; or, for 270°, a quarter turn anticlockwise alone).
QRect storedRegion(const QRect &region, QSize stored, QImageIOHandler::Transformations turn)
{
    const int w = stored.width();
    const int h = stored.height();
    if (turn == QImageIOHandler::TransformationRotate270)
        return QRect(w - region.top() - region.height(), region.left(), region.height(), region.width());
    QRect result = region;
    if (turnsQuarter(turn))
        result = QRect(region.top(), h - region.left() - region.width(), region.height(), region.width());
    if (turn & QImageIOHandler::TransformationMirror)
        result.moveLeft(w - result.left() - result.width());
    if (turn & QImageIOHandler::TransformationFlip)
        result.moveTop(h - result.top() - result.height());
    return result;
}

} // namespace

Reduced loadReduced(const QString &path, int minimumSide)
{
    QImageReader reader;
    if (!openJpeg(path, reader))
        return {};
    const QSize stored = reader.size();
    // The JPEG decoder shrinks by halves while decoding, far cheaper than decoding in full.
    int divisor = 1;
    while (divisor < 8 && std::max(stored.width(), stored.height()) / (divisor * 2) >= minimumSide)
        divisor *= 2;
    if (divisor > 1)
        reader.setScaledSize(
            QSize((stored.width() + divisor - 1) / divisor, (stored.height() + divisor - 1) / divisor));
    reader.setAutoTransform(true);
    const QImageIOHandler::Transformations turn = reader.transformation();
    Reduced result;
    result.picture = reader.read();
    if (result.picture.isNull())
        throw OrvaError(failure(path, reasonOf(reader)));
    result.picture = result.picture.convertToFormat(QImage::Format_RGB32);
    result.fullSize = turnsQuarter(turn) ? stored.transposed() : stored;
    result.scale = double(result.picture.width()) / result.fullSize.width();
    return result;
}

QImage loadRegion(const QString &path, const QRect &region)
{
    QImageReader reader;
    if (region.isEmpty() || !openJpeg(path, reader))
        return {};
    const QSize stored = reader.size();
    const QImageIOHandler::Transformations turn = reader.transformation();
    const QRect clip = storedRegion(region, stored, turn);
    if (!QRect(QPoint(), stored).contains(clip))
        return {};
    reader.setClipRect(clip);
    reader.setAutoTransform(true);
    QImage cut = reader.read();
    if (cut.isNull())
        throw OrvaError(failure(path, reasonOf(reader)));
    if (cut.size() != region.size())
        return {};
    return cut.convertToFormat(QImage::Format_RGB32);
}

QImage load(const QString &path)
{
    const QFileInfo file = checkedFile(path);

    QImage picture;
    const QByteArray suffix = file.suffix().toLower().toLatin1();
    if (!suffix.isEmpty() && QImageReader::supportedImageFormats().contains(suffix)) {
        QImageReader byExtension(path, suffix);
        byExtension.setAutoDetectImageFormat(false);
        picture = read(path, byExtension);
    }
    if (picture.isNull()) {
        QImageReader byContent(path);
        byContent.setDecideFormatFromContent(true);
        picture = read(path, byContent);
        if (picture.isNull())
            throw OrvaError(failure(path, reasonOf(byContent)));
    }
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        throw OrvaError(failure(path, QStringLiteral("Resim boş.")));
    // One pixel format the view draws quickly and the crop copies exactly.
    return picture.convertToFormat(picture.hasAlphaChannel() ? QImage::Format_ARGB32_Premultiplied
                                                             : QImage::Format_RGB32);
}

bool isPictureName(const QString &fileName)
{
    static const QSet<QString> suffixes = [] {
        QSet<QString> all;
        for (const Format &format : formats) {
            if (!readable(format.name))
                continue;
            for (const QString &pattern : QString::fromLatin1(format.patterns).split(u' '))
                all.insert(pattern.mid(2)); // without "*."
        }
        return all;
    }();
    return suffixes.contains(QFileInfo(fileName).suffix().toLower());
}

QStringList nameFilters()
{
    QStringList perFormat;
    QStringList all;
    for (const Format &format : formats) {
        if (!readable(format.name))
            continue;
        const QString patterns = QLatin1String(format.patterns);
        perFormat << QStringLiteral("%1 (%2)").arg(QString::fromUtf8(format.caption), patterns);
        all << patterns;
    }
    QStringList result;
    result << QStringLiteral("Tüm resimler (%1)").arg(all.join(u' '));
    result << perFormat;
    result << QStringLiteral("Tüm dosyalar (*)");
    return result;
}

} // namespace PictureFile
