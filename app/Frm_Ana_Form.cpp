/*
 * The program's main window, with commands and the logged-in centre on top, the trainee grid in
 * the middle and a status line with trainee counts below. It owns the AccountDatabase and opens it
 * with its initial statement during construction. The account row reaches the centre labels
 * through DataSource2's rowChanged signal and the reports through a provider. The in-memory
 * TraineeTable FDMemTable1 is the shared state: Aktar replaces its rows, the photo import and the
 * crop dialog write to it, and the print dialog reads it. Every command click runs through
 * MessageBoxes::runCommand, and ending the program passes through confirmEnding, both from Kapat
 * and from a window close.
 */
#include "Frm_Ana_Form.h"

#include "AccountDatabase.h"
#include "ColumnMapping.h"
#include "ConnectionSettings.h"
#include "DataFiles.h"
#include "FaceFraming.h"
#include "FileDialogs.h"
#include "FolderPhotoImport.h"
#include "Fonts.h"
#include "FormControls.h"
#include "Frm_About_Form.h"
#include "Frm_Ayarlar_Form.h"
#include "Frm_Resim_Form.h"
#include "Frm_Tasarim_Form.h"
#include "MessageBoxes.h"
#include "OrvaApp.h"
#include "PictureFile.h"
#include "PictureFileDialog.h"
#include "ReportDataset.h"
#include "SpreadsheetImport.h"
#include "StandardLayouts.h"
#include "SvgPictures.h"
#include "TemplateFile.h"
#include "TraineeCarryOver.h"
#include "TraineeGrid.h"
#include "TraineeTable.h"

#include <QCloseEvent>
#include <QDir>
#include <QFileDialog>
#include <QFontMetrics>
#include <QFrame>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QStatusBar>
#include <QStyle>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

// Set by the constructor and cleared by the destructor only while it still points at that form. A
// constructor that throws clears it as well.
TAna_Form *Ana_Form = nullptr;

namespace {

// Client size of the window, used both to centre it on the screen and to size the centre labels.
const QSize clientSize(1021, 615);
// Command buttons: the size of each (wider only for a caption that needs it) and the gap.
const QSize commandSize(75, 65);
constexpr int commandGap = 6;

QFrame *panel(const char *name, QWidget *parent)
{
    auto *frame = new QFrame(parent);
    frame->setObjectName(QLatin1String(name));
    return frame;
}

// What the trainee table holds that no file keeps: the About dialog's update ends the program.
TAbout_Form::UnsavedWork unsavedWork(const TraineeTable &table)
{
    // trainees is the row count, photos counts rows with a non-empty RESIM picture, and ticks
    // counts rows whose SEC is non-null and true. For example, three rows with one photo, SEC true
    // on two and null on the third give {3, 1, 2}.
    TAbout_Form::UnsavedWork work;
    work.trainees = table.rowCount();
    for (int row = 0; row < work.trainees; ++row) {
        const TraineeTable::Record &record = table.record(row);
        work.photos += record.picture(TraineeTable::RESIM).isEmpty() ? 0 : 1;
        work.ticks += !record.isNull(TraineeTable::SEC) && record.boolean(TraineeTable::SEC) ? 1 : 0;
    }
    return work;
}

} // namespace

