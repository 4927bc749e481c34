// The modify pass of a multipart drawing, on the main working drawing: a part call whose
// placements include a template ("Z" or "U") gets one placement for each tool of its part that
// none of its placements names; on a machine that punches and profiles, every placement then
// gets its own numbered copy of its part call, and the cut records go last.
#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "platform/files.h"
#include "program/hits/double_rectangles.h"
#include "program/hits/multipart_parts.h"
#include "program/hits/multiparts.h"
#include "program/hits/passes.h"
#include "program/hits/tool_list.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

bool IsTemplate(const StationRecord& tool) { return tool.ShapeCode == "Z" || tool.ShapeCode == "U"; }
bool IsBlank(const StationRecord& tool) { return tool.ShapeCode == " "; }
bool IsCutting(const StationRecord& tool) { return tool.ShapeCode == "P"; }

// The header of a drawing the multipart passes may rewrite.
enum class DrawingKind { Plain, Multipart, Failed };

DrawingKind ReadKind(DrawingFile& drawing, const std::string& path, std::int32_t& lastRecord,
                     Status& failure) {
    DrawingHeader header;
    if (!drawing.Open(path, DrawingFile::Mode::Read) || !drawing.ReadHeader(header)) {
        failure = drawing.Failure();
        return DrawingKind::Failed;
    }
    if (header.Tag < kHeaderMultipartKind) return DrawingKind::Plain;
    lastRecord = std::max<std::int32_t>(drawing.LastRecord(), 1);
    return DrawingKind::Multipart;
}

// The placement records and part calls of a drawing by call number, read once per pass, so that
// a call finds its placements without reading the rest of the drawing again.
class PlacementIndex {
public:
    struct Placement {
        std::int32_t Record = 0;
        StationRecord Tool;
    };

    Status Read(DrawingFile& drawing, std::int32_t lastRecord) {
        DrawingEntity e;
        for (std::int32_t r = 2; r <= lastRecord; ++r) {
            if (!drawing.Read(r, e)) return drawing.Failure();
            if (e.EntityCode == kCodeMultipart) {
                calls_[e.Spare].push_back(r);
            } else if (e.EntityCode == kCodeMultipart2) {
                placements_[e.Spare].push_back({r, e.Tool});
                if (IsTemplate(e.Tool)) templates_.emplace(r, e);
            }
        }
        return Status::Success();
    }

    // The placements of the part call at `record` numbered `number`: those after it and before
    // the next part call of that number, in drawing order.
    std::vector<Placement> Of(std::int16_t number, std::int32_t record) const {
        const auto found = placements_.find(number);
        if (found == placements_.end()) return {};
        std::int32_t end = std::numeric_limits<std::int32_t>::max();
        if (const auto calls = calls_.find(number); calls != calls_.end()) {
            const auto next = std::upper_bound(calls->second.begin(), calls->second.end(), record);
            if (next != calls->second.end()) end = *next;
        }
        std::vector<Placement> owned;
        for (const Placement& p : found->second)
            if (p.Record > record && p.Record < end) owned.push_back(p);
        return owned;
    }

    const DrawingEntity& Template(std::int32_t record) const { return templates_.at(record); }

private:
    std::map<std::int16_t, std::vector<std::int32_t>> calls_;
    std::map<std::int16_t, std::vector<Placement>> placements_;
    std::map<std::int32_t, DrawingEntity> templates_;
};

// Where the part's unnamed tools are written.
enum class Anchor { BeforeLastProfile, AfterLastNamed, AtFirstTemplate };

// A part call with a template placement, until its last placement has been written.
struct TemplateCall {
    DrawingEntity Template;  // its last template placement
    ToolList Tools;          // of its prepared part
    // Set for every entry a placement of the call names; never cleared.
    std::array<bool, kToolListPunchingTools + 1> Named{};
    Anchor Where = Anchor::AtFirstTemplate;
    std::int32_t AnchorRecord = 0;
    std::int32_t LastPlacement = 0;
};

// The template with the tool of a list entry.
DrawingEntity PlacementOf(const DrawingEntity& pattern, const ToolListEntry& entry) {
    DrawingEntity placed = pattern;
    StationRecord& tool = placed.Tool;
    tool.ShapeCode = entry.ShapeCode;
    tool.Description = entry.Description;
    tool.Dims = entry.Dims;
    tool.Station.TypeNumber = entry.TypeNumber;
    tool.Station.TypeClass = entry.TypeClass;
    tool.AngleOffset = entry.StationAngle;
    tool.Angle = 0;
    return placed;
}

