#include "common/files/program_files.h"

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <system_error>
#include <unistd.h>
#include <vector>

#include "common/suite.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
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
        if (e.isDirectory || e.name.size() < name.size()) continue;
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

int ProgramHalfOrder(const std::string& ext) {
    static const char* const order[] = {"prg", "inf", "rpt", "stp"};
    for (int i = 0; i < 4; ++i)
        if (ext == order[i]) return i;
    return 4;
}

std::string Existing(const std::string& path) {
    const std::string r = ResolveExisting(path);
    return r.empty() ? path : r;
}

bool SameFolder(const std::string& a, const std::string& b) {
    const std::string ra = ResolveExisting(a);
    const std::string rb = ResolveExisting(b);
    if (!ra.empty() && !rb.empty()) {
        std::error_code ec;
        if (std::filesystem::equivalent(ra, rb, ec)) return true;
    }
    return WithTrailingSlash(a) == WithTrailingSlash(b);
}

// ---- Steps noted in the folder ----

// The folder's note of a step under way (completed by SettlePartSteps), and the list of files
// its step drops, which travels in the step with the new files. Their names hold a second dot,
// so that no part takes them for one of its files.
constexpr const char* kStepJournal = "~Part.step.jnl";
constexpr const char* kDropNote = "~Part.drop.lst";
constexpr const char* kDropMark = "TARNIVEX DROP 1";
// As many files, the drop list among them, as the group journal reads back.
constexpr std::size_t kStepFilesAtMost = 64;

// What a dropped file held: its size and a hash of its bytes.
std::string StateOf(const std::string& bytes) {
    std::uint64_t h = 14695981039346656037ull;
    for (const unsigned char c : bytes) {
        h ^= c;
        h *= 1099511628211ull;
    }
    char hash[17];
    std::snprintf(hash, sizeof hash, "%016" PRIx64, h);
    return std::to_string(bytes.size()) + " " + hash;
}

struct Drop {
    std::string Path;
    std::string State;
};

struct DropList {
    int Process = 0;
    unsigned long long Started = 0;
    std::vector<Drop> Drops;
};

std::string EncodeDrops(const DropList& list) {
    std::string out = std::string(kDropMark) + "\n" + std::to_string(list.Process) + "\n" +
                      std::to_string(list.Started) + "\n" + std::to_string(list.Drops.size()) + "\n";
    for (const Drop& d : list.Drops) out += d.State + "\n" + std::to_string(d.Path.size()) + "\n" + d.Path + "\n";
    return out + "END\n";
}

std::optional<DropList> DecodeDrops(const std::string& text) {
    std::size_t at = 0;
    const auto line = [&]() -> std::optional<std::string> {
        const std::size_t end = text.find('\n', at);
        if (end == std::string::npos) return std::nullopt;
        std::string l = text.substr(at, end - at);
        at = end + 1;
        return l;
    };
    const auto number = [&]() -> std::optional<unsigned long long> {
        const auto l = line();
        if (!l || l->empty() || l->size() > 19 || l->find_first_not_of("0123456789") != std::string::npos)
            return std::nullopt;
        return std::stoull(*l);
    };
    if (line() != std::optional<std::string>(kDropMark)) return std::nullopt;
    const auto process = number();
    const auto started = number();
    const auto count = number();
    if (!process || !started || !count || *process > 1u << 30 || *count > 100000) return std::nullopt;
    DropList list{static_cast<int>(*process), *started, {}};
    for (unsigned long long i = 0; i < *count; ++i) {
        const auto state = line();
        const auto size = number();
        if (!state || !size || *size > text.size() - at) return std::nullopt;
        std::string path = text.substr(at, static_cast<std::size_t>(*size));
        at += static_cast<std::size_t>(*size);
        if (line() != std::optional<std::string>("") || path.empty()) return std::nullopt;
        list.Drops.push_back({std::move(path), *state});
    }
    if (line() != std::optional<std::string>("END") || at != text.size()) return std::nullopt;
    return list;
}

