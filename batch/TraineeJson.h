#pragma once

#include <QByteArray>

#include <functional>

class TraineeTable;

namespace TraineeJson {

// The table as a UTF-8 JSON array, one object per row on a line of its own, the fields under
// their names in table order: SIRA a number, SEC true/false, RESIM the photo's byte count,
// dates YYYY-MM-DD, texts as strings, an empty field null.
QByteArray write(const TraineeTable &table);
// The same handed to SINK piece by piece, for a table too long to hold twice. A piece lasts
// only as long as the call: the sink copies what it keeps.
void write(const TraineeTable &table, const std::function<void(const QByteArray &)> &sink);

} // namespace TraineeJson
