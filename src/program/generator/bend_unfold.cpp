/*
 * Writes a drawing drawn folded again as a flat one, with the sheet grown by its bends and the
 * records beyond each bend line moved by the bend allowance. ProcessBends loads the source's bend
 * data, streams records 2 onwards, hands each to the routine for its entity code and appends the
 * result to a replacement that is committed at the end. The routines ask the bend data by the
 * source's record number, while a shared counter numbers what is written: cut patterns add records
 * and dropped bend lines leave none.
 */
#include "program/generator/bend_unfold.h"

#include <cerrno>
#include <cmath>
#include <cstdio>

#include "common/angles.h"
#include "common/file_lists.h"
#include "common/machine_data.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/generator/bend_patterns.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

void MoveBy(Point& p, double dx, double dy) {
    p.X = static_cast<float>(static_cast<double>(p.X) + dx);
    p.Y = static_cast<float>(static_cast<double>(p.Y) + dy);
}

// Leaves the entity unbound, so the caller must run BindEntity afterwards.
void MoveWhole(DrawingEntity& e, double dx, double dy) {
    for (Point& p : e.Points) MoveBy(p, dx, dy);
    for (Point& p : e.Extent1) MoveBy(p, dx, dy);
    for (Point& p : e.Extent2) MoveBy(p, dx, dy);
}

// The ends of a line that lie beyond the bend line (off the line, on the side the displacement
// points away from) move by the whole allowance; across an oblique bend line the line moves.
void UnfoldAcross(const BendCut& cut, DrawingEntity& e, const BindContext& bind) {
    const Point p0 = cut.Reference;
    const double dir = cut.Direction;
    const double dx = cut.DX, dy = cut.DY;
    const bool alongX = cut.AlongX();
    const bool alongY = cut.AlongY();
    if (!alongX && !alongY) {
        MoveWhole(e, dx, dy);
    } else {
        // The offset below is measured square to the bend line, so its angle is one of two axis
        // directions and can be compared exactly. With a line along X at Y 50 and direction 270,
        // an end at Y 60 has offset 10 and angle 90, which is 270 - 180, so it moves; an end at Y
        // 50 has length 0 and stays.
        const double away1 = NormaliseAngle(dir + 180);
        const double away2 = NormaliseAngle(dir - 180);
        const LineFields line(e);
        for (Point* end : {&line.Start(), &line.End()}) {
            Point& p = *end;
            const double offset = alongX ? static_cast<double>(p.Y) - p0.Y : static_cast<double>(p.X) - p0.X;
            double length = 0, angle = 0;
            CartesianToPolar(alongX ? 0 : offset, alongX ? offset : 0, length, angle);
            if (length == 0 || (angle != away1 && angle != away2)) continue;
            MoveBy(p, dx, dy);
            // Length and direction follow each moved end. When both ends move, the values worked
            // out after the first are overwritten after the second.
            CartesianToPolar(static_cast<double>(line.End().X) - line.Start().X,
                             static_cast<double>(line.End().Y) - line.Start().Y, length, angle);
            line.Length() = static_cast<float>(RoundHalfEven(length, 4));
            line.Direction() = static_cast<float>(RoundHalfEven(angle, 3));
        }
    }
    BindEntity(e, bind);
}

// The counter advances before the write, so a counter of 0 puts the first entity at record 1,
// where the header belongs.
Status Append(DrawingEntity& e, DrawingFile& output, std::int32_t& counter) {
    ++counter;
    if (!output.Write(counter, e)) return output.Failure();
    return Status::Success();
}

// Used only while no file has been changed yet; the failures after that leave the second member at
// its default.
BendPassResult Refuse(Status why) { return {std::move(why), true}; }

}  // namespace

// The bends act in list order, each testing the ends where the earlier ones left them. Cuts() runs
// parallel to BendList(), so one index serves both.
Status UnfoldLineProfile(const BendData& data, std::int32_t record, DrawingEntity& entity, DrawingFile& output,
                         std::int32_t& counter, const BindContext& bind) {
    const std::vector<DrawingEntity>& bends = data.BendList();
    for (std::size_t k = 0; k < bends.size(); ++k) {
        if (data.Lists(BendLineFields(bends[k]).BendNumber(), record)) UnfoldAcross(data.Cuts()[k], entity, bind);
    }
    return Append(entity, output, counter);
}