// Members are built in declaration order, not in the order of this list. ADOQuery1 and DataSource2
// read account, so account must be declared before them. cxGrid1 gets its parent when it is added
// to Panel2's layout.
TAna_Form::TAna_Form(QWidget *parent)
    : QWidget(parent)
    , account(new AccountDatabase(ConnectionSettings::forProgramFolder(OrvaApp::programFolder()),
                                  QStringLiteral("ADOConnection1"), this))
    , ADOQuery1(account->ADOQuery1)
    , DataSource2(account->DataSource2)
    , FDMemTable1(new TraineeTable(this))
    , cxGrid1(new TraineeGrid(FDMemTable1))
    , Panel1(panel("Panel1", this))
    , Panel2(panel("Panel2", this))
    , Panel3(panel("Panel3", this))
    , Edit1(new QLineEdit(Panel1))
    , Label1(FormControls::label("Label1", QStringLiteral("Verilerin Bulunduğu Veri Dosyasını "), {91, 41}, 8, true,
                                 Panel1))
    , Label2(
          FormControls::label("Label2", QStringLiteral("AKTAR Butonuna Basarak Seçiniz."), {91, 60}, 8, true, Panel1))
    , Label3(FormControls::label("Label3", QStringLiteral("Eğt. Merkezi :"), {690, 10}, 8, true, Panel1))
    , Label4(FormControls::label("Label4", QStringLiteral("Mesul Müdür :"), {690, 34}, 8, true, Panel1))
    , cxDBLabel1(new QLabel(Panel1))
    , cxDBLabel2(new QLabel(Panel1))
    , JvBitBtn1(commandButton("JvBitBtn1", QStringLiteral("Ayarlar"), QStringLiteral("ayarlar"), {10, 12}))
    , JvBitBtn2(commandButton("JvBitBtn2", QStringLiteral("Aktar"), QStringLiteral("aktar"), {341, 10}))
    , JvBitBtn8(
          commandButton("JvBitBtn8", QStringLiteral("Fotoğrafları Yükle"), QStringLiteral("fotograflar"), {422, 10}))
    , JvBitBtn7(commandButton("JvBitBtn7", QStringLiteral("Sertifika Yaz"), QStringLiteral("sertifika"), {422, 10}))
    , JvBitBtn4(commandButton("JvBitBtn4", QStringLiteral("Bilgi"), QStringLiteral("bilgi"), {503, 10}))
    , JvBitBtn5(commandButton("JvBitBtn5", QStringLiteral("Kapat"), QStringLiteral("kapat"), {584, 10}))
    , OpenDialog1(new QFileDialog(this))
    , frxDBDataset1(new TraineeDataset(FDMemTable1, this))
    , frxDBDataset2(new AccountDataset(this))
    , OpenDialog2(new QFileDialog(this))
    , OpenPictureDialog1(new PictureFileDialog(this))
    , statusLine(new QStatusBar(Panel3))
    , traineeCounts(new QLabel(statusLine))
{
    setObjectName(QStringLiteral("Ana_Form"));
    setWindowTitle(caption());
    setFont(Fonts::designFont(QStringLiteral("Tahoma"), 8));
    // Published before the account opens, because opening may throw and must then clear it again.
    Ana_Form = this;

    Panel1->setFixedHeight(91);
    Panel3->setFixedHeight(39);
    auto *gridLayout = new QVBoxLayout(Panel2);
    gridLayout->setContentsMargins(9, 15, 9, 15);
    gridLayout->setSpacing(0);
    gridLayout->addWidget(cxGrid1);

    auto *panels = new QVBoxLayout(this);
    panels->setContentsMargins(0, 0, 0, 0);
    panels->setSpacing(0);
    panels->addWidget(Panel1);
    panels->addWidget(Panel2, 1);
    panels->addWidget(Panel3);

    statusLine->setObjectName(QStringLiteral("statusLine"));
    statusLine->setSizeGripEnabled(false);
    traineeCounts->setObjectName(QStringLiteral("traineeCounts"));
    statusLine->addPermanentWidget(traineeCounts);
    auto *statusLayout = new QVBoxLayout(Panel3);
    statusLayout->setContentsMargins(9, 0, 9, 0);
    statusLayout->addWidget(statusLine);
    // These four signals cover every change to the table's rows and values. The direct call fills
    // the label for the empty table.
    connect(FDMemTable1, &TraineeTable::modelReset, this, &TAna_Form::showTraineeCounts);
    connect(FDMemTable1, &TraineeTable::rowsInserted, this, &TAna_Form::showTraineeCounts);
    connect(FDMemTable1, &TraineeTable::rowsRemoved, this, &TAna_Form::showTraineeCounts);
    connect(FDMemTable1, &TraineeTable::dataChanged, this, &TAna_Form::showTraineeCounts);
    showTraineeCounts();

    // The commands from "Aktar" on stand in a row, "Fotoğrafları Yükle" after the import it
    // follows; the centre's labels come after the last, each caption above its value, so that
    // the centre's name keeps the width of the panel's rest.
    int left = JvBitBtn2->x();
    // Only the commands from Aktar on are laid out here, and JvBitBtn1 keeps (10, 12). If each
    // button were 75 wide, starting at 341 they would stand at 341, 422, 503, 584 and 665, leaving
    // left at 746.
    for (QToolButton *button : {JvBitBtn2, JvBitBtn8, JvBitBtn7, JvBitBtn4, JvBitBtn5}) {
        button->move(left, button->y());
        left += button->width() + commandGap;
    }
    // With left at 746, the values get 1021 - 746 - 4 = 271 pixels.
    const int valueWidth = clientSize.width() - left - 4;
    Label3->move(left, 8);
    Label4->move(left, 46);
    cxDBLabel1->setObjectName(QStringLiteral("cxDBLabel1"));
    cxDBLabel1->setGeometry(left, 24, valueWidth, 17);
    cxDBLabel2->setObjectName(QStringLiteral("cxDBLabel2"));
    cxDBLabel2->setGeometry(left, 62, valueWidth, 17);
    connect(DataSource2, &AccountDataSource::rowChanged, this, &TAna_Form::showAccount);
    // The provider reads the row each time it is asked, so reports always get the account as it is
    // when they are printed.
    frxDBDataset2->setProvider([this] { return DataSource2->row(); });

    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setGeometry(91, 15, 244, 21);
    // Only the import writes this field, with the path of the workbook it read.
    Edit1->setReadOnly(true);

    // The tab order differs from the row on screen: Sertifika Yaz (JvBitBtn7) comes after Kapat
    // and just before the grid.
    setTabOrder(Edit1, JvBitBtn1);
    setTabOrder(JvBitBtn1, JvBitBtn2);
    setTabOrder(JvBitBtn2, JvBitBtn8);
    setTabOrder(JvBitBtn8, JvBitBtn4);
    setTabOrder(JvBitBtn4, JvBitBtn5);
    setTabOrder(JvBitBtn5, JvBitBtn7);
    setTabOrder(JvBitBtn7, cxGrid1->view());
    Edit1->setFocus();

    connect(JvBitBtn1, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn1Click(); }); });
    OpenDialog1->setObjectName(QStringLiteral("OpenDialog1"));
    connect(JvBitBtn2, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn2Click(); }); });
    OpenDialog2->setObjectName(QStringLiteral("OpenDialog2"));
    connect(JvBitBtn8, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn8Click(); }); });
    connect(JvBitBtn4, &QToolButton::clicked, this, [this] {
        MessageBoxes::runCommand(
            this, [this] { TAbout_Form::execute(this, filesInUse(), [this] { return unsavedWork(*FDMemTable1); }); });
    });
    connect(JvBitBtn5, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn5Click(); }); });
    connect(JvBitBtn7, &QToolButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { JvBitBtn7Click(); }); });
    connect(cxGrid1, &TraineeGrid::photoRequested, this,
            [this] { MessageBoxes::runCommand(this, [this] { cxGrid1DBTableView1CellDblClick(); }); });

    // Centred on the screen when first shown; on a screen smaller than the window the caption
    // stays on screen so that the window can still be moved.
    resize(clientSize);
    if (const QScreen *screen = this->screen()) {
        const QRect available = screen->availableGeometry();
        // The window is centred in the available area, and negative offsets are clamped to the
        // area's corner. On 1366 by 728 it is placed at (172, 56). On 800 by 600 the centred
        // offsets (-110, -7) become (0, 0).
        QRect placed = QStyle::alignedRect(Qt::LeftToRight, Qt::AlignCenter, clientSize, available);
        placed.moveTopLeft(QPoint(qMax(placed.left(), available.left()), qMax(placed.top(), available.top())));
        setGeometry(placed);
    }

    // Opening may throw. The global is cleared first so that it never points at a form that was
    // never finished, then the exception goes on to the caller.
    try {
        account->openWithInitialStatement();
    } catch (...) {
        Ana_Form = nullptr;
        throw;
    }
}

