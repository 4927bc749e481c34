#include "common/files/job_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/files/browse_send.h"
#include "common/files/text_tools.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/step_journal.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

bool IsOneOf(const std::string& ext, std::initializer_list<const char*> list) {
    return std::any_of(list.begin(), list.end(), [&](const char* x) { return ext == x; });
}

bool ProgramHalf(const std::string& ext) { return IsOneOf(ext, {"prg", "inf", "rpt", "stp"}); }
bool MachineSpecific(const std::string& ext) { return IsOneOf(ext, {"usr", "seq", "stp"}); }

std::string Existing(const std::string& path) {
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

// One file of a job in a folder: "name" or "name.ext" (whatever its letter case).
struct JobFile {
    std::string fileName;
    std::string ext;    // as found, "" for none
    std::string lower;  // the extension in lower case
};

std::vector<JobFile> ListJob(const std::string& folder, const std::string& name) {
    std::vector<JobFile> out;
    for (const auto& e : ListDirectory(folder)) {
        // What a step leaves beside a job's files is never one of them.
        if (e.isDirectory || e.name.size() < name.size() || IsJournalFile(e.name)) continue;
        if (!EqualsIgnoreCase(e.name.substr(0, name.size()), name)) continue;
        const std::string suffix = e.name.substr(name.size());
        if (suffix.empty()) {
            out.push_back({e.name, "", ""});
            continue;
        }
        // "name.a.b" belongs to the job "name.a".
        if (suffix[0] != '.' || suffix.find('.', 1) != std::string::npos) continue;
        out.push_back({e.name, suffix.substr(1), ToLowerAscii(suffix.substr(1))});
    }
    return out;
}

// The files of a job that deleting its drawings (1), programs (2) or both (3) removes; nesting
// files stay with the folder.
std::vector<std::string> Replaced(const std::string& folder, const std::string& name, int kinds) {
    std::vector<std::string> out;
    for (const JobFile& f : ListJob(folder, name)) {
        bool takes = false;
        switch (kinds) {
            case 1: takes = !f.lower.empty() && f.lower != "nst" && !ProgramHalf(f.lower); break;
            case 2: takes = ProgramHalf(f.lower); break;
            case 3: takes = f.lower != "nst"; break;
            default: break;
        }
        if (takes) out.push_back(JoinPath(folder, f.fileName));
    }
    return out;
}

// The files "n" and "n.<anything>" of a folder.
std::vector<std::string> NumberFiles(const std::string& folder, std::int16_t n) {
    const std::string text = IntegerText(n);
    std::vector<std::string> out;
    for (const auto& e : ListDirectory(folder))
        if (!e.isDirectory && !IsJournalFile(e.name) && (e.name == text || e.name.rfind(text + ".", 0) == 0))
            out.push_back(JoinPath(folder, e.name));
    return out;
}

void AddIfPresent(std::vector<std::string>& files, const std::string& path) {
    const std::string found = ResolveExisting(path);
    if (!found.empty() && FileExists(found) && std::find(files.begin(), files.end(), found) == files.end())
        files.push_back(found);
}

bool AskOverwrite(Ui& ui, const std::string& name) {
    return AskYesNo(ui, "\"" + name + "\" Already Exists !\n\nOverwrite It ?");
}

void ReportCopy(Ui& ui, const std::string& source, const std::string& target, const Status& failure) {
    Tell(ui, "Unable To Copy \"" + source + "\" To \"" + target + "\" !\n\n" + failure.Text(), true);
}


// The chosen file must be there to be read; nothing is touched otherwise.
bool SourceReadable(Ui& ui, const std::string& source, const std::string& target) {
    if (FileExists(source)) return true;
    ReportCopy(ui, source, target, Status::SystemFailure(source, "cannot be read", ENOENT));
    return false;
}

// The copies and deletions of one job's files, as found once their folders are held.
struct JobFilesPlan {
    std::vector<FileCopy> copies;
    std::vector<std::string> obsolete;
    std::vector<PartStep::NewFile> written;  // made here, not copied (a lookup index)
    bool askAgain = false;                   // what the user was asked about has changed since
    std::string refusal;                     // told instead, and nothing done
};

enum class JobStep { Done, NotDone, AskAgain };

// Replaces a job's files as one step, `plan` listing the folders once their locks are held (the
// sources' too) and they are settled, the files read there: nothing is copied or deleted from a
// listing made before. A failure is told once the locks are let go.
JobStep ReplacePlanned(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                       const std::function<JobFilesPlan()>& plan) {
    JobFilesPlan planned;
    std::vector<std::string> drops;
    const PartStepEnd end = MakePartStep(ui, what, folders, [&]() -> Result<PartStep> {
        planned = plan();
        if (planned.askAgain || !planned.refusal.empty()) return Status::Failure("", "not made");
        PartStep step;
        step.Files = planned.written;
        for (const FileCopy& copy : planned.copies) {
            auto bytes = ReadFileBytes(copy.source);
            if (!bytes) return bytes.Failure();
            step.Files.push_back({Existing(copy.target), std::move(*bytes)});
        }
        for (const std::string& path : planned.obsolete) {
            const bool replaced = std::any_of(step.Files.begin(), step.Files.end(), [&](const PartStep::NewFile& f) {
                return EqualsIgnoreCase(BaseName(f.Path), BaseName(path));
            });
            if (!replaced) step.Drops.push_back(path);
        }
        drops = step.Drops;
        return step;
    });
    if (planned.askAgain) return JobStep::AskAgain;
    if (!planned.refusal.empty()) {
        Tell(ui, planned.refusal, true);
        return JobStep::NotDone;
    }
    if (end) return JobStep::Done;
    if (end.Told) return JobStep::NotDone;
    if (std::find(drops.begin(), drops.end(), end.Failure.File) != drops.end()) {
        Tell(ui, "Unable To Delete \"" + end.Failure.File + "\" !\n\n" + end.Failure.Text(), true);
        return JobStep::NotDone;
    }
    // The failure names a source or a target, or the step's own note.
    const FileCopy* failed = planned.copies.empty() ? nullptr : &planned.copies.front();
    for (const FileCopy& copy : planned.copies)
        if (EqualsIgnoreCase(BaseName(copy.target), BaseName(end.Failure.File)) || end.Failure.File == copy.source)
            failed = &copy;
    for (const PartStep::NewFile& f : planned.written)
        if (EqualsIgnoreCase(BaseName(f.Path), BaseName(end.Failure.File))) failed = nullptr;
    if (failed)
        ReportCopy(ui, failed->source, failed->target, end.Failure);
    else
        Tell(ui, "Unable To Write \"" + end.Failure.File + "\" !\n\n" + end.Failure.Text(), true);
    return JobStep::NotDone;
}

// Asks before replacing, and again where what it asked about changed before the files were
// held: 1 when replaced.
int ReplaceAsked(Ui& ui, const std::string& what, const std::vector<std::string>& folders,
                 bool exists, const std::string& asked,
                 const std::function<JobFilesPlan(bool agreed)>& plan) {
    if (exists && !AskOverwrite(ui, asked)) return 0;
    bool agreed = exists;
    for (;;) {
        switch (ReplacePlanned(ui, what, folders, [&] { return plan(agreed); })) {
            case JobStep::Done: return 1;
            case JobStep::NotDone: return 0;
            case JobStep::AskAgain:
                if (!AskOverwrite(ui, asked)) return 0;
                agreed = true;
                break;
        }
    }
}

// The index's entry of a name: its number, 0 for none.
std::int16_t IndexedNumber(const std::vector<LookupEntry>& entries, const std::string& name) {
    for (const LookupEntry& entry : entries)
        if (EqualsIgnoreCase(entry.Name, name) && entry.Number >= 1 && entry.Number <= kLargestFileNumber)
            return static_cast<std::int16_t>(entry.Number);
    return 0;
}

// The index's lines: "******" alone where there is none; the failure, told, where it cannot be read.
std::optional<std::vector<std::string>> LookupLines(const std::string& index, std::string& refusal) {
    if (!FileExists(index)) return std::vector<std::string>{"******"};
    auto read = ReadTextLines(index);
    if (read) return std::move(*read);
    refusal = "Unable To Read \"" + index + "\" !\n\n" + read.Failure().Text();
    return std::nullopt;
}

int ExportLookup(Ui& ui, const std::string& from, const std::string& to, const std::string& name,
                 const std::string& newName, bool intoMachineTree) {
    const std::string index = Existing(JoinPath(to, "Work.lkp"));
    std::string refusal;
    const auto lines = LookupLines(index, refusal);
    if (!lines) {
        Tell(ui, refusal, true);
        return 0;
    }
    const bool exists = IndexedNumber(ReadLookupIndex(*lines), newName) != 0;
    const std::string what = "Export " + name + " To " + JoinPath(to, newName);
    return ReplaceAsked(ui, what, {from, to}, exists, newName, [&](bool agreed) {
        JobFilesPlan plan;
        const auto now = LookupLines(index, plan.refusal);
        if (!now) return plan;
        const std::vector<LookupEntry> entries = ReadLookupIndex(*now);
        std::int16_t n = IndexedNumber(entries, newName);
        if (n != 0 && !agreed) {
            plan.askAgain = true;
            return plan;
        }
        if (n == 0) {
            const auto free = FirstFreeFileNumber([taken = TakenFileNumbers(to)](int k) { return taken.contains(k); });
            if (!free) {
                plan.refusal = "No Free Program Number In \"" + to + "\" !";
                return plan;
            }
            n = static_cast<std::int16_t>(*free);
        }
        const std::string number = IntegerText(n);
        plan.copies = {{JoinPath(from, name + ".prg"), JoinPath(to, number)}};
        for (const char* ext : {"inf", "rpt", "stp"}) {
            if (std::string(ext) == "stp" && !intoMachineTree) continue;
            const std::string source = JoinPath(from, name + "." + ext);
            if (FileExists(source)) plan.copies.push_back({source, JoinPath(to, number + "." + ext)});
        }
        plan.obsolete = NumberFiles(to, n);
        // The index names the program in the same step: never a number without its program.
        plan.written.push_back({index, JoinTextLines(RewriteLookupIndex(entries, newName, n))});
        return plan;
    });
}

// A field of a settings line as it is read field by field: up to a comma, blanks trimmed, a
// field in double quotes without its quotes.
std::string Field(const std::string& line) {
    const std::string text = TrimSpace(line);
    if (!text.empty() && text[0] == '"') {
        const std::size_t end = text.find('"', 1);
        return text.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    }
    return TrimSpace(text.substr(0, text.find(',')));
}

std::int16_t WholeNumber(const std::string& text) { return ToInteger16(LeadingNumber(text)).value_or(0); }

}  // namespace

