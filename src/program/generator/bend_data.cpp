/*
 * Works out how far a drawing's bend lines displace its records, from the drawing, its numbered
 * bend files and the material's allowance table. CountBends, BendShift and ReadBendFile go to the
 * files at each call; BendData::Load reads them once, and its queries then answer from memory by
 * the same rules. Load's order matters: the header names the material, the record count sizes the
 * bend files' lookup, and the count, cuts and displacements need both table and bend files.
 * RecordStream feeds Load the raw records in blocks.
 */
#include "program/generator/bend_data.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cmath>
#include <limits>

#include "common/angles.h"
#include "common/limits.h"
#include "common/numbers.h"
#include "common/record_io.h"
#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

std::string DrawingPath(const std::string& stem) { return TrimBlanks(stem) + ".drw"; }

// The entries of a bend file that count, in file order; a trailing part of an entry is none.
std::optional<std::vector<std::int32_t>> CountingEntries(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    std::vector<std::int32_t> records;
    for (std::size_t at = 0; at + BendLineRecord::kSize <= bytes->size(); at += BendLineRecord::kSize) {
        const BendLineRecord entry = BendLineRecordFrom(bytes->data() + at);
        if (entry.Counts()) records.push_back(entry.EntityRecord);
    }
    return records;
}

std::vector<BendRecord> ReadTable(const BendContext& context, const std::string& material) {
    // A material name that is not a plain name reads no table, as a missing table does.
    const std::string name = TrimBlanks(material);
    if (!IsPlainName(name)) return {};
    return ReadBendRecords(BendTablePath(context.MaterialDirectory, name)).value_or(std::vector<BendRecord>{});
}

bool IsBendLine(const DrawingEntity& e) { return e.EntityCode == kCodeLineLike && BendLineFields(e).Active() != 0; }

void Displacement(float allowance, float direction, double& x, double& y) {
    PolarToCartesian(allowance, direction, x, y, PolarForm::Rounded);
}

// Rounds in double and narrows to float last, so that sums are not rounded by float steps along
// the way.
Point Rounded(double x, double y) {
    return {static_cast<float>(RoundHalfEven(x, 4)), static_cast<float>(RoundHalfEven(y, 4))};
}

}  // namespace

BendContext BendContextOf(const Suite& suite) {
    return {suite.MaterialDirectory, suite.ProgramDirectory,
            BindContext{suite.DirectionOption, suite.Material.DefaultNibbleIncrement}};
}

// The record number goes to byte 0 and Valid to byte 4, the places BendLineRecordFrom reads;
// change both together. Bytes not stored stay zero.
std::string BendLineRecordBytes(const BendLineRecord& record) {
    std::string bytes(BendLineRecord::kSize, '\0');
    fieldbytes::StoreLong(bytes.data(), record.EntityRecord);
    fieldbytes::StoreInteger(bytes.data() + 4, record.Valid);
    return bytes;
}

BendLineRecord BendLineRecordFrom(const char* bytes) {
    return {fieldbytes::LoadLong(bytes), fieldbytes::LoadInteger(bytes + 4)};
}

// Stem "PLATE " and bend 3 give "PLATE.b03": trailing blanks go and the number is padded to two
// digits.
std::string BendFilePath(const std::string& stem, std::int16_t bend) {
    return TrimBlanks(stem) + ".b" + ZeroPadInteger(bend, 2);
}

