// The modify pass of a multipart drawing, on the main working drawing: a part call whose
// placements include a template ("Z" or "U") gets one placement for each tool of its part that
// none of its placements names; on a machine that punches and profiles, every placement then
// gets its own numbered copy of its part call, and the cut records go last.
//
// The three passes run one after the other, each with its own bar, but only the last one writes
// the drawing: a pass's output is held as where each of its records comes from (a record of the
// drawing, with the tool or call number a pass gave it), which the next pass reads. Writing the
// whole drawing three times cost more than all the rest of the work.
#include <algorithm>
#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "common/record_io.h"
#include "common/text_format.h"
#include "common/warning_list.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "platform/atomic_file.h"
#include "platform/file_bytes.h"
#include "platform/files.h"
#include "program/hits/double_rectangles.h"
#include "program/hits/multipart_parts.h"
#include "program/hits/multiparts.h"
#include "program/hits/passes.h"
#include "program/hits/tool_list.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

constexpr std::size_t kRecordSize = DrawingEntity::kSize;

bool IsTemplateLetter(char letter) { return letter == 'Z' || letter == 'U'; }
bool IsTemplate(const StationRecord& tool) { return tool.ShapeCode == "Z" || tool.ShapeCode == "U"; }
bool IsBlank(const StationRecord& tool) { return tool.ShapeCode == " "; }
bool IsCutting(const StationRecord& tool) { return tool.ShapeCode == "P"; }

// What a placement or a call copy takes of another tool: letter, description, dimensions,
// station type and class and station angle, with the tool's own angle 0. In a record they stand
// together, from the tool's letter to its angle; Defined and the settings index stay the record's.
constexpr std::size_t kTakenFrom = recordat::Tool + recordat::ShapeCode;
constexpr std::size_t kTakenSize = recordat::SettingsIndex - recordat::ShapeCode;
constexpr std::size_t kTakenAngle = recordat::Angle - recordat::ShapeCode;
using TakenTool = std::array<char, kTakenSize>;

TakenTool TakenFromEntry(const ToolListEntry& entry) {
    StationRecord tool;
    tool.ShapeCode = entry.ShapeCode;
    tool.Description = entry.Description;
    tool.Dims = entry.Dims;
    tool.Station.TypeNumber = entry.TypeNumber;
    tool.Station.TypeClass = entry.TypeClass;
    tool.AngleOffset = entry.StationAngle;
    tool.Angle = 0;
    std::array<char, StationRecord::kSize> bytes{};
    EncodeStationRecord(tool, bytes.data());
    TakenTool taken;
    std::memcpy(taken.data(), bytes.data() + recordat::ShapeCode, kTakenSize);
    return taken;
}

TakenTool TakenFromRecord(const char* record) {
    TakenTool taken;
    std::memcpy(taken.data(), record + kTakenFrom, kTakenSize);
    fieldbytes::StoreSingle(taken.data() + kTakenAngle, 0.0f);
    return taken;
}

// ---- the drawing and the forms the passes give it ------------------------------------------

// The multipart drawing as the passes read it: its header and entities in memory (a multipart
// drawing holds calls, placements and a few lines), the file kept open for the records past
// them, which every pass carries over.
class HeldDrawing {
public:
    enum class Kind { Plain, Multipart, Failed };

    Kind Load(const std::string& path, Status& failure) {
        DrawingHeader header;
        if (!file_.Open(path, DrawingFile::Mode::Read) || !file_.ReadHeader(header)) {
            failure = file_.Failure();
            return Kind::Failed;
        }
        if (header.Tag < kHeaderMultipartKind) return Kind::Plain;
        lastRecord_ = std::max<std::int32_t>(file_.LastRecord(), 1);
        bytes_.resize(static_cast<std::size_t>(lastRecord_) * kRecordSize);
        for (std::int32_t r = 1; r <= lastRecord_; ++r) {
            const char* record = file_.ReadBytes(r);
            if (!record) {
                failure = file_.Failure();
                return Kind::Failed;
            }
            std::memcpy(bytes_.data() + static_cast<std::size_t>(r - 1) * kRecordSize, record, kRecordSize);
        }
        return Kind::Multipart;
    }

