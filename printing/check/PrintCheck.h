#pragma once

#include "PreparedReport.h"
#include "ReportDataset.h"

#include <QList>
#include <QString>

// What would go wrong on paper, found before anything is printed: the prepared pages are
// checked against the trainees and the centre's row they were prepared from.
struct PrintProblem
{
    enum class Kind {
        MissingPhoto, // a photo box and no photo
        UnreadablePhoto, // photo bytes that are no picture
        TextOverflow, // a text that runs out of its box, shrunk or not
        DenseQrCode, // modules too small to scan reliably
        EmptyQrCode, // a QR box with nothing to encode
        InvalidIdentityNumber, // T.C. Kimlik No: length, leading 0, check digits
        DatesOutOfOrder,
        EmptyDate,
        EmptyName,
        EmptyCertificateNumber,
        DuplicateCertificateNumber,
        EmptyCentreField, // the centre's name or manager, printed on every document
        NothingPrinted, // a band over the trainees that prints no row (nobody ticked): a blank sheet
        TextCut, // a printed text cut to its field's size when it was imported
        DuplicateIdentityNumber, // one T.C. Kimlik No on two printed trainees
    };

    Kind kind;
    int row = -1; // the trainee table's row; -1 for what concerns every document
    QString number; // the trainee's SIRA as shown in the table; empty when row is -1
    QString name; // the trainee's ISIM
    // What the operator calls the field: the grid's caption (T.C. KİMLİK NO, RESİM, …), the
    // settings' label of a centre field, or, for an object without a field, what it shows.
    QString field;
    QString message; // what is wrong, in the operator's words
};

namespace PrintCheck {

// The smallest QR module that scans reliably from a printed card, millimetres.
constexpr double minimumQrModule = 0.4;

// Every problem of PREPARED, the pages of DESIGN over DATASETS: per printed trainee (each once,
// however many bands show them), in printing order, after those that concern every document
// (a band of DESIGN over a dataset that printed no row comes first). Only the fields the
// template prints are checked, and of these the texts cut at import. Duplicate certificate and
// identity numbers are counted over the printed rows alone.
QList<PrintProblem> run(const ReportTemplate &design, const PreparedReport &prepared, const ReportDatasets &datasets);

// The same for pages whose design is not at hand: a band that printed no row goes unnoticed.
QList<PrintProblem> run(const PreparedReport &report, const ReportDatasets &datasets);

// What the operator calls FIELD, "frxDBDataset1.TC" or a bare "TC": the grid's caption of a
// trainee field, the settings' label of a centre field, FIELD's own name for any other.
QString fieldCaption(const QString &field);

// What is wrong with a T.C. Kimlik No, empty when nothing is: 11 digits, the first not 0, the
// 10th digit ((d1+d3+d5+d7+d9)×7 − (d2+d4+d6+d8)) mod 10, the 11th (d1+…+d10) mod 10.
QString identityNumberProblem(const QString &number);

// FIRST9, nine digits, followed by its two check digits: a T.C. Kimlik No that passes the rule
// above when FIRST9 does not start with 0. Empty when FIRST9 is not nine digits.
QString withCheckDigits(QStringView first9);

// The longest prefix of TEXT, in characters, whose QR code keeps modules of at least
// minimumQrModule in a box WIDTH millimetres wide; 0 when not even one character does.
int longestQrText(const QString &text, double width);

// The problems as tab-separated lines under a header: "Sıra", "Ad Soyad", "Alan", "Sorun".
QString toText(const QList<PrintProblem> &problems);

} // namespace PrintCheck