// The part's tools that no placement of the call names, in list order, then the cutting tool
// when the part uses it. A tool without a letter (the cutting tool of a machine that does not
// profile) gives no placement.
void WriteUnnamedTools(PassOutput& output, const TemplateCall& call) {
    const int used = ToolListLength(call.Tools);
    for (int i = 1; i <= used; ++i) {
        const ToolListEntry& entry = call.Tools.Entries[static_cast<std::size_t>(i)];
        if (!call.Named[static_cast<std::size_t>(i)] && entry.ShapeCode != " ")
            AppendOutputRecord(output, PlacementOf(call.Template, entry));
    }
    const ToolListEntry& cutting = call.Tools.Entries[0];
    if (cutting.UseCount > 0 && !call.Named[0] && cutting.ShapeCode != " ")
        AppendOutputRecord(output, PlacementOf(call.Template, cutting));
}

// The tool lists of the prepared parts met in one pass, by the prepared drawing's bytes. A
// drawing calls the same few parts many times, and collecting a part's tools reads the library's
// shape file of every tool it meets; the list depends on nothing but the drawing and the library,
// which no multipart pass changes, so equal bytes give an equal list. Bounded: past the budget
// the lists are collected afresh.
class PartToolLists {
public:
    Status Collect(const std::string& path, const ToolListSources& sources, ToolList& list) {
        Result<std::string> bytes = ReadFileBytes(path);
        if (bytes) {
            if (const auto found = lists_.find(*bytes); found != lists_.end()) {
                list = found->second;
                return Status::Success();
            }
        }
        DrawingFile part;
        DrawingHeader header;
        if (!part.Open(path, DrawingFile::Mode::Read) || !part.ReadHeader(header) ||
            !CollectDrawingTools(part, part.LastRecord(), list, sources))
            return part.Failure();
        if (bytes && held_ + bytes->size() <= kBudgetBytes) {
            held_ += bytes->size();
            lists_.emplace(std::move(*bytes), list);
        }
        return Status::Success();
    }

private:
    static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;
    std::unordered_map<std::string, ToolList> lists_;
    std::size_t held_ = 0;
};

// What a part call's placements make of it: nothing to do without a template; otherwise its
// part's tools (from "Progpart.drw"), which of them the placements name, and the anchor.
Status ScanCall(PassOutput& output, const std::string& partName, std::int16_t number,
                const PlacementIndex& index, const ToolListSources& sources, PartToolLists& lists,
                std::optional<TemplateCall>& result) {
    result.reset();
    const std::vector<PlacementIndex::Placement> placements = index.Of(number, output.SourceRecord);
    if (std::none_of(placements.begin(), placements.end(),
                     [](const PlacementIndex::Placement& p) { return IsTemplate(p.Tool); }))
        return Status::Success();

    TemplateCall call;
    if (Status collected =
            lists.Collect(WorkFiles(output.Run.Settings.ProgramDirectory).PartDrawing(), sources, call.Tools);
        !collected)
        return collected;
    for (const std::string& report : call.Tools.Reports)
        if (report.rfind("No room", 0) == 0)
            output.Warn("part " + partName + ": " + report + ", so no placement is made for it");

    const int used = ToolListLength(call.Tools);
    std::int32_t lastProfile = 0, lastNamed = 0, firstTemplate = 0, lastTemplate = 0;
    for (const PlacementIndex::Placement& p : placements) {
        call.LastPlacement = p.Record;
        if (IsTemplate(p.Tool)) {
            lastTemplate = p.Record;
            if (firstTemplate == 0) firstTemplate = p.Record;
        } else if (IsBlank(p.Tool)) {
            continue;
        } else if (IsCutting(p.Tool)) {
            lastProfile = lastNamed = p.Record;
            call.Named[0] = true;
        } else {
            lastNamed = p.Record;
            for (int i = 1; i <= used; ++i)
                if (ToolMatchesEntry(call.Tools.Entries[static_cast<std::size_t>(i)], p.Tool))
                    call.Named[static_cast<std::size_t>(i)] = true;
        }
    }
    call.Template = index.Template(lastTemplate);
    if (lastProfile > 0) {
        call.Where = Anchor::BeforeLastProfile;
        call.AnchorRecord = lastProfile;
    } else if (lastNamed > 0) {
        call.Where = Anchor::AfterLastNamed;
        call.AnchorRecord = lastNamed;
    } else {
        call.Where = Anchor::AtFirstTemplate;
        call.AnchorRecord = firstTemplate;
    }
    result = std::move(call);
    return Status::Success();
}

