#include "frontend/data_files.h"

#include <cerrno>

#include "common/file_lists.h"
#include "common/suite_config.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

std::string DefaultFolder(const Suite& suite) { return suite.DataDirectory + "Data/Default/"; }

// An existing folder found whatever its letter case, else the folder made with the given name.
Result<std::string> Folder(const std::string& path) {
    const std::string found = ResolveExisting(path);
    if (!found.empty() && DirectoryExists(found)) return WithTrailingSlash(found);
    if (!MakeDirectory(path)) return Status::SystemFailure(path, "cannot be created", errno);
    return WithTrailingSlash(path);
}

// Every file of `from` that matches `pattern` copied into `to`.
Status CopyMatching(const std::string& from, const std::string& pattern, const std::string& to) {
    const std::string source = ResolveExisting(from);
    if (source.empty()) return Status::Success();
    for (const DirEntry& e : ListDirectory(source)) {
        if (e.isDirectory || !MatchesPattern(e.name, pattern)) continue;
        if (Status s = CopyFileBytes(JoinPath(source, e.name), to + e.name); !s) return s;
    }
    return Status::Success();
}

}  // namespace

const std::vector<DataFileEntry>& DataFileTable() {
    static const std::vector<DataFileEntry> table = {
        {"DataFileGeneral(1)", false, "Editor.cfg"},
        {"DataFileGeneral(2)", true, "msr"},
        {"DataFileGeneral(3)", false, "Backup.cfg"},
        {"DataFileMachine(1)", true, "mch"},
        {"DataFileMachine(2)", true, "stn"},
        {"DataFileMachine(3)", true, "trt"},
        {"DataFileDrawing(1)", true, "drp"},
        {"DataFileDrawing(2)", true, "mlt"},
        {"DataFileDrawing(3)", true, "dgt"},
        {"DataFileProgram(1)", true, "arp"},
        {"DataFileProgram(2)", true, "usr"},
        {"DataFileProgram(3)", true, "wrd"},
        {"DataFileProgram(4)", true, "lyt"},
        {"DataFileProgram(5)", true, "tme"},
        {"DataFileProgram(6)", true, "pst"},
        {"DataFileProgram(7)", true, "rvs"},
        {"DataFileComms(1)", true, "cms"},
        {"DataFileComms(2)", false, "Tarnivex.cms"},
        {"DataFileManuals(1)", false, "Acrobat.cfg"},
        {"DataFileManuals(2)", false, "Manuals.cfg"},
    };
    return table;
}

std::string DataFilePath(const Suite& suite, const std::string& key) {
    for (const DataFileEntry& entry : DataFileTable()) {
        if (key != entry.Key) continue;
        return entry.MachineFile ? suite.DataPrefix + entry.Name : suite.ProgramDirectory + entry.Name;
    }
    return {};
}

std::vector<DefaultCopy> DefaultRestoreList(const Suite& suite) {
    const std::string stem = DefaultFolder(suite) + suite.MachineStem + ".";
    std::vector<DefaultCopy> copies = {
        {stem + "cms", suite.DataPrefix + "cms"},
        {DefaultFolder(suite) + "Tarnivex.cms", suite.ProgramDirectory + "Tarnivex.cms"},
    };
    if (suite.DrawInstalled) {
        for (const char* ext : {"arp", "dgt", "drp", "lyt", "mch", "mlt", "msr", "prm", "pst", "rvs", "stn", "tme",
                                "trt", "usr", "wrd", "xtr", "pfl", "prf", "pls", "lsr"})
            copies.push_back({stem + ext, suite.DataPrefix + ext});
    }
    return copies;
}

bool AskRestoreDefaults(const Suite& suite, Ui& ui) {
    Message m;
    m.text = "Any Changes To The Data Files For\n" + suite.MachineDescription + "\nWill be Lost ! ";
    m.buttons = MessageButtons::OkCancel;
    m.defaultButton = MessageAnswer::Cancel;
    return ui.ShowMessage(m) == MessageAnswer::Ok;
}

