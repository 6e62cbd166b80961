#include "PictureFileDialog.h"

#include "FileDialogs.h"
#include "PictureFile.h"

#include <QDir>
#include <QFileInfo>
#include <QFrame>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLocale>
#include <QVBoxLayout>

PictureFileDialog::PictureFileDialog(QWidget *parent)
    : QFileDialog(parent)
    , m_picture(new QLabel)
    , m_caption(new QLabel)
{
    setObjectName(QStringLiteral("OpenPictureDialog1"));
    setWindowTitle(QStringLiteral("Resim Dosyası Seçimi"));
    // Qt's own dialog, the same on every desktop, with the filters' captions shown as written.
    setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    setFileMode(QFileDialog::ExistingFile);
    setAcceptMode(QFileDialog::AcceptOpen);
    setNameFilters(PictureFile::nameFilters());
    // The program's words and types, in the folder of the photo chosen last, in this run or an
    // earlier one; the first time, the user's pictures folder.
    FileDialogs::prepare(*this, FileDialogs::Kind::Photo);

    auto *pane = new QFrame(this);
    pane->setObjectName(QStringLiteral("PreviewPane"));
    pane->setFrameShape(QFrame::StyledPanel);
    auto *paneLayout = new QVBoxLayout(pane);
    m_picture->setObjectName(QStringLiteral("PreviewPicture"));
    m_picture->setAlignment(Qt::AlignCenter);
    m_picture->setFixedSize(previewSide, previewSide);
    m_caption->setObjectName(QStringLiteral("PreviewCaption"));
    m_caption->setAlignment(Qt::AlignCenter);
    m_caption->setWordWrap(true);
    paneLayout->addWidget(m_picture);
    paneLayout->addWidget(m_caption);
    paneLayout->addStretch(1);

    // Qt's dialog lays itself out in a grid: the file list spans its middle rows, so the pane
    // goes into a column of its own beside them.
    if (auto *grid = qobject_cast<QGridLayout *>(layout()))
        grid->addWidget(pane, 0, grid->columnCount(), grid->rowCount(), 1);
    else
        layout()->addWidget(pane);

    // The detail list keeps its four columns in view beside the preview pane.
    resize(1060, 520);

    connect(this, &QFileDialog::currentChanged, this, &PictureFileDialog::showPreview);
    connect(this, &QFileDialog::fileSelected, this,
            [this](const QString &file) { FileDialogs::rememberChoice(*this, FileDialogs::Kind::Photo, file); });
}

void PictureFileDialog::showPreview(const QString &file)
{
    m_picture->clear();
    m_caption->clear();
    if (file.isEmpty() || !QFileInfo(file).isFile())
        return;
    QImageReader reader(file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(true);
    QSize size = reader.size();
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        size.transpose();
    if (!size.isValid()) {
        m_caption->setText(QStringLiteral("Önizleme yok"));
        return;
    }
    const QLocale turkish(QLocale::Turkish, QLocale::Turkey);
    const QString dimensions =
        QStringLiteral("%1 × %2 piksel").arg(turkish.toString(size.width()), turkish.toString(size.height()));
    // Some readers decode the whole picture before scaling it: one too large to open is not
    // decoded for its preview either.
    if (qint64(size.width()) * size.height() * 4 > qint64(PictureFile::allocationLimitMiB) * 1024 * 1024) {
        m_caption->setText(QStringLiteral("%1\nAçılamayacak kadar büyük").arg(dimensions));
        return;
    }
    // Decoded straight at the pane's size: a camera photo previews at once.
    const qreal ratio = devicePixelRatioF();
    const QSize fitted = size.scaled(QSize(previewSide, previewSide) * ratio, Qt::KeepAspectRatio)
                             .boundedTo(size)
                             .expandedTo(QSize(1, 1));
    QSize decoded = fitted;
    if (reader.transformation() & QImageIOHandler::TransformationRotate90)
        decoded.transpose();
    reader.setScaledSize(decoded);
    QImage image = reader.read();
    if (image.isNull()) {
        m_caption->setText(QStringLiteral("Önizleme yok"));
        return;
    }
    QPixmap pixmap = QPixmap::fromImage(image);
    pixmap.setDevicePixelRatio(ratio);
    m_picture->setPixmap(pixmap);
    m_caption->setText(dimensions);
}
