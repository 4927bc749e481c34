#include "common/files/program_files.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <optional>
#include <string_view>
#include <unistd.h>
#include <vector>

#include "common/suite.h"
#include "common/nc_text.h"
#include "common/suite_config.h"
#include "common/part_steps.h"
#include "common/text_format.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// One file of a part: its name on disk and what follows the part's name ("", "." or ".ext").
struct PartFile {
    std::string fileName;
    std::string suffix;
    std::string ext;  // lower case, "" for none
};

// The plain files "name" and "name.ext" of a folder, found whatever their letter case, in
// listing order. "name.a.b" belongs to the part "name.a", not to this one.
std::vector<PartFile> ListPart(const std::string& directory, const std::string& name) {
    std::vector<PartFile> out;
    for (const auto& e : ListDirectory(directory)) {
        // What a step leaves beside a part is never one of its files.
        if (e.isDirectory || e.name.size() < name.size() || IsJournalFile(e.name)) continue;
        if (!EqualsIgnoreCase(e.name.substr(0, name.size()), name)) continue;
        const std::string suffix = e.name.substr(name.size());
        if (!suffix.empty() && (suffix[0] != '.' || suffix.find('.', 1) != std::string::npos)) continue;
        out.push_back({e.name, suffix, ToLowerAscii(suffix.empty() ? suffix : suffix.substr(1))});
    }
    return out;
}

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return ext == x; });
}

bool ProgramHalf(const std::string& ext) { return IsOneOf(ext, {"prg", "inf", "rpt", "stp"}); }

bool DeleteTakes(int kind, const std::string& ext) {
    switch (kind) {
        case DrawingFiles: return !ext.empty() && ext != "nst" && !ProgramHalf(ext);
        case ProgramFiles: return ProgramHalf(ext);
        case DrawingAndProgramFiles: return ext != "nst";
        default: return false;
    }
}

// "usr" and "seq" (written for this machine's generator) and "stp" stay out of other
// machines' folders.
bool CopyTakes(int kind, const std::string& ext, bool intoMachineTree) {
    switch (kind) {
        case DrawingFiles:
            if (ext.empty() || ProgramHalf(ext)) return false;
            return intoMachineTree || !IsOneOf(ext, {"usr", "seq"});
        case ProgramFiles:
            if (ext == "stp") return intoMachineTree;
            return IsOneOf(ext, {"prg", "inf", "rpt"});
        case DrawingAndProgramFiles: return intoMachineTree || !IsOneOf(ext, {"usr", "seq", "stp"});
        default: return false;
    }
}

// Why a name is no plain file name (IsPlainName), for the user: the Part's message, the rule it
// breaks, and that the part `kept` stays as it was. A file made outside the suite may have such
// a name: it is refused, never taken for done.
std::string RefusedNameText(const std::string& name, const std::string& kept) {
    std::string text = "Invalid File Name !";
    const auto holds = [&](std::string_view characters) { return name.find_first_of(characters) != std::string::npos; };
    if (ReadsAsPath(name))
        text += "\n" + std::string(kPathNameRule);
    else if (holds("*?\"<>|"))
        text += "\n\"*\", \"?\", \"\"\", \"<\", \">\" And \"|\" Are Not Allowed In A Name.";
    else if (std::any_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 32 || c == 127; }))
        text += "\nControl Characters Are Not Allowed In A Name.";
    if (!kept.empty()) text += "\n\n\"" + kept + "\" Is Kept As It Was !";
    return text;
}

int ProgramHalfOrder(const std::string& ext) {
    static const char* const order[] = {"prg", "inf", "rpt", "stp"};
    for (int i = 0; i < 4; ++i)
        if (ext == order[i]) return i;
    return 4;
}

// ---- Copy and move ----

