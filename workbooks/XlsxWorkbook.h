#pragma once

#include "Workbook.h"

class ZipArchive;

// Office Open XML workbooks (.xlsx, .xlsm), streamed from their zip archive.
std::unique_ptr<Workbook> openXlsxWorkbook(std::unique_ptr<ZipArchive> archive);