    // Records 1 (the header) to LastRecord().
    const char* Record(std::int32_t r) const {
        return bytes_.data() + static_cast<std::size_t>(r - 1) * kRecordSize;
    }
    std::int32_t LastRecord() const { return lastRecord_; }
    // A record of the file, past LastRecord() too.
    const char* FileRecord(std::int32_t r) {
        if (r <= lastRecord_) return Record(r);
        const char* record = file_.ReadBytes(r);
        if (!record) failure_ = file_.Failure();
        return record;
    }
    std::int32_t RecordsOnFile() const { return file_.RecordsOnFile(); }
    const std::string& Path() const { return file_.Path(); }
    const Status& ReadFailure() const { return failure_; }

private:
    DrawingFile file_;
    std::string bytes_;
    std::int32_t lastRecord_ = 1;
    Status failure_;
};

// The modify pass's output: a record of the drawing as it stands, or a template placement with
// one of the part's tools.
struct ModifiedRecord {
    std::int32_t Record = 0;
    std::int32_t Tool = -1;  // into PassForms::Tools; -1: the record as it stands
};

// A record of the split pass's output: a record of the modify pass's output with the call
// number the split gave it, or a copy of a part call that takes the tool of such a placement.
struct SplitRecord {
    std::int32_t From = 0;  // the modify pass's record
    std::int32_t Call = 0;  // for a call copy: the modify pass's record of the part call
    std::int16_t Number = 0;
    bool Numbered = false;
};

// The successive forms of the drawing while the passes run. Each form is what a pass would
// have written: its header with the new RecordCount, its records, then the records of the form
// before it past them (a drawing file is never shortened). The split pass's output is not held:
// it is made again from the modify pass's output whenever it is read.
class PassForms {
public:
    explicit PassForms(HeldDrawing& drawing) : drawing_(drawing) {}

    HeldDrawing& Drawing() { return drawing_; }
    std::vector<TakenTool> Tools;
    std::vector<ModifiedRecord> Modified;  // records 2, 3, ...
    bool ModifiedIsDrawing = false;        // the modify pass did not run: its form is the drawing's
    bool SplitIsModified = false;          // the split pass did not run: its form is the modify pass's
    std::int32_t SplitCount = 1;           // the split pass's RecordCount, once it has run

    std::int32_t ModifiedCount() const { return static_cast<std::int32_t>(Modified.size()) + 1; }

    // Record k of the modify pass's output.
    void ModifiedBytes(std::int32_t k, char* out) const {
        const ModifiedRecord& m = Modified[static_cast<std::size_t>(k - 2)];
        std::memcpy(out, drawing_.Record(m.Record), kRecordSize);
        if (m.Tool >= 0) std::memcpy(out + kTakenFrom, Tools[static_cast<std::size_t>(m.Tool)].data(), kTakenSize);
    }
    // Its record of the drawing (a template, for a placement made from one).
    const char* ModifiedSource(std::int32_t k) const {
        return drawing_.Record(Modified[static_cast<std::size_t>(k - 2)].Record);
    }
    char ModifiedLetter(std::int32_t k) const {
        const ModifiedRecord& m = Modified[static_cast<std::size_t>(k - 2)];
        if (m.Tool >= 0) return Tools[static_cast<std::size_t>(m.Tool)][0];
        return EntityView(drawing_.Record(m.Record)).ToolLetter();
    }

    // The split pass's output, record by record, after the pass found every part and numbered
    // every placement: `emit` is given each SplitRecord in order.
    template <typename Emit>
    void ForEachSplitRecord(Emit&& emit) const {
        std::int16_t sequence = 0;
        std::int32_t call = 0;
        for (std::int32_t k = 2; k <= ModifiedCount(); ++k) {
            if (SplitIsModified) {
                emit(SplitRecord{k, 0, 0, false});
                continue;
            }
            const std::int16_t code = EntityView(ModifiedSource(k)).EntityCode();
            if (code == kCodeMultipart) {
                call = k;
            } else if (code == kCodeMultipart2) {
                if (call == 0) continue;  // a placement of no part call
                ++sequence;
                emit(SplitRecord{k, call, sequence, true});
                emit(SplitRecord{k, 0, sequence, true});
            } else if (code == kCodeProfile521 || code == kCodeProfile522) {
                emit(SplitRecord{k, 0, sequence, true});
            } else if (code >= 2 && code <= 1000) {
                emit(SplitRecord{k, 0, 0, false});
            }
        }
    }

