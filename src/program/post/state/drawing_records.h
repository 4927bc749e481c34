// The records of an open drawing taken in order where they stand, read from the file in pieces
// of many records into one buffer: the post reads its working drawing whole twice (what the
// preparation passes may act on, then every element). A buffer that is used again stays in the
// processor's cache and costs no page mapping; mapping the file window by window cost more in
// page tables and misses than all the rest of the reading.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>

#include "drawing/drawing_file.h"

namespace tarnivex {

class DrawingRecords {
public:
    // Records read from the file at once.
    static constexpr std::int32_t kPieceRecords = 256;

    // `drawing` open for reading; it stays open for the records that cannot be read in pieces.
    explicit DrawingRecords(DrawingFile& drawing);
    ~DrawingRecords();
    DrawingRecords(const DrawingRecords&) = delete;
    DrawingRecords& operator=(const DrawingRecords&) = delete;

    // Record `number`'s bytes, valid until the next call; null, with the drawing's Error() set,
    // for a record not on the file.
    const char* Bytes(std::int32_t number);
    // The same, decoded.
    bool Read(std::int32_t number, DrawingEntity& entity);
    // True when the records are read in pieces.
    bool InPieces() const { return file_ != nullptr; }

private:
    // Reads the piece that begins at record `number`; false when it cannot be read whole.
    bool ReadPiece(std::int32_t number);

    DrawingFile& drawing_;
    std::FILE* file_ = nullptr;
    std::unique_ptr<char[]> piece_;
    std::int32_t first_ = 0, count_ = 0;  // the records in the piece
    std::int64_t position_ = -1;          // where the file stands, -1: not known
};

}  // namespace tarnivex