bool ReplaceJobFiles(Ui& ui, const std::vector<FileCopy>& copies, const std::vector<std::string>& obsolete) {
    if (copies.empty() && obsolete.empty()) return true;
    // Every target lies in one folder: the job's files there are replaced as one step, the
    // sources read once their folders are held too.
    const std::string target = copies.empty() ? obsolete.front() : copies.front().target;
    std::vector<std::string> folders = {ParentPath(target)};
    for (const FileCopy& copy : copies) folders.push_back(ParentPath(copy.source));
    return ReplacePlanned(ui, "Import " + target, folders,
                          [&] { return JobFilesPlan{copies, obsolete, {}, false, {}}; }) == JobStep::Done;
}

std::int16_t UniqueFileName(Ui& ui, const std::string& folder) {
    return UniqueFileNumber(ui, folder, TakenFileNumbers(folder));
}

std::set<long> TakenFileNumbers(const std::string& folder) {
    std::set<long> taken;
    for (const auto& e : ListDirectory(Existing(folder))) {
        if (e.isDirectory) continue;
        const std::string stem = e.name.substr(0, e.name.find('.'));
        // IntegerText never writes a leading zero, so "07" is not number 7.
        if (stem.empty() || stem.size() > 5 || stem[0] == '0') continue;
        if (!std::all_of(stem.begin(), stem.end(), [](char c) { return c >= '0' && c <= '9'; })) continue;
        taken.insert(std::stol(stem));
    }
    return taken;
}