// Takes the first row in use whose Radius equals the thickness exactly; with no such row the
// allowance is 0. The angle's sign does not count. With `half`, half the table value plus the
// row's PositionConstant is returned, so 0.5 with a constant of 0.1 gives 0.35.
float BendAllowanceFrom(const std::vector<BendRecord>& table, float thickness, float angle, bool half) {
    double a = std::fabs(static_cast<double>(angle));
    // An angle that is no number bends nothing, as one above 180 degrees does.
    if (!std::isfinite(a) || a > 180) a = 0;
    if (a == 0) return 0;
    for (const BendRecord& r : table) {
        if (r.InUse == 0 || r.Radius != thickness) continue;
        // One entry for every 5 degrees: 92 / 5 = 18.4 takes entry 18. The limit of 180 above
        // keeps the index at 36 or less.
        const auto k = static_cast<std::size_t>(NearestWhole(a / 5));
        double value = r.Allowance[k];
        if (half) value = value / 2 + r.PositionConstant;
        // A damaged table never puts a value that is no number into a drawing.
        if (!std::isfinite(value)) return 0;
        return static_cast<float>(RoundHalfEven(value, 5));
    }
    return 0;
}

// Reads the table from disk at each call; a caller with many bends does better with a loaded table
// and BendAllowanceFrom.
float ReadBendAllowance(const BendContext& context, const std::string& material, float thickness, float angle,
                        bool half) {
    return BendAllowanceFrom(ReadTable(context, material), thickness, angle, half);
}

// A bend file that cannot be read gives false, just as one that does not list the record.
bool ReadBendFile(const std::string& stem, std::int16_t bend, std::int32_t record) {
    const auto entries = CountingEntries(BendFilePath(stem, bend));
    return entries && std::find(entries->begin(), entries->end(), record) != entries->end();
}

bool HasBendFile(const std::string& stem, std::int16_t bend) {
    if (bend < 1) return false;
    const auto entries = CountingEntries(BendFilePath(stem, bend));
    return entries && !entries->empty();
}

std::int16_t CountBends(const std::string& stem) {
    DrawingFile file;
    DrawingHeader header;
    if (!FileExists(DrawingPath(stem)) || !file.Open(DrawingPath(stem), DrawingFile::Mode::Read) ||
        !file.ReadHeader(header))
        return 0;
    int count = 0;
    DrawingEntity e;
    // The header is record 1 and is tested like the others, so it can count as a bend line itself.
    for (std::int32_t i = 1; i <= file.LastRecord(); ++i) {
        if (i == 1) {
            e = header;
        } else if (!file.Read(i, e)) {
            break;
        }
        const BendLineFields bend(e);
        if (IsBendLine(e) && (HasBendFile(stem, bend.BendNumber()) || bend.GrowsX() != 0 || bend.GrowsY() != 0))
            ++count;
        // The first record coded above kCodeLineLike ends the scan; bend lines after it are not
        // counted. Load repeats this with countOpen.
        if (e.EntityCode > kCodeLineLike) break;
    }
    // Capped before narrowing, as a larger count would not survive the conversion to 16 bits.
    return static_cast<std::int16_t>(std::min(count, kLargestInteger));
}

// For a record below 2 this is the growth of the whole drawing: the sum over bends, each axis only
// where its GrowsX or GrowsY is set. For another record, its own bend counts with the half
// allowance and each bend whose file lists it with the full one. With both bends shifting along X,
// a half value of 1.1 and a full one of 1.5 give 2.6.
Point BendShift(const BendContext& context, const std::string& stem, std::int32_t record) {
    DrawingFile file;
    DrawingHeader header;
    if (!FileExists(DrawingPath(stem)) || !file.Open(DrawingPath(stem), DrawingFile::Mode::Read) ||
        !file.ReadHeader(header))
        return {};
    const std::string material = TrimBlanks(header.Text);
    double sx = 0, sy = 0;
    DrawingEntity e;
    for (std::int32_t i = 2; i <= file.LastRecord() && file.Read(i, e); ++i) {
        if (IsBendLine(e)) {
            const BendLineFields bend(e);
            const float a = ReadBendAllowance(context, material, bend.Thickness(), std::fabs(bend.BendAngle()),
                                              i == record);
            double x = 0, y = 0;
            Displacement(a, bend.ShiftDirection(), x, y);
            if (record < 2) {
                if (bend.GrowsX() != 0) sx += x;
                if (bend.GrowsY() != 0) sy += y;
            } else if (i == record || ReadBendFile(stem, bend.BendNumber(), record)) {
                sx += x;
                sy += y;
            }
        }
        if (e.EntityCode > kCodeLineLike) break;
    }
    return Rounded(sx, sy);
}

