// The photo step with a camera picture: reading a 12-megapixel JPEG file (4000 × 3000),
// cropping a 1500 × 1900 selection and encoding it as the stored JPEG; and the view's reduced
// copy of the picture that one wheel step away from 100 % asks for.

#include "BenchmarkSupport.h"
#include "PhotoCrop.h"
#include "PictureFile.h"

#include <QBuffer>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

namespace {

// A synthetic 4000 × 3000 picture made of a gradient and 400 antialiased ellipses, so the JPEG has
// varied content to compress. Each centre and size comes from i. For example, i = 5 gives centre
// (985, 65), radii 45 × 35 and hue 185.
QImage cameraPicture()
{
    QImage image(4000, 3000, QImage::Format_RGB32);
    QPainter painter(&image);
    QLinearGradient sky(0, 0, 0, 3000);
    sky.setColorAt(0, QColor(150, 190, 230));
    sky.setColorAt(1, QColor(60, 90, 70));
    painter.fillRect(image.rect(), sky);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 400; ++i) {
        painter.setBrush(QColor::fromHsv((i * 37) % 360, 120, 200));
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(QPointF((i * 997) % 4000, (i * 613) % 3000), 40 + i % 70, 30 + i % 50);
    }
    return image;
}

// The temporary folder and the JPEG inside it are made only on the first call, at quality 92.
// Later calls return the same path, and the folder lives until the program ends.
const QString &pictureFile()
{
    static QTemporaryDir folder;
    static const QString path = [] {
        const QString file = folder.filePath(QStringLiteral("kamera.jpg"));
        cameraPicture().save(file, "JPEG", 92);
        return file;
    }();
    return path;
}

void LoadCameraPicture(benchmark::State &state)
{
    const QString file = pictureFile();
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureFile::load(file));
    state.counters["file_MB"] = QFile(file).size() / 1e6;
    state.counters["peak_MB"] = peakMegabytes();
}

void CropAndEncode(benchmark::State &state)
{
    // The picture is loaded once outside the loop, so only the crop and the encoding are timed.
    const QImage picture = PictureFile::load(pictureFile());
    qint64 bytes = 0;
    for (auto _ : state) {
        // The selection spans x 1250 to 2750 and y 300 to 2200, inside the 4000 × 3000 picture.
        const QImage photo = PhotoCrop::crop(picture, QRect(1250, 300, 1500, 1900), Qt::white);
        bytes = PhotoCrop::encodeJpeg(photo).size();
    }
    // The size of the last encoding, in decimal kilobytes.
    state.counters["jpeg_kB"] = bytes / 1e3;
    state.counters["peak_MB"] = peakMegabytes();
}

void ReducedViewCopy(benchmark::State &state)
{
    const QImage picture = PictureFile::load(pictureFile());
    // One wheel step is a factor of 1.08. The copy is 3703 × 2777, since 4000 / 1.08 ≈ 3703.7 and
    // 3000 / 1.08 ≈ 2777.8, both truncated.
    const double zoom = 1.0 / 1.08;
    for (auto _ : state)
        benchmark::DoNotOptimize(
            picture.scaled(QSize(int(4000 * zoom), int(3000 * zoom)), Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
}

} // namespace

BENCHMARK(LoadCameraPicture)->Unit(benchmark::kMillisecond);
BENCHMARK(CropAndEncode)->Unit(benchmark::kMillisecond);
BENCHMARK(ReducedViewCopy)->Unit(benchmark::kMillisecond);

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
