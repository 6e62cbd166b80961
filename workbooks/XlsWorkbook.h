#pragma once

#include "Workbook.h"

// Binary Excel 97-2003 workbooks (.xls, BIFF8), read record by record from the compound
// file's workbook stream. Also recognises a password-protected Office Open XML workbook,
// which is stored as an encrypted compound file.
std::unique_ptr<Workbook> openXlsWorkbook(const QString &path);
