/*
 * Gives drawing records by number, straight from the file's bytes when its size matches the
 * drawing's record count, and otherwise through the drawing file's own reading. Read decodes what
 * Bytes finds and returns false when neither way yields the record.
 */
#include "program/post/drawing_records.h"

namespace tarnivex {

DrawingRecords::DrawingRecords(DrawingFile& drawing) : drawing_(drawing) {
    // The file must still be the one the drawing file measured.
    mapped_ = drawing.IsOpen() && file_.Open(drawing.Path()) &&
              file_.Size() == static_cast<std::uint64_t>(drawing.RecordsOnFile()) * DrawingEntity::kSize;
    if (!mapped_) file_.Close();
}

const char* DrawingRecords::Bytes(std::int32_t number) {
    // Numbers start at 1, so record 3 lies at twice the record size.
    if (mapped_ && number >= 1 && number <= drawing_.RecordsOnFile()) {
        const auto at = static_cast<std::uint64_t>(number - 1) * DrawingEntity::kSize;
        if (const char* bytes = file_.At(at, DrawingEntity::kSize)) return bytes;
    }
    return drawing_.ReadBytes(number);
}

bool DrawingRecords::Read(std::int32_t number, DrawingEntity& entity) {
    const char* bytes = Bytes(number);
    if (!bytes) return false;
    DecodeEntity(bytes, entity);
    return true;
}

}  // namespace tarnivex
