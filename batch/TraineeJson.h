#pragma once

#include "TraineeTable.h"

#include <QByteArray>

#include <functional>
#include <memory>

namespace TraineeJson {

// The table as a UTF-8 JSON array, one object per row on a line of its own, the fields under
// their names in table order: SIRA a number, SEC true/false, RESIM the photo's byte count,
// dates YYYY-MM-DD, texts as strings, an empty field null.
QByteArray write(const TraineeTable &table);
// The same handed to SINK piece by piece, for a table too long to hold twice. A piece lasts
// only as long as the call: the sink copies what it keeps.
void write(const TraineeTable &table, const std::function<void(const QByteArray &)> &sink);

// The same array written row by row as the rows come, for rows that need not be held at all:
// add() each row, then finish(). The bytes are those write() gives for a table of those rows.
class Writer
{
public:
    explicit Writer(std::function<void(const QByteArray &)> sink);
    ~Writer();
    Writer(const Writer &) = delete;
    Writer &operator=(const Writer &) = delete;

    void add(const TraineeTable::Record &record);
    // Closes the array and hands out what is left; nothing may be added after it.
    void finish();

    class Output; // the bytes on their way to the sink

private:
    std::function<void(const QByteArray &)> m_sink;
    std::unique_ptr<Output> m_out;
    bool m_empty = true;
};

} // namespace TraineeJson
