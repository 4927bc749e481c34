#include "program/post/state/drawing_records.h"

namespace tarnivex {

DrawingRecords::DrawingRecords(DrawingFile& drawing) : drawing_(drawing) {
    // The file must still be the one the drawing file measured.
    mapped_ = drawing.IsOpen() && file_.Open(drawing.Path()) &&
              file_.Size() == static_cast<std::uint64_t>(drawing.RecordsOnFile()) * DrawingEntity::kSize;
    if (!mapped_) file_.Close();
}

const char* DrawingRecords::Bytes(std::int32_t number) {
    if (mapped_ && number >= 1 && number <= drawing_.RecordsOnFile()) {
        const auto at = static_cast<std::uint64_t>(number - 1) * DrawingEntity::kSize;
        // Most records lie in the window already mapped: no call to map one.
        const char* bytes = file_.Mapped(at, DrawingEntity::kSize);
        if (!bytes) bytes = file_.At(at, DrawingEntity::kSize);
        if (bytes) {
            // A record's first bytes and its tool's are what a scan of the drawing reads: ask
            // for those of a record further on now, so that they are at hand when it comes.
            constexpr std::size_t kAhead = 16 * DrawingEntity::kSize;
            if (const char* ahead = file_.Mapped(at + kAhead, DrawingEntity::kSize)) {
                __builtin_prefetch(ahead + recordat::EntityCode);
                __builtin_prefetch(ahead + recordat::Tool + recordat::ShapeCode);
            }
            return bytes;
        }
    }
    return drawing_.ReadBytes(number);
}

bool DrawingRecords::Read(std::int32_t number, DrawingEntity& entity) {
    const char* bytes = Bytes(number);
    if (!bytes) return false;
    // Decoding reads the whole record: ask for all of one a few records on.
    if (mapped_) {
        constexpr std::size_t kAhead = 4 * DrawingEntity::kSize;
        const auto at = static_cast<std::uint64_t>(number - 1) * DrawingEntity::kSize + kAhead;
        if (const char* ahead = file_.Mapped(at, DrawingEntity::kSize)) {
            for (std::size_t line = 0; line < DrawingEntity::kSize; line += 64) __builtin_prefetch(ahead + line);
        }
    }
    DecodeEntity(bytes, entity);
    return true;
}

}  // namespace tarnivex
