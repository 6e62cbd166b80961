/*
 * Edits the shift remembered for one printer. The printer's name, chosen or typed, loads its saved
 * offset into two millimetre boxes, and Tamam writes the boxes back through PrinterOffsets. The
 * calibration button prints a page to that printer with the offset as it stands in the boxes,
 * unsaved, so values can be tried before they are kept. The sheet is held upright throughout,
 * matching how PrinterOffsets reads an offset.
 */
#include "PrinterSettingsDialog.h"

#include "CalibrationPage.h"
#include "MessageBoxes.h"
#include "OrvaError.h"
#include "PrinterOffsets.h"
#include "QtTranslation.h"
#include "ReportPrinting.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPrinterInfo>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The box's range, step and single decimal match PrinterOffsets' limit and 0.1 mm step, so a shown
// value is one that saving keeps unchanged.
QDoubleSpinBox *offsetBox(const char *name, QWidget *parent)
{
    auto *box = new QDoubleSpinBox(parent);
    box->setObjectName(QLatin1String(name));
    box->setRange(-PrinterOffsets::limit, PrinterOffsets::limit);
    box->setSingleStep(PrinterOffsets::step);
    box->setDecimals(1);
    box->setSuffix(QStringLiteral(" mm"));
    box->setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));
    return box;
}

} // namespace

// The sheet is stored portrait: a 297 × 210 size given in landscape becomes 210 × 297.
PrinterSettingsDialog::PrinterSettingsDialog(QSizeF sheet, QWidget *parent)
    : QDialog(parent)
    , printerBox(new QComboBox(this))
    , horizontalOffset(offsetBox("horizontalOffset", this))
    , verticalOffset(offsetBox("verticalOffset", this))
    , calibrationButton(new QPushButton(QStringLiteral("Kalibrasyon Sayfası Yazdır"), this))
    , m_sheet(sheet.width() > sheet.height() ? sheet.transposed() : sheet)
{
    setObjectName(QStringLiteral("PrinterSettingsDialog"));
    setWindowTitle(QStringLiteral("Yazıcı Ayarları"));
    // Millimetres with the decimal comma, whatever the system's language.
    setLocale(QLocale(QLocale::Turkish, QLocale::Turkey));

    printerBox->setObjectName(QStringLiteral("printerBox"));
    // A printer added later, or one this computer lists under another name, can be typed in.
    printerBox->setEditable(true);
    // The default printer is chosen before currentTextChanged is connected, so the explicit
    // showSavedOffset call at the end of the constructor is what loads its offset.
    printerBox->addItems(QPrinterInfo::availablePrinterNames());
    const QString preferred = QPrinterInfo::defaultPrinterName();
    if (!preferred.isEmpty())
        printerBox->setCurrentText(preferred);
    calibrationButton->setObjectName(QStringLiteral("calibrationButton"));

    auto *hint =
        new QLabel(QStringLiteral("Baskıyı bu yazıcıda kaydırır: artı değer sağa ve aşağı, eksi değer sola ve yukarı, "
                                  "kâğıt dik tutulduğunda (yatay sayfalarda da).\n"
                                  "Yalnızca yazıcıya gönderilen sayfalara uygulanır; önizleme ve PDF değişmez."),
                   this);
    hint->setObjectName(QStringLiteral("offsetHint"));
    hint->setWordWrap(true);

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Yazıcı"), printerBox);
    form->addRow(QStringLiteral("Yatay kaydırma"), horizontalOffset);
    form->addRow(QStringLiteral("Dikey kaydırma"), verticalOffset);

    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("buttons"));
    buttons->button(QDialogButtonBox::Ok)->setText(QStringLiteral("Tamam"));
    buttons->button(QDialogButtonBox::Cancel)->setText(QtTranslation::cancelWord);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(hint);
    layout->addWidget(calibrationButton, 0, Qt::AlignLeft);
    layout->addWidget(buttons);

    // Every change of the text, including each keystroke while a name is typed, reloads that
    // name's saved offset and overwrites any unsaved values in the boxes.
    connect(printerBox, &QComboBox::currentTextChanged, this, [this] { showSavedOffset(); });
    connect(calibrationButton, &QPushButton::clicked, this,
            [this] { MessageBoxes::runCommand(this, [this] { printCalibrationOnChosenPrinter(); }); });
    // A missing name or a failing save throws before accept, so the dialog stays open with the
    // operator's values.
    connect(buttons, &QDialogButtonBox::accepted, this, [this] {
        MessageBoxes::runCommand(this, [this] {
            if (printerName().isEmpty())
                throw OrvaError(QStringLiteral("Kaydırmanın kaydedileceği yazıcı seçilmedi."));
            PrinterOffsets::save(printerName(), offset());
            accept();
        });
    });
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    showSavedOffset();
}

QString PrinterSettingsDialog::printerName() const
{
    // Trimmed, so a name made only of spaces counts as none, and surrounding spaces never reach
    // the settings key.
    return printerBox->currentText().trimmed();
}

QPointF PrinterSettingsDialog::offset() const
{
    // Normalised again, so what is saved or printed is on the 0.1 mm step within ±10 mm whatever
    // the boxes hold.
    return PrinterOffsets::normalised(QPointF(horizontalOffset->value(), verticalOffset->value()));
}

void PrinterSettingsDialog::showSavedOffset()
{
    // When nothing was saved, or the settings file cannot be read, both boxes show 0.
    const QPointF saved = PrinterOffsets::load(printerName());
    horizontalOffset->setValue(saved.x());
    verticalOffset->setValue(saved.y());
}

void PrinterSettingsDialog::printCalibrationPage(QPrinter &printer)
{
    PreparedReport page;
    // The offset is both handed to the page's builder and applied by ReportPrinting when printing.
    page.pages.push_back(CalibrationPage::build(m_sheet, printerName(), offset()));
    printer.setDocName(QStringLiteral("Yazıcı Kalibrasyon Sayfası"));
    ReportPrinting::print(printer, page, offset());
}

void PrinterSettingsDialog::printCalibrationOnChosenPrinter()
{
    if (printerName().isEmpty())
        throw OrvaError(QStringLiteral("Kalibrasyon sayfası için yazıcı seçilmedi."));
    // A QPrinter given a name the system does not know is not valid, so an unknown typed name
    // stops here, with the name in the error, before any page is built.
    QPrinter printer(QPrinter::HighResolution);
    printer.setPrinterName(printerName());
    if (!printer.isValid())
        throw OrvaError(QStringLiteral("Yazıcı bulunamadı: %1.").arg(printerName()));
    printCalibrationPage(printer);
    // The message follows only a print call that returned without throwing.
    MessageBoxes::information(this, QStringLiteral("Kalibrasyon sayfası %1 yazıcısına gönderildi.").arg(printerName()));
}