    void SplitBytes(const SplitRecord& s, char* out) const {
        if (s.Call != 0) {
            ModifiedBytes(s.Call, out);
            const ModifiedRecord& placement = Modified[static_cast<std::size_t>(s.From - 2)];
            if (placement.Tool >= 0)
                std::memcpy(out + kTakenFrom, Tools[static_cast<std::size_t>(placement.Tool)].data(), kTakenSize);
            else
                std::memcpy(out + kTakenFrom, TakenFromRecord(drawing_.Record(placement.Record)).data(), kTakenSize);
        } else {
            ModifiedBytes(s.From, out);
        }
        if (s.Numbered) fieldbytes::StoreInteger(out + recordat::Spare, s.Number);
    }
    // A call copy takes its placement's letter.
    char SplitLetter(const SplitRecord& s) const { return ModifiedLetter(s.From); }

    // Record q of the file past the RecordCount of the form a pass wrote (form 1: the modify
    // pass, 2: the split pass), carried over from the forms before it; null when the drawing
    // cannot be read. The split pass's own records never are: the move pass writes as many.
    const char* CarriedRecord(int form, std::int32_t q, char* buffer) {
        if (form >= 1 && !ModifiedIsDrawing && q <= ModifiedCount()) {
            ModifiedBytes(q, buffer);
            return buffer;
        }
        return drawing_.FileRecord(q);
    }
    // The records on the file that form.
    std::int32_t FileRecords(int form) const {
        std::int32_t records = drawing_.RecordsOnFile();
        if (form >= 1 && !ModifiedIsDrawing) records = std::max(records, ModifiedCount());
        if (form >= 2 && !SplitIsModified) records = std::max(records, SplitCount);
        return records;
    }

private:
    HeldDrawing& drawing_;
};

// The new form of the drawing, written into an atomic file beside it that replaces it only when
// complete: the header with its RecordCount first, then the records in order.
class FormWriter {
public:
    FormWriter(PassForms& forms, std::int32_t count)
        : forms_(forms), count_(count), buffer_(std::make_unique_for_overwrite<char[]>(kBlockBytes)) {}

    Status Begin() {
        if (!file_.Open(forms_.Drawing().Path(), Durability::WorkFile)) return file_.Failure();
        char* header = Next();
        std::memcpy(header, forms_.Drawing().Record(1), kRecordSize);
        fieldbytes::StoreLong(header + recordat::RecordCount, count_);
        return Status::Success();
    }

    // Room for the next record, to be filled before the next call.
    char* Next() {
        if (used_ == kBlockBytes) Flush();
        char* room = buffer_.get() + used_;
        used_ += kRecordSize;
        ++written_;
        return room;
    }

    // Carries over the records of the earlier form (`form`) past the new count, then puts the new
    // file in the drawing's place.
    Status Finish(int form) {
        for (std::int32_t q = written_ + 1; q <= forms_.FileRecords(form); ++q) {
            char buffer[kRecordSize];
            const char* record = forms_.CarriedRecord(form, q, buffer);
            if (!record) return forms_.Drawing().ReadFailure();
            std::memcpy(Next(), record, kRecordSize);
        }
        Flush();
        if (!file_.Commit()) return file_.Failure();
        return Status::Success();
    }

private:
    static constexpr std::size_t kBlockBytes = 128 * kRecordSize;

    void Flush() {
        file_.Write({buffer_.get(), used_});  // a failed write fails the commit
        used_ = 0;
    }

    PassForms& forms_;
    const std::int32_t count_;
    std::int32_t written_ = 0;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    AtomicFile file_;  // discarded unless committed
};

// Writes the drawing as the modify pass (form 1) or the split pass (form 2) left it.
Status WriteForm(PassForms& forms, int form) {
    if (form == 1 && forms.ModifiedIsDrawing) return Status::Success();  // nothing changed
    FormWriter writer(forms, form == 2 ? forms.SplitCount : forms.ModifiedCount());
    if (Status begun = writer.Begin(); !begun) return begun;
    if (form == 2)
        forms.ForEachSplitRecord([&](const SplitRecord& s) { forms.SplitBytes(s, writer.Next()); });
    else
        for (std::int32_t k = 2; k <= forms.ModifiedCount(); ++k) forms.ModifiedBytes(k, writer.Next());
    return writer.Finish(form - 1);
}

