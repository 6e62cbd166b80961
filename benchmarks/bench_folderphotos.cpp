// "Fotoğrafları Yükle" with a class of 30 camera pictures (4000 × 3000 JPEG): per picture, the
// time to decode it, to find the face and place the frame, and to cut, encode and thumbnail the
// photo; then the whole folder as the command runs it: matched, read and framed in parallel on
// the global thread pool, and stored into the trainee table.
//
// The pictures are a mosaic of scikit-image's real photographs (grass, gravel, brick, a cat, a
// coffee cup...) at their own resolution, so that the detector meets texture everywhere as in a
// real camera picture, with the astronaut's face in it at a different place and size each time.

#include "BenchmarkSupport.h"
#include "FaceFraming.h"
#include "FolderImport.h"
#include "FolderPhotos.h"
#include "PhotoCrop.h"
#include "PictureFile.h"
#include "PortraitCanvas.h"
#include "TraineeTable.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPainter>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <benchmark/benchmark.h>

namespace {

constexpr int classSize = 30;
const QSize camera(4000, 3000);

QImage mosaic()
{
    QImage image(camera, QImage::Format_RGB32);
    QPainter painter(&image);
    const QStringList tiles = {QStringLiteral("grass.png"),           QStringLiteral("gravel.png"),
                               QStringLiteral("brick.png"),           QStringLiteral("coffee.png"),
                               QStringLiteral("chelsea.png"),         QStringLiteral("rocket.png"),
                               QStringLiteral("motorcycle_left.png"), QStringLiteral("camera.png")};
    QList<QImage> pictures;
    for (const QString &tile : tiles) {
        const QImage picture = PortraitCanvas::dataPicture(tile);
        if (!picture.isNull())
            pictures << picture;
    }
    int i = 0;
    for (int y = 0; y < camera.height(); y += 400) {
        for (int x = 0; x < camera.width(); x += 500)
            painter.drawImage(QRect(x, y, 500, 400), pictures[i++ % pictures.size()]);
    }
    return image;
}

struct ClassFolder
{
    QString folder;
    QStringList files;
    TraineeTable table;
};

// The class's folder: trainee i's picture, named by identity number or by name. Written once
// into the temporary folder and kept there, so that a run that times the whole process (and
// a run that compares two benchmarks) does not time the writing.
ClassFolder &classFolder()
{
    static ClassFolder *made = [] {
        auto *result = new ClassFolder;
        result->folder = QDir(QDir::tempPath()).filePath(QStringLiteral("orva-bench-folderphotos-1"));
        const QString complete = QDir(result->folder).filePath(QStringLiteral(".complete"));
        const bool written = QFile::exists(complete);
        QDir().mkpath(result->folder);
        const QImage background = written ? QImage() : mosaic();
        for (int i = 0; i < classSize; ++i) {
            const QString identity = QString::number(20000000000LL + i);
            const QString name =
                QStringLiteral("KURSİYER%1 SOYADI%2").arg(QChar(u'A' + i % 26)).arg(QChar(u'A' + i / 26));
            result->table.appendRow(
                {{TraineeTable::SIRA, i + 1}, {TraineeTable::TC, identity}, {TraineeTable::ISIM, name}});
            const QString file = QDir(result->folder)
                                     .filePath(i % 2 ? identity + QStringLiteral(".jpg")
                                                     : name.toLower().replace(u' ', u'_') + QStringLiteral(".jpg"));
            result->files << file;
            if (written)
                continue;
            // Head and shoulders as a camera takes them for an ID: the face 8 to 17 % of the
            // picture's width, at a different place each time.
            QImage picture = background;
            QPainter painter(&picture);
            const double scale = 3.5 + (i % 5);
            const QPointF at(100 + (i * 377) % int(camera.width() - 512 * scale - 100),
                             50 + (i * 211) % int(camera.height() - 512 * scale - 50));
            painter.drawImage(QRectF(at, QSizeF(512, 512) * scale), PortraitCanvas::astronaut());
            painter.end();
            QFile out(file);
            out.open(QIODevice::WriteOnly);
            out.write(PortraitCanvas::cameraJpeg(picture, 1, 92));
        }
        QFile(complete).open(QIODevice::WriteOnly);
        return result;
    }();
    return *made;
}

// The steps of one picture as the folder import takes them: the reduced read of the JPEG, the
// face search and the frame on it, then the frame alone read at full size, cropped, encoded
// and made a thumbnail. DecodeFull is the whole picture at full size, as the crop dialog reads
// it, for comparison.
void DecodeReduced(benchmark::State &state)
{
    const QStringList &files = classFolder().files;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureFile::loadReduced(files[i++ % files.size()], FaceDetector::searchSide));
}