TAna_Form::~TAna_Form()
{
    // A later form may already have taken the global over, so it is cleared only while it still
    // points here.
    if (Ana_Form == this)
        Ana_Form = nullptr;
}

void TAna_Form::showAccount()
{
    const AccountRow row = DataSource2->row();
    // KURS_ADI is the centre's name and MESUL_MUDUR the responsible manager, both taken from the
    // logged-in account row.
    cxDBLabel1->setText(row.value(QStringLiteral("KURS_ADI")));
    cxDBLabel2->setText(row.value(QStringLiteral("MESUL_MUDUR")));
    // A name longer than the panel is read in full from its tooltip.
    cxDBLabel1->setToolTip(cxDBLabel1->text());
    cxDBLabel2->setToolTip(cxDBLabel2->text());
}

QString TAna_Form::caption()
{
    return QStringLiteral("Orva Zidizi Yazdırma Program V.:1.1");
}

QToolButton *TAna_Form::commandButton(const char *name, const QString &caption, const QString &icon, QPoint position)
{
    auto *button = new QToolButton(Panel1);
    button->setObjectName(QLatin1String(name));
    button->setFont(Fonts::designFont(QStringLiteral("Tahoma"), 9));
    button->setText(caption);
    button->setIcon(SvgPictures::icon(QStringLiteral(":/icons/%1.svg").arg(icon), 32));
    button->setIconSize(QSize(32, 32));
    button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    button->setCursor(Qt::PointingHandCursor);
    button->setFocusPolicy(Qt::StrongFocus);
    // Wider than the others only when the caption needs it: the style's padding and border
    // take 8 pixels.
    const int captionWidth = QFontMetrics(button->font()).horizontalAdvance(caption) + 8 + 2;
    button->setGeometry(QRect(position, QSize(std::max(commandSize.width(), captionWidth), commandSize.height())));
    return button;
}

