#include "Frm_Tasarim_Form.h"

#include "DataFiles.h"
#include "Fonts.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "OrvaError.h"
#include "PrintCheck.h"
#include "PrintCheckDialog.h"
#include "ReportEngine.h"
#include "ReportPreview.h"
#include "TemplateFile.h"
#include "TraineeTable.h"

#include <QDir>
#include <QEvent>
#include <QFileIconProvider>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QMouseEvent>
#include <QPainter>
#include <QSet>
#include <QStyle>
#include <QToolButton>

#include <memory>

TTasarim_Form *Tasarim_Form = nullptr;

namespace {

TTasarim_Form::Designer &designerHook()
{
    static TTasarim_Form::Designer designer;
    return designer;
}

QIcon redCross()
{
    QPixmap pixmap(24, 24);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(QColor(200, 30, 30), 4, Qt::SolidLine, Qt::RoundCap));
    painter.drawLine(QPointF(5, 5), QPointF(19, 19));
    painter.drawLine(QPointF(19, 5), QPointF(5, 19));
    painter.end();
    return QIcon(pixmap);
}

QToolButton *button(const char *name, const QString &text, QRect geometry, QWidget *parent)
{
    auto *button = new QToolButton(parent);
    button->setObjectName(QLatin1String(name));
    button->setText(text);
    button->setGeometry(geometry);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    button->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return button;
}

} // namespace

TTasarim_Form::TTasarim_Form(const ReportDatasets &datasets, QWidget *parent, const QString &folder)
    : QDialog(parent)
    , Label1(new QLabel(QStringLiteral("Yazdırmak İstediğiniz Sertifika Formunu Seçiniz!"), this))
    , IEFileListBox1(new QListWidget(this))
    , JvBitBtn2(button("JvBitBtn2", QStringLiteral("Form Düzenle"), QRect(8, 383, 107, 34), this))
    , JvBitBtn1(button("JvBitBtn1", QStringLiteral("Kapat"), QRect(240, 383, 146, 34), this))
    , m_datasets(datasets)
    , m_folder(folder.isEmpty() ? OrvaApp::programFolder() : folder)
{
    setObjectName(QStringLiteral("Tasarim_Form"));
    setWindowTitle(QStringLiteral("Sertifika Formları"));
    // A fixed frame with no title-bar buttons: "Kapat" is the way out.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setFixedSize(394, 425);
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    Tasarim_Form = this;

    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(8, 12, 291, 14);
    Label1->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 9, true));

    IEFileListBox1->setObjectName(QStringLiteral("IEFileListBox1"));
    IEFileListBox1->setGeometry(8, 48, 378, 329);
    IEFileListBox1->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 9));
    IEFileListBox1->setSelectionMode(QAbstractItemView::SingleSelection);
    IEFileListBox1->setIconSize(QSize(16, 16));
    IEFileListBox1->viewport()->installEventFilter(this);
    IEFileListBox1->installEventFilter(this);

    JvBitBtn1->setIcon(redCross());
    JvBitBtn1->setIconSize(QSize(24, 24));

    setTabOrder(IEFileListBox1, JvBitBtn1);
    setTabOrder(JvBitBtn1, JvBitBtn2);

    connect(JvBitBtn1, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn1Click(); }); });
    connect(JvBitBtn2, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn2Click(); }); });

    if (parent) {
        const QRect frame = parent->window()->geometry();
        move(frame.center() - rect().center());
        m_table = parent->window()->findChild<TraineeTable *>(QStringLiteral("FDMemTable1"));
    }
    FormCreate();
    IEFileListBox1->setFocus();
}

TTasarim_Form::~TTasarim_Form()
{
    if (Tasarim_Form == this)
        Tasarim_Form = nullptr;
}

void TTasarim_Form::setDesigner(Designer designer)
{
    designerHook() = std::move(designer);
}

void TTasarim_Form::FormCreate()
{
    fillList(QString());
}