// Makes the drops the folder's list names (each file only while it holds what it held when its
// step began), then removes the list. Nothing while the step's process still runs.
Status MakeDrops(const std::string& folder) {
    const std::string notePath = ResolveExisting(JoinPath(folder, kDropNote));
    if (notePath.empty()) return Status::Success();
    auto text = ReadFileBytes(notePath);
    if (!text) return text.Failure();
    const std::optional<DropList> list = DecodeDrops(*text);
    if (!list) return Status::Failure(notePath, "is damaged");
    if (list->Process != CurrentProcess() && ProcessRuns(list->Process) &&
        (list->Started == 0 || ProcessStartTime(list->Process) == list->Started))
        return Status::Success();
    for (const Drop& d : list->Drops) {
        if (!FileExists(d.Path)) continue;
        auto bytes = ReadFileBytes(d.Path);
        if (!bytes) return bytes.Failure();
        if (StateOf(*bytes) != d.State) continue;  // made anew since: not the file the step dropped
        if (::unlink(d.Path.c_str()) != 0 && errno != ENOENT)
            return Status::SystemFailure(d.Path, "cannot be deleted", errno);
    }
    if (!RemoveFile(notePath)) return Status::SystemFailure(notePath, "cannot be deleted", errno);
    return Status::Success();
}

// ---- Copy and move ----

// What the step's failure says was kept.
std::string KeptText(const PartStepEnd& end, const std::string& destinationName, bool destinationExisted,
                     const std::string& sourceName, bool move) {
    if (end.Pending) return "\"" + destinationName + "\" Is Completed When Its Folder Is Next Opened !";
    if (end.Replaced) return "\"" + destinationName + "\" Has Been Copied, \"" + sourceName + "\" Is Still There !";
    std::string kept = destinationExisted ? "\"" + destinationName + "\" Is Kept As It Was !"
                                          : std::string(move ? "Nothing Has Been Moved !" : "Nothing Has Been Copied !");
    return kept;
}

int Transfer(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
             const std::string& typedSourceName, const std::string& destinationDirectory,
             const std::string& typedDestinationName, int kind, bool move) {
    const std::string sourceName = TrimBlanks(typedSourceName);
    const std::string destinationName = TrimBlanks(typedDestinationName);
    if (kind < DrawingFiles || kind > DrawingAndProgramFiles) return 0;
    if (!IsPlainName(sourceName) || !IsPlainName(destinationName)) return 0;
    // Replacing a part by itself would delete it first: nothing to do.
    if (EqualsIgnoreCase(sourceName, destinationName) && SameFolder(sourceDirectory, destinationDirectory))
        return 0;

    const std::string target = JoinPath(destinationDirectory, destinationName);
    const bool exists = ((kind == DrawingFiles || kind == DrawingAndProgramFiles) && FileExists(target + ".drw")) ||
                        ((kind == ProgramFiles || kind == DrawingAndProgramFiles) && FileExists(target + ".prg"));
    if (exists && !AskYesNo(ui, "\"" + destinationName + "\" Already Exists !\n\nOverwrite It ?")) return 0;

    const bool intoMachineTree = ToUpper(destinationDirectory).find(ToUpper(machineStem)) != std::string::npos;
    const std::string from = Existing(sourceDirectory);
    const std::string to = Existing(destinationDirectory);
    std::vector<PartFile> files = ListPart(from, sourceName);
    std::erase_if(files, [&](const PartFile& f) { return !CopyTakes(kind, f.ext, intoMachineTree); });
    if (kind == ProgramFiles)
        std::stable_sort(files.begin(), files.end(), [](const PartFile& a, const PartFile& b) {
            return ProgramHalfOrder(a.ext) < ProgramHalfOrder(b.ext);
        });

    // The whole new part is read first: a source that cannot be read changes nothing.
    PartStep step;
    step.Folder = to;
    for (const auto& f : files) {
        const std::string source = JoinPath(from, f.fileName);
        auto bytes = ReadFileBytes(source);
        if (!bytes) {
            Tell(ui, "Unable To Copy \"" + source + "\" To \"" + JoinPath(to, destinationName + f.suffix) + "\" !\n\n" +
                         bytes.Failure().FullCause() + "\n\n" + KeptText({}, destinationName, exists, sourceName, move),
                 true);
            return 0;
        }
        step.Files.push_back({destinationName + f.suffix, std::move(*bytes)});
        if (move) step.Drops.push_back(source);
    }
    // The old part's files of that kind that no new file replaces go with the step, so that
    // none of them is left beside the new part.
    for (const auto& old : ListPart(to, destinationName)) {
        if (!DeleteTakes(kind, old.ext)) continue;
        const bool replaced = std::any_of(step.Files.begin(), step.Files.end(), [&](const NewPartFile& f) {
            return EqualsIgnoreCase(f.FileName, old.fileName);
        });
        if (!replaced) step.Drops.push_back(JoinPath(to, old.fileName));
    }

    const PartStepEnd end = ReplacePartFiles(step);
    if (end) return 1;
    const Status& failure = end.Failure;
    // The failure names a file of the new part, of the old, or of the step's note.
    std::string source = JoinPath(from, sourceName);
    std::string copy = JoinPath(to, destinationName);
    for (const auto& f : files) {
        const std::string named = JoinPath(to, destinationName + f.suffix);
        if (EqualsIgnoreCase(BaseName(failure.File), BaseName(named)) || failure.File == JoinPath(from, f.fileName)) {
            source = JoinPath(from, f.fileName);
            copy = named;
        }
    }
    const std::string kept = KeptText(end, destinationName, exists, sourceName, move);
    if (end.Replaced)
        Tell(ui, "Unable To Delete \"" + failure.File + "\" !\n\n" + failure.FullCause() + "\n\n" + kept, true);
    else
        Tell(ui, "Unable To Copy \"" + source + "\" To \"" + copy + "\" !\n\n" + failure.FullCause() + "\n\n" + kept,
             true);
    return 0;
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

Status DeleteProgramFiles(const std::string& directory, const std::string& name, int kind) {
    if (!IsPlainName(name)) return Status::Success();
    const std::string dir = Existing(directory);
    for (const auto& f : ListPart(dir, name)) {
        if (!DeleteTakes(kind, f.ext)) continue;
        const std::string path = JoinPath(dir, f.fileName);
        if (!RemoveFile(path)) return Status::SystemFailure(path, "cannot be deleted", errno);
    }
    return Status::Success();
}

int CopyProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                     const std::string& sourceName, const std::string& destinationDirectory,
                     const std::string& destinationName, int kind) {
    return Transfer(ui, machineStem, sourceDirectory, sourceName, destinationDirectory, destinationName, kind, false);
}