std::int16_t UniqueFileNumber(Ui& ui, const std::string& folder, const std::set<long>& taken) {
    if (const auto free = FirstFreeFileNumber([&](int n) { return taken.contains(n); }))
        return static_cast<std::int16_t>(*free);
    Tell(ui, "No Free Program Number In \"" + folder + "\" !", true);
    return 0;
}

std::string EightCharName(const std::string& name) { return RemoveSpaces(name).substr(0, 8); }

int ImportFile(Ui& ui, const std::string& sourceFolder, const std::string& jobDirectory, const std::string& chosen) {
    const std::string file = TrimBlanks(chosen);
    if (!IsPlainName(file)) return 0;
    const std::string ext = ToLowerAscii(FileExtension(file));
    const std::string base = StripExtension(file);
    const std::string from = Existing(sourceFolder);
    const std::string job = Existing(jobDirectory);

    // What the import takes and replaces, and the file whose being there the question is about.
    std::string asked, tested, target;
    int replaces = 0;  // the half of the job of that name it replaces (FileKinds), 0: the one file
    if (ext == "drw" || ext == "prg") {
        if (!IsPlainName(base)) return 0;
        asked = base;
        tested = target = JoinPath(job, file);
        replaces = ext == "drw" ? 1 : 2;
    } else if (IsOneOf(ext, {"drg", "dxf", "bmp", "jpg", "nst", "ndf", "dfn", "mdf", "ajb", "usr", "seq", "inf", "rpt",
                             "stp"})) {
        asked = file;
        tested = target = JoinPath(job, file);
    } else {
        // Anything else is a program from elsewhere: its whole name becomes the job's name.
        asked = file;
        tested = target = JoinPath(job, file + ".prg");
        replaces = 2;
    }
    if (!SourceReadable(ui, JoinPath(from, file), target)) return 0;
    const auto plan = [&](bool agreed) {
        JobFilesPlan p;
        if (FileExists(tested) && !agreed) {
            p.askAgain = true;
            return p;
        }
        if (ext == "drw") {
            p.obsolete = Replaced(job, base, 1);
            // The drawing and what travels with it, never its program half.
            for (const JobFile& f : ListJob(from, base))
                if (!f.lower.empty() && !ProgramHalf(f.lower))
                    p.copies.push_back({JoinPath(from, f.fileName), JoinPath(job, f.fileName)});
            // The chosen file itself, gone meanwhile, is told as a copy that failed.
            if (p.copies.empty()) p.copies.push_back({JoinPath(from, file), target});
        } else if (ext == "prg") {
            p.obsolete = Replaced(job, base, 2);
            for (const char* half : {"prg", "inf", "rpt", "stp"}) {
                const std::string source = JoinPath(from, base + "." + half);
                if (half == std::string("prg") || FileExists(source)) p.copies.push_back({source, JoinPath(job, base + "." + half)});
            }
        } else if (replaces == 2) {
            p.obsolete = Replaced(job, file, 2);
            p.copies.push_back({JoinPath(from, file), target});
        } else {
            AddIfPresent(p.obsolete, target);
            p.copies.push_back({JoinPath(from, file), target});
        }
        return p;
    };
    return ReplaceAsked(ui, "Import " + asked + " From " + from, {from, job}, FileExists(tested),
                        asked, plan);
}