void TAna_Form::JvBitBtn1Click()
{
    // The dialog frees itself when it closes; nothing of it outlives that but the files.
    Ayarlar_Form = new TAyarlar_Form(this, account);
    Ayarlar_Form->exec();
}

void TAna_Form::JvBitBtn2Click()
{
    OpenDialog1->setWindowTitle(QStringLiteral("Excel Veri Dosyası Seçimi"));
    OpenDialog1->setFileMode(QFileDialog::ExistingFile);
    OpenDialog1->setAcceptMode(QFileDialog::AcceptOpen);
    // Qt's own dialog, the same on every desktop, with the filters' captions shown as written.
    OpenDialog1->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::HideNameFilterDetails);
    OpenDialog1->setDefaultSuffix(QStringLiteral("xls"));
    const QString excelFiles = QStringLiteral(" Excel Dosyaları (*.xls*)");
    // Qt reads the last parenthesised group as the patterns. "*" therefore lists every file,
    // including names without a dot, while "(*.*)" stays part of the caption.
    OpenDialog1->setNameFilters({QStringLiteral("Tüm Dosyalar (*.*) (*)"), excelFiles});
    OpenDialog1->selectNameFilter(excelFiles);
    const QString workbook = FileDialogs::choose(*OpenDialog1, FileDialogs::Kind::Workbook);
    // Empty when the operator cancels the dialog, and then nothing changes.
    if (workbook.isEmpty())
        return;
    // Kept because the import's callback overwrites Edit1 while it reads. Choosing Vazgeç
    // afterwards puts this text back.
    const QString pathShown = Edit1->text();
    // The class on screen stays as it is until the new one is read in full: an import that
    // fails leaves rows, photos, ticks and the current row untouched.
    TraineeTable imported;
    // The rows are read into a separate table. If run throws, the exception leaves this method
    // before FDMemTable1 is touched.
    SpreadsheetImport::run(imported, workbook, ColumnMapping::defaultPath(),
                           [this](const QString &path) { Edit1->setText(QDir::toNativeSeparators(path)); });

    // Photos and ticks are the operator's work of hours and live in no file: before the new
    // rows replace them, the operator chooses whether they move over by T.C. Kimlik No.
    const TraineeCarryOver::Plan plan = TraineeCarryOver::plan(*FDMemTable1, imported);
    bool carried = false;
    // The question is asked only when there is work to lose. A table without photos or ticks is
    // replaced directly.
    if (plan.rowsWithWork > 0) {
        const int movable = int(plan.moves.size());
        QString text = QStringLiteral("Tabloda %1 kursiyerin %2 fotoğrafı ve %3 işareti var; yeni aktarım tabloyu "
                                      "baştan dolduracak.\n\nFotoğraf ve işaretler, T.C. Kimlik No'su aynı olan yeni "
                                      "satırlara taşınsın mı? %4 kursiyerinki taşınabilir")
                           .arg(plan.rowsWithWork)
                           .arg(plan.photos)
                           .arg(plan.ticks)
                           .arg(movable);
        if (!plan.left.isEmpty())
            text += QStringLiteral("; %1 kursiyerinki taşınamaz (T.C. Kimlik No'su değişmiş, yeni listede yok ya da "
                                   "birden çok satırda); listesi kutunun ayrıntılarında.")
                        .arg(plan.left.size());
        else
            text += QLatin1Char('.');
        // T.C. ile Taşı is the default answer, and the full list of rows that cannot move goes
        // into the box's details.
        const auto answer = MessageBoxes::ask(this, QStringLiteral("Aktar"), text,
                                              {{QMessageBox::Yes, QStringLiteral("T.C. ile Taşı")},
                                               {QMessageBox::No, QStringLiteral("Boş Başla")},
                                               {QMessageBox::Cancel, QStringLiteral("Vazgeç")}},
                                              QMessageBox::Yes, TraineeCarryOver::leftList(plan));
        if (answer == QMessageBox::Cancel) {
            Edit1->setText(pathShown);
            return;
        }
        // Boş Başla skips the transfer, and the new rows replace everything.
        if (answer == QMessageBox::Yes) {
            TraineeCarryOver::apply(plan, *FDMemTable1, imported);
            carried = true;
        }
    }
    // The current table only changes here, after the import has been read in full and the question
    // has been answered.
    FDMemTable1->takeRows(imported);

    QString report = SpreadsheetImport::successMessage();
    // cutCount counts the cells whose text was shortened to fit its field. The report mentions
    // them only when there is at least one.
    if (const int cut = FDMemTable1->cutCount(); cut > 0)
        report += QStringLiteral("\n\n%1 hücredeki metin alanının boyundan uzundu ve kısaltıldı; bu hücreler tam "
                                 "yazdırılmaz.")
                      .arg(cut);
    if (carried) {
        report += QStringLiteral("\n\nFotoğraf ve işaretler %1 kursiyere taşındı.").arg(plan.moves.size());
        if (!plan.left.isEmpty()) {
            // The box stays on the screen: a long list is cut here, whole in the question's details.
            constexpr int shownLines = 15;
            QStringList lines = TraineeCarryOver::leftList(plan).split(QLatin1Char('\n'));
            const int more = int(lines.size()) - shownLines;
            // With 20 rows that cannot move, the report shows the first 15 lines and "… ve 5
            // kursiyer daha.".
            if (more > 0) {
                lines = lines.mid(0, shownLines);
                lines.append(QStringLiteral("… ve %1 kursiyer daha.").arg(more));
            }
            report +=
                QStringLiteral(" Taşınamayan %1 kursiyer:\n").arg(plan.left.size()) + lines.join(QLatin1Char('\n'));
        }
    }
    MessageBoxes::information(this, report);
}

