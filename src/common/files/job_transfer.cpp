#include "common/files/job_transfer.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <optional>
#include <set>
#include <utility>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/text_format.h"
#include "common/files/browse_send.h"
#include "common/files/text_tools.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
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
        if (e.isDirectory || e.name.size() < name.size()) continue;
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
        if (!e.isDirectory && (e.name == text || e.name.rfind(text + ".", 0) == 0)) out.push_back(JoinPath(folder, e.name));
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

int ExportLookup(Ui& ui, const std::string& from, const std::string& to, const std::string& name,
                 const std::string& newName, bool intoMachineTree) {
    const std::string index = Existing(JoinPath(to, "Work.lkp"));
    std::vector<std::string> lines = {"******"};
    if (FileExists(index)) {
        auto read = ReadTextLines(index);
        if (!read) {
            Tell(ui, "Unable To Read \"" + index + "\" !\n\n" + read.Failure().Text(), true);
            return 0;
        }
        lines = std::move(*read);
    }
    const std::vector<LookupEntry> entries = ReadLookupIndex(lines);
    std::int16_t n = 0;
    for (const LookupEntry& entry : entries) {
        if (EqualsIgnoreCase(entry.Name, newName) && entry.Number >= 1 && entry.Number <= kLargestFileNumber) {
            n = static_cast<std::int16_t>(entry.Number);
            break;
        }
    }
    if (n == 0) {
        n = UniqueFileName(ui, to);
        if (n == 0) return 0;
    } else if (!AskOverwrite(ui, newName)) {
        return 0;
    }

    const std::string number = IntegerText(n);
    const std::string program = JoinPath(from, name + ".prg");
    if (!SourceReadable(ui, program, JoinPath(to, number))) return 0;
    std::vector<FileCopy> copies = {{program, JoinPath(to, number)}};
    for (const char* ext : {"inf", "rpt", "stp"}) {
        if (std::string(ext) == "stp" && !intoMachineTree) continue;
        const std::string source = JoinPath(from, name + "." + ext);
        if (FileExists(source)) copies.push_back({source, JoinPath(to, number + "." + ext)});
    }
    if (!ReplaceJobFiles(ui, copies, NumberFiles(to, n))) return 0;
    if (const Status written = WriteTextLines(index, RewriteLookupIndex(entries, newName, n)); !written) {
        Tell(ui, "Unable To Write \"" + index + "\" !\n\n" + written.Text(), true);
        return 0;
    }
    return 1;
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
    // Every target lies in one folder: the job's files there are replaced as one step.
    PartStep step;
    step.What = "Import " + (copies.empty() ? obsolete.front() : copies.front().target);
    for (const FileCopy& copy : copies) {
        auto bytes = ReadFileBytes(copy.source);
        if (!bytes) {
            ReportCopy(ui, copy.source, copy.target, bytes.Failure());
            return false;
        }
        step.Files.push_back({Existing(copy.target), std::move(*bytes)});
    }
    for (const std::string& path : obsolete) {
        const bool replaced = std::any_of(step.Files.begin(), step.Files.end(), [&](const PartStep::NewFile& f) {
            return EqualsIgnoreCase(BaseName(f.Path), BaseName(path));
        });
        if (!replaced) step.Drops.push_back(path);
    }
    const PartStepEnd end = MakePartStep(ui, step);
    if (end) return true;
    if (end.Told) return false;
    if (std::find(step.Drops.begin(), step.Drops.end(), end.Failure.File) != step.Drops.end()) {
        Tell(ui, "Unable To Delete \"" + end.Failure.File + "\" !\n\n" + end.Failure.Text(), true);
        return false;
    }
    // The failure names a target, or the step's own note.
    const FileCopy* failed = copies.empty() ? nullptr : &copies.front();
    for (const FileCopy& copy : copies)
        if (EqualsIgnoreCase(BaseName(copy.target), BaseName(end.Failure.File)) || end.Failure.File == copy.source)
            failed = &copy;
    if (failed)
        ReportCopy(ui, failed->source, failed->target, end.Failure);
    else
        Tell(ui, "Unable To Delete \"" + end.Failure.File + "\" !\n\n" + end.Failure.Text(), true);
    return false;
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

    std::string asked;
    bool exists = false;
    std::vector<FileCopy> copies;
    std::vector<std::string> obsolete;
    if (ext == "drw" || ext == "prg") {
        if (!IsPlainName(base)) return 0;
        if (!SourceReadable(ui, JoinPath(from, file), JoinPath(job, file))) return 0;
        asked = base;
        exists = FileExists(JoinPath(job, base + "." + ext));
        if (ext == "drw") {
            obsolete = Replaced(job, base, 1);
            // The drawing and what travels with it, never its program half.
            for (const JobFile& f : ListJob(from, base))
                if (!f.lower.empty() && !ProgramHalf(f.lower))
                    copies.push_back({JoinPath(from, f.fileName), JoinPath(job, f.fileName)});
        } else {
            obsolete = Replaced(job, base, 2);
            for (const char* half : {"prg", "inf", "rpt", "stp"}) {
                const std::string source = JoinPath(from, base + "." + half);
                if (FileExists(source)) copies.push_back({source, JoinPath(job, base + "." + half)});
            }
        }
    } else if (IsOneOf(ext, {"drg", "dxf", "bmp", "jpg", "nst", "ndf", "dfn", "mdf", "ajb", "usr", "seq", "inf", "rpt",
                             "stp"})) {
        if (!SourceReadable(ui, JoinPath(from, file), JoinPath(job, file))) return 0;
        asked = file;
        exists = FileExists(JoinPath(job, file));
        AddIfPresent(obsolete, JoinPath(job, file));
        copies.push_back({JoinPath(from, file), JoinPath(job, file)});
    } else {
        // Anything else is a program from elsewhere: its whole name becomes the job's name.
        if (!SourceReadable(ui, JoinPath(from, file), JoinPath(job, file + ".prg"))) return 0;
        asked = file;
        exists = FileExists(JoinPath(job, file + ".prg"));
        obsolete = Replaced(job, file, 2);
        copies.push_back({JoinPath(from, file), JoinPath(job, file + ".prg")});
    }
    if (exists && !AskOverwrite(ui, asked)) return 0;
    return ReplaceJobFiles(ui, copies, obsolete) ? 1 : 0;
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
    std::vector<FileCopy> copies;
    std::vector<std::string> obsolete = Replaced(to, newName, fileKinds);
    bool exists = false;
    switch (fileKinds) {
        case 1:
            exists = FileExists(JoinPath(to, newName + ".drw"));
            for (const JobFile& f : ListJob(from, name)) {
                if (f.lower.empty() || ProgramHalf(f.lower)) continue;
                if (MachineSpecific(f.lower) && !intoMachineTree) continue;
                copies.push_back({JoinPath(from, f.fileName), JoinPath(to, newName + "." + f.ext)});
            }
            break;
        case 2: {
            exists = FileExists(JoinPath(to, programName));
            AddIfPresent(obsolete, JoinPath(to, programName));
            const std::string program = JoinPath(from, name + ".prg");
            if (FileExists(program)) copies.push_back({program, JoinPath(to, programName)});
            break;
        }
        default:
            exists = FileExists(JoinPath(to, newName + ".prg")) || FileExists(JoinPath(to, newName + ".drw"));
            AddIfPresent(obsolete, JoinPath(to, programName));
            for (const JobFile& f : ListJob(from, name)) {
                // A file of the job's bare name would meet a program written without extension.
                if (f.lower.empty()) continue;
                if (MachineSpecific(f.lower) && !intoMachineTree) continue;
                const std::string target = f.lower == "prg" ? programName : newName + "." + f.ext;
                copies.push_back({JoinPath(from, f.fileName), JoinPath(to, target)});
            }
            break;
    }
    if (exists && !AskOverwrite(ui, newName)) return 0;
    return ReplaceJobFiles(ui, copies, obsolete) ? 1 : 0;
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
