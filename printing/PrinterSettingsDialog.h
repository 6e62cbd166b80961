#pragma once

#include <QDialog>
#include <QPointF>
#include <QSizeF>

class QComboBox;
class QDoubleSpinBox;
class QPrinter;
class QPushButton;

// "Yazıcı Ayarları", from the preview: the offset of each printer (by name) and its
// calibration page. Offsets are saved on "Tamam" and apply to printing only.
class PrinterSettingsDialog : public QDialog
{
    Q_OBJECT

public:
    // SHEET is the size of the report's first page: the calibration page prints on that paper,
    // upright, the way the offsets are read whatever the orientation of the pages.
    explicit PrinterSettingsDialog(QSizeF sheet, QWidget *parent = nullptr);

    QString printerName() const;
    QPointF offset() const;

    // Prints the calibration page on PRINTER with the offset as entered (saved or not).
    void printCalibrationPage(QPrinter &printer);

    QComboBox *printerBox;
    QDoubleSpinBox *horizontalOffset;
    QDoubleSpinBox *verticalOffset;
    QPushButton *calibrationButton;

private:
    void showSavedOffset();
    void printCalibrationOnChosenPrinter();

    QSizeF m_sheet;
};