void TAna_Form::JvBitBtn8Click()
{
    // Photos are matched to trainee rows, so the folder dialog is not even opened for an empty
    // table.
    if (FDMemTable1->rowCount() == 0) {
        MessageBoxes::information(this,
                                  QStringLiteral("Fotoğraflar kursiyer satırlarına eşleştirilir: önce kursiyerleri "
                                                 "\"Aktar\" ile aktarınız."));
        return;
    }
    OpenDialog2->setWindowTitle(QStringLiteral("Fotoğraf Klasörü Seçimi"));
    OpenDialog2->setFileMode(QFileDialog::Directory);
    OpenDialog2->setAcceptMode(QFileDialog::AcceptOpen);
    OpenDialog2->setOptions(QFileDialog::DontUseNativeDialog | QFileDialog::ShowDirsOnly);
    const QString folder = FileDialogs::choose(*OpenDialog2, FileDialogs::Kind::PhotoFolder);
    if (folder.isEmpty())
        return;
    // The photo import writes its pictures into FDMemTable1's rows.
    FolderPhotoImport::run(FDMemTable1, folder, this);
}

void TAna_Form::JvBitBtn5Click()
{
    // confirmEnding is only consulted after the operator answers yes to leaving.
    if (MessageBoxes::question(this, QStringLiteral("Kapat"),
                               QStringLiteral("Programdan Çıkmak İstediğinizden Emin Misiniz?"))
        && confirmEnding())
        OrvaApp::terminate();
}