int ExportFile(Ui& ui, const std::string& machineStem, const std::string& jobDirectory, const std::string& jobName,
               const std::string& targetFolder, const std::string& typedNewName, int fileKinds, bool lookup,
               bool eightCharacter, const std::string& typedExtension) {
    if (!lookup && (fileKinds < 1 || fileKinds > 3)) return 0;
    const std::string name = TrimBlanks(jobName);
    const std::string newName = eightCharacter ? EightCharName(TrimBlanks(typedNewName)) : TrimBlanks(typedNewName);
    const std::string extension = TrimBlanks(typedExtension);
    if (!IsPlainName(name) || !IsPlainName(newName)) return 0;
    if (!lookup && !extension.empty() && !IsPlainName(extension)) return 0;

    const std::string from = Existing(jobDirectory);
    const std::string to = Existing(targetFolder);
    const bool intoMachineTree = ToUpper(targetFolder).find(ToUpper(machineStem)) != std::string::npos;
    if (lookup) return ExportLookup(ui, from, to, name, newName, intoMachineTree);

    // An empty extension writes the program without one (and without a trailing dot).
    const std::string programName = extension.empty() ? newName : newName + "." + extension;
    const auto exists = [&] {
        switch (fileKinds) {
            case 1: return FileExists(JoinPath(to, newName + ".drw"));
            case 2: return FileExists(JoinPath(to, programName));
            default: return FileExists(JoinPath(to, newName + ".prg")) || FileExists(JoinPath(to, newName + ".drw"));
        }
    };
    // The job's files are listed and read, and the target's listed, once both folders are held:
    // never beside a step that another program makes on them.
    const auto plan = [&](bool agreed) {
        JobFilesPlan p;
        if (exists() && !agreed) {
            p.askAgain = true;
            return p;
        }
        p.obsolete = Replaced(to, newName, fileKinds);
        switch (fileKinds) {
            case 1:
                for (const JobFile& f : ListJob(from, name)) {
                    if (f.lower.empty() || ProgramHalf(f.lower)) continue;
                    if (MachineSpecific(f.lower) && !intoMachineTree) continue;
                    p.copies.push_back({JoinPath(from, f.fileName), JoinPath(to, newName + "." + f.ext)});
                }
                break;
            case 2: {
                AddIfPresent(p.obsolete, JoinPath(to, programName));
                const std::string program = JoinPath(from, name + ".prg");
                if (FileExists(program)) p.copies.push_back({program, JoinPath(to, programName)});
                break;
            }
            default:
                AddIfPresent(p.obsolete, JoinPath(to, programName));
                for (const JobFile& f : ListJob(from, name)) {
                    // A file of the job's bare name would meet a program written without extension.
                    if (f.lower.empty()) continue;
                    if (MachineSpecific(f.lower) && !intoMachineTree) continue;
                    const std::string target = f.lower == "prg" ? programName : newName + "." + f.ext;
                    p.copies.push_back({JoinPath(from, f.fileName), JoinPath(to, target)});
                }
                break;
        }
        return p;
    };
    return ReplaceAsked(ui, "Export " + name + " To " + JoinPath(to, newName), {from, to}, exists(),
                        newName, plan);
}

