#include "drawing/drawing_check.h"

#include "drawing/drawing_file.h"

namespace tarnivex {

Status DrawingFault(const std::string& path) {
    DrawingFile file;
    DrawingHeader header;
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(header)) return file.Failure();
    // The header is record 1 itself: a count below 1 is no drawing's (a file of zero bytes).
    if (header.RecordCount < 1)
        return Status::Failure(file.Path(), "damaged drawing: the header counts " + std::to_string(header.RecordCount) +
                                                " records")
            .AtRecord(1);
    for (std::int32_t n = 2; n <= file.LastRecord(); ++n)
        if (!file.ReadBytes(n)) return file.Failure();
    return Status::Success();
}

}  // namespace tarnivex