bool TAna_Form::confirmEnding()
{
    const TAbout_Form::UnsavedWork work = unsavedWork(*FDMemTable1);
    // The rows alone don't stop the program, since the workbook still holds them. Only photos and
    // ticks, which no file keeps, bring up the warning.
    if (work.photos == 0 && work.ticks == 0)
        return true;
    return MessageBoxes::question(
        this, QStringLiteral("Kapat"),
        QStringLiteral("Aktarılan sınıf (%1 kursiyer), %2 fotoğraf ve %3 işaret hiçbir dosyaya kaydedilmedi; program "
                       "kapanınca kaybolacak.\n\nProgram yine de kapatılsın mı? \"Hayır\" ile her şey olduğu gibi "
                       "kalır.")
            .arg(work.trainees)
            .arg(work.photos)
            .arg(work.ticks),
        QMessageBox::Warning);
}

// Called from the table's signals, so the counts follow every import, tick and photo.
void TAna_Form::showTraineeCounts()
{
    const TAbout_Form::UnsavedWork counts = unsavedWork(*FDMemTable1);
    traineeCounts->setText(QStringLiteral("Kursiyer: %1   İşaretli: %2   Fotoğraflı: %3")
                               .arg(counts.trainees)
                               .arg(counts.ticks)
                               .arg(counts.photos));
}

void TAna_Form::showStatusMessage(const QString &message)
{
    // The message disappears after 8000 ms, while the counts stay as a permanent widget.
    statusLine->showMessage(message, 8000);
}

QList<QPair<QString, QString>> TAna_Form::filesInUse() const
{
    // The column settings always come first. Then comes either the embedded account database file
    // or the connection file, and finally the template folders joined by "; ".
    QList<QPair<QString, QString>> files = {{QStringLiteral("Sütun ayarları"), ColumnMapping::defaultPath()}};
    const ConnectionSettings &database = account->settings();
    if (database.embedded)
        files.append({QStringLiteral("Hesap veritabanı"), database.file});
    else
        files.append({QStringLiteral("Bağlantı dosyası"), database.sourcePath});
    files.append({QStringLiteral("Şablonlar"), DataFiles::folders().join(QStringLiteral("; "))});
    return files;
}

QList<const ReportDataset *> TAna_Form::reportDatasets() const
{
    return {frxDBDataset1, frxDBDataset2};
}

void TAna_Form::JvBitBtn7Click()
{
    auto *chooser = new TTasarim_Form(reportDatasets(), this);
    chooser->setTraineeTable(FDMemTable1);
    // Messages about printed documents go to the status line for 8 seconds.
    connect(chooser, &TTasarim_Form::documentPrinted, this, &TAna_Form::showStatusMessage);
    chooser->exec();
}

void TAna_Form::cxGrid1DBTableView1CellDblClick()
{
    // Nothing happens when the dialog is cancelled or accepted with no file.
    if (OpenPictureDialog1->exec() != QDialog::Accepted || OpenPictureDialog1->selectedFiles().isEmpty())
        return;
    // Read before the crop dialog exists: a file that is no picture ends here with its name.
    const QImage picture = PictureFile::load(OpenPictureDialog1->selectedFiles().constFirst());
    auto *dialog = new TResim_Form(FDMemTable1, this);
    // The crop dialog opens with the frame FaceFraming proposes for the picture, and it writes its
    // result into FDMemTable1.
    dialog->setPicture(picture, FaceFraming::propose(picture).frame);
    dialog->exec();
}

const ReportTemplate &TAna_Form::standardDesign(int index) const
{
    // Each standard layout is loaded from the program folder on its first request and cached. The
    // slot is filled only after the load returns, so a load that throws leaves it empty and the
    // next call tries again.
    std::optional<ReportTemplate> &design = m_standardDesigns.at(size_t(index));
    if (!design) {
        ReportTemplate loaded;
        const QString file = StandardLayouts::fileName(StandardLayouts::all().at(index));
        TemplateFile::load(loaded, QDir(OrvaApp::programFolder()).filePath(file));
        design = std::move(loaded);
    }
    return *design;
}

void TAna_Form::closeEvent(QCloseEvent *event)
{
    // Declining the warning ignores the event, so the window stays open with everything as it was.
    if (!confirmEnding()) {
        event->ignore();
        return;
    }
    event->accept();
    OrvaApp::terminate();
}
