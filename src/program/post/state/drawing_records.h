// The records of an open drawing taken in order where they stand, in a window of the file mapped
// into memory: the post reads its working drawing whole twice (what the preparation passes may
// act on, then every element), and copying it through the file's buffers each time cost more
// than all the rest of the reading.
#pragma once

#include <cstdint>

#include "drawing/drawing_file.h"
#include "platform/file_bytes.h"

namespace tarnivex {

class DrawingRecords {
public:
    // `drawing` open for reading; it stays open for the records that cannot be mapped.
    explicit DrawingRecords(DrawingFile& drawing);

    // Record `number`'s bytes, valid until the next call; null, with the drawing's Error() set,
    // for a record not on the file.
    const char* Bytes(std::int32_t number);
    // The same, decoded.
    bool Read(std::int32_t number, DrawingEntity& entity);
    // True when the records come from the mapped file.
    bool Mapped() const { return mapped_; }

private:
    DrawingFile& drawing_;
    MappedFile file_;
    bool mapped_ = false;
};

}  // namespace tarnivex
