#pragma once

#include <QImage>
#include <QPointF>
#include <QRectF>
#include <QString>

#include <vector>

// Finds frontal faces, and their eyes, with OpenCV's cascade classifiers, read from the
// cascade files the system installs with OpenCV (Debian's opencv-data); nothing is fetched.
// Without those files the detector is unavailable and says why; the framing then falls back
// to a centred frame.
class FaceDetector
{
public:
    struct Face
    {
        QRectF box; // the classifier's square around eyebrows, eyes, nose and mouth; picture pixels
        // How many of the classifier's overlapping hits make up the face: a real face gathers
        // dozens, a pattern that only looks like one a few.
        int strength = 0;
        bool eyesFound = false;
        QPointF leftEye; // the eye on the picture's left; valid when eyesFound
        QPointF rightEye;
    };

    struct Result
    {
        // Largest first, only the strong ones: a face gathering less than weakestShare of the
        // strongest one's hits is a pattern in the background, not a second face.
        std::vector<Face> faces;
        // The reduced greyscale copy of the picture the detector looked at, and its scale
        // (its pixels per picture pixel). Null when the picture was empty.
        QImage grey;
        double greyScale = 0;
    };

    // The longest sides of the reduced copies faces are looked for in: first the quick one;
    // the larger one when the quick look finds no face with confidentHits hits. A face
    // narrower than smallestFace pixels in the larger copy (3 % of the picture's longest side)
    // is not found.
    static constexpr int quickSide = 480;
    static constexpr int searchSide = 800;
    static constexpr int smallestFace = 24;
    static constexpr int confidentHits = 12;
    static constexpr double weakestShare = 0.3;

    // The folder of the cascade files found when the program was built; empty when none was.
    static QString installedCascadeFolder();

    // A detector over the cascade files in CASCADEFOLDER.
    explicit FaceDetector(const QString &cascadeFolder = installedCascadeFolder());

    // The detector over the installed cascade files, shared by the whole program.
    static const FaceDetector &shared();

    bool available() const { return m_reason.isEmpty(); }
    // Why faces cannot be looked for (a missing or unreadable cascade file); empty when they can.
    const QString &unavailableReason() const { return m_reason; }

    // The faces in PICTURE, largest first. Safe to call from several threads at once. An
    // unavailable detector finds none.
    Result detect(const QImage &picture) const;

private:
    QString m_faceCascade;
    QString m_eyeCascade;
    QString m_reason;
};