// A bend line takes half the allowance plus the position constant from its own bend, and is
// treated like any other line by the bends that list it. Thickness, angle and direction come from
// the copy in the bend data, so flags cleared in the entity have no effect here.
Status UnfoldBendLine(const BendData& data, std::int32_t record, DrawingEntity& entity, DrawingFile& output,
                      std::int32_t& counter, const BindContext& bind) {
    const std::vector<DrawingEntity>& bends = data.BendList();
    for (std::size_t k = 0; k < bends.size(); ++k) {
        const BendLineFields b(bends[k]);
        if (b.Entity().RecordCount == record) {
            // The bend line itself: its own bend file is not asked.
            const float a = data.Allowance(b.Thickness(), std::fabs(b.BendAngle()), true);
            double dx = 0, dy = 0;
            PolarToCartesian(a, b.ShiftDirection(), dx, dy, PolarForm::Rounded);
            MoveWhole(entity, dx, dy);
            BindEntity(entity, bind);
        } else if (data.Lists(b.BendNumber(), record)) {
            UnfoldAcross(data.Cuts()[k], entity, bind);
        }
    }
    return Append(entity, output, counter);
}

// Stops at the first file that cannot be deleted; those deleted before it stay deleted. A stem
// without a directory is looked up in the current one.
Status DeleteBendFiles(const std::string& stem) {
    const std::string trimmed = TrimBlanks(stem);
    const std::string parent = ParentPath(trimmed);
    const std::string directory = parent.empty() ? std::string() : WithTrailingSlash(parent);
    const std::string base = BaseName(trimmed);
    for (const auto& entry : ListDirectory(directory.empty() ? "." : directory)) {
        if (entry.isDirectory || !StartsWithName(entry.name, base + ".b")) continue;
        const std::string extension = ToUpper(FileExtension(entry.name));
        // A bitmap's extension starts with B too, so it is excluded by name before the bend number
        // is read.
        if (extension == "BMP" || WordValue(extension, "B") <= 0) continue;
        // Only the file named stem "." extension: "Part.b1.b02" is not Part's bend file.
        if (!EqualsIgnoreCase(entry.name, base + "." + extension)) continue;
        if (!RemoveFile(directory + entry.name))
            return Status::Failure(directory + entry.name, "Cannot Delete File").Because(errno);
    }
    return Status::Success();
}