// One placement record, by the template call it belongs to (if any).
void Place(PassOutput& output, const DrawingEntity& placement,
           std::map<std::int16_t, TemplateCall>& calls) {
    const auto found = calls.find(placement.Spare);
    if (found == calls.end()) {
        AppendOutputRecord(output, placement);
        return;
    }
    const TemplateCall& call = found->second;
    const bool anchor = output.SourceRecord == call.AnchorRecord;
    if (IsTemplate(placement.Tool)) {
        if (anchor) WriteUnnamedTools(output, call);
    } else if (IsBlank(placement.Tool)) {
        // names no tool: not written
    } else if (anchor && call.Where == Anchor::BeforeLastProfile) {
        WriteUnnamedTools(output, call);
        AppendOutputRecord(output, placement);
    } else {
        AppendOutputRecord(output, placement);
        if (anchor) WriteUnnamedTools(output, call);
    }
    if (output.SourceRecord == call.LastPlacement) calls.erase(found);
}

// Ends a multipart pass: the failure gets the multipart message, a success the full bar.
Status Finish(std::optional<multipart::Progress>& progress, Ui& ui, Status status) {
    if (!status) {
        progress.reset();
        return multipart::ShowFailure(ui, std::move(status));
    }
    progress->Set(100);
    progress.reset();
    return Status::Success();
}

RewritingFrame MultipartFrame(std::optional<multipart::Progress>& progress, std::int32_t lastRecord) {
    RewritingFrame frame;
    frame.ShowProgress = false;
    frame.ClampPositions = false;  // records are copied as they are
    frame.CompleteHeader = [&progress, lastRecord](DrawingHeader&) {
        progress->At(static_cast<std::int64_t>(lastRecord) + 1);
    };
    return frame;
}

}  // namespace

Status ModifyMultiparts(HitsRun& run, const std::string& drawingPath) {
    std::int32_t lastRecord = 1;
    Status status;
    PlacementIndex index;
    {
        DrawingFile drawing;
        switch (ReadKind(drawing, drawingPath, lastRecord, status)) {
        case DrawingKind::Plain: return Status::Success();
        case DrawingKind::Failed: break;
        case DrawingKind::Multipart: status = index.Read(drawing, lastRecord); break;
        }
    }

    std::optional<multipart::Progress> progress;
    if (status) {
        progress.emplace(run.ui, lastRecord);
        multipart::PartPreparation how;
        // The nested pass shows its own caption and bar, then hides the window.
        how.AssociativeTooling = [&progress](HitsRun& r, const std::string& part) {
            Status tooled = ProcessAssociativeTooling(r, part);
            progress->Reshow();
            return tooled;
        };
        how.SplitDoubleRectangles = SplitDoubleRectangles;
        const ToolListSources sources = ToolListSourcesOf(run.Settings);
        PartToolLists partTools;
        std::map<std::int16_t, TemplateCall> calls;  // by call number, until their last placement
        status = RunRewritingPass(run, drawingPath, multipart::kCaption,
                                  [&](PassOutput& output, DrawingEntity& e) {
            switch (e.EntityCode) {
            case kCodeMultipart: {
                calls.erase(e.Spare);
                std::string name, path;
                Status done = multipart::PreparePart(run, e, how, name, path);
                std::optional<TemplateCall> call;
                if (done) done = ScanCall(output, name, e.Spare, index, sources, partTools, call);
                if (!done) {
                    output.Fail(std::move(done).AtRecord(output.SourceRecord));
                    break;
                }
                if (call) calls.emplace(e.Spare, std::move(*call));
                AppendOutputRecord(output, e);
                break;
            }
            case kCodeMultipart2: Place(output, e, calls); break;
            default:
                if (e.EntityCode >= 2 && e.EntityCode <= 1000) AppendOutputRecord(output, e);
                break;
            }
            progress->At(output.SourceRecord);
        }, MultipartFrame(progress, lastRecord));
    }
    if (Status done = Finish(progress, run.ui, std::move(status)); !done) return done;
    if (run.Settings.Punching && run.Settings.Profiling) return SplitCallsByTool(run, drawingPath);
    return Status::Success();
}