std::vector<LookupEntry> ReadLookupIndex(const std::vector<std::string>& lines) {
    std::vector<LookupEntry> entries;
    // The file's last line is never used: reading ends when it has been read.
    for (std::size_t i = 0; i + 1 < lines.size(); ++i) {
        const std::string line = TrimSpace(lines[i]);
        const std::size_t comma = line.find(',');
        if (line.empty() || line == "******" || comma == std::string::npos) break;
        entries.push_back({TrimSpace(line.substr(0, comma)), IntegerPart(LeadingNumber(line.substr(comma + 1))), line});
    }
    return entries;
}

std::vector<std::string> RewriteLookupIndex(const std::vector<LookupEntry>& entries, const std::string& newName,
                                            std::int16_t number) {
    std::vector<std::string> out;
    const std::string entry = newName + ", " + IntegerText(number) + " ";
    bool placed = false;  // written, or an entry already holds the number
    for (const LookupEntry& e : entries) {
        const bool holdsNumber = e.Number == number;
        if (!placed && !holdsNumber && ToUpper(e.Name) > ToUpper(newName)) {
            out.push_back(entry);
            placed = true;
        }
        placed = placed || holdsNumber;
        out.push_back(e.Line);
    }
    if (!placed) out.push_back(entry);
    out.emplace_back("******");
    return out;
}

std::string ExportSettingsPath(const Suite& suite) { return suite.DataPrefix + "xpt"; }

namespace {

constexpr std::pair<ExportFormat, std::int16_t> kExportFormatNumbers[] = {
    {ExportFormat::Normal, 0}, {ExportFormat::EightCharacter, 1}, {ExportFormat::Lookup, 2}};
constexpr std::pair<TransferListStyle, std::int16_t> kListStyleNumbers[] = {
    {TransferListStyle::OneUnderNewName, 1}, {TransferListStyle::Several, 2}};

template <typename Value, std::size_t N>
std::int16_t NumberOf(const std::pair<Value, std::int16_t> (&table)[N], Value value) {
    for (const auto& [v, number] : table)
        if (v == value) return number;
    return table[0].second;
}
template <typename Value, std::size_t N>
std::optional<Value> ValueOf(const std::pair<Value, std::int16_t> (&table)[N], std::int16_t number) {
    for (const auto& [value, n] : table)
        if (n == number) return value;
    return std::nullopt;
}

}  // namespace

