#pragma once

#include <QFileDialog>

class QLabel;

// The picture dialog: Qt's own file dialog, the same on every desktop, with a pane beside the
// file list that previews the picture under the cursor and gives its size in pixels.
class PictureFileDialog : public QFileDialog
{
    Q_OBJECT

public:
    static constexpr int previewSide = 200;

    explicit PictureFileDialog(QWidget *parent = nullptr);

    // Shows FILE in the preview pane; an empty text or a file that is not a picture clears it.
    void showPreview(const QString &file);

    QLabel *previewPicture() const { return m_picture; }
    QLabel *previewCaption() const { return m_caption; }

private:
    QLabel *m_picture;
    QLabel *m_caption;
};
