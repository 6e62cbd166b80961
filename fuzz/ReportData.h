/*
 * Builds a fixed in-memory dataset for the report harnesses: three trainee rows and one account
 * row. The first row fills many fields, including a real JPEG photo, dates and text; the second is
 * explicitly not ticked and holds only a one-letter name; the third holds only its number.
 * datasets() hands out pointers to the member datasets, so this object must outlive every use of
 * them.
 */
#pragma once

// The data the report harnesses prepare templates and expressions over: trainees as an import
// leaves them (dates, a photo, a row never ticked, empty fields) and a centre's account row.

#include "AccountRow.h"
#include "ReportDataset.h"
#include "TraineeTable.h"

#include <QBuffer>
#include <QDate>
#include <QImage>

namespace FuzzSupport {

class ReportData
{
public:
    ReportData()
    {
        using Field = TraineeTable::Field;
        // A 15 by 19 picture of one colour, saved as JPEG at quality 90 into memory, so that RESIM
        // holds real JPEG bytes.
        QImage photo(15, 19, QImage::Format_RGB32);
        photo.fill(QColor(120, 140, 200));
        QByteArray jpeg;
        QBuffer buffer(&jpeg);
        buffer.open(QIODevice::WriteOnly);
        photo.save(&buffer, "JPEG", 90);

        m_table.appendRow({{Field::SIRA, 1},
                           {Field::SEC, true},
                           {Field::RESIM, jpeg},
                           {Field::EGITIMTURU, QStringLiteral("Temel İlk Yardım")},
                           {Field::EGITIMBASTAR, QDate(2026, 11, 16)},
                           {Field::EGITIMBITTAR, QDate(2026, 11, 18)},
                           {Field::TC, QStringLiteral("12345678900")},
                           {Field::ISIM, QStringLiteral("AYŞE YILMAZ")},
                           {Field::SERTIFIKANO, QStringLiteral("S-1")},
                           {Field::VERTARIH, QDate(2026, 11, 18)},
                           {Field::GECTARIH, QDate(2029, 11, 18)},
                           {Field::DOGRULAMAKODU, QStringLiteral("https://dogrula.example/1")},
                           {Field::EGITIMCI, QStringLiteral("Dr. Ali Veli")},
                           {Field::EK1, QStringLiteral("Boş Geldi")}});
        // Explicitly not ticked, and the name is the single dotted capital İ, a case-mapping edge.
        m_table.appendRow({{Field::SIRA, 2}, {Field::SEC, false}, {Field::ISIM, QStringLiteral("İ")}});
        m_table.appendRow({{Field::SIRA, 3}}); // never ticked, every other field empty

        AccountRow row;
        row.setValue(QStringLiteral("KURS_ADI"), QStringLiteral("ORVA İLK YARDIM EĞİTİM MERKEZİ"));
        row.setValue(QStringLiteral("MESUL_MUDUR"), QStringLiteral("Dr. Ayşe Kaya"));
        row.setValue(QStringLiteral("ID"), QStringLiteral("17"));
        m_account.setRow(row);
    }

    ReportDatasets datasets() const { return {&m_trainees, &m_account}; }
    const TraineeDataset &trainees() const { return m_trainees; }

private:
    TraineeTable m_table;
    // m_table is declared before this member, so it already exists when its address is taken; the
    // rows appended in the constructor are seen through that pointer.
    TraineeDataset m_trainees {&m_table};
    AccountDataset m_account;
};

} // namespace FuzzSupport