// Moves the entity in place and appends it to the output. `counter` holds the number of the last
// record written and is raised before the write, so it has already advanced when a write fails.
Status WriteShiftedEntity(DrawingEntity& entity, Point d, DrawingFile& output, std::int32_t& counter,
                          const BindContext& bind) {
    // An entity that does not move is written as it came, without being bound again.
    if (d.X != 0 || d.Y != 0) {
        const auto move = [&](Point& p) {
            p.X = static_cast<float>(static_cast<double>(p.X) + d.X);
            p.Y = static_cast<float>(static_cast<double>(p.Y) + d.Y);
        };
        for (Point& p : entity.Points) move(p);
        for (Point& p : entity.Extent1) move(p);
        for (Point& p : entity.Extent2) move(p);
        // Bound only after the points and both extents have moved, so that it works from the new
        // positions.
        BindEntity(entity, bind);
    }
    ++counter;
    if (!output.Write(counter, entity)) return output.Failure();
    return Status::Success();
}

Result<BendData> BendData::Load(const BendContext& context, const std::string& stem) {
    BendData data;
    const std::string path = DrawingPath(stem);
    // A missing drawing is no failure: the caller gets empty data with exists_ false.
    if (!FileExists(path)) return data;
    data.exists_ = true;
    DrawingFile file;
    if (!file.Open(path, DrawingFile::Mode::Read) || !file.ReadHeader(data.header_)) return file.Failure();
    data.material_ = TrimBlanks(data.header_.Text);
    for (BendRecord& r : ReadTable(context, data.material_)) {
        if (r.InUse != 0) data.table_.push_back(std::move(r));
    }

    // One pass over the records: every active bend line, whether the bend pass's scan still
    // sees it (it stops after the first record coded above 105), and the patterns. Only a
    // record's code is looked at, and only a bend line is decoded.
    // The count starts at the header, the displacement and the bend list at record 2.
    struct Seen {
        DrawingEntity Line;
        std::int32_t Record;
        bool Shifts;
        bool Counted;
    };
    std::vector<Seen> bends;
    bool shiftOpen = true;
    bool countOpen = true;
    const std::int32_t last = file.LastRecord();
    // Taken while the file is open, because the record stream below opens the same drawing by this
    // path once it is closed.
    const std::string resolved = file.Path();
    data.path_ = resolved;
    (void)file.Close();
    const auto note = [&](const DrawingEntity& e, std::int32_t i) {
        if (IsBendLine(e)) bends.push_back({e, i, i > 1 && shiftOpen, countOpen});
        if (i > 1 && (e.EntityCode == kCodeLinearPattern || e.EntityCode == kCodeGridPattern))
            data.patterns_.push_back(i);
        if (e.EntityCode > kCodeLineLike) {
            countOpen = false;
            // A header with a high code ends the count but not the displacement, because
            // CountBends starts at record 1 and BendShift at record 2.
            if (i > 1) shiftOpen = false;
        }
    };
    note(data.header_, 1);
    RecordStream records;
    // A drawing with nothing but its header opens no stream, and the loop below does not run.
    if (last >= 2 && !records.Open(resolved, 2)) return records.Failure();
    DrawingEntity e;
    for (std::int32_t i = 2; i <= last; ++i) {
        const char* record = records.Next();
        if (!record) return records.Failure();
        e.EntityCode = fieldbytes::LoadInteger(record);
        // For any other record only the code is fresh; the remaining fields of `e` still belong to
        // an earlier bend line, so `note` must test the code before it reads them.
        if (e.EntityCode == kCodeLineLike) DecodeEntity(record, e);
        note(e, i);
    }

    // Each bend file once, also that of a bend numbered below 1 (the displacement asks for it).
    for (const Seen& s : bends) {
        const std::int16_t bend = BendLineFields(s.Line).BendNumber();
        // Bend lines may share a number; the file is read for the first of them only.
        if (data.File(bend)) continue;
        const std::string bendPath = BendFilePath(stem, bend);
        // A bend without a file gets an entry too, with Any false, so that it is not looked for
        // again.
        BendFile bendFile{bend, false, {}, {}};
        if (FileExists(bendPath)) {
            // CountingEntries would drop a trailing part of an entry without a word, so the size
            // is checked before it reads.
            const std::int64_t size = FileSize(bendPath);
            if (size < 0 || size % static_cast<std::int64_t>(BendLineRecord::kSize) != 0)
                return Status::Failure(ResolveExisting(bendPath),
                                       "Bend File Is Damaged: its size is not a whole number of entries");
            auto entries = CountingEntries(bendPath);
            if (!entries) return Status::Failure(ResolveExisting(bendPath), "Bend File Cannot Be Read");
            bendFile.Any = !entries->empty();
            // Indexed by record number with slot 0 unused: a last record of 10 needs 11 slots.
            bendFile.Drawing.assign(static_cast<std::size_t>(std::max(last, 1)) + 1, false);
            for (std::int32_t r : *entries) {
                if (r <= last) {
                    bendFile.Drawing[static_cast<std::size_t>(r)] = true;
                } else {
                    bendFile.Beyond.push_back(r);
                }
            }
            // Lists searches this by halves, which needs it sorted.
            std::sort(bendFile.Beyond.begin(), bendFile.Beyond.end());
        }
        data.files_.push_back(std::move(bendFile));
    }

    int count = 0;
    // A second pass, since whether a bend counts or is cut depends on the bend files loaded just
    // above.
    for (const Seen& s : bends) {
        const BendLineFields b(s.Line);
        const bool hasFile = data.HasBendFile(b.BendNumber());
        if (s.Counted && (hasFile || b.GrowsX() != 0 || b.GrowsY() != 0)) ++count;
        if (hasFile && s.Record > 1) {
            data.bendList_.push_back(s.Line);
            // In this copy RecordCount carries the bend line's own record number in place of the
            // value read from the drawing.
            data.bendList_.back().RecordCount = s.Record;
            // Pushed together with bendList_, so the same index in both means the same bend. The
            // table must be loaded by now, as the cut takes its allowance from it.
            data.cuts_.push_back(BendCutOf(data, s.Line));
        }
        if (s.Shifts) {
            ShiftingBend shift{s.Record, b.BendNumber(), b.GrowsX() != 0, b.GrowsY() != 0};
            const float thickness = b.Thickness();
            const float angle = std::fabs(b.BendAngle());
            // Both the full and the half displacement are kept, because which one applies depends
            // on the record Shift is later asked about.
            Displacement(data.Allowance(thickness, angle, false), b.ShiftDirection(), shift.X, shift.Y);
            Displacement(data.Allowance(thickness, angle, true), b.ShiftDirection(), shift.HalfX, shift.HalfY);
            data.shifting_.push_back(shift);
        }
    }
    data.count_ = static_cast<std::int16_t>(std::min(count, kLargestInteger));
    return data;
}