Status SplitCallsByTool(HitsRun& run, const std::string& drawingPath) {
    std::int32_t lastRecord = 1;
    Status status;
    {
        DrawingFile drawing;
        if (ReadKind(drawing, drawingPath, lastRecord, status) == DrawingKind::Plain)
            return Status::Success();
    }
    std::optional<multipart::Progress> progress;
    if (status) {
        progress.emplace(run.ui, lastRecord);
        const Suite& settings = run.Settings;
        std::int16_t sequence = 0;
        bool partFound = false;
        DrawingEntity call;
        // Whether a part drawing exists, asked once per part: the pass changes no job folder.
        std::unordered_map<std::string, bool> parts;
        status = RunRewritingPass(run, drawingPath, multipart::kCaption,
                                  [&](PassOutput& output, DrawingEntity& e) {
            switch (e.EntityCode) {
            case kCodeMultipart: {
                const std::string path = PartPathOf(settings, e.Text);
                if (!path.empty()) {
                    auto [known, added] = parts.try_emplace(path, false);
                    if (added) known->second = !multipart::FindPartDrawing(settings, path).empty();
                    partFound = known->second;
                } else {
                    partFound = false;
                }
                if (!partFound) {
                    output.Fail(path.empty() ? Status::Failure(TrimSpace(e.Text), "refused as a part name")
                                             : Status::Failure(path + ".drw", "not found"));
                    break;
                }
                call = e;
                break;
            }
            case kCodeMultipart2: {
                if (!partFound) break;
                if (sequence == std::numeric_limits<std::int16_t>::max()) {
                    output.Fail(Status::Failure(drawingPath, "more than 32767 placements to number")
                                    .AtRecord(output.SourceRecord));
                    break;
                }
                ++sequence;
                call.Spare = sequence;
                call.Tool.ShapeCode = e.Tool.ShapeCode;
                call.Tool.Description = e.Tool.Description;
                call.Tool.Dims = e.Tool.Dims;
                call.Tool.Station = e.Tool.Station;
                call.Tool.AngleOffset = e.Tool.AngleOffset;
                call.Tool.Angle = 0;
                AppendOutputRecord(output, call);
                e.Spare = sequence;
                AppendOutputRecord(output, e);
                break;
            }
            case kCodeProfile521:
            case kCodeProfile522:
                e.Spare = sequence;
                AppendOutputRecord(output, e);
                break;
            default:
                if (e.EntityCode >= 2 && e.EntityCode <= 1000) AppendOutputRecord(output, e);
                break;
            }
            progress->At(output.SourceRecord);
        }, MultipartFrame(progress, lastRecord));
    }
    if (Status done = Finish(progress, run.ui, std::move(status)); !done) return done;
    return MoveProfilesLast(run, drawingPath);
}

Status MoveProfilesLast(HitsRun& run, const std::string& drawingPath) {
    std::int32_t lastRecord = 1;
    Status status;
    {
        DrawingFile drawing;
        if (ReadKind(drawing, drawingPath, lastRecord, status) == DrawingKind::Plain)
            return Status::Success();
    }
    std::optional<multipart::Progress> progress;
    if (status) {
        progress.emplace(run.ui, lastRecord);
        std::vector<std::int32_t> cut;  // records tooled "P", read again after all others
        RewritingFrame frame = MultipartFrame(progress, lastRecord);
        frame.AfterLastRecord = [&](PassOutput& output, DrawingFile& drawing) {
            auto next = cut.begin();
            DrawingEntity e;
            for (std::int32_t r = 2; r <= lastRecord && !output.Failed(); ++r) {
                if (next != cut.end() && *next == r) {
                    ++next;
                    output.SourceRecord = r;
                    if (!drawing.Read(r, e)) {
                        output.Fail(drawing.Failure());
                        break;
                    }
                    AppendOutputRecord(output, e);
                }
                progress->At(r);
            }
        };
        status = RunRewritingPass(run, drawingPath, multipart::kCaption,
                                  [&](PassOutput& output, DrawingEntity& e) {
            if (IsCutting(e.Tool))
                cut.push_back(output.SourceRecord);
            else
                AppendOutputRecord(output, e);
            progress->At(output.SourceRecord);
        }, frame);
    }
    return Finish(progress, run.ui, std::move(status));
}

}  // namespace tarnivex
