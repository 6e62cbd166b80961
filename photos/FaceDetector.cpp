#include "FaceDetector.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <opencv2/core.hpp>
#include <opencv2/core/ocl.hpp>
#include <opencv2/imgproc.hpp>
#include <opencv2/objdetect.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <mutex>

namespace {

const char faceCascadeName[] = "haarcascade_frontalface_alt2.xml";
// Finds eyes behind glasses as well as bare ones.
const char eyeCascadeName[] = "haarcascade_eye_tree_eyeglasses.xml";

// The eyes are looked for in the upper part of the face, scaled to this width.
constexpr int eyeSearchWidth = 160;

struct Classifiers
{
    cv::CascadeClassifier face;
    cv::CascadeClassifier eyes;
};

// A classifier keeps scratch buffers while it runs, so every thread loads its own pair; the
// pool's threads live on, so each loads them once.
Classifiers &classifiers(const QString &faceFile, const QString &eyeFile)
{
    thread_local std::map<QString, std::unique_ptr<Classifiers>> loaded;
    std::unique_ptr<Classifiers> &slot = loaded[faceFile];
    if (!slot) {
        slot = std::make_unique<Classifiers>();
        slot->face.load(QFile::encodeName(faceFile).toStdString());
        if (!eyeFile.isEmpty())
            slot->eyes.load(QFile::encodeName(eyeFile).toStdString());
    }
    return *slot;
}

// The program's parallelism is one picture per thread; OpenCV's own threads would only
// compete with it, and probing for OpenCL costs a second at the first call.
void setUpOpenCv()
{
    static std::once_flag once;
    std::call_once(once, [] {
        cv::setNumThreads(1);
        cv::ocl::setUseOpenCL(false);
    });
}

// PICTURE as 8-bit grey, reduced by SCALE (at most 1) with area averaging.
cv::Mat greyOf(const QImage &picture, const QRect &region, double scale)
{
    cv::Mat grey;
#if Q_BYTE_ORDER == Q_LITTLE_ENDIAN
    const QImage::Format format = picture.format();
    if (format == QImage::Format_RGB32 || format == QImage::Format_ARGB32
        || format == QImage::Format_ARGB32_Premultiplied) {
        // Wrapped, not copied: the bytes of an RGB32 pixel are blue, green, red, alpha.
        const cv::Mat bgra(picture.height(), picture.width(), CV_8UC4, const_cast<uchar *>(picture.constBits()),
                           size_t(picture.bytesPerLine()));
        cv::cvtColor(bgra(cv::Rect(region.x(), region.y(), region.width(), region.height())), grey,
                     cv::COLOR_BGRA2GRAY);
    }
#endif
    if (grey.empty()) {
        const QImage converted = picture.copy(region).convertToFormat(QImage::Format_Grayscale8);
        grey = cv::Mat(converted.height(), converted.width(), CV_8UC1, const_cast<uchar *>(converted.constBits()),
                       size_t(converted.bytesPerLine()))
                   .clone();
    }
    if (scale < 1.0) {
        cv::Mat reduced;
        cv::resize(grey, reduced,
                   cv::Size(std::max(1, int(std::lround(grey.cols * scale))),
                            std::max(1, int(std::lround(grey.rows * scale)))),
                   0, 0, cv::INTER_AREA);
        return reduced;
    }
    if (scale > 1.0) {
        cv::Mat enlarged;
        cv::resize(grey, enlarged, cv::Size(int(std::lround(grey.cols * scale)), int(std::lround(grey.rows * scale))),
                   0, 0, cv::INTER_LINEAR);
        return enlarged;
    }
    return grey;
}

QImage toQImage(const cv::Mat &grey)
{
    QImage image(grey.cols, grey.rows, QImage::Format_Grayscale8);
    for (int y = 0; y < grey.rows; ++y)
        std::copy_n(grey.ptr<uchar>(y), grey.cols, image.scanLine(y));
    return image;
}

// The eyes of FACE: one found in each half of its upper part, level with each other and as
// far apart as eyes are; nothing when the classifier finds no such pair.
void findEyes(const QImage &picture, FaceDetector::Face &face, cv::CascadeClassifier &eyes)
{
    if (eyes.empty())
        return;
    const QRect region = QRectF(face.box.x(), face.box.y(), face.box.width(), face.box.height() * 0.6)
                             .toAlignedRect()
                             .intersected(picture.rect());
    if (region.width() < 8 || region.height() < 8)
        return;
    const double scale = double(eyeSearchWidth) / region.width();
    const cv::Mat grey = greyOf(picture, region, scale);
    const double side = face.box.width() * scale; // the face's width in the search image
    std::vector<cv::Rect> found;
    eyes.detectMultiScale(grey, found, 1.1, 3, 0, cv::Size(int(side * 0.12), int(side * 0.12)),
                          cv::Size(int(side * 0.45), int(side * 0.45)));

    // Where an eye is expected, in the search image: a third in from either side, a little
    // above the middle of the face.
    const double expectedY = face.box.height() * scale * 0.38 - (region.y() - face.box.y()) * scale;
    const auto best = [&](double expectedX, bool leftHalf) {
        const cv::Rect *choice = nullptr;
        double nearest = 0;
        for (const cv::Rect &eye : found) {
            const double x = eye.x + eye.width / 2.0;
            const double y = eye.y + eye.height / 2.0;
            if ((x < grey.cols / 2.0) != leftHalf || y < side * 0.15 || y > side * 0.58)
                continue;
            const double distance = std::hypot(x - expectedX, y - expectedY);
            if (!choice || distance < nearest) {
                choice = &eye;
                nearest = distance;
            }
        }
        return choice;
    };
    const cv::Rect *left = best(grey.cols * 0.3, true);
    const cv::Rect *right = best(grey.cols * 0.7, false);
    if (!left || !right)
        return;
    const QPointF leftCentre(left->x + left->width / 2.0, left->y + left->height / 2.0);
    const QPointF rightCentre(right->x + right->width / 2.0, right->y + right->height / 2.0);
    const double apart = rightCentre.x() - leftCentre.x();
    if (std::abs(rightCentre.y() - leftCentre.y()) > side * 0.12 || apart < side * 0.28 || apart > side * 0.65)
        return;
    const QPointF origin = region.topLeft();
    face.leftEye = origin + leftCentre / scale;
    face.rightEye = origin + rightCentre / scale;
    face.eyesFound = true;
}

} // namespace

