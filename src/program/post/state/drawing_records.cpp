#include "program/post/state/drawing_records.h"

#include <algorithm>

namespace tarnivex {

DrawingRecords::DrawingRecords(DrawingFile& drawing) : drawing_(drawing) {
    if (!drawing.IsOpen()) return;
    file_ = std::fopen(drawing.Path().c_str(), "rb");
    if (!file_) return;
    // Read straight into the piece, not copied through the library's buffer.
    std::setvbuf(file_, nullptr, _IONBF, 0);
    // The file must still be the one the drawing file measured.
    const bool same = std::fseek(file_, 0, SEEK_END) == 0 &&
                      std::ftell(file_) == static_cast<long>(drawing.RecordsOnFile()) * static_cast<long>(DrawingEntity::kSize);
    if (!same) {
        std::fclose(file_);
        file_ = nullptr;
    }
}

DrawingRecords::~DrawingRecords() {
    if (file_) std::fclose(file_);
}

bool DrawingRecords::ReadPiece(std::int32_t number) {
    if (!piece_) piece_ = std::make_unique_for_overwrite<char[]>(static_cast<std::size_t>(kPieceRecords) * DrawingEntity::kSize);
    const std::int32_t count = std::min(kPieceRecords, drawing_.RecordsOnFile() - number + 1);
    const auto at = static_cast<std::int64_t>(number - 1) * static_cast<std::int64_t>(DrawingEntity::kSize);
    count_ = 0;
    if (position_ != at && std::fseek(file_, static_cast<long>(at), SEEK_SET) != 0) {
        position_ = -1;
        return false;
    }
    const std::size_t want = static_cast<std::size_t>(count) * DrawingEntity::kSize;
    const std::size_t got = std::fread(piece_.get(), 1, want, file_);
    position_ = got == want ? at + static_cast<std::int64_t>(want) : -1;
    if (got != want) return false;
    first_ = number;
    count_ = count;
    return true;
}

const char* DrawingRecords::Bytes(std::int32_t number) {
    if (file_ && number >= 1 && number <= drawing_.RecordsOnFile()) {
        if ((number >= first_ && number < first_ + count_) || ReadPiece(number))
            return piece_.get() + static_cast<std::size_t>(number - first_) * DrawingEntity::kSize;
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