// After a later pass failed, the drawing becomes what the last pass that succeeded left (or,
// when that cannot be written, the one before it).
void KeepEarlierForm(PassForms& forms, int form) {
    for (; form >= 1; --form)
        if (WriteForm(forms, form)) return;
}

// ---- the modify pass -------------------------------------------------------------------------

// The placement records and part calls of the drawing by call number, so that a call finds its
// placements without reading the rest of the drawing again.
class PlacementIndex {
public:
    struct Placement {
        std::int32_t Record = 0;
        StationRecord Tool;
    };

    explicit PlacementIndex(const HeldDrawing& drawing) {
        for (std::int32_t r = 2; r <= drawing.LastRecord(); ++r) {
            const char* record = drawing.Record(r);
            const std::int16_t code = EntityView(record).EntityCode();
            if (code != kCodeMultipart && code != kCodeMultipart2) continue;
            const std::int16_t number = fieldbytes::LoadInteger(record + recordat::Spare);
            if (code == kCodeMultipart) {
                calls_[number].push_back(r);
                lastCall_ = r;
            } else {
                Placement& p = placements_[number].emplace_back();
                p.Record = r;
                DecodeStationRecord(record + recordat::Tool, p.Tool);
                if (IsTemplate(p.Tool)) ++templates_;
            }
        }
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

    // The record number of the drawing's last part call (0: none).
    std::int32_t LastCall() const { return lastCall_; }
    // The number of template placements, so at most the number of calls that have one.
    std::size_t TemplatePlacements() const { return templates_; }

private:
    std::map<std::int16_t, std::vector<std::int32_t>> calls_;
    std::map<std::int16_t, std::vector<Placement>> placements_;
    std::int32_t lastCall_ = 0;
    std::size_t templates_ = 0;
};

// A prepared part's tools, and for each entry the tool a placement takes of it once one has.
struct PartTools {
    ToolList List;
    std::array<std::int32_t, kToolListPunchingTools + 1> Taken;

    PartTools() { Taken.fill(-1); }
    std::int32_t TakenTool(int i, std::vector<TakenTool>& tools) {
        std::int32_t& taken = Taken[static_cast<std::size_t>(i)];
        if (taken < 0) {
            taken = static_cast<std::int32_t>(tools.size());
            tools.push_back(TakenFromEntry(List.Entries[static_cast<std::size_t>(i)]));
        }
        return taken;
    }
};

// Where the part's unnamed tools are written.
enum class Anchor { BeforeLastProfile, AfterLastNamed, AtFirstTemplate };

// A part call with a template placement, until its last placement has been written.
struct TemplateCall {
    std::int32_t Template = 0;  // the record of its last template placement
    std::shared_ptr<PartTools> Tools;
    // Set for every entry a placement of the call names; never cleared.
    std::array<bool, kToolListPunchingTools + 1> Named{};
    Anchor Where = Anchor::AtFirstTemplate;
    std::int32_t AnchorRecord = 0;
    std::int32_t LastPlacement = 0;
};

bool HasTemplate(const std::vector<PlacementIndex::Placement>& placements) {
    return std::any_of(placements.begin(), placements.end(),
                       [](const PlacementIndex::Placement& p) { return IsTemplate(p.Tool); });
}

// What preparing a part gave a call: the warnings the preparation added to the run's and, once
// a call with a template needed them, the prepared part's tools.
struct PreparedPart {
    WarningList Warnings;
    std::shared_ptr<PartTools> Tools;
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

void Warn(HitsRun& run, std::int32_t record, const std::string& text) {
    run.Warnings.push_back("Record " + std::to_string(record) + ": " + text);
}

// What a call with a template makes of its placements: which of its part's tools they name, and
// the anchor of the others.
TemplateCall ScanCall(HitsRun& run, std::int32_t record, const std::string& partName,
                      const std::vector<PlacementIndex::Placement>& placements,
                      std::shared_ptr<PartTools> tools) {
    TemplateCall call;
    call.Tools = std::move(tools);
    const ToolList& list = call.Tools->List;
    for (const std::string& report : list.Reports)
        if (report.rfind("No room", 0) == 0)
            Warn(run, record, "part " + partName + ": " + report + ", so no placement is made for it");

    const int used = ToolListLength(list);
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
                if (ToolMatchesEntry(list.Entries[static_cast<std::size_t>(i)], p.Tool))
                    call.Named[static_cast<std::size_t>(i)] = true;
        }
    }
    call.Template = lastTemplate;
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
                   std::shared_ptr<PartTools>* tools) {
        // A drawing calls the same few parts by the same texts: each text is looked up once.
        auto [known, added] = called_.try_emplace(call.Text);
        if (added) known->second.Found = multipart::FindCalledPart(run_.Settings, call, known->second.Part, &finder_);
        part = known->second.Part;
        if (!known->second.Found) return known->second.Found;
        // The part drawing is read once a call, whether its preparation is made or taken.
        if (Status read = ReadFileInto(part.Drawing, bytes_); !read) return read;
        const float turn = MultipartFields(call).Angle();
        // The last call is always prepared, so that the prepared part left behind is its own.
        if (reuse_ && record != lastCall_) {
            const PreparedPart* held = prepared_.Find(part.Drawing, turn, bytes_);
            if (held && (!tools || held->Tools)) {
                run_.Warnings.Append(WarningList(held->Warnings));
                if (tools) *tools = held->Tools;
                return Status::Success();
            }
        }
        // The preparation's own warnings are gathered apart (the run's list may be full and
        // only count them), so that a later call of the same part can replay them.
        WarningList earlier = std::move(run_.Warnings);
        run_.Warnings.clear();
        const Status done = multipart::PreparePartFrom(run_, call, how_, part, bytes_);
        WarningList own = std::move(run_.Warnings);
        run_.Warnings = std::move(earlier);
        run_.Warnings.Append(WarningList(own));
        if (!done) return done;
        PreparedPart made;
        made.Warnings = std::move(own);
        if (tools) {
            auto collected = std::make_shared<PartTools>();
            if (Status listed = CollectPartTools(run_, sources_, collected->List); !listed) return listed;
            made.Tools = collected;
            *tools = std::move(collected);
        }
        if (reuse_) prepared_.Keep(part.Drawing, turn, bytes_, std::move(made));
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
    struct Called {
        Status Found;
        multipart::CalledPart Part;
    };
    std::unordered_map<std::string, Called> called_;  // by the call's text
    std::string bytes_;  // of the part drawing being called
};

