#pragma once

#include <QString>

// The hash stored in KIMLIK_LISANS.PASS: the MD5 digest of the password's UTF-16 code units,
// each taken as one byte (below 0x80 as it is, any other as '?'), written as 32 capital
// hexadecimal digits. The stored hashes of every centre depend on exactly this rule.
QString PasswordHash(const QString &password);
