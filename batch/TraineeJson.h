#pragma once

#include <QByteArray>

class TraineeTable;

namespace TraineeJson {

// The table as a UTF-8 JSON array, one object per row on a line of its own, the fields under
// their names in table order: SIRA a number, SEC true/false, RESIM the photo's byte count,
// dates YYYY-MM-DD, texts as strings, an empty field null.
QByteArray write(const TraineeTable &table);

} // namespace TraineeJson