int MoveProgramFiles(Ui& ui, const std::string& machineStem, const std::string& sourceDirectory,
                     const std::string& sourceName, const std::string& destinationDirectory,
                     const std::string& destinationName, int kind) {
    return Transfer(ui, machineStem, sourceDirectory, sourceName, destinationDirectory, destinationName, kind, true);
}

PartStepEnd ReplacePartFiles(const PartStep& step) {
    PartStepEnd end;
    const std::string folder = Existing(step.Folder);
    if (Status settled = SettlePartSteps(folder); !settled) {
        end.Failure = settled;
        return end;
    }
    // The folder holds one note at a time: another program's step under way there goes first.
    for (const char* note : {kStepJournal, kDropNote}) {
        if (const std::string found = ResolveExisting(JoinPath(folder, note)); !found.empty()) {
            end.Failure = Status::Failure(found, "belongs to a change another program is making: try again");
            return end;
        }
    }
    DropList list{CurrentProcess(), ProcessStartTime(CurrentProcess()), {}};
    for (const std::string& path : step.Drops) {
        const std::string found = ResolveExisting(path);
        if (found.empty() || !FileExists(found)) continue;
        auto bytes = ReadFileBytes(found);
        if (!bytes) {
            end.Failure = bytes.Failure();
            return end;
        }
        // A file that could not be deleted would leave the step half made: found out first.
        if (::access(ParentPath(found).c_str(), W_OK) != 0) {
            end.Failure = Status::SystemFailure(found, "cannot be deleted", errno);
            return end;
        }
        list.Drops.push_back({found, StateOf(*bytes)});
    }
    std::vector<GroupFile> files;
    for (const NewPartFile& f : step.Files) files.push_back({f.FileName, f.Bytes});
    if (!list.Drops.empty()) files.push_back({kDropNote, EncodeDrops(list)});
    const std::string stem = WithTrailingSlash(folder);
    if (files.size() > kStepFilesAtMost) {
        end.Failure = Status::Failure(folder, "holds too many files of the part to replace them as one step");
        return end;
    }
    if (!files.empty()) {
        if (Status written = ReplaceGroup(stem, kStepJournal, files); !written) {
            end.Failure = written;
            end.Pending = !ResolveExisting(stem + kStepJournal).empty();
            return end;
        }
    }
    end.Replaced = true;
    end.Failure = MakeDrops(folder);
    return end;
}

Status SettlePartSteps(const std::string& folder) {
    const std::string dir = Existing(folder);
    const std::string stem = WithTrailingSlash(dir);
    if (Status finished = FinishGroupReplace(stem, kStepJournal); !finished) return finished;
    // A step another process is making: its drops are its own.
    if (!ResolveExisting(stem + kStepJournal).empty()) return Status::Success();
    const Status dropped = MakeDrops(dir);
    SweepDeadTemporaries(dir);
    return dropped;
}

}  // namespace tarnivex
