/*
 * Shows a picture in a PictureCropView, lets the operator select a region, crops it at full
 * resolution into the StretchedImage preview and, on save, encodes the preview as JPEG. The
 * constructor registers the dialog in the global Resim_Form. The destructor clears that global
 * only while it still points here. A caller gives the picture through setPicture, optionally with
 * a proposed selection. Centring on that selection waits until the dialog is shown. Save hands the
 * photo to the save target or, without one, to the trainee table, then closes, which deletes the
 * dialog.
 */
#include "Frm_Resim_Form.h"

#include "Fonts.h"
#include "MessageBoxes.h"
#include "OrvaError.h"
#include "PhotoCrop.h"
#include "PictureCropView.h"
#include "StretchedImage.h"
#include "SvgPictures.h"
#include "TraineeTable.h"

#include <QFrame>
#include <QIcon>
#include <QToolButton>

#include <algorithm>

TResim_Form *Resim_Form = nullptr;

namespace {

QFrame *panel(const char *name, const QRect &geometry, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    frame->setGeometry(geometry);
    return frame;
}

} // namespace

// Panel1 spans the dialog's full width from clientSize. iconButton parents the buttons to Panel1,
// so the panels must be initialised before the buttons, as their declaration order in the header
// ensures.
TResim_Form::TResim_Form(TraineeTable *table, QWidget *parent)
    : QDialog(parent)
    , Panel1(panel("Panel1", QRect(0, 500, clientSize.width(), 89), this))
    , Panel2(panel("Panel2", QRect(0, 0, 361, 500), this))
    , Panel3(panel("Panel3", QRect(367, 8, 354, 449), this))
    , ImageEnView1(new PictureCropView(Panel2))
    , Image2(new StretchedImage(Panel3))
    , JvBitBtn5(iconButton("JvBitBtn5", QStringLiteral("kamera"), QStringLiteral("Seçili alanı kırp"), 277))
    , JvBitBtn3(iconButton("JvBitBtn3", QStringLiteral("onay"), QStringLiteral("Fotoğrafı kaydet"), 565))
    , JvBitBtn4(iconButton("JvBitBtn4", QStringLiteral("carpi"), QStringLiteral("Kaydetmeden kapat"), 646))
    , m_table(table)
{
    Resim_Form = this;
    setObjectName(QStringLiteral("Resim_Form"));
    // Every way of closing (save, the close button, the title bar) destroys the dialog, and its
    // destructor then releases Resim_Form.
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowTitle(caption());
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(clientSize);
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));

    ImageEnView1->setObjectName(QStringLiteral("ImageEnView1"));
    ImageEnView1->setGeometry(8, 8, 344, 486);

    Panel3->setFrameShape(QFrame::Box);
    Panel3->setFrameShadow(QFrame::Plain);
    Panel3->setLineWidth(1);
    Image2->setObjectName(QStringLiteral("Image2"));
    // Placed at the content area's corner so the 1-pixel box line of Panel3 stays visible around
    // the preview.
    Image2->setGeometry(QRect(Panel3->contentsRect().topLeft(), QSize(351, 445)));

    setTabOrder(JvBitBtn3, JvBitBtn4);
    setTabOrder(JvBitBtn4, JvBitBtn5);

    // Crop and save can throw OrvaError: crop when the selection's image cannot be allocated, save
    // when there is nothing to store or encoding fails. Both therefore run through
    // MessageBoxes::runCommand, while close cannot throw and is connected directly.
    connect(JvBitBtn5, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn5Click(); }); });
    connect(JvBitBtn3, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn3Click(); }); });
    connect(JvBitBtn4, &QToolButton::clicked, this, &TResim_Form::JvBitBtn4Click);

    FormCreate();

    // Moves the dialog by the difference of the two centres, so it opens centred over its parent
    // window.
    if (parent)
        move(parent->geometry().center() - rect().center());
}

TResim_Form::~TResim_Form()
{
    // A newer dialog may have overwritten the global meanwhile; only this dialog's own
    // registration is cleared.
    if (Resim_Form == this)
        Resim_Form = nullptr;
}