// The modify pass's output as it is made.
class ModifiedOutput {
public:
    ModifiedOutput(PassForms& forms, const std::string& path) : forms_(forms), path_(path) {}

    bool Failed() const { return !failure_.Ok; }
    Status TakeFailure() { return std::move(failure_); }
    void Fail(Status failure) {
        if (!Failed()) failure_ = std::move(failure);
    }

    void Copy(std::int32_t record) { Add({record, -1}); }

    // The part's tools that no placement of the call names, in list order, then the cutting
    // tool when the part uses it, each a copy of the template. A tool without a letter (the
    // cutting tool of a machine that does not profile) gives no placement.
    void WriteUnnamedTools(const TemplateCall& call) {
        PartTools& tools = *call.Tools;
        const int used = ToolListLength(tools.List);
        for (int i = 1; i <= used; ++i) {
            if (!call.Named[static_cast<std::size_t>(i)] &&
                tools.List.Entries[static_cast<std::size_t>(i)].ShapeCode != " ")
                Add({call.Template, tools.TakenTool(i, forms_.Tools)});
        }
        const ToolListEntry& cutting = tools.List.Entries[0];
        if (cutting.UseCount > 0 && !call.Named[0] && cutting.ShapeCode != " ")
            Add({call.Template, tools.TakenTool(0, forms_.Tools)});
    }