// The cut always uses the full allowance. The line angle is normalised first and then rounded to a
// whole degree.
BendCut BendCutOf(const BendData& data, const DrawingEntity& bend) {
    const BendLineFields b(bend);
    BendCut cut;
    cut.Reference = b.Reference();
    cut.Direction = b.ShiftDirection();
    const float a = data.Allowance(b.Thickness(), std::fabs(b.BendAngle()), false);
    PolarToCartesian(a, cut.Direction, cut.DX, cut.DY, PolarForm::Rounded);
    cut.LineAngle = NearestWhole(NormaliseAngle(b.LineAngle()));
    return cut;
}

// The pointer leads into files_ and holds only until that list changes; null means no bend line
// carries this number.
const BendData::BendFile* BendData::File(std::int16_t bend) const {
    for (const BendFile& f : files_) {
        if (f.Bend == bend) return &f;
    }
    return nullptr;
}

// Numbers up to the drawing's last record are looked up directly, later ones searched in Beyond:
// with 10 records, 7 is a lookup and 12 a search. A bend without a file has both empty and gives
// false. The header is never listed.
bool BendData::Lists(std::int16_t bend, std::int32_t record) const {
    const BendFile* f = File(bend);
    if (!f || record < 2) return false;
    if (static_cast<std::size_t>(record) < f->Drawing.size()) return f->Drawing[static_cast<std::size_t>(record)];
    return std::binary_search(f->Beyond.begin(), f->Beyond.end(), record);
}

