/*
 * Keeps one material's dies in memory and in step with their file, and maintains the list of
 * remembered equations. BendProgramMain first runs ReadBendsConfig, which fills the module from
 * the request and sets BendFilePath, and then LoadBendTable, which fills BendTable and DieCount
 * from that path. After that AddDie and RemoveDie change the table and hand all of it to
 * SaveBendTable, which refuses while KeepFile is set. Loading, adding and removing each leave at
 * least one element in the table, a cleared one when DieCount is 0.
 */
#include "material/bend_module.h"

#include <algorithm>
#include <utility>

#include "common/limits.h"
#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "material/material_lists.h"
#include "material/material_load.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/job/bend_request.h"

namespace tarnivex {

void InitBendRecord(BendRecord& record) { record = BendRecord{}; }

// InUse gets -1, though loading and removing only test it against 0. Radius 1.5 gives the name
// "1.50 mm", which is then cut or filled with blanks to exactly kNameWidth characters.
BendRecord NewDieRecord(float radius) {
    BendRecord record;
    InitBendRecord(record);
    record.InUse = -1;
    record.Radius = radius;
    const std::string name = FormatDecimal(radius, 2) + " mm";
    record.Name = name.substr(0, BendRecord::kNameWidth);
    record.Name.resize(BendRecord::kNameWidth, ' ');
    return record;
}

// Insertion sort over shrinking gaps, with 1-based positions turned into elements by the "- 1".
// With gap 1, radii 3, 1, 2 become 1, 3, 2 and then 1, 2, 3. Only the first `count` records are
// moved.
void SortBendTable(std::vector<BendRecord>& table, int count) {
    count = std::min(count, static_cast<int>(table.size()));
    for (const int gap : SortGaps(count)) {
        for (int i = gap + 1; i <= count; ++i) {
            for (int k = i - gap; k >= 1; k -= gap) {
                BendRecord& a = table[static_cast<std::size_t>(k - 1)];
                BendRecord& b = table[static_cast<std::size_t>(k + gap - 1)];
                // Records further down this chain are already in order, so the first pair that
                // needs no swap ends the walk. Equal radii do not swap.
                if (!(a.Radius > b.Radius)) break;
                std::swap(a, b);
            }
        }
    }
}

bool FindDie(const BendModule& module, float radius) {
    // DieCount is held between 0 and the table's size, so the search cannot run past the end and
    // skips the cleared element that remains when DieCount is 0.
    const auto count = std::min<std::size_t>(static_cast<std::size_t>(std::max<int>(module.DieCount, 0)), module.BendTable.size());
    return std::any_of(module.BendTable.begin(), module.BendTable.begin() + static_cast<std::ptrdiff_t>(count),
                       [radius](const BendRecord& r) { return r.Radius == radius; });
}

std::string BendInputRefusal(const BendModule& module, const std::string& text) {
    // The text is narrowed to float before comparing because radii are stored as float: 0.1 as a
    // double would not equal a stored 0.1f.
    if (module.InputMode == kNewDieKeys && FindDie(module, static_cast<float>(LeadingNumber(text))))
        return "Die Already Exists !";
    return {};
}

// An existing radius counts as success, and the file is not written.
Status AddDie(BendModule& module, float radius) {
    if (FindDie(module, radius)) return Status::Success();
    // The cleared element left by removing the last die gives its place to the new one.
    module.BendTable.resize(static_cast<std::size_t>(module.DieCount));
    module.BendTable.push_back(NewDieRecord(radius));
    // Raised before sorting, because the sort covers only the first DieCount records. Adding 2 to
    // dies 1 and 3 gives 1, 3, 2 with count 3, then 1, 2, 3.
    ++module.DieCount;
    SortBendTable(module.BendTable, module.DieCount);
    return SaveBendTable(module);
}

// The table is rebuilt from the records that stay and saved even when no die had this radius.
Status RemoveDie(BendModule& module, float radius) {
    std::vector<BendRecord> kept;
    for (std::size_t i = 0; i < static_cast<std::size_t>(module.DieCount) && i < module.BendTable.size(); ++i) {
        const BendRecord& r = module.BendTable[i];
        if (r.InUse != 0 && r.Radius != radius) kept.push_back(r);
    }
    // Taken before the cleared element is added, so an emptied table has DieCount 0 but still one
    // record to write.
    module.DieCount = static_cast<std::int16_t>(kept.size());
    if (kept.empty()) kept.emplace_back();
    module.BendTable = std::move(kept);
    return SaveBendTable(module);
}

Status SaveBendTable(const BendModule& module) {
    if (module.KeepFile) return Status::Failure(module.BendFilePath, "Bend Table Was Not Read Whole: It Is Kept");
    std::string bytes;
    bytes.reserve(module.BendTable.size() * BendRecord::kSize);
    // Goes over the whole table rather than DieCount, so the cleared element of an emptied table
    // reaches the file.
    for (const BendRecord& record : module.BendTable) bytes += BendRecordBytes(record);
    return ReplaceFile(module.BendFilePath, bytes);
}

std::string WriteFailureText(const std::string& path, const Status& failure) {
    return Status::Failure(path, "Cannot Write File").Because(failure).Text();
}

void LoadBendTable(BendModule& module, Ui& ui) {
    module.BendTable.clear();
    module.KeepFile = false;
    // Decides only whether the default die may be written at the end of this load; KeepFile
    // outlasts the load and blocks later saves too.
    bool writable = true;
    const std::string existing = ResolveExisting(module.BendFilePath);
    if (!existing.empty()) {
        // Later saves then replace the file that was found, whatever the letter case of its name.
        module.BendFilePath = existing;
        const auto bytes = ReadFileBytes(existing);
        if (!bytes) {
            Tell(ui, Status::Failure(existing, "Cannot Read File").Because(bytes.Failure()).Text());
            writable = false;
        } else if (std::string fault = BendTableFault(*bytes); !fault.empty()) {
            // Nothing the file holds is a die: the default one is shown, and the file is
            // written only when the table changes.
            Tell(ui, Status::Failure(existing, fault).Text());
            writable = false;
        } else {
            // Whole division leaves a torn tail out: three full records and some extra bytes give
            // 3, and the tail is told as record 4.
            const std::size_t whole = bytes->size() / BendRecord::kSize;
            for (std::size_t i = 0; i < whole; ++i) {
                BendRecord record;
                DecodeBendRecord(bytes->data() + i * BendRecord::kSize, record);
                // Unused records are passed over without a message, but `i` still counts them, so
                // a reported record number is the position in the file.
                if (record.InUse == 0) continue;
                // A die this program wrote has a name of text and numbers: anything else is
                // damage, left out and told like a torn record.
                if (const std::string fault = BendRecordFault(record); !fault.empty()) {
                    Tell(ui, Status::Failure(existing, "Damaged Record Left Out (" + fault + ") !")
                                 .AtRecord(static_cast<std::int64_t>(i) + 1)
                                 .Text());
                    writable = false;
                    continue;
                }
                module.BendTable.push_back(record);
            }
            if (bytes->size() % BendRecord::kSize != 0) {
                Tell(ui, Status::Failure(existing, "Incomplete Record Left Out !")
                             .AtRecord(static_cast<std::int64_t>(whole) + 1)
                             .Text());
                writable = false;
            }
        }
    }
    // Tested after the loop, so only dies in use and undamaged count towards the limit.
    if (module.BendTable.size() > kMostListEntries) {
        // The table cannot hold them all: none of the file is shown, and a save that would
        // leave the rest out is refused.
        Tell(ui, Status::Failure(existing, "Bend Table Holds " + std::to_string(module.BendTable.size()) +
                                               " Dies, More Than " + std::to_string(kMostListEntries) + " !")
                     .Text());
        module.BendTable.clear();
        module.KeepFile = true;
        writable = false;
    }
    // The dies stay in file order here; they are sorted when one is added.
    if (!module.BendTable.empty()) {
        module.DieCount = static_cast<std::int16_t>(module.BendTable.size());
        return;
    }
    module.BendTable.push_back(NewDieRecord(0.0f));
    module.DieCount = 1;
    if (!writable) return;
    if (Status saved = SaveBendTable(module); !saved) Tell(ui, WriteFailureText(module.BendFilePath, saved));
}

Status ReadBendsConfig(Suite& suite, Ui& ui, BendModule& module) {
    // The configuration comes first because the folders to settle and the request's path are taken
    // from the suite.
    if (Status read = ReadSystemConfig(suite); !read) return read;
    FolderLock held;  // the suite's folders, while the request and the machine's files are read
    if (Status settled = SettleSuiteFolders(suite, ui, held); !settled) return settled;
    const std::string requestPath = suite.ProgramDirectory + std::string(kBendRequestName);
    const JobFileRead<BendRequest> request = ReadBendRequest(requestPath);
    if (!request) {
        const Status& why = request.Outcome;
        // A missing file is told apart first, then one the system could not read; whatever remains
        // is reported as incomplete.
        if (why.Absent()) return Status::Failure(requestPath, kBendRequestNotFound);
        if (!why.SystemCause.empty()) return Status::Failure(requestPath, kBendRequestUnreadable).Because(why);
        return Status::Failure(requestPath, kBendRequestShort);
    }
    // The material becomes a file name: only a plain name reaches a path.
    if (!IsPlainName(request.Value.Material)) return Status::Failure(requestPath, kBendRequestBadMaterial);
    // The module is filled only now, so a request refused above leaves it unchanged. A machine
    // that fails to load below does not undo these fields.
    module.MachineNumber = request.Value.MachineNumber;
    module.MaterialName = TrimBlanks(request.Value.Material);
    module.MaterialThickness = request.Value.Thickness;
    module.ShowFlag = request.Value.ShowFlag;
    // The request's machine serves this run: the machine the user has chosen stays the suite's.
    if (Status machine = LoadMachine(suite, module.MachineNumber, suite.JobDirectoryName, MachineScope::ThisProgram);
        !machine)
        return machine;
    held.Release();
    LoadMaterialAndLibrary(suite, ui, module.MaterialName);
    // LoadBendTable and SaveBendTable both depend on this path, so it has to be set before either
    // runs.
    module.BendFilePath = BendTablePath(suite.MaterialDirectory, module.MaterialName);
    return Status::Success();
}

BendStart BendProgramMain(Suite& suite, Ui& ui, BendModule& module) {
    if (Status started = ReadBendsConfig(suite, ui, module); !started) return {false, ReportStartupFailure(ui, started)};
    // Any other flag ends the program at once, the table untouched.
    if (module.ShowFlag != 1) return {false, 0};
    LoadBendTable(module, ui);
    // An equation list that cannot be used is not offered, and never written over.
    if (Status fault = NameListFault(suite.BendEquationPath); !fault) Tell(ui, SkippedFileText(fault), true);
    return {true, 0};
}

Status UpdateEquationList(const std::string& path, const std::string& equation, int mode) {
    const std::string wanted = TrimBlanks(equation);
    std::vector<std::string> kept;
    std::string target = path;
    // A list with a fault is returned before anything is read or written, so it is not replaced by
    // a shorter one.
    if (Status fault = NameListFault(path); !fault) return fault;
    if (const std::string existing = ResolveExisting(path); !existing.empty()) {
        target = existing;
        const auto lines = ReadTextLines(existing);
        if (!lines) return lines.Failure();
        for (const std::string& line : *lines) {
            const std::string entry = TrimBlanks(line);
            if (!entry.empty() && entry != kFinishListEnd) kept.push_back(entry);
        }
    }
    // Letter case is ignored here but counts when deleting: with "R+T" listed, adding "r+t"
    // changes nothing, and deleting "r+t" removes nothing.
    const bool listed = std::any_of(kept.begin(), kept.end(), [&](const std::string& e) { return EqualsIgnoreCase(e, wanted); });
    if (!wanted.empty() && !listed) kept.push_back(wanted);
    std::vector<std::string> lines;
    // When deleting, an equation that was not listed has just been appended above; this filter
    // takes it out again.
    for (const std::string& entry : kept)
        if (mode != kDeleteEquation || entry != wanted) lines.push_back(entry);
    lines.push_back(kFinishListEnd);
    return WriteTextLines(target, lines);
}

bool ConfirmDeleteEquations(const std::string& path, Ui& ui, const std::vector<std::string>& chosen,
                            const std::string& current) {
    if (chosen.empty()) {
        Tell(ui, "No Equations Selected !", true);
        return false;
    }
    const std::string count = IntegerText(static_cast<std::int16_t>(std::min(chosen.size(), kMostListEntries)));
    const std::string question = chosen.size() == 1 ? "Delete \"" + current + "\" ?" : "Delete " + count + " Equations ?";
    // A No returns true as well: the result tells that the question was asked, not that anything
    // was deleted.
    if (!AskYesNo(ui, question)) return true;
    for (const std::string& entry : chosen) {
        // Each deletion rewrites the list on its own, so a failure at the third equation leaves
        // the first two deleted.
        if (Status updated = UpdateEquationList(path, entry, kDeleteEquation); !updated) {
            Tell(ui, WriteFailureText(path, updated));
            return true;
        }
    }
    Tell(ui, count + " Equations Deleted !");
    return true;
}

}  // namespace tarnivex
