#pragma once

#include "Workbook.h"

class ZipArchive;

// OpenDocument spreadsheets (.ods), streamed from their zip archive.
std::unique_ptr<Workbook> openOdsWorkbook(std::unique_ptr<ZipArchive> archive);