std::int16_t ExportFormatNumber(ExportFormat format) { return NumberOf(kExportFormatNumbers, format); }
std::optional<ExportFormat> ExportFormatOfNumber(std::int16_t number) { return ValueOf(kExportFormatNumbers, number); }
std::int16_t TransferListStyleNumber(TransferListStyle style) { return NumberOf(kListStyleNumbers, style); }
std::optional<FileKinds> FileKindsOfNumber(std::int16_t number) {
    for (const FileKinds kinds : {DrawingFiles, ProgramFiles, DrawingAndProgramFiles})
        if (number == kinds) return kinds;
    return std::nullopt;
}

ExportSettings ReadExportSettings(const Suite& suite) {
    ExportSettings settings;
    settings.TargetFolder = suite.ProgramDrive;
    const auto read = ReadTextLines(ExportSettingsPath(suite));
    if (!read) return settings;
    const std::vector<std::string>& lines = *read;
    if (lines.size() >= 1) {
        const std::int16_t format = WholeNumber(Field(lines[0]));
        settings.OutputFormat = ExportFormatOfNumber(format).value_or(ExportFormat::Normal);
    }
    if (lines.size() >= 2) settings.Extension = Field(lines[1]);
    // Lines 3 to 5: reading ends at the first that holds a "*".
    for (std::size_t i = 2; i < 5 && i < lines.size(); ++i) {
        const std::string line = TrimSpace(lines[i]);
        if (line.find('*') != std::string::npos) break;
        if (i == 2) {
            const std::int16_t kinds = WholeNumber(line);
            settings.FileKinds = FileKindsOfNumber(kinds).value_or(DrawingAndProgramFiles);
        } else if (i == 4 && !line.empty() && DirectoryExists(line) && PathDriveReady(suite, line)) {
            settings.TargetFolder = WithTrailingSlash(line);
        }
    }
    return settings;
}

void SettleTransferFolders(const Suite& suite, Ui& ui) {
    std::vector<std::string> folders = {ReadExportSettings(suite).TargetFolder};
    if (DriveReady(suite, "A:")) folders.push_back(suite.Devices.DriveFolder("A:"));
    if (!suite.UndoStem.empty()) folders.push_back(ParentPath(suite.UndoStem));
    // Only where a step left something: nothing else is written there (a floppy, a stick).
    std::vector<std::string> left;
    for (const std::string& folder : folders) {
        const auto entries = ListDirectory(folder);
        if (std::any_of(entries.begin(), entries.end(), [](const DirEntry& e) {
                return !e.isDirectory && (IsStepNote(e.name) || e.name == kFolderLockName);
            }))
            left.push_back(folder);
    }
    if (!left.empty()) (void)SettleFoldersAndTell(ui, left);
}

Status WriteExportSettings(const Suite& suite, const ExportSettings& settings) {
    return WriteTextLines(ExportSettingsPath(suite),
                          {IntegerText(ExportFormatNumber(settings.OutputFormat)), settings.Extension,
                           IntegerText(static_cast<std::int16_t>(settings.FileKinds)),
                           IntegerText(TransferListStyleNumber(settings.ListStyle)), settings.TargetFolder, "******"});
}

namespace {

constexpr ExternalModeRow kExternalModes[] = {
    //  mode          side                   list style
    {kImportFiles,  TransferSide::Import, TransferListStyle::Several},
    {kImportFileAs, TransferSide::Import, TransferListStyle::OneUnderNewName},
    {kExportFiles,  TransferSide::Export, TransferListStyle::Several},
    {kExportFileAs, TransferSide::Export, TransferListStyle::OneUnderNewName},
};
constexpr ExternalModeRow kOtherExternalMode{kNoExternalAction, TransferSide::None, TransferListStyle::Several};

}  // namespace

const ExternalModeRow& ExternalModeOf(std::int16_t mode) {
    for (const ExternalModeRow& row : kExternalModes)
        if (row.Mode == mode) return row;
    return kOtherExternalMode;
}

}  // namespace tarnivex
