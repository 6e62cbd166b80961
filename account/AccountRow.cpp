/*
 * Supplies the account query's column names in order, as one list built on the first call and then
 * shared by reference with every caller.
 */
#include "AccountRow.h"

const QStringList &AccountRow::fieldNames()
{
    static const QStringList names = {
        QStringLiteral("ID"),          QStringLiteral("USER_NAME"),   QStringLiteral("PASS"),
        QStringLiteral("MESUL_MUDUR"), QStringLiteral("ADRES"),       QStringLiteral("TELEFON"),
        QStringLiteral("IL_SAG_MUD1"), QStringLiteral("IL_SAG_MUD2"), QStringLiteral("IL_SAG_MUD3"),
        QStringLiteral("MAIL_ADRESS"), QStringLiteral("KURS_ADI")};
    return names;
}