// What the step's failure says was kept.
std::string KeptText(const PartStepEnd& end, const std::string& destinationName, bool destinationExisted, bool move) {
    if (!end.LeftReplaced.empty()) return "\"" + destinationName + "\" Is Completed When Its Folder Is Next Opened !";
    return destinationExisted ? "\"" + destinationName + "\" Is Kept As It Was !"
                              : std::string(move ? "Nothing Has Been Moved !" : "Nothing Has Been Copied !");
}

// A failure as the user knows its place: one of the suite's own files of a step (its note, what
// it sets aside, the folder's lock) is told as its folder that cannot be written.
Status OfUsersFiles(Status failure) {
    if (failure.File.empty() || !IsJournalFile(BaseName(failure.File))) return failure;
    failure.File = ParentPath(failure.File);
    if (failure.SystemError != 0) failure.Cause = "cannot be written";
    return failure;
}

int Transfer(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
             const std::string& typedSourceName, const std::string& destinationDirectory,
             const std::string& typedDestinationName, int kind, bool move, bool* gaveUp) {
    const std::string sourceName = TrimBlanks(typedSourceName);
    const std::string destinationName = TrimBlanks(typedDestinationName);
    if (kind < DrawingFiles || kind > DrawingAndProgramFiles) return 0;
    for (const std::string& name : {sourceName, destinationName}) {
        if (IsPlainName(name)) continue;
        Tell(ui, RefusedNameText(name, IsPlainName(sourceName) ? sourceName : name), true);
        return 0;
    }
    // Replacing a part by itself would delete it first: nothing to do.
    if (EqualsIgnoreCase(sourceName, destinationName) && SameFolder(sourceDirectory, destinationDirectory))
        return 0;

    // What a dead process left in either folder is settled, and told, before anything of them
    // is asked about: the question is about the files as they stand.
    if (!SettleFoldersAndTell(ui, {sourceDirectory, destinationDirectory})) return 0;
    const std::string target = JoinPath(destinationDirectory, destinationName);
    const auto destinationExists = [&] {
        return ((kind == DrawingFiles || kind == DrawingAndProgramFiles) && FileExists(target + ".drw")) ||
               ((kind == ProgramFiles || kind == DrawingAndProgramFiles) && FileExists(target + ".prg"));
    };
    bool agreed = false;  // the user said the destination part may be replaced
    if (destinationExists()) {
        if (!AskYesNo(ui, "\"" + destinationName + "\" Already Exists !\n\nOverwrite It ?")) return 0;
        agreed = true;
    }

    const bool intoMachineTree = ToUpper(destinationDirectory).find(ToUpper(machineStem)) != std::string::npos;
    const std::string from = ResolvedOrGiven(sourceDirectory);
    const std::string to = ResolvedOrGiven(destinationDirectory);
    const std::string what = std::string(move ? "Move " : "Copy ") + sourceName + " To " + JoinPath(to, destinationName);
    for (;;) {
        // Listed and read under the locks of both folders: never beside a step of another program.
        bool exists = false, askAgain = false;
        std::vector<PartFile> files;
        std::vector<std::string> drops;
        const PartStepEnd end = MakePartStep(ui, what, {from, to}, [&]() -> Result<PartStep> {
            exists = destinationExists();
            // A destination part that another program made since the question: asked about first.
            if (exists && !agreed) {
                askAgain = true;
                return Status::Failure(target, "was made meanwhile");
            }
            files = ListPart(from, sourceName);
            std::erase_if(files, [&](const PartFile& f) { return !CopyTakes(kind, f.ext, intoMachineTree); });
            if (kind == ProgramFiles)
                std::stable_sort(files.begin(), files.end(), [](const PartFile& a, const PartFile& b) {
                    return ProgramHalfOrder(a.ext) < ProgramHalfOrder(b.ext);
                });
            // The whole new part is read first: a source that cannot be read changes nothing.
            PartStep step;
            for (const auto& f : files) {
                auto bytes = ReadFileBytes(JoinPath(from, f.fileName));
                if (!bytes) return bytes.Failure();
                step.Files.push_back({ResolvedOrGiven(JoinPath(to, destinationName + f.suffix)), std::move(*bytes)});
            }
            // The old part's files of that kind that no new file replaces go with the step, so
            // that none of them is left beside the new part; for a move, the source's files go last.
            for (const auto& old : ListPart(to, destinationName)) {
                if (!DeleteTakes(kind, old.ext)) continue;
                const bool replaced = std::any_of(step.Files.begin(), step.Files.end(), [&](const PartStep::NewFile& f) {
                    return EqualsIgnoreCase(BaseName(f.Path), old.fileName);
                });
                if (!replaced) step.Drops.push_back(JoinPath(to, old.fileName));
            }
            if (move)
                for (const auto& f : files) step.Drops.push_back(JoinPath(from, f.fileName));
            drops = step.Drops;
            return step;
        });
        if (askAgain) {
            if (!AskYesNo(ui, "\"" + destinationName + "\" Already Exists !\n\nOverwrite It ?")) return 0;
            agreed = true;
            continue;
        }
        if (end) return 1;
        if (end.Told) {
            if (gaveUp) *gaveUp = end.GaveUp;
            return 0;
        }
        const Status& failure = end.Failure;
        const std::string kept = KeptText(end, destinationName, exists, move);
        if (std::find(drops.begin(), drops.end(), failure.File) != drops.end()) {
            Tell(ui, "Unable To Delete \"" + failure.File + "\" !\n\n" + failure.FullCause() + "\n\n" + kept, true);
            return 0;
        }
        // The failure names a file of the new part, or its source: that file. Where it names
        // none of them (a folder that cannot be written, the step's note), the part, and the
        // failure with what it names.
        for (const auto& f : files) {
            const std::string named = JoinPath(to, destinationName + f.suffix);
            if (EqualsIgnoreCase(BaseName(failure.File), BaseName(named)) || failure.File == JoinPath(from, f.fileName)) {
                Tell(ui, "Unable To Copy \"" + JoinPath(from, f.fileName) + "\" To \"" + named + "\" !\n\n" +
                             failure.FullCause() + "\n\n" + kept,
                     true);
                return 0;
            }
        }
        Tell(ui, "Unable To Copy \"" + sourceName + "\" To \"" + JoinPath(to, destinationName) + "\" !\n\n" +
                     OfUsersFiles(failure).Text() + "\n\n" + kept,
             true);
        return 0;
    }
}

}  // namespace