void TTasarim_Form::fillList(const QString &path)
{
    IEFileListBox1->clear();
    // Plain files only: no folders, no hidden files; the pattern matches in any letter case.
    // A read-only program folder's templates are listed with the user's own, and the user's
    // copy of a template stands for the program folder's of the same name.
    QFileInfoList files;
    QSet<QString> names;
    for (const QString &folder : DataFiles::folders(m_folder)) {
        const QFileInfoList found =
            QDir(folder).entryInfoList({QStringLiteral("*.fr3")}, QDir::Files | QDir::NoDotAndDotDot, QDir::NoSort);
        for (const QFileInfo &file : found) {
            if (!names.contains(file.fileName())) {
                names.insert(file.fileName());
                files.append(file);
            }
        }
    }
    std::sort(files.begin(), files.end(), [](const QFileInfo &a, const QFileInfo &b) {
        return a.fileName().compare(b.fileName(), Qt::CaseInsensitive) < 0;
    });
    QFileIconProvider icons;
    const int lineHeight =
        std::max(IEFileListBox1->fontMetrics().height(), IEFileListBox1->iconSize().height() + 1) + 10;
    for (const QFileInfo &file : files) {
        auto *item = new QListWidgetItem(icons.icon(file), file.fileName(), IEFileListBox1);
        item->setData(Qt::UserRole, file.absoluteFilePath());
        item->setToolTip(QDir::toNativeSeparators(file.absoluteFilePath()));
        item->setSizeHint(QSize(0, lineHeight));
        if (!path.isEmpty() && file.absoluteFilePath() == QFileInfo(path).absoluteFilePath())
            IEFileListBox1->setCurrentItem(item);
    }
}

QString TTasarim_Form::selectedPath() const
{
    const QList<QListWidgetItem *> selected = IEFileListBox1->selectedItems();
    if (selected.isEmpty())
        return QString();
    return selected.constFirst()->data(Qt::UserRole).toString();
}

void TTasarim_Form::showReport()
{
    // Checked before the preview opens: what would go wrong on paper is shown while nothing is
    // printed yet. The pages prepared for the check are the ones the preview shows.
    // A template that cannot be prepared is named with its file, since the message names only
    // the band and object.
    PreparedReport prepared;
    try {
        prepared = ReportEngine::prepare(m_report, m_datasets);
    } catch (const OrvaError &error) {
        if (m_reportPath.isEmpty())
            throw;
        throw OrvaError(QStringLiteral("Şablon hazırlanamadı: %1: %2")
                            .arg(QDir::toNativeSeparators(m_reportPath), error.message()));
    }
    const QList<PrintProblem> problems = PrintCheck::run(m_report, prepared, m_datasets);
    if (!problems.isEmpty()) {
        PrintCheckDialog check(problems, this);
        connect(&check, &PrintCheckDialog::traineeChosen, this, &TTasarim_Form::showTrainee);
        if (check.exec() != QDialog::Accepted)
            return;
    }
    ReportPreview preview(m_report, m_datasets, std::move(prepared), this);
    if (!m_reportPath.isEmpty())
        preview.setDocumentName(QFileInfo(m_reportPath).completeBaseName());
    connect(&preview, &ReportPreview::printed, this, &TTasarim_Form::documentPrinted);
    preview.exec();
}

void TTasarim_Form::IEFileListBox1DblClick()
{
    // Nothing selected or a file gone since the list was filled: an empty report, no error.
    const QString path = selectedPath();
    m_reportPath.clear();
    if (TemplateFile::load(m_report, path))
        m_reportPath = path;
    showReport();
}

void TTasarim_Form::JvBitBtn2Click()
{
    const QString path = selectedPath();
    if (!path.isEmpty() && QFileInfo(path).isFile()) {
        m_reportPath.clear();
        TemplateFile::load(m_report, path);
        m_reportPath = path;
    }
    if (!designerHook()) {
        MessageBoxes::information(this, QStringLiteral("Form tasarımcısı bu sürümde bulunmuyor."));
        return;
    }
    designerHook()(this, m_report, m_reportPath, m_datasets);
    // A copy saved under a new name is listed, and selected, at once; otherwise the line chosen
    // before stays chosen.
    fillList(m_reportPath.isEmpty() ? path : m_reportPath);
}

void TTasarim_Form::showTrainee(int row)
{
    // The grid follows the table's current row, behind the check window.
    if (m_table && row >= 0 && row < m_table->rowCount())
        m_table->setCurrentRow(row);
}

void TTasarim_Form::JvBitBtn1Click()
{
    close();
}

bool TTasarim_Form::eventFilter(QObject *watched, QEvent *event)
{
    // Only the left button opens a template; a double-click of another button does nothing.
    if (watched == IEFileListBox1->viewport() && event->type() == QEvent::MouseButtonDblClick) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            MessageBoxes::runCommand(this, [this] { IEFileListBox1DblClick(); });
        return true;
    }
    // Enter opens the selected template, as a double-click does.
    if (watched == IEFileListBox1 && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            MessageBoxes::runCommand(this, [this] { IEFileListBox1DblClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}
