#include "common/files/program_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <vector>

#include "common/suite.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"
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

    // Files that are replaced keep their spelling on disk: a part never ends up with two files
    // whose names differ only in letter case.
    const std::vector<PartFile> replaced = ListPart(Existing(destinationDirectory), destinationName);
    if (const Status failed = DeleteProgramFiles(destinationDirectory, destinationName, kind); !failed) {
        Tell(ui, "Unable To Delete \"" + failed.File + "\" !\n\n" + failed.FullCause());
        return 0;
    }

    const bool intoMachineTree = ToUpper(destinationDirectory).find(ToUpper(machineStem)) != std::string::npos;
    const std::string from = Existing(sourceDirectory);
    const std::string to = Existing(destinationDirectory);
    std::vector<PartFile> files = ListPart(from, sourceName);
    std::erase_if(files, [&](const PartFile& f) { return !CopyTakes(kind, f.ext, intoMachineTree); });
    if (kind == ProgramFiles)
        std::stable_sort(files.begin(), files.end(), [](const PartFile& a, const PartFile& b) {
            return ProgramHalfOrder(a.ext) < ProgramHalfOrder(b.ext);
        });

    for (const auto& f : files) {
        const std::string source = JoinPath(from, f.fileName);
        std::string copyName = destinationName + f.suffix;
        for (const auto& old : replaced)
            if (EqualsIgnoreCase(old.fileName, copyName)) copyName = old.fileName;
        const std::string copy = JoinPath(to, copyName);
        if (Status copied = CopyFileBytes(source, copy); !copied) {
            Tell(ui, "Unable To Copy \"" + source + "\" To \"" + copy + "\" !\n\n" + copied.FullCause());
            return 0;
        }
        if (move && !RemoveFile(source)) {
            const Status removed = Status::SystemFailure(source, "cannot be deleted", errno);
            Tell(ui, "Unable To Delete \"" + source + "\" !\n\n" + removed.FullCause());
            return 0;
        }
    }
    return 1;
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

}  // namespace tarnivex