std::string DirectoryGroupName(const Suite& suite, int machineNumber, int field) {
    std::string result;
    const std::size_t count =
        std::min<std::size_t>(suite.MachineCount < 0 ? 0 : static_cast<std::size_t>(suite.MachineCount),
                              suite.MachineTable.empty() ? 0 : suite.MachineTable.size() - 1);
    for (std::size_t i = 1; i <= count; ++i) {
        const MachineEntry& e = suite.MachineTable[i];
        if (e.Number != machineNumber) continue;
        switch (field) {
            case 1: result = TrimBlanks(e.Description); break;
            case 2: result = TrimBlanks(e.FileStem); break;
            case 3: result = TrimBlanks(e.PostProgram); break;
            default: return {};
        }
    }
    return result;
}

bool DirectoryGroupExists(const Suite& suite, const std::string& group, const std::string& name) {
    std::string path = ProgramDirectoryPath(suite, TrimBlanks(group), TrimBlanks(name));
    if (path.empty()) return false;
    if (path.size() > 1 && path.back() == '/') path.pop_back();
    return PathExists(path);
}

namespace {

// How one part's delete ended: done, or what to tell (nothing where the user gave up waiting).
struct PartDeleted {
    bool Done = false;
    bool GaveUp = false;
    std::string Told;
};

PartDeleted DeletePart(Ui& ui, const std::string& dir, const std::string& name, int kind) {
    PartDeleted out;
    if (!IsPlainName(name)) {
        out.Told = RefusedNameText(name, name);
        return out;
    }
    // Listed once the folder is held and settled: a step that another program left half made
    // there is completed first, and its files go too.
    std::vector<std::string> drops;
    const PartStepEnd end = MakePartStep(ui, "Delete " + JoinPath(dir, name), {dir}, [&]() -> Result<PartStep> {
        PartStep step;
        for (const auto& f : ListPart(dir, name))
            if (DeleteTakes(kind, f.ext)) step.Drops.push_back(JoinPath(dir, f.fileName));
        drops = step.Drops;
        return step;
    });
    out.Done = static_cast<bool>(end);
    out.GaveUp = end.GaveUp;
    if (end || end.Told) return out;
    const std::string kept = end.LeftReplaced.empty() ? "\"" + name + "\" Is Kept As It Was !"
                                                      : "\"" + name + "\" Is Deleted When Its Folder Is Next Opened !";
    // A file of the part that could not go is named; else the part, and what failed (a folder
    // that cannot be written).
    const bool ownFile = std::find(drops.begin(), drops.end(), end.Failure.File) != drops.end();
    out.Told = "Unable To Delete \"" + (ownFile ? end.Failure.File : name) + "\" !\n\n" +
               (ownFile ? end.Failure.FullCause() : OfUsersFiles(end.Failure).Text()) + "\n\n" + kept;
    return out;
}

}  // namespace