    // One placement record, by the template call it belongs to (if any).
    void Placement(std::int32_t record, std::map<std::int16_t, TemplateCall>& calls) {
        const char* bytes = forms_.Drawing().Record(record);
        const auto found = calls.find(fieldbytes::LoadInteger(bytes + recordat::Spare));
        if (found == calls.end()) {
            Copy(record);
            return;
        }
        const TemplateCall& call = found->second;
        const bool anchor = record == call.AnchorRecord;
        const char letter = EntityView(bytes).ToolLetter();
        if (IsTemplateLetter(letter)) {
            if (anchor) WriteUnnamedTools(call);
        } else if (letter == ' ') {
            // names no tool: not written
        } else if (anchor && call.Where == Anchor::BeforeLastProfile) {
            WriteUnnamedTools(call);
            Copy(record);
        } else {
            Copy(record);
            if (anchor) WriteUnnamedTools(call);
        }
        if (record == call.LastPlacement) calls.erase(found);
    }

private:
    // Record numbers are 32-bit.
    void Add(const ModifiedRecord& record) {
        if (Failed()) return;
        if (forms_.Modified.size() >= static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max() - 1)) {
            failure_ = Status::Failure(path_, "more records than a drawing can number")
                           .AtRecord(forms_.ModifiedCount() + 1);
            return;
        }
        forms_.Modified.push_back(record);
    }

    PassForms& forms_;
    const std::string& path_;
    Status failure_;
};

// Ends a multipart pass: a failure hides the bar first, a success shows it full.
Status EndPass(std::optional<multipart::Progress>& progress, Status status) {
    if (status) progress->Set(100);
    progress.reset();
    return status;
}

Status RunModify(HitsRun& run, PassForms& forms, const ModifyOptions& options) {
    HeldDrawing& drawing = forms.Drawing();
    const std::int32_t lastRecord = drawing.LastRecord();
    const PlacementIndex index(drawing);
    std::optional<multipart::Progress> progress;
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
    ModifiedOutput output(forms, drawing.Path());
    // At most the drawing's records and a placement for each tool of each call with a template:
    // room taken once, so that the output never moves as it grows.
    forms.Modified.reserve(static_cast<std::size_t>(lastRecord) +
                           index.TemplatePlacements() * (kToolListPunchingTools + 1));
    DrawingEntity call;
    for (std::int32_t r = 2; r <= lastRecord && !output.Failed(); ++r) {
        const std::int16_t code = EntityView(drawing.Record(r)).EntityCode();
        if (code == kCodeMultipart) {
            DecodeEntity(drawing.Record(r), call);
            calls.erase(call.Spare);
            const std::vector<PlacementIndex::Placement> placements = index.Of(call.Spare, r);
            const bool hasTemplate = HasTemplate(placements);
            multipart::CalledPart part;
            std::shared_ptr<PartTools> tools;
            if (Status done = parts.Prepare(call, r, part, hasTemplate ? &tools : nullptr); !done) {
                output.Fail(std::move(done).AtRecord(r));
            } else {
                if (hasTemplate) calls.emplace(call.Spare, ScanCall(run, r, part.Name, placements, std::move(tools)));
                output.Copy(r);
            }
        } else if (code == kCodeMultipart2) {
            output.Placement(r, calls);
        } else if (code >= 2 && code <= 1000) {
            output.Copy(r);
        }
        progress->At(r);
    }
    if (output.Failed()) return EndPass(progress, output.TakeFailure());
    progress->At(static_cast<std::int64_t>(lastRecord) + 1);
    if (!(run.Settings.Punching && run.Settings.Profiling)) {
        // The last pass: its output is the drawing's new form.
        if (Status written = WriteForm(forms, 1); !written) return EndPass(progress, written);
    }
    return EndPass(progress, Status::Success());
}

// ---- the split and move passes ---------------------------------------------------------------

Status RunSplit(HitsRun& run, PassForms& forms) {
    const Suite& settings = run.Settings;
    const std::int32_t lastRecord = forms.ModifiedCount();
    std::optional<multipart::Progress> progress;
    progress.emplace(run.ui, lastRecord);
    // The checks of the pass; what it writes is made by ForEachSplitRecord, which counts on
    // them having passed.
    std::int16_t sequence = 0;
    bool partFound = false;
    Status status;
    // Whether a part drawing exists, asked once per part: the pass changes no job folder.
    std::unordered_map<std::string, bool> parts;
    const std::string& path = forms.Drawing().Path();
    for (std::int32_t k = 2; k <= lastRecord && status; ++k) {
        const char* source = forms.ModifiedSource(k);
        const std::int16_t code = EntityView(source).EntityCode();
        if (code == kCodeMultipart) {
            const std::string text(source + recordat::Text, DrawingEntity::kTextWidth);
            const std::string partPath = PartPathOf(settings, text);
            if (!partPath.empty()) {
                auto [known, added] = parts.try_emplace(partPath, false);
                if (added) known->second = !multipart::FindPartDrawing(settings, partPath).empty();
                partFound = known->second;
            } else {
                partFound = false;
            }
            if (!partFound)
                status = partPath.empty() ? Status::Failure(TrimSpace(text), "refused as a part name")
                                          : Status::Failure(partPath + ".drw", "not found");
        } else if (code == kCodeMultipart2 && partFound) {
            if (sequence == std::numeric_limits<std::int16_t>::max())
                status = Status::Failure(path, "more than 32767 placements to number").AtRecord(k);
            else
                ++sequence;
        }
        progress->At(k);
    }
    if (status) {
        std::int64_t count = 1;
        forms.ForEachSplitRecord([&count](const SplitRecord&) { ++count; });
        if (count > std::numeric_limits<std::int32_t>::max())
            status = Status::Failure(path, "more records than a drawing can number");
        else
            forms.SplitCount = static_cast<std::int32_t>(count);
    }
    if (status) progress->At(static_cast<std::int64_t>(lastRecord) + 1);
    return EndPass(progress, std::move(status));
}