void DecodeFull(benchmark::State &state)
{
    const QStringList &files = classFolder().files;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(PictureFile::load(files[i++ % files.size()]));
    state.counters["peak_MB"] = peakMegabytes();
}

void DetectAndFrame(benchmark::State &state)
{
    QList<PictureFile::Reduced> pictures;
    for (int i = 0; i < 6; ++i)
        pictures << PictureFile::loadReduced(classFolder().files[i], FaceDetector::searchSide);
    if (!FaceDetector::shared().available())
        state.SkipWithError(qPrintable(FaceDetector::shared().unavailableReason()));
    int i = 0;
    int found = 0;
    for (auto _ : state) {
        const PictureFile::Reduced &picture = pictures[i++ % pictures.size()];
        found += FaceFraming::propose(picture.picture, picture.scale, picture.fullSize).faces == 1 ? 1 : 0;
    }
    state.counters["faces_found_share"] = double(found) / double(state.iterations());
}

void CropEncodeThumbnail(benchmark::State &state)
{
    const QString file = classFolder().files[0];
    const PictureFile::Reduced reduced = PictureFile::loadReduced(file, FaceDetector::searchSide);
    const QRect frame = FaceFraming::propose(reduced.picture, reduced.scale, reduced.fullSize).frame;
    qint64 bytes = 0;
    for (auto _ : state) {
        const QImage region = PictureFile::loadRegion(file, frame);
        const QImage photo = PhotoCrop::crop(region, region.rect(), Qt::white);
        bytes = PhotoCrop::encodeJpeg(photo).size();
        benchmark::DoNotOptimize(
            photo.scaled(FolderPhotos::thumbnailSize, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    state.counters["frame_px"] = frame.width();
    state.counters["jpeg_kB"] = bytes / 1e3;
}

// One picture through every step on one thread.
void OnePicture(benchmark::State &state)
{
    const QStringList &files = classFolder().files;
    int i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(FolderPhotos::analyse(files[i++ % files.size()]));
}

// The command's work for the whole class: plan (listing and matching), the parallel reading and
// framing, the summary, and storing every photo.
void WholeClass(benchmark::State &state)
{
    ClassFolder &made = classFolder();
    FaceDetector::shared();
    QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    int stored = 0;
    for (auto _ : state) {
        const FolderImport::Plan plan = FolderImport::plan(made.folder, made.table);
        QFuture<FolderPhotos::Photo> future = FolderPhotos::analyseAll(plan.files());
        future.waitForFinished();
        const FolderImport::Summary summary = FolderImport::summarise(plan, future.results());
        stored = 0;
        for (const FolderImport::Entry &entry : summary.entries) {
            made.table.setValue(entry.row, TraineeTable::RESIM, entry.photo.jpeg);
            ++stored;
        }
    }
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    state.counters["stored"] = stored;
    state.counters["s_per_picture"] = benchmark::Counter(double(classSize) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["peak_MB"] = peakMegabytes();
}

// The floor: only reading the class's pictures, as in parallel as the whole command.
void DecodeClass(benchmark::State &state)
{
    const QStringList &files = classFolder().files;
    QThreadPool::globalInstance()->setMaxThreadCount(int(state.range(0)));
    for (auto _ : state) {
        QFuture<QSize> sizes =
            QtConcurrent::mapped(files, [](const QString &file) { return PictureFile::load(file).size(); });
        sizes.waitForFinished();
    }
    QThreadPool::globalInstance()->setMaxThreadCount(QThread::idealThreadCount());
    state.counters["s_per_picture"] = benchmark::Counter(double(classSize) * double(state.iterations()),
                                                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

} // namespace

BENCHMARK(DecodeReduced)->Unit(benchmark::kMillisecond);
BENCHMARK(DecodeFull)->Unit(benchmark::kMillisecond);
BENCHMARK(DetectAndFrame)->Unit(benchmark::kMillisecond);
BENCHMARK(CropEncodeThumbnail)->Unit(benchmark::kMillisecond);
BENCHMARK(OnePicture)->Unit(benchmark::kMillisecond);
BENCHMARK(WholeClass)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);
BENCHMARK(DecodeClass)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(2);

int main(int argc, char **argv)
{
    return runBenchmarks<QGuiApplication>(argc, argv);
}
