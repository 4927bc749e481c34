#include "tooling/tool_library.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <optional>
#include <vector>

#include "common/record_io.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "common/text_format.h"
#include "tooling/library_files.h"
#include "tooling/tool_procedures.h"

namespace tarnivex {

namespace {

Status ReadFailure(const std::string& file) { return Status::SystemFailure(file, "cannot be read", errno); }

bool IsSpecial(char letter) { return letter == 'S'; }

// Whether the new record `b` is written before the kept record `a` under the rule.
bool SortsAfter(const ToolRecord& a, const ToolRecord& b, ToolInsertionRule rule) {
    if (rule == ToolInsertionRule::Name) return FixedName(a.ShapeName) > FixedName(b.ShapeName);
    if (rule == ToolInsertionRule::LengthThenWidth)
        return a.Dims[0] > b.Dims[0] || (a.Dims[0] == b.Dims[0] && a.Dims[1] >= b.Dims[1]);
    return a.Dims[0] > b.Dims[0];
}

std::string EncodeToolFile(const std::vector<ToolRecord>& records) {
    std::string bytes;
    bytes.reserve(records.size() * kToolRecordLength);
    for (const ToolRecord& r : records) bytes += EncodeToolRecord(r);
    return bytes;
}

// The default-tool file as the fix-up reads it: its bytes and its four records. A folder where
// the file belongs cannot be read; a missing file holds no default tools.
struct DefaultFile {
    std::string Bytes;
    std::array<DefaultToolRecord, 4> Records{};
};
Result<DefaultFile> ReadDefaultFile(const std::string& path) {
    DefaultFile file;
    if (!FileExists(path)) {
        if (PathExists(path)) return Status::Failure(path, "is not a file");
        return file;
    }
    auto bytes = ReadFileBytes(ResolveExisting(path));
    if (!bytes) return ReadFailure(path);
    if (Status fault = DefaultToolFileFault(path, *bytes); !fault) return fault;
    file.Bytes = std::move(*bytes);
    for (int n = 1; n <= 4; ++n) file.Records[static_cast<std::size_t>(n - 1)] = DefaultToolRecordAt(file.Bytes, n);
    return file;
}

// The file's bytes with the records that differ from `before` written in place.
std::string WithChangedDefaults(std::string bytes, const std::array<DefaultToolRecord, 4>& before,
                                const std::array<DefaultToolRecord, 4>& after) {
    for (std::size_t i = 0; i < 4; ++i) {
        if (before[i] == after[i]) continue;
        const std::size_t at = i * kDefaultToolRecordLength;
        if (bytes.size() < at + kDefaultToolRecordLength) bytes.resize(at + kDefaultToolRecordLength, '\0');
        bytes.replace(at, kDefaultToolRecordLength, EncodeDefaultToolRecord(after[i]));
    }
    return bytes;
}

// Replaces the shape file and, when given, the default-tool file as one step, also across a
// crash: both new contents are written out completely before either replaces its file, and a
// journal beside them lets the next start finish a step that was cut short.
Status ReplaceShapeAndDefaults(const std::string& toolBase, char letter, const std::string& shapeBytes,
                               const std::optional<std::string>& defaultBytes) {
    std::vector<GroupFile> files = {{std::string(1, letter), shapeBytes}};
    if (defaultBytes) files.push_back({"dft", *defaultBytes});
    return ReplaceGroup(toolBase, std::string(kLibraryJournalExtension), files);
}

// The turns of one step on files of a library that another program may change too: each file it
// reads and replaces, taken in one order (the letters, then "dft") by every step, so that two
// steps never wait on each other, and held until the step is done. A turn another program holds
// past the wait's bound stops the step, named (Failure), with none of them held.
class LibraryTurns {
public:
    LibraryTurns(const std::string& toolBase, const std::set<std::string>& suffixes) {
        for (const std::string& suffix : suffixes) {
            locks_.push_back(std::make_unique<RewriteLock>());
            const RewriteTurnEnd turn = TakeRewriteTurn(*locks_.back(), toolBase + suffix);
            if (!turn.GaveUp()) continue;
            failure_ = turn.Failure;
            locks_.clear();
            return;
        }
    }
    const Status& Failure() const { return failure_; }

private:
    std::vector<std::unique_ptr<RewriteLock>> locks_;
    Status failure_;
};

}  // namespace

bool DefaultPointsInto(const DefaultToolRecord& d, char shapeLetter) {
    if (d.ToolNumber == 0 || d.ShapeCode.empty()) return false;
    const char code = d.ShapeCode[0];
    return code == shapeLetter || (shapeLetter == 'A' && code == 'R');
}

namespace {

// The same tool as listed: a default tool's mark, which another program may have set or taken
// meanwhile, changes no tool.
bool SameTool(ToolRecord a, ToolRecord b) {
    a.DefaultRole = b.DefaultRole = 0;
    return a == b;
}

// What a list showed is no longer so in the shape file `path`: `what` says how ("12.7 Is No
// Longer There As Listed"), `done` what was not done ("Deleted").
Status LibraryChanged(const std::string& path, const std::string& what, const std::string& done) {
    return Status::Failure(path, "The Library Has Changed Since Its List Was Read: Tool " + what + ".\n\nNothing Was " +
                                     done + ". Open The List Again To See The Library As It Is Now.");
}

std::string SpecialName(const ToolRecord& r) { return TrimBlanks(r.ShapeName); }

}  // namespace

Result<std::set<int>> FindChosenTools(const std::string& path, const std::vector<ToolRecord>& records,
                                      const std::vector<ChosenTool>& chosen, const std::string& done) {
    std::set<int> found;
    std::string lost;
    for (const ChosenTool& c : chosen) {
        const int at = c.RecordNumber;
        if (at >= 1 && at <= static_cast<int>(records.size()) && !found.count(at) &&
            SameTool(records[static_cast<std::size_t>(at - 1)], c.Record)) {
            found.insert(at);
            continue;
        }
        int only = 0;
        bool twice = false;
        for (std::size_t i = 0; i < records.size(); ++i) {
            const int n = static_cast<int>(i + 1);
            if (found.count(n) || !SameTool(records[i], c.Record)) continue;
            twice = twice || only != 0;
            only = n;
        }
        if (only != 0 && !twice) {
            found.insert(only);
            continue;
        }
        lost += (lost.empty() ? "" : ", ") + c.Shown;
    }
    if (lost.empty()) return found;
    return LibraryChanged(path, lost + " Is No Longer There As Listed", done);
}

int RenumberAfterInsert(int t, int o, int p) {
    if (o > 0 && t == o) return p;
    if (o > 0 && t > o) --t;
    if (t >= p) ++t;
    return t;
}

int RenumberAfterDelete(int t, const std::set<int>& deleted) {
    if (deleted.count(t)) return 0;
    int below = 0;
    for (int d : deleted)
        if (d < t) ++below;
    return t - below;
}

Result<int> InsertOrReplaceTool(const std::string& toolBase, char letter, ToolRecord tool, const ChosenTool* edited,
                                ToolInsertionRule rule, bool renumberDefaults,
                                std::array<DefaultToolRecord, 4>& defaultTools) {
    const std::string path = toolBase + letter;
    tool.DefaultRole = 0;
    std::set<std::string> changed = {std::string(1, letter)};
    if (renumberDefaults) changed.insert("dft");
    // A special tool is added only while the index names its drawing: read under the index's turn.
    if (IsSpecial(letter) && !edited) changed.insert("lkp");
    const LibraryTurns turns(toolBase, changed);
    if (!turns.Failure()) return turns.Failure();
    if (Status finished = FinishLibraryStep(toolBase); !finished) return finished;
    const auto records = LoadToolFile(path);
    if (!records) return records.Failure();
    int editRecord = 0;
    if (edited) {
        const auto found = FindChosenTools(path, *records, {*edited}, "Saved");
        if (!found) return found.Failure();
        editRecord = *found->begin();
    }
    // The add list offered a drawn special tool that the file did not hold yet; another program
    // may have added it since, or the drawing program taken it out of the index.
    if (IsSpecial(letter) && !edited) {
        const std::string name = SpecialName(tool);
        if (std::any_of(records->begin(), records->end(), [&](const ToolRecord& r) { return SpecialName(r) == name; }))
            return LibraryChanged(path, name + " Is In It Already", "Saved");
        const auto index = ReadSpecialToolIndex(toolBase + "lkp");
        if (!index) return index.Failure();
        if (std::none_of(index->begin(), index->end(), [&](const SpecialToolEntry& e) { return e.Name == name; }))
            return LibraryChanged(path, name + " Is No Longer There As Listed", "Saved");
    }

    std::vector<ToolRecord> rebuilt;
    int position = 0;
    for (std::size_t i = 0; i < records->size(); ++i) {
        if (editRecord > 0 && static_cast<int>(i + 1) == editRecord) continue;  // the tool's old place
        const ToolRecord& old = (*records)[i];
        if (!IsPresentTool(old, letter)) continue;
        if (position == 0 && SortsAfter(old, tool, rule)) {
            rebuilt.push_back(tool);
            position = static_cast<int>(rebuilt.size());
        }
        rebuilt.push_back(old);
    }
    if (position == 0) {
        rebuilt.push_back(tool);
        position = static_cast<int>(rebuilt.size());
    }

    const std::string dftPath = toolBase + "dft";
    std::optional<std::string> dftBytes;
    std::array<DefaultToolRecord, 4> renumbered{};
    if (renumberDefaults) {
        auto file = ReadDefaultFile(dftPath);
        if (!file) return file.Failure();
        renumbered = file->Records;
        for (DefaultToolRecord& d : renumbered)
            if (DefaultPointsInto(d, letter))
                d.ToolNumber = static_cast<std::int16_t>(RenumberAfterInsert(d.ToolNumber, editRecord, position));
        if (renumbered != file->Records) dftBytes = WithChangedDefaults(file->Bytes, file->Records, renumbered);
    }
    if (Status written = ReplaceShapeAndDefaults(toolBase, letter, EncodeToolFile(rebuilt), dftBytes); !written)
        return written;
    if (renumberDefaults) defaultTools = renumbered;
    return position;
}

Status DeleteTools(const std::string& toolBase, char letter, const std::vector<ChosenTool>& chosen,
                   std::array<DefaultToolRecord, 4>& defaultTools) {
    const std::string path = toolBase + letter;
    std::set<std::string> changed = {std::string(1, letter), "dft"};
    if (IsSpecial(letter)) changed.insert("lkp");
    const LibraryTurns turns(toolBase, changed);
    if (!turns.Failure()) return turns.Failure();
    if (Status finished = FinishLibraryStep(toolBase); !finished) return finished;
    const auto records = LoadToolFile(path);
    if (!records) return records.Failure();
    // A damaged index stops the deletion before anything changes.
    std::vector<SpecialToolEntry> index;
    if (IsSpecial(letter)) {
        auto entries = ReadSpecialToolIndex(toolBase + "lkp");
        if (!entries) return entries.Failure();
        index = std::move(*entries);
    }
    const auto found = FindChosenTools(path, *records, chosen, "Deleted");
    if (!found) return found.Failure();
    const std::set<int>& deleted = *found;
    std::vector<ToolRecord> rebuilt;
    for (std::size_t i = 0; i < records->size(); ++i) {
        if (deleted.count(static_cast<int>(i + 1))) continue;
        const ToolRecord& r = (*records)[i];
        const bool present = IsSpecial(letter) ? !TrimFixedText(r.ShapeName).empty() : HasToolSize(r);
        if (present) rebuilt.push_back(r);
    }

    const std::string dftPath = toolBase + "dft";
    auto file = ReadDefaultFile(dftPath);
    if (!file) return file.Failure();
    std::array<DefaultToolRecord, 4> renumbered = file->Records;
    for (DefaultToolRecord& d : renumbered) {
        if (!DefaultPointsInto(d, letter)) continue;
        const int t = RenumberAfterDelete(d.ToolNumber, deleted);
        if (t == 0) d = EmptyDefaultToolRecord();
        else d.ToolNumber = static_cast<std::int16_t>(t);
    }
    std::optional<std::string> dftBytes;
    if (renumbered != file->Records) dftBytes = WithChangedDefaults(file->Bytes, file->Records, renumbered);
    if (!IsSpecial(letter)) {
        if (Status written = ReplaceShapeAndDefaults(toolBase, letter, EncodeToolFile(rebuilt), dftBytes); !written)
            return written;
        defaultTools = renumbered;
        return Status::Success();
    }

    // A special tool takes its index lines and their drawings with it, in the same step: the
    // other lines keep their numbers, and a drawing already missing is left out.
    std::set<std::string> names;
    for (int n : deleted)
        if (const std::string name = SpecialName((*records)[static_cast<std::size_t>(n - 1)]); !name.empty()) names.insert(name);
    std::vector<SpecialToolEntry> kept;
    std::vector<std::string> drawings;
    for (const SpecialToolEntry& entry : index) {
        if (!names.count(entry.Name)) {
            kept.push_back(entry);
            continue;
        }
        // Only a number that names a drawing of this library.
        if (entry.Number > 0) drawings.push_back(toolBase + IntegerText(entry.Number));
    }
    std::string what = "Delete Tools";
    for (const std::string& name : names) what += " " + name;
    FileStep step(what, toolBase + std::string(kLibraryJournalExtension));
    step.Replace(path, EncodeToolFile(rebuilt));
    if (dftBytes) step.Replace(dftPath, *dftBytes);
    if (kept.size() != index.size()) step.Replace(toolBase + "lkp", SpecialToolIndexText(kept));
    for (const std::string& drawing : drawings) step.Delete(drawing);
    if (const StepOutcome made = step.Commit(); !made) return made.Failure;
    defaultTools = renumbered;
    return Status::Success();
}

float DefaultToolAngle(int slot, char letter, std::int16_t stationClass) {
    return (slot == kYShearing && letter != 'B' && !IsStation20To39(stationClass)) ? 90.0f : 0.0f;
}

namespace {

// The shape file of a default tool's code (routers, "R", live in "A").
char DefaultsLetter(const DefaultToolRecord& d) {
    if (d.ToolNumber <= 0 || d.ShapeCode.empty()) return ' ';
    return d.ShapeCode[0] == 'R' ? 'A' : d.ShapeCode[0];
}

}  // namespace

Status SetDefaultTool(const std::string& toolBase, char letter, const ChosenTool& chosen, int slot,
                      StationPair station, std::array<DefaultToolRecord, 4>& defaultTools) {
    if (slot < 1 || slot > 4 || chosen.RecordNumber < 1) return Status::Failure(toolBase + "dft", "no such default tool");
    const auto si = static_cast<std::size_t>(slot - 1);
    const std::string dftPath = toolBase + "dft";
    // The previous default is the one the file names under the turns; which shape file that is
    // decides the turns taken, so it is looked at first and again under them.
    char previousLetter = DefaultsLetter(defaultTools[si]);
    if (const auto before = ReadDefaultFile(dftPath)) previousLetter = DefaultsLetter(before->Records[si]);
    for (int look = 0;; ++look) {
        std::set<std::string> locked = {std::string(1, letter), "dft"};
        if (previousLetter != ' ') locked.insert(std::string(1, previousLetter));
        const LibraryTurns turns(toolBase, locked);
        if (!turns.Failure()) return turns.Failure();
        if (Status finished = FinishLibraryStep(toolBase); !finished) return finished;
        auto defaults = ReadDefaultFile(dftPath);
        if (!defaults) return defaults.Failure();
        const DefaultToolRecord previous = defaults->Records[si];
        if (DefaultsLetter(previous) != previousLetter && look < 10) {
            previousLetter = DefaultsLetter(previous);
            continue;
        }
        if (DefaultsLetter(previous) != previousLetter) return Status::Failure(dftPath, "keeps changing while it is read");

        // The marks in the shape files and the default-tool file change as one step, so that a
        // crash never leaves a tool marked for a role that the default tools give another.
        struct ShapeBytes {
            char letter;
            std::string bytes;
        };
        std::vector<ShapeBytes> shapes;
        shapes.reserve(2);  // the old default's file and the new one's: pointers into it stay valid
        const auto shapeFile = [&](char l) -> Result<ShapeBytes*> {
            for (ShapeBytes& f : shapes)
                if (f.letter == l) return &f;
            const std::string path = toolBase + l;
            auto bytes = ReadFileBytes(ResolveExisting(path));
            if (!bytes) return ReadFailure(path);
            shapes.push_back({l, std::move(*bytes)});
            return &shapes.back();
        };
        const auto count = [](const ShapeBytes& f) { return static_cast<int>(f.bytes.size() / kToolRecordLength); };
        const auto record = [](const ShapeBytes& f, int n) {
            return DecodeToolRecord(std::string_view(f.bytes).substr(static_cast<std::size_t>(n - 1) * kToolRecordLength,
                                                                      kToolRecordLength));
        };
        const auto put = [](ShapeBytes& f, int n, const ToolRecord& r) {
            f.bytes.replace(static_cast<std::size_t>(n - 1) * kToolRecordLength, kToolRecordLength, EncodeToolRecord(r));
        };

        // The chosen tool, where it is now.
        auto file = shapeFile(letter);
        if (!file) return file.Failure();
        std::vector<ToolRecord> records;
        for (int n = 1; n <= count(**file); ++n) records.push_back(record(**file, n));
        const auto found = FindChosenTools(toolBase + letter, records, {chosen}, "Changed");
        if (!found) return found.Failure();
        const int toolNumber = *found->begin();

        // The previous default of this slot gives up its mark, keeping the other shearing role.
        if (previousLetter != ' ') {
            auto old = shapeFile(previousLetter);
            if (!old) return old.Failure();
            // A number beyond the file's end names no tool: nothing to unmark.
            if (previous.ToolNumber <= count(**old)) {
                ToolRecord was = record(**old, previous.ToolNumber);
                const std::int16_t mark = was.DefaultRole;
                was.DefaultRole = (slot == kXShearing && mark == 5) ? 2 : (slot == kYShearing && mark == 5) ? 1 : 0;
                put(**old, previous.ToolNumber, was);
            }
        }

        file = shapeFile(letter);
        ToolRecord tool = record(**file, toolNumber);
        const std::int16_t mark = tool.DefaultRole;
        tool.DefaultRole = static_cast<std::int16_t>(
            ((slot == kXShearing && mark == 2) || (slot == kYShearing && mark == 1)) ? 5 : slot);
        put(**file, toolNumber, tool);

        DefaultToolRecord d;
        d.ToolNumber = static_cast<std::int16_t>(toolNumber);
        d.ShapeCode = std::string(1, letter);
        d.ShapeName = FixedName(tool.ShapeName);
        CopyArrayElements(tool.Dims, d.Dims);
        d.Station = station;
        d.Angle = DefaultToolAngle(slot, letter, station.TypeClass);
        d.Reserved = 0;

        std::array<DefaultToolRecord, 4> changed = defaults->Records;
        changed[si] = d;
        const std::string dftBytes = WithChangedDefaults(defaults->Bytes, defaults->Records, changed);

        std::vector<GroupFile> files;
        for (const ShapeBytes& f : shapes) files.push_back({std::string(1, f.letter), f.bytes});
        files.push_back({"dft", dftBytes});
        if (Status written = ReplaceGroup(toolBase, std::string(kLibraryJournalExtension), files); !written)
            return written;
        defaultTools = changed;
        return {};
    }
}

}  // namespace tarnivex