QString FaceDetector::installedCascadeFolder()
{
    const QString configured = QStringLiteral(ORVA_FACE_CASCADE_DIR);
    if (!configured.isEmpty() && QFileInfo::exists(QDir(configured).filePath(QLatin1String(faceCascadeName))))
        return configured;
    // An installation may carry the files in the program folder.
    if (QCoreApplication::instance()) {
        const QString beside = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("haarcascades"));
        if (QFileInfo::exists(QDir(beside).filePath(QLatin1String(faceCascadeName))))
            return beside;
    }
    return configured;
}

FaceDetector::FaceDetector(const QString &cascadeFolder)
{
    setUpOpenCv();
    if (cascadeFolder.isEmpty()) {
        m_reason = QStringLiteral("Yüz bulma kullanılamıyor: OpenCV'nin yüz tanıma dosyaları (opencv-data) "
                                  "bu bilgisayarda bulunamadı. Çerçeveler resmin ortasına konur.");
        return;
    }
    const QDir folder(cascadeFolder);
    m_faceCascade = folder.filePath(QLatin1String(faceCascadeName));
    const QString eyes = folder.filePath(QLatin1String(eyeCascadeName));
    if (QFileInfo::exists(eyes))
        m_eyeCascade = eyes;
    if (!QFileInfo::exists(m_faceCascade)) {
        m_reason = QStringLiteral("Yüz bulma kullanılamıyor: yüz tanıma dosyası bulunamadı: %1. Çerçeveler resmin "
                                  "ortasına konur.")
                       .arg(QDir::toNativeSeparators(m_faceCascade));
        return;
    }
    if (classifiers(m_faceCascade, m_eyeCascade).face.empty())
        m_reason = QStringLiteral("Yüz bulma kullanılamıyor: yüz tanıma dosyası okunamadı: %1. Çerçeveler resmin "
                                  "ortasına konur.")
                       .arg(QDir::toNativeSeparators(m_faceCascade));
}

const FaceDetector &FaceDetector::shared()
{
    static const FaceDetector detector;
    return detector;
}

FaceDetector::Result FaceDetector::detect(const QImage &picture) const
{
    Result result;
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0)
        return result;
    const int longest = std::max(picture.width(), picture.height());
    result.greyScale = std::min(1.0, double(searchSide) / longest);
    const cv::Mat grey = greyOf(picture, picture.rect(), result.greyScale);
    result.grey = toQImage(grey);
    if (!available())
        return result;

    Classifiers &cascades = classifiers(m_faceCascade, m_eyeCascade);
    // The faces in IMAGE, a copy of the picture reduced by SCALE, and the most hits any gathered.
    const auto search = [&cascades](const cv::Mat &image, double scale, int &strongest) {
        std::vector<Face> faces;
        strongest = 0;
        if (std::min(image.cols, image.rows) < smallestFace)
            return faces;
        std::vector<cv::Rect> found;
        std::vector<int> hits;
        cascades.face.detectMultiScale(image, found, hits, 1.1, 3, 0, cv::Size(smallestFace, smallestFace));
        strongest = hits.empty() ? 0 : *std::max_element(hits.begin(), hits.end());
        for (size_t i = 0; i < found.size() && i < hits.size(); ++i) {
            if (hits[i] < weakestShare * strongest)
                continue;
            const cv::Rect &box = found[i];
            Face face;
            face.box = QRectF(box.x / scale, box.y / scale, box.width / scale, box.height / scale);
            face.strength = hits[i];
            faces.push_back(face);
        }
        return faces;
    };
    try {
        // A quick look at a smaller copy finds the face of an ID photo; only when it finds none
        // it is sure of does the search go over the larger copy, for a smaller face.
        int strongest = 0;
        const double quickScale = std::min(result.greyScale, double(quickSide) / longest);
        if (quickScale < result.greyScale) {
            cv::Mat quick;
            cv::resize(grey, quick,
                       cv::Size(std::max(1, int(std::lround(picture.width() * quickScale))),
                                std::max(1, int(std::lround(picture.height() * quickScale)))),
                       0, 0, cv::INTER_AREA);
            result.faces = search(quick, quickScale, strongest);
        }
        if (strongest < confidentHits) {
            int fineStrongest = 0;
            std::vector<Face> fine = search(grey, result.greyScale, fineStrongest);
            if (!fine.empty())
                result.faces = std::move(fine);
        }
        std::sort(result.faces.begin(), result.faces.end(),
                  [](const Face &a, const Face &b) { return a.box.width() > b.box.width(); });
        // The frame is built around the largest face alone; its eyes place it more exactly.
        if (!result.faces.empty())
            findEyes(picture, result.faces.front(), cascades.eyes);
    } catch (const cv::Exception &) {
        // A picture OpenCV cannot work on is framed as one without a face.
        result.faces.clear();
    }
    return result;
}