QString TResim_Form::caption()
{
    return QStringLiteral("Resim Kırp");
}

QString TResim_Form::nothingToSaveMessage()
{
    return QStringLiteral("Kaydedilecek bir fotoğraf yok: resimde seçili bir alan yok.\nÖnce resimde kursiyerin "
                          "yüzünü içine alan bir alan seçiniz; kursiyerin kayıtlı fotoğrafı değiştirilmedi.");
}

void TResim_Form::FormCreate()
{
    // Without this the view passes left-button presses to QGraphicsView and shows no handles, so
    // nothing could be selected.
    ImageEnView1->setSelectionEnabled(true);
}

QToolButton *TResim_Form::iconButton(const char *name, const QString &icon, const QString &tip, int left)
{
    auto *button = new QToolButton(Panel1);
    button->setObjectName(QLatin1String(name));
    // For example "kamera" loads ":/photos/kamera.svg", rendered at iconSide (43) pixels.
    button->setIcon(SvgPictures::icon(QStringLiteral(":/photos/%1.svg").arg(icon), iconSide));
    button->setIconSize(QSize(iconSide, iconSide));
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    button->setToolTip(tip);
    button->setAccessibleName(tip);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setGeometry(left, 6, 75, 65);
    return button;
}

void TResim_Form::setPicture(const QImage &picture)
{
    ImageEnView1->setPicture(picture);
}

void TResim_Form::setPicture(const QImage &picture, const QRect &selection)
{
    ImageEnView1->setPicture(picture);
    ImageEnView1->setSelection(selection);
    // Remembered so the first showEvent centres on the selection; an already visible dialog
    // centres at once.
    m_centreOnSelection = true;
    if (isVisible())
        showSelection();
}

void TResim_Form::showSelection()
{
    // Cleared first so that a later show does not recentre after the operator has scrolled or
    // zoomed.
    m_centreOnSelection = false;
    const QRectF selection = ImageEnView1->selection();
    if (selection.isEmpty())
        return;
    // A camera picture's frame is larger than the view at 100 %: zoom out until the whole frame
    // shows, with room around it to grab its edges; a small picture is not enlarged.
    const QSizeF room = QSizeF(ImageEnView1->viewport()->size()) * 0.9;
    // For example, a 340×480 viewport gives room 306×432, and a 1500×1900 selection gives fit
    // min(0.204, 0.227) = 0.204, so the view zooms out. A 200×250 selection gives fit 1.53, above
    // the current zoom, and the zoom is left alone.
    const double fit = std::min({room.width() / selection.width(), room.height() / selection.height()});
    if (fit < ImageEnView1->zoom())
        ImageEnView1->setZoom(fit);
    ImageEnView1->centerOn(selection.center());
}

void TResim_Form::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // The view knows its own size only once shown.
    if (m_centreOnSelection)
        showSelection();
}

void TResim_Form::JvBitBtn5Click()
{
    // Crops from the view's full-resolution picture, not from what is on screen. An empty
    // selection yields a null image, which then becomes the preview.
    Image2->setImage(
        PhotoCrop::crop(ImageEnView1->picture(), ImageEnView1->selection(), ImageEnView1->backgroundColour()));
}

void TResim_Form::JvBitBtn3Click()
{
    // A frame proposed around the face, or drawn by hand, is taken as it is when nothing was
    // cropped yet: the operator need not press crop only to see what save would store.
    if (Image2->image().isNull() && !ImageEnView1->selection().isEmpty())
        JvBitBtn5Click();
    // An empty preview would wipe the trainee's earlier photo: refuse it and write nothing.
    if (Image2->image().isNull())
        throw OrvaError(nothingToSaveMessage());
    // Encoded before either target is called, so an encoding failure throws before anything is
    // stored and the dialog stays open.
    const QByteArray jpeg = PhotoCrop::encodeJpeg(Image2->image());
    if (m_saveTarget)
        m_saveTarget(Image2->image(), jpeg);
    else
        m_table->storePhoto(jpeg);
    // Reached only after a store that did not throw.
    close();
}

void TResim_Form::JvBitBtn4Click()
{
    close();
}
