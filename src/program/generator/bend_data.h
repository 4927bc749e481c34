// Bend data of a drawing drawn folded: the allowance lookup in the material's bend-allowance
// table, the bend files beside the drawing, the count of bends to unfold, the displacement of
// one record by the bends that carry it, and the writer of a displaced record.
//
// The free functions answer one question each and read their files every time, as a single
// query should. BendData reads the drawing's bend lines, their bend files and the table once
// and answers the same questions from memory: the unfolding pass asks them for every record.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "common/suite.h"
#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "material/bend_table.h"
#include "platform/status.h"

namespace tarnivex {

// What the bend functions need of the running program.
struct BendContext {
    std::string MaterialDirectory;  // where "<material>.bnd" lies
    std::string ProgramDirectory;   // where the unfolding pass keeps its work drawing
    BindContext Bind;
};
BendContext BendContextOf(const Suite& suite);

// One entry of a bend file: 6 bytes, little-endian, no header, no end marker.
struct BendLineRecord {
    static constexpr std::size_t kSize = 6;
    std::int32_t EntityRecord = 0;  // a drawing record beyond the bend (or across its line)
    std::int16_t Valid = 0;
    // Record 1 is the header: only an entity counts.
    bool Counts() const { return EntityRecord > 1 && Valid != 0; }
};
std::string BendLineRecordBytes(const BendLineRecord& record);
BendLineRecord BendLineRecordFrom(const char* bytes);

// stem ".b" and the bend number with at least two digits ("b01", "b12", "b123").
std::string BendFilePath(const std::string& stem, std::int16_t bend);

// The allowance for a bend: element round(|angle| / 5) of the first in-use record whose key
// equals the thickness exactly; with half, that element / 2 plus the position constant.
// 0 without a table, a matching record, or for an angle of 0 or above 180 degrees.
// Rounded to 5 decimals.
float BendAllowanceFrom(const std::vector<BendRecord>& table, float thickness, float angle, bool half);
float ReadBendAllowance(const BendContext& context, const std::string& material, float thickness, float angle,
                        bool half);

// True when the bend file exists and lists the record (the bend number is not tested).
bool ReadBendFile(const std::string& stem, std::int16_t bend, std::int32_t record);
// True when the bend number is 1 or more and its file lists at least one record.
bool HasBendFile(const std::string& stem, std::int16_t bend);
// Active bend lines with a bend file or a sheet flag, up to the first record coded above 105.
// 0 for a drawing that does not exist or cannot be read.
std::int16_t CountBends(const std::string& stem);
// Displacement of a record by every active bend line before the first record coded above 105
// that carries it: its own bend line at half the allowance plus the position constant, the
// others at the whole allowance when their bend file lists it. Below 2: the sheet's growth by
// the bends with sheet flags. Rounded to 4 decimals; (0, 0) without the drawing.
Point BendShift(const BendContext& context, const std::string& stem, std::int32_t record);

// Moves every point and both boxes by the displacement and binds the entity again, then
// appends it as record counter + 1. A zero displacement writes the entity as it came.
Status WriteShiftedEntity(DrawingEntity& entity, Point displacement, DrawingFile& output, std::int32_t& counter,
                          const BindContext& bind);

// The records of a drawing file taken in order, many at a time, as their bytes.
class RecordStream {
public:
    RecordStream() = default;
    ~RecordStream();
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;

    // From record `first` (from 1) of an existing file. False, with Failure() set, when it
    // cannot be opened.
    bool Open(const std::string& path, std::int32_t first);
    // The next record's bytes; null, with Failure() set, when the file ends or cannot be read.
    const char* Next();
    const Status& Failure() const { return status_; }

private:
    std::FILE* file_ = nullptr;
    std::string path_;
    std::vector<char> block_;
    std::size_t held_ = 0;  // records in the block
    std::size_t at_ = 0;    // the next one to hand out
    std::int32_t next_ = 0;
    Status status_;
};

class BendData;

// What one bend does to the records it lists.
struct BendCut {
    Point Reference;         // a point of the bend line
    double Direction = 0;    // degrees: the material beyond the line moves this way
    double DX = 0, DY = 0;   // the displacement: the whole allowance along the direction
    double LineAngle = 0;    // the bend line's angle, normalised, in whole degrees
    bool AlongX() const { return LineAngle == 0 || LineAngle == 180; }
    bool AlongY() const { return LineAngle == 90 || LineAngle == 270; }
};
BendCut BendCutOf(const BendData& data, const DrawingEntity& bend);

// The bend data of one drawing, read once.
class BendData {
public:
    // Reads the header and every record of stem ".drw" once, the bend files of its active bend
    // lines once each, and the material's table. A drawing that does not exist gives empty data
    // (no bends, no shift). Fails for a drawing that cannot be read and for a bend file whose
    // size is not a whole number of entries, which cannot be trusted.
    static Result<BendData> Load(const BendContext& context, const std::string& stem);

    bool DrawingExists() const { return exists_; }
    // The drawing file as found.
    const std::string& Path() const { return path_; }
    const DrawingHeader& Header() const { return header_; }
    // The trimmed material name of the header.
    const std::string& Material() const { return material_; }

    float Allowance(float thickness, float angle, bool half) const {
        return BendAllowanceFrom(table_, thickness, angle, half);
    }
    bool Lists(std::int16_t bend, std::int32_t record) const;
    bool HasBendFile(std::int16_t bend) const;
    std::int16_t CountBends() const { return count_; }
    Point Shift(std::int32_t record) const;

    // Active bend lines with bend files in record order, over the whole drawing; each copy's
    // RecordCount holds its record number.
    const std::vector<DrawingEntity>& BendList() const { return bendList_; }
    // BendCutOf each bend of the list, in the same order.
    const std::vector<BendCut>& Cuts() const { return cuts_; }
    // Linear and grid patterns (record numbers) that a bend of the list lists.
    std::vector<std::int32_t> PatternsAcrossBends() const;

private:
    struct BendFile {
        std::int16_t Bend = 0;
        bool Any = false;                  // at least one entry counts
        std::vector<bool> Drawing;         // by record number, up to the drawing's last record
        std::vector<std::int32_t> Beyond;  // entries past the drawing's records, sorted
    };
    // A bend line that BendShift sees, with its displacements worked out.
    struct ShiftingBend {
        std::int32_t Record = 0;
        std::int16_t Bend = 0;
        bool GrowsX = false;
        bool GrowsY = false;
        double X = 0, Y = 0;          // the whole allowance along the direction
        double HalfX = 0, HalfY = 0;  // half of it plus the position constant
    };
    const BendFile* File(std::int16_t bend) const;

    bool exists_ = false;
    std::string path_;
    DrawingHeader header_;
    std::string material_;
    std::vector<BendRecord> table_;
    std::vector<BendFile> files_;
    std::vector<ShiftingBend> shifting_;
    std::vector<DrawingEntity> bendList_;
    std::vector<BendCut> cuts_;
    std::vector<std::int32_t> patterns_;  // every 220 and 225 record
    std::int16_t count_ = 0;
};

}  // namespace tarnivex