bool DeleteProgramFiles(Ui& ui, const std::string& directory, const std::string& name, int kind) {
    const PartDeleted deleted = DeletePart(ui, ResolvedOrGiven(directory), name, kind);
    if (!deleted.Told.empty()) Tell(ui, deleted.Told, true);
    return deleted.Done;
}

int DeletePartsOfFolder(Ui& ui, const std::string& directory, const std::vector<std::string>& names, int kind,
                        bool& gaveUp) {
    gaveUp = false;
    const std::string dir = ResolvedOrGiven(directory);
    std::vector<std::string> told;
    int deleted = 0;
    {
        // One wait for them all: the folder is held from the first part to the last.
        HeldFolders held;
        const PartStepEnd taken =
            held.Take(ui, names.size() == 1 ? "Delete " + JoinPath(dir, names.front()) : "Delete Files In " + dir, {dir});
        if (taken.Told) {
            gaveUp = taken.GaveUp;
            return 0;
        }
        // A folder whose lock cannot be made: each part tells why.
        for (const std::string& name : names) {
            const PartDeleted part = DeletePart(ui, dir, name, kind);
            if (part.Done) ++deleted;
            if (!part.Told.empty()) told.push_back(part.Told);
            if (part.GaveUp) {
                gaveUp = true;
                break;
            }
        }
    }
    // Told with the folder let go.
    for (const std::string& text : told) Tell(ui, text, true);
    return deleted;
}

int CopyProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                     const std::string& sourceName, const std::string& destinationDirectory,
                     const std::string& destinationName, int kind) {
    return Transfer(ui, machineStem, sourceDirectory, sourceName, destinationDirectory, destinationName, kind, false, nullptr);
}

int MoveProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                     const std::string& sourceName, const std::string& destinationDirectory,
                     const std::string& destinationName, int kind) {
    return Transfer(ui, machineStem, sourceDirectory, sourceName, destinationDirectory, destinationName, kind, true, nullptr);
}

int TransferProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                         const std::string& sourceName, const std::string& destinationDirectory,
                         const std::string& destinationName, int kind, bool move, bool& gaveUp) {
    gaveUp = false;
    return Transfer(ui, machineStem, sourceDirectory, sourceName, destinationDirectory, destinationName, kind, move, &gaveUp);
}

void ChangeJobFolder(Suite& suite, Ui& ui, const std::string& name) {
    if (Status saved = SaveSystemConfig(suite, name); !saved) ReportStartupFailure(ui, saved);
    if (!suite.JobDirectory.empty()) (void)SettleFoldersAndTell(ui, {suite.JobDirectory});
}

}  // namespace tarnivex
