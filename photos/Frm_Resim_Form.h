#pragma once

#include <QDialog>

#include <functional>

class QFrame;
class QToolButton;
class PictureCropView;
class StretchedImage;
class TraineeTable;

// The photo crop dialog: the operator selects a 15 : 19 portrait region of the picture, crops
// it into the preview and saves it as the current trainee's photo. Created for each photo,
// shown modally, destroyed when it closes; only saving writes to the trainee table.
class TResim_Form : public QDialog
{
    Q_OBJECT

public:
    static constexpr QSize clientSize {728, 589};
    static constexpr int iconSide = 43;

    explicit TResim_Form(TraineeTable *table, QWidget *parent = nullptr);
    ~TResim_Form() override;

    static QString caption();
    // The message when save is pressed with nothing cropped.
    static QString nothingToSaveMessage();

    QFrame *const Panel1; // button bar
    QFrame *const Panel2; // holds the picture view
    QFrame *const Panel3; // holds the preview
    PictureCropView *const ImageEnView1;
    StretchedImage *const Image2;
    QToolButton *const JvBitBtn5; // crop
    QToolButton *const JvBitBtn3; // save
    QToolButton *const JvBitBtn4; // close

    // Shows PICTURE in the view at 100 %, without a selection.
    void setPicture(const QImage &picture);
    // Shows PICTURE with SELECTION proposed, the view centred on it: at 100 %, or zoomed out as
    // far as the whole selection needs to be in view.
    void setPicture(const QImage &picture, const QRect &selection);

    // Where save puts the photo: by default the current row of the trainee table. Another
    // target (a summary that stores later) receives the cropped photo and its JPEG bytes.
    using SaveTarget = std::function<void(const QImage &photo, const QByteArray &jpeg)>;
    void setSaveTarget(SaveTarget target) { m_saveTarget = std::move(target); }

    // Crop: the selection of the full-resolution picture into the preview, replacing it.
    void JvBitBtn5Click();
    // Save: the preview as JPEG into the current trainee row, then close. With nothing cropped
    // yet, the selection is cropped first. Refused, with a message and nothing written, while
    // there is neither a preview nor a selection.
    void JvBitBtn3Click();
    // Close without storing anything.
    void JvBitBtn4Click();

protected:
    void showEvent(QShowEvent *event) override;

private:
    void FormCreate();
    void showSelection();
    QToolButton *iconButton(const char *name, const QString &icon, const QString &tip, int left);

    TraineeTable *m_table;
    SaveTarget m_saveTarget;
    bool m_centreOnSelection = false;
};

// The open crop dialog; null when none is open.
extern TResim_Form *Resim_Form;
