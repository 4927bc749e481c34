// The modify pass of a multipart drawing, on the main working drawing: a part call whose
// placements include a template ("Z" or "U") gets one placement for each tool of its part that
// none of its placements names; on a machine that punches and profiles, every placement then
// gets its own numbered copy of its part call, and the cut records go last.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/text_format.h"
#include "common/warning_list.h"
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
                lastCall_ = r;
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
    // The record number of the drawing's last part call (0: none).
    std::int32_t LastCall() const { return lastCall_; }

private:
    std::map<std::int16_t, std::vector<std::int32_t>> calls_;
    std::map<std::int16_t, std::vector<Placement>> placements_;
    std::map<std::int32_t, DrawingEntity> templates_;
    std::int32_t lastCall_ = 0;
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

bool HasTemplate(const std::vector<PlacementIndex::Placement>& placements) {
    return std::any_of(placements.begin(), placements.end(),
                       [](const PlacementIndex::Placement& p) { return IsTemplate(p.Tool); });
}

// What preparing a part gave a call: the warnings the preparation added to the run's and, once
// a call with a template needed them, the prepared part's tools.
struct PreparedPart {
    WarningList Warnings;
    std::optional<ToolList> Tools;
};

// The parts prepared in one pass, by part drawing, turn and the drawing's bytes. Preparing a
// part goes through files ("Progpart.drw", its side files, the nested passes over it), while a
// drawing calls the same few parts many times; the outcome depends on nothing but the part
// drawing's bytes, its turn and what no multipart pass changes (the part's side files, the
// libraries, the settings). Bounded: past the budget parts are prepared afresh.
class PreparedParts {
public:
    PreparedPart* Find(const std::string& drawing, float turn, const std::string& bytes) {
        const auto found = parts_.find({drawing, TurnBits(turn)});
        if (found == parts_.end()) return nullptr;
        for (Held& held : found->second)
            if (held.Bytes == bytes) return &held.Prepared;
        return nullptr;
    }

    void Keep(const std::string& drawing, float turn, const std::string& bytes, PreparedPart prepared) {
        if (PreparedPart* known = Find(drawing, turn, bytes)) {
            if (!prepared.Tools) prepared.Tools = std::move(known->Tools);
            *known = std::move(prepared);
            return;
        }
        if (held_ + bytes.size() > kBudgetBytes) return;
        held_ += bytes.size();
        parts_[{drawing, TurnBits(turn)}].push_back({bytes, std::move(prepared)});
    }

private:
    struct Held {
        std::string Bytes;
        PreparedPart Prepared;
    };
    // Turns compare as stored: two spellings of one angle are only two preparations.
    static std::uint32_t TurnBits(float turn) { return std::bit_cast<std::uint32_t>(turn); }

    static constexpr std::size_t kBudgetBytes = std::size_t{32} << 20;
    std::map<std::pair<std::string, std::uint32_t>, std::vector<Held>> parts_;
    std::size_t held_ = 0;
};

// Collects the tools of the prepared part "Progpart.drw".
Status CollectPartTools(const HitsRun& run, const ToolListSources& sources, ToolList& tools) {
    DrawingFile part;
    DrawingHeader header;
    if (!part.Open(WorkFiles(run.Settings.ProgramDirectory).PartDrawing(), DrawingFile::Mode::Read) ||
        !part.ReadHeader(header) || !CollectDrawingTools(part, part.LastRecord(), tools, sources))
        return part.Failure();
    return Status::Success();
}

// What a call with a template makes of its placements: which of its part's tools they name, and
// the anchor of the others.
TemplateCall ScanCall(PassOutput& output, const std::string& partName,
                      const std::vector<PlacementIndex::Placement>& placements,
                      const PlacementIndex& index, ToolList tools) {
    TemplateCall call;
    call.Tools = std::move(tools);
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
    return call;
}

// The parts of one modify pass: each call's part prepared through files, or taken from an
// earlier preparation of the same part.
class PassParts {
public:
    PassParts(HitsRun& run, multipart::PartPreparation how, bool reuse, std::int32_t lastCall)
        : run_(run), how_(std::move(how)), reuse_(reuse), lastCall_(lastCall),
          sources_(ToolListSourcesOf(run.Settings)), finder_(run.Settings) {
        sources_.ShapeFiles = &shapeFiles_;  // the library does not change while the pass runs
    }
    PassParts(const PassParts&) = delete;
    PassParts& operator=(const PassParts&) = delete;