// A source that does not exist counts as success and leaves an existing target alone.
BendPassResult ProcessBends(const BendContext& context, const std::string& sourceStem, const std::string& targetStem,
                            bool dropBendLines) {
    const std::string source = TrimBlanks(sourceStem);
    const std::string sourcePath = source + ".drw";
    if (!FileExists(sourcePath)) return {};
    const std::string target = TrimBlanks(targetStem);
    const std::string targetPath = target + ".drw";
    // A target spelled otherwise that is the source's own file counts as the source: deleting
    // it first would lose the drawing.
    const bool sameStem = source == target || (FileExists(targetPath) && ResolveExisting(targetPath) ==
                                                                             ResolveExisting(sourcePath));

    // Everything is checked before the first file changes.
    auto loaded = BendData::Load(context, source);
    if (!loaded) return Refuse(loaded.Failure());
    const BendData& data = *loaded;

    // From here on a failure can leave no target drawing, because the old one goes before the new
    // one is written.
    if (!sameStem) {
        if (FileExists(targetPath) && !RemoveFile(targetPath))
            return {Status::Failure(targetPath, "Cannot Delete File").Because(errno)};
        if (Status s = DeleteBendFiles(target); !s) return {s};
    }
    // With equal stems, a drawing without bends keeps its bend files as well.
    if (data.CountBends() < 1) {
        if (!sameStem) return {CopyFileBytes(sourcePath, targetPath)};
        return {};
    }

    // A work drawing left by an interrupted run; the pass writes into the target's replacement.
    const WorkFiles work(context.ProgramDirectory);
    const std::string stale = work.In(kBendDrawingName);
    if (FileExists(stale) && !RemoveFile(stale)) return {Status::Failure(stale, "Cannot Delete File").Because(errno)};

    // With equal stems the input is read from the very path the output will take, so the
    // replacement must not be committed before the last record is read.
    AtomicFile replacement;
    if (!replacement.Open(targetPath, Durability::WorkFile)) return {replacement.Failure()};
    DrawingFile output;
    if (!output.Open(replacement)) return {output.Failure()};
    DrawingHeader header = data.Header();
    const std::int32_t last = header.RecordCount;
    RecordStream input;
    if (last >= 2 && !input.Open(data.Path(), 2)) return {input.Failure()};

    // Record 0 asks for the growth of the sheet, not for the shift of an entity.
    const Point sheet = data.Shift(0);
    const HeaderFields sheetSize(header);
    sheetSize.SheetX() = static_cast<float>(static_cast<double>(sheetSize.SheetX()) + sheet.X);
    sheetSize.SheetY() = static_cast<float>(static_cast<double>(sheetSize.SheetY()) + sheet.Y);
    std::int32_t counter = 0;
    // Holds the place of record 1 with the old record count; the final count is known only after
    // the loop.
    if (Status s = Append(header, output, counter); !s) return {s};

    const BindContext& bind = context.Bind;
    DrawingEntity e;
    bool held = false;  // a record read past a multipart group waits in e
    for (std::int32_t i = 2; i <= last; ++i) {
        if (!held) {
            const char* record = input.Next();
            if (!record) return {input.Failure()};
            DecodeEntity(record, e);
        }
        held = false;
        Status written = Status::Success();
        switch (e.EntityCode) {
            case kCodeLineLike: {
                // Goes on to the next source record without advancing the counter. The bend still
                // shifts the other records, since its data was loaded beforehand.
                if (dropBendLines) continue;
                const BendLineFields bend(e);
                // With these flags cleared, a later pass over the result no longer counts this
                // line as a bend.
                bend.GrowsX() = 0;
                bend.GrowsY() = 0;
                bend.Active() = 0;
                written = UnfoldBendLine(data, i, e, output, counter, bind);
                break;
            }
            case kCodeLineProfile:
                written = UnfoldLineProfile(data, i, e, output, counter, bind);
                break;
            case kCodeLinearPattern:
                written = AdjustAcrossBend(data, i, e, output, counter, bind);
                break;
            case kCodeGridPattern:
                written = AdjustGridAcrossBend(data, i, e, output, counter, bind);
                break;
            case kCodeMultipart: {
                // The call and the records of its group after it move together. The group ends
                // at the header's count: records past it are no part of the drawing.
                const Point d = data.Shift(i);
                const std::int16_t group = e.Spare;
                written = WriteShiftedEntity(e, d, output, counter, bind);
                while (written && i < last) {
                    const char* record = input.Next();
                    if (!record) return {input.Failure()};
                    DecodeEntity(record, e);
                    // The index stays on the group's last record. With the call at 7 and its group
                    // at 8 and 9, record 10 is read while i is 9; the outer loop then steps to 10
                    // and takes it from e without reading again.
                    if (e.Spare != group) {
                        held = true;
                        break;
                    }
                    ++i;
                    written = WriteShiftedEntity(e, d, output, counter, bind);
                }
                break;
            }
            default:
                written = WriteShiftedEntity(e, data.Shift(i), output, counter, bind);
                break;
        }
        if (!written) return {written};
    }

    // A drawing of 5 records with one pattern cut in two ends with a counter of 6, and record 1 is
    // rewritten to say so.
    header.RecordCount = counter;
    if (!output.Write(1, header) || !output.Close()) return {output.Failure()};
    if (!replacement.Commit()) return {replacement.Failure()};
    // With equal stems these are the working copies of the source's bend files, read already.
    return {DeleteBendFiles(target)};
}

}  // namespace tarnivex