bool BendData::HasBendFile(std::int16_t bend) const {
    const BendFile* f = File(bend);
    // The number is tested again because Load also keeps files of bends numbered below 1, which
    // the displacement uses but the count does not.
    return bend >= 1 && f && f->Any;
}

RecordStream::~RecordStream() {
    if (file_) std::fclose(file_);
}

bool RecordStream::Open(const std::string& path, std::int32_t first) {
    path_ = path;
    file_ = std::fopen(path.c_str(), "rb");
    if (!file_) {
        status_ = Status::SystemFailure(path, "cannot be opened", errno);
        return false;
    }
    // Records are numbered from 1, so opening at record 2 skips exactly one record.
    if (std::fseek(file_, static_cast<long>(first - 1) * static_cast<long>(DrawingEntity::kSize), SEEK_SET) != 0) {
        status_ = Status::SystemFailure(path, "cannot be read", errno);
        return false;
    }
    next_ = first;
    block_.resize(128 * DrawingEntity::kSize);
    return true;
}

// Returns a pointer into the stream's block, good only until a later call refills it, so the
// caller must decode or copy the record first. Null means failure, with the reason in status_.
const char* RecordStream::Next() {
    if (!file_) return nullptr;
    if (at_ == held_) {
        // Asking for items of a record's size makes fread count whole records, so a cut-off last
        // record is not handed out.
        held_ = std::fread(block_.data(), DrawingEntity::kSize, 128, file_);
        at_ = 0;
        if (held_ == 0) {
            // A read that fails, or a file that ends before the record.
            status_ = std::ferror(file_) ? Status::SystemFailure(path_, "cannot be read", errno)
                                         : Status::Failure(path_, "ends before this record");
            // next_ is still the number of the record that could not be delivered, as it is raised
            // only on success.
            status_.AtRecord(next_);
            return nullptr;
        }
    }
    ++next_;
    return block_.data() + DrawingEntity::kSize * at_++;
}

// BendShift's rules applied to the displacements Load has worked out, without touching a file.
Point BendData::Shift(std::int32_t record) const {
    double sx = 0, sy = 0;
    for (const ShiftingBend& b : shifting_) {
        if (record < 2) {
            if (b.GrowsX) sx += b.X;
            if (b.GrowsY) sy += b.Y;
        } else if (b.Record == record) {
            sx += b.HalfX;
            sy += b.HalfY;
        } else if (Lists(b.Bend, record)) {
            sx += b.X;
            sy += b.Y;
        }
    }
    return Rounded(sx, sy);
}

std::vector<std::int32_t> BendData::PatternsAcrossBends() const {
    std::vector<std::int32_t> listed;
    for (std::int32_t p : patterns_) {
        for (const DrawingEntity& b : bendList_) {
            if (Lists(BendLineFields(b).BendNumber(), p)) {
                listed.push_back(p);
                // One bend is enough: a pattern across several bends is listed once, and the list
                // keeps the drawing's record order.
                break;
            }
        }
    }
    return listed;
}

}  // namespace tarnivex