std::vector<Status> RestoreDefaultFiles(const Suite& suite) {
    std::vector<Status> failures;
    for (const DefaultCopy& copy : DefaultRestoreList(suite)) {
        if (FileExists(copy.From)) {
            if (Status s = CopyFileBytes(copy.From, copy.To); !s) failures.push_back(s);
        } else if (PathExists(copy.From)) {
            failures.push_back(Status::Failure(copy.From, "Is Not A File"));
        } else if (PathExists(copy.To)) {
            // The user's version stays: said, so that nobody takes it for the factory one.
            failures.push_back(Status::Failure(ResolveExisting(copy.To), "Kept, Its Default Is Missing : " + copy.From));
        }
    }
    return failures;
}

std::string RestoreFailureMessage(const std::vector<Status>& failures) {
    std::string text = "Defaults Not Restored !\n";
    for (const Status& s : failures) text += "\n" + s.Text();
    return text;
}

bool AskExportSystem(Ui& ui) {
    Message m;
    m.text = "Export System Setup Files to Floppy Disk ?";
    m.icon = MessageIcon::Question;
    m.buttons = MessageButtons::YesNo;
    m.defaultButton = MessageAnswer::No;
    return ui.ShowMessage(m) == MessageAnswer::Yes;
}

bool ExportDriveReady(const Suite& suite, Ui& ui) {
    if (DriveReady(suite, "A:")) return true;
    Tell(ui, "Place Floppy Disk in Drive A", true);
    if (DriveReady(suite, "A:")) return true;
    Tell(ui, "Disc Not Ready !", true);
    return false;
}

Status ExportSystemFiles(const Suite& suite, const std::string& floppy) {
    const std::string root = WithTrailingSlash(floppy);
    for (const char* name : {"Tarnivex.cfg", "Machine.lst", "Reverse.cfg", "Reverse.lst"}) {
        const std::string from = ResolveExisting(suite.ProgramDirectory + name);
        if (from.empty() || !FileExists(from)) continue;
        if (Status s = CopyFileBytes(from, root + name); !s) return s;
    }
    auto data = Folder(root + "Data");
    if (!data) return data.Failure();
    auto defaults = Folder(*data + "Default");
    if (!defaults) return defaults.Failure();
    std::vector<std::string> kinds;
    for (const char* kind : {"Material", "Tools", "Turrets"}) {
        auto folder = Folder(root + kind);
        if (!folder) return folder.Failure();
        kinds.push_back(*folder);
    }

    const std::string pattern = suite.MachineStem + ".*";
    if (Status s = CopyMatching(suite.DataDirectory + "Data", pattern, *data); !s) return s;
    if (Status s = CopyMatching(DefaultFolder(suite), pattern, *defaults); !s) return s;
    const char* const names[] = {"Material", "Tools", "Turrets"};
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        auto target = Folder(kinds[i] + suite.MachineStem);
        if (!target) return target.Failure();
        const std::string source = suite.DataDirectory + names[i] + "/" + suite.MachineStem;
        if (Status s = CopyMatching(source, "*", *target); !s) return s;
    }
    return Status::Success();
}

std::string ExportFailureMessage(const Status& failure) {
    return "System Setup Export Stopped !\n\n" + failure.Text();
}

void OpenFrontEndManual(const Suite& suite, Ui& ui) {
    if (suite.PdfReaderPath.empty() || !FileExists(suite.PdfReaderPath)) {
        Tell(ui, "PDF Reader Has Not Been Found !", true);
        return;
    }
    const std::string manual = ResolveExisting(suite.ManualsDirectory + "Frontend.pdf");
    if (suite.ManualsDirectory.empty() || manual.empty() || !FileExists(manual)) {
        Tell(ui, "Tarnivex Manual is Unavailable !", true);
        return;
    }
    if (Status s = StartViewer(suite.PdfReaderPath, manual, suite.ProgramDirectory); !s)
        Tell(ui, "The Manual Cannot Be Opened !\n\n" + s.Text(), true);
}

}  // namespace tarnivex
