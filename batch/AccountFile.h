#pragma once

#include "AccountRow.h"

#include <QString>

namespace AccountFile {

// The centre's account row from a JSON file: one object whose keys are account fields (ID,
// USER_NAME, PASS, MESUL_MUDUR, ADRES, TELEFON, IL_SAG_MUD1, IL_SAG_MUD2, IL_SAG_MUD3,
// MAIL_ADRESS, KURS_ADI; any letter case) and whose values are texts. A number is read as its
// digits, null as empty text, a missing field as empty text. Throws OrvaError naming the file
// (and the line for a syntax error, the field for a wrong value or an unknown key).
AccountRow read(const QString &path);

} // namespace AccountFile