// Every record tooled "P" goes behind all others, each group in its order; the drawing's new
// form is written as the two groups are taken.
Status RunMove(HitsRun& run, PassForms& forms) {
    const std::int32_t lastRecord = forms.SplitCount;
    std::optional<multipart::Progress> progress;
    progress.emplace(run.ui, lastRecord);
    FormWriter writer(forms, lastRecord);
    if (Status begun = writer.Begin(); !begun) return EndPass(progress, begun);
    for (const bool cut : {false, true}) {
        std::int32_t j = 1;
        forms.ForEachSplitRecord([&](const SplitRecord& s) {
            if ((forms.SplitLetter(s) == 'P') == cut) forms.SplitBytes(s, writer.Next());
            progress->At(++j);
        });
    }
    progress->At(static_cast<std::int64_t>(lastRecord) + 1);
    return EndPass(progress, writer.Finish(2));
}

// The passes from `first` on, over the drawing at `drawingPath`.
enum class FirstPass { Modify, Split, Move };

Status RunPasses(HitsRun& run, const std::string& drawingPath, FirstPass first, const ModifyOptions& options) {
    HeldDrawing drawing;
    Status status;
    switch (drawing.Load(drawingPath, status)) {
    case HeldDrawing::Kind::Plain: return Status::Success();
    case HeldDrawing::Kind::Failed: return multipart::ShowFailure(run.ui, std::move(status));
    case HeldDrawing::Kind::Multipart: break;
    }
    PassForms forms(drawing);
    if (first == FirstPass::Modify) {
        if (status = RunModify(run, forms, options); !status) return multipart::ShowFailure(run.ui, std::move(status));
        if (!(run.Settings.Punching && run.Settings.Profiling)) return Status::Success();
    } else {
        forms.ModifiedIsDrawing = true;
        forms.Modified.reserve(static_cast<std::size_t>(drawing.LastRecord()));
        for (std::int32_t r = 2; r <= drawing.LastRecord(); ++r) forms.Modified.push_back({r, -1});
    }
    if (first == FirstPass::Move) {
        forms.SplitIsModified = true;
        forms.SplitCount = forms.ModifiedCount();
    } else if (status = RunSplit(run, forms); !status) {
        KeepEarlierForm(forms, 1);
        return multipart::ShowFailure(run.ui, std::move(status));
    }
    if (status = RunMove(run, forms); !status) {
        if (first != FirstPass::Move) KeepEarlierForm(forms, 2);
        return multipart::ShowFailure(run.ui, std::move(status));
    }
    return Status::Success();
}

}  // namespace

Status ModifyMultiparts(HitsRun& run, const std::string& drawingPath) {
    return ModifyMultiparts(run, drawingPath, ModifyOptions{});
}

Status ModifyMultiparts(HitsRun& run, const std::string& drawingPath, const ModifyOptions& options) {
    return RunPasses(run, drawingPath, FirstPass::Modify, options);
}

Status SplitCallsByTool(HitsRun& run, const std::string& drawingPath) {
    return RunPasses(run, drawingPath, FirstPass::Split, ModifyOptions{});
}

Status MoveProfilesLast(HitsRun& run, const std::string& drawingPath) {
    return RunPasses(run, drawingPath, FirstPass::Move, ModifyOptions{});
}

}  // namespace tarnivex