    // The part of the part call `call` at record `record`; with `tools`, its tools too.
    Status Prepare(const DrawingEntity& call, std::int32_t record, multipart::CalledPart& part,
                   ToolList* tools) {
        if (Status found = multipart::FindCalledPart(run_.Settings, call, part, &finder_); !found) return found;
        // The part drawing is read once a call, whether its preparation is made or taken.
        Result<std::string> bytes = ReadFileBytes(part.Drawing);
        if (!bytes) return bytes.Failure();
        const float turn = call.Params(10);
        // The last call is always prepared, so that the prepared part left behind is its own.
        if (reuse_ && record != lastCall_) {
            const PreparedPart* held = prepared_.Find(part.Drawing, turn, *bytes);
            if (held && (!tools || held->Tools)) {
                run_.Warnings.Append(WarningList(held->Warnings));
                if (tools) *tools = *held->Tools;
                return Status::Success();
            }
        }
        // The preparation's own warnings are gathered apart (the run's list may be full and
        // only count them), so that a later call of the same part can replay them.
        WarningList earlier = std::move(run_.Warnings);
        run_.Warnings.clear();
        const Status done = multipart::PreparePartFrom(run_, call, how_, part, *bytes);
        WarningList own = std::move(run_.Warnings);
        run_.Warnings = std::move(earlier);
        run_.Warnings.Append(WarningList(own));
        if (!done) return done;
        PreparedPart made;
        made.Warnings = std::move(own);
        if (tools) {
            if (Status collected = CollectPartTools(run_, sources_, *tools); !collected) return collected;
            made.Tools = *tools;
        }
        if (reuse_) prepared_.Keep(part.Drawing, turn, *bytes, std::move(made));
        return Status::Success();
    }

private:
    HitsRun& run_;
    const multipart::PartPreparation how_;
    const bool reuse_;
    const std::int32_t lastCall_;
    ShapeFileCache shapeFiles_;
    ToolListSources sources_;
    multipart::PartFinder finder_;
    PreparedParts prepared_;
};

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
    return ModifyMultiparts(run, drawingPath, ModifyOptions{});
}

Status ModifyMultiparts(HitsRun& run, const std::string& drawingPath, const ModifyOptions& options) {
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
        PassParts parts(run, std::move(how), options.ReusePreparedParts, index.LastCall());
        std::map<std::int16_t, TemplateCall> calls;  // by call number, until their last placement
        status = RunRewritingPass(run, drawingPath, multipart::kCaption,
                                  [&](PassOutput& output, DrawingEntity& e) {
            switch (e.EntityCode) {
            case kCodeMultipart: {
                calls.erase(e.Spare);
                const std::vector<PlacementIndex::Placement> placements = index.Of(e.Spare, output.SourceRecord);
                const bool hasTemplate = HasTemplate(placements);
                multipart::CalledPart part;
                ToolList tools;
                if (Status done = parts.Prepare(e, output.SourceRecord, part, hasTemplate ? &tools : nullptr);
                    !done) {
                    output.Fail(std::move(done).AtRecord(output.SourceRecord));
                    break;
                }
                if (hasTemplate)
                    calls.emplace(e.Spare, ScanCall(output, part.Name, placements, index, std::move(tools)));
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
        // Nothing of a record changes: all go through as their bytes. The filter sees every
        // record in order, so it counts them for the bar of those it lets through unread.
        std::int32_t seen = 1;
        frame.MayAct = [&](const EntityView& e) {
            ++seen;
            if (e.ToolLetter() == 'P') return true;
            progress->At(seen);
            return false;
        };
        frame.AfterLastRecord = [&](PassOutput& output, DrawingFile& drawing) {
            auto next = cut.begin();
            for (std::int32_t r = 2; r <= lastRecord && !output.Failed(); ++r) {
                if (next != cut.end() && *next == r) {
                    ++next;
                    output.SourceRecord = r;
                    const char* bytes = drawing.ReadBytes(r);
                    if (!bytes) {
                        output.Fail(drawing.Failure());
                        break;
                    }
                    AppendOutputBytes(output, bytes);
                }
                progress->At(r);
            }
        };
        status = RunRewritingPass(run, drawingPath, multipart::kCaption,
                                  [&](PassOutput& output, DrawingEntity&) {
            cut.push_back(output.SourceRecord);
            progress->At(output.SourceRecord);
        }, frame);
    }
    return Finish(progress, run.ui, std::move(status));
}

}  // namespace tarnivex
