#include "frontend/data_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <unistd.h>

#include "common/file_lists.h"
#include "common/machine_data.h"
#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/stations.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "common/tool_records.h"
#include "common/files/program_files.h"
#include "frontend/serial/comms_settings.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/rewrite_turn.h"
#include "platform/step_journal.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

std::string DefaultFolder(const Suite& suite) { return suite.DataDirectory + "Data/Default/"; }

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

namespace {


// What is wrong with a default's bytes as a whole: every data file is text of some lines.
std::string DefaultBytesFault(const std::string& bytes) {
    if (bytes.empty()) return "Default Is Empty";
    if (bytes.find('\0') != std::string::npos) return "Default Is Damaged: It Holds Zero Bytes";
    return {};
}

// Checks that go further than the readers: a default is a factory file, whole as its format
// says, while the readers take what they can of a file a user edits. Each gives "" when the
// bytes are sound, else the cause.

// Text data files hold no control characters but the line ends and tabs (junk written into
// them is mostly such bytes); an end-of-file mark at the very end is an old editor's.
std::string TextFault(const std::string& bytes) {
    const std::vector<std::string> lines = SplitTextLines(bytes);
    for (std::size_t i = 0; i < lines.size(); ++i) {
        std::string line = lines[i];
        if (i + 1 == lines.size() && !line.empty() && line.back() == '\x1a') line.pop_back();
        if (HoldsControlCharacter(line)) return "Default Is Damaged: Line " + std::to_string(i + 1) + " Holds A Control Character";
    }
    return {};
}

// A list of entries of `perEntry` fields (station types, the turret layout) must end at its end
// mark with nothing after it: a list that runs into the end of the file was cut, and entries
// after the mark are a file written twice over.
std::string EntryListFault(const std::string& bytes, std::size_t perEntry) {
    const std::vector<std::string> fields = SplitListFields(bytes);
    std::size_t at = 0;
    for (;;) {
        if (at >= fields.size()) return "Default Is Damaged: Its End Mark \"******\" Is Missing, The File Was Cut";
        const std::string first = TrimBlanks(fields[at]);
        if (first.empty() || first == "******") break;
        if (fields.size() - at < perEntry)
            return "Default Is Damaged: Its Last Entry Is Cut Short, The End Mark \"******\" Is Missing";
        at += perEntry;
    }
    for (++at; at < fields.size(); ++at) {
        const std::string rest = TrimBlanks(fields[at]);
        if (!rest.empty() && rest != "******") return "Default Is Damaged: It Holds More After Its End Mark \"******\"";
    }
    return {};
}

// The communications settings, line by line: at most 20 lines, of which the send's reader needs
// 16 (the Westinghouse form 9), and every line that holds a number holding one.
std::string CommsFault(const std::string& bytes, const std::string& path, bool westinghouse) {
    std::vector<std::string> lines = SplitTextLines(bytes);
    while (!lines.empty() && TrimBlanks(lines.back()).empty()) lines.pop_back();
    if (lines.size() > 20)
        return "Default Is Damaged: It Holds " + std::to_string(lines.size()) + " Lines, The Settings Have 20 At Most";
    const std::size_t needed = westinghouse ? 9 : 16;
    if (lines.size() < needed)
        return "Default Is Damaged: It Holds " + std::to_string(lines.size()) + " Lines, The Settings Need " +
               std::to_string(needed) + ", The File Was Cut";
    std::vector<std::size_t> numbers = westinghouse ? std::vector<std::size_t>{2, 7, 8, 9}
                                                    : std::vector<std::size_t>{2, 16, 17, 18, 19, 20};
    for (const std::size_t n : numbers) {
        if (n > lines.size()) break;
        const std::string value = ConfigValue(lines[n - 1]);
        if (!BeginsWithNumber(value)) return "Default Is Damaged: Line " + std::to_string(n) + " Holds No Number";
    }
    const auto read = westinghouse ? ReadPortSettings(path) : ReadCommsSettings(path, CommsLines::Required);
    return read ? std::string() : read.Failure().Cause;
}

// The layout file: sections headed by a layout word, each line under one a shape code and a
// comma, each word once, and the end mark last.
std::string LayoutFault(const std::string& bytes) {
    static const char* const kWords[] = {"TURRET_LAYOUT", "TOOL_LAYOUT", "REPORT_LAYOUT", "TIME_LAYOUT"};
    const std::vector<std::string> lines = SplitTextLines(bytes);
    std::set<std::string> seen;
    std::size_t i = 0;
    for (; i < lines.size(); ++i) {
        const std::string line = TrimBlanks(lines[i]);
        if (line == "******") break;
        if (line.empty()) continue;
        const std::string at = "Default Is Damaged: Line " + std::to_string(i + 1);
        const char* word = nullptr;
        for (const char* w : kWords)
            if (ToUpper(line).find(w) != std::string::npos) word = w;
        if (word) {
            if (!seen.insert(word).second) return at + " Repeats " + word;
        } else if (line.size() < 2 || line[1] != ',') {
            return at + " Is Neither A Layout Word Nor A Shape Code's Line";
        }
    }
    if (i == lines.size()) return "Default Is Damaged: Its End Mark \"******\" Is Missing, The File Was Cut";
    for (++i; i < lines.size(); ++i)
        if (!TrimBlanks(lines[i]).empty()) return "Default Is Damaged: It Holds More After Its End Mark \"******\"";
    return {};
}

// What is wrong with one default as its readers take it; "" for one that is sound or whose
// format no check here knows. `name` is the extension, or "Tarnivex.cms".
std::string DefaultFormatFault(const std::string& name, const std::string& bytes, const std::string& path) {
    const std::string ext = ToLowerAscii(name);
    const bool checked = ext == "stn" || ext == "trt" || ext == "cms" || ext == "lyt" || ext == "tarnivex.cms";
    if (!checked) return {};
    if (std::string fault = TextFault(bytes); !fault.empty()) return fault;
    if (ext == "stn") return EntryListFault(bytes, 6);
    if (ext == "trt") return EntryListFault(bytes, 5);
    if (ext == "lyt") return LayoutFault(bytes);
    if (ext == "tarnivex.cms") return CommsFault(bytes, path, false);
    // The machine's own file is read in its Westinghouse form where its first line says so.
    const std::vector<std::string> lines = SplitTextLines(bytes);
    const std::string first = lines.empty() ? std::string() : ToUpper(lines.front());
    const bool westinghouse = first.find("PRODUCER") != std::string::npos && first.find("WESTINGHOUSE") != std::string::npos;
    return CommsFault(bytes, path, westinghouse);
}

// The defaults read as the start-up reads the machine's files, so that a restore never puts
// in place a file the programs would refuse. Only readers whose files all come from defaults.
std::vector<Status> StartupReadFaults(const Suite& suite, const std::set<std::string>& restored) {
    std::vector<Status> faults;
    Suite factory = suite;
    factory.DataPrefix = DefaultFolder(suite) + suite.MachineStem + ".";
    const auto all = [&](std::initializer_list<const char*> extensions) {
        for (const char* ext : extensions)
            if (!restored.count(ext)) return false;
        return true;
    };
    if (suite.DrawInstalled) {
        if (all({"msr", "mch", "prm"}))
            if (Status s = ReadMachineData(factory); !s) faults.push_back(s);
        if (faults.empty() && all({"stn", "trt"}))
            if (Status s = ReadMachineStations(factory); !s) faults.push_back(s);
    }
    if (all({"cms"}))
        if (Status s = ReadControllerFlags(factory); !s) faults.push_back(s);
    return faults;
}

// A live file that stays as it is because its default is missing: told, and no failure.
constexpr std::string_view kKeptWithoutDefault = "Kept, Its Default Is Missing : ";
bool KeptWithoutDefault(const Status& s) { return s.Cause.rfind(kKeptWithoutDefault, 0) == 0; }

}  // namespace

std::vector<Status> RestoreDefaultFiles(const Suite& suite, Ui& ui) {
    std::vector<Status> failures;
    // The defaults are read and checked, and the live files looked at, once the defaults' folder,
    // the data folder and the program folder are held: never beside another program's step there.
    // Every file, the program folder's one too, is written out before the first is replaced,
    // as one step: a process that dies on the way leaves its note, which the next start settles.
    std::vector<std::string> folders = {DefaultFolder(suite)};
    for (const DefaultCopy& copy : DefaultRestoreList(suite)) folders.push_back(ParentPath(copy.To));
    const PartStepEnd end = MakePartStep(ui, "Restore Defaults Of " + suite.MachineStem, folders, [&]() -> Result<PartStep> {
        PartStep step;
        std::set<std::string> restored;  // the extensions (or "Tarnivex.cms") whose default is taken
        for (const DefaultCopy& copy : DefaultRestoreList(suite)) {
            if (FileExists(copy.From)) {
                auto bytes = ReadFileBytes(ResolveExisting(copy.From));
                if (!bytes) {
                    failures.push_back(bytes.Failure());
                    continue;
                }
                const std::string from = ResolveExisting(copy.From);
                const bool machineFile = copy.To.rfind(suite.DataPrefix, 0) == 0;
                const std::string name = machineFile ? copy.To.substr(suite.DataPrefix.size()) : "Tarnivex.cms";
                std::string fault = DefaultBytesFault(*bytes);
                if (fault.empty()) fault = DefaultFormatFault(name, *bytes, from);
                if (!fault.empty()) {
                    failures.push_back(Status::Failure(from, fault));
                    continue;
                }
                const std::string live = ResolveExisting(copy.To);
                step.Files.push_back({live.empty() ? copy.To : live, std::move(*bytes)});
                restored.insert(name);
            } else if (PathExists(copy.From)) {
                failures.push_back(Status::Failure(copy.From, "Is Not A File"));
            } else if (PathExists(copy.To)) {
                // The user's version stays: said, so that nobody takes it for the factory one.
                failures.push_back(Status::Failure(ResolveExisting(copy.To), std::string(kKeptWithoutDefault) + copy.From));
            }
        }
        // A damaged default replaces nothing: the user's files all stay as they are.
        const auto damaged = [&] {
            return std::any_of(failures.begin(), failures.end(), [](const Status& s) { return !KeptWithoutDefault(s); });
        };
        if (!damaged())
            for (Status& fault : StartupReadFaults(suite, restored)) failures.push_back(std::move(fault));
        if (damaged()) return PartStep{};
        return step;
    });
    if (end.Told) failures.push_back(Status::Failure(suite.DataPrefix, "Not Restored").MarkShown());
    else if (!end) failures.push_back(end.Failure);
    return failures;
}

bool RestoreFailuresShown(const std::vector<Status>& failures) {
    return std::all_of(failures.begin(), failures.end(), [](const Status& s) { return s.AlreadyShown; });
}

std::string RestoreFailureMessage(const std::vector<Status>& failures) {
    // Live files kept because their defaults are missing stop nothing: every default there was
    // restored, and the message says so before it names them.
    const bool restored = std::all_of(failures.begin(), failures.end(), KeptWithoutDefault);
    std::string text = restored ? "Defaults Restored !\n" : "Defaults Not Restored !\n";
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

std::string ExportFloppyFolder(const Suite& suite, Ui& ui) {
    const auto ready = [&]() -> std::string {
        const DeviceMap devices = DeviceMap::Read(suite.ProgramDirectory);
        return DriveReady(devices, "A:") ? devices.DriveFolder("A:") : std::string();
    };
    if (std::string folder = ready(); !folder.empty()) return folder;
    Tell(ui, "Place Floppy Disk in Drive A", true);
    if (std::string folder = ready(); !folder.empty()) return folder;
    // The Part's message, then what a user needs to make the drive ready.
    Tell(ui, "Disc Not Ready !\n\n" + DriveNotReadyText(DeviceMap::Read(suite.ProgramDirectory), "A:"), true);
    return {};
}

namespace {

// What a step or a rewrite leaves beside the files while it runs, or a process that died left:
// never part of a set-up.
bool ExportLeavesOut(const std::string& name) {
    if (IsRewriteTemporary(name) || IsJournalFile(name)) return true;
    const std::string lower = ToLowerAscii(name);
    for (const char* end : {".journal", ".deleting", ".libstep", ".restore", ".jnl", ".lck"})
        if (lower.size() > std::string(end).size() && lower.compare(lower.size() - std::string(end).size(), std::string::npos, end) == 0)
            return true;
    return false;
}

// The order in which a tool library step takes its turns: the single shape letters (written in
// capitals), then the other suffixes (written in small letters), whatever their case on disk.
std::string TurnKey(const std::string& suffix) {
    return suffix.size() == 1 ? std::string(1, '\x01') + ToUpper(suffix) : std::string(1, '\x02') + ToLowerAscii(suffix);
}

// The plain files of a folder that match, but what steps leave beside them.
std::vector<std::string> Matching(const std::string& folder, const std::string& pattern) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(folder))
        if (!e.isDirectory && MatchesPattern(e.name, pattern) && !ExportLeavesOut(e.name)) names.push_back(e.name);
    return names;
}

// The folders an export reads: the program folder, the machine's data and defaults, and its
// material, tool and turret folders.
struct ExportSources {
    std::string Program, Data, Defaults, Material, Tools, Turrets;
    std::vector<std::string> All() const { return {Program, Data, Defaults, Material, Tools, Turrets}; }
};

ExportSources ExportSourcesOf(const Suite& suite) {
    const auto found = [](const std::string& folder) { return WithTrailingSlash(ResolvedOrGiven(folder)); };
    return {found(suite.ProgramDirectory),
            found(suite.DataDirectory + "Data"),
            found(DefaultFolder(suite)),
            found(suite.DataDirectory + "Material/" + suite.MachineStem),
            found(ToolLibraryFolder(suite.DataDirectory, suite.MachineStem)),
            found(TurretLibraryFolder(suite.DataDirectory, suite.MachineStem))};
}

// The turns the libraries' steps take, as the folders hold them now: the tools folder's (a
// library made or deleted), each tool library's files in the order its steps take them, each
// turret library's index.
std::vector<std::string> LibraryTurns(const ExportSources& from) {
    std::vector<std::string> turns = {from.Tools};
    std::map<std::string, std::vector<std::string>> tools;  // by library, letter case aside
    for (const std::string& name : Matching(from.Tools, "*")) {
        const std::size_t dot = name.rfind('.');
        tools[ToLowerAscii(dot == std::string::npos ? name : name.substr(0, dot))].push_back(name);
    }
    for (auto& [library, names] : tools) {
        const auto suffix = [](const std::string& n) {
            const std::size_t dot = n.rfind('.');
            return dot == std::string::npos ? std::string() : n.substr(dot + 1);
        };
        std::sort(names.begin(), names.end(),
                  [&](const std::string& a, const std::string& b) { return TurnKey(suffix(a)) < TurnKey(suffix(b)); });
        for (const std::string& name : names) turns.push_back(from.Tools + name);
    }
    for (const std::string& name : Matching(from.Turrets, "*"))
        if (const std::size_t dot = name.rfind('.'); dot != std::string::npos && EqualsIgnoreCase(name.substr(dot + 1), "lkp"))
            turns.push_back(from.Turrets + name);
    return turns;
}

// The existing entry of that name in `folder` (ending in "/"), whatever its letter case, else
// the name as given.
std::string Entry(const std::string& folder, const std::string& name) {
    const std::string found = ResolveExisting(folder + name);
    return found.empty() ? folder + name : found;
}

// The folders of the floppy an export writes into, each ending in "/": its root, "Data" and its
// "Default", and the machine's folders of "Material", "Tools" and "Turrets".
struct ExportTargets {
    std::string Root, Data, Defaults;
    std::map<std::string, std::string> Kinds;  // "Material", "Tools", "Turrets": the machine's folder there
    std::vector<std::string> All() const {
        std::vector<std::string> all = {Root, Data, Defaults};
        for (const auto& [kind, folder] : Kinds) all.push_back(folder);
        return all;
    }
};

// A folder of the destination: it must be a folder where it is there at all.
Result<std::string> DestinationFolder(const std::string& parent, const std::string& name) {
    const std::string path = Entry(parent, name);
    if (PathExists(path) && !DirectoryExists(path)) return Status::SystemFailure(path, "cannot be created", EEXIST);
    return WithTrailingSlash(path);
}

Result<ExportTargets> ExportTargetsOf(const std::string& root, const std::string& machineStem) {
    ExportTargets t;
    t.Root = root;
    auto data = DestinationFolder(root, "Data");
    if (!data) return data.Failure();
    t.Data = *data;
    auto defaults = DestinationFolder(t.Data, "Default");
    if (!defaults) return defaults.Failure();
    t.Defaults = *defaults;
    for (const char* kind : {"Material", "Tools", "Turrets"}) {
        auto folder = DestinationFolder(root, kind);
        if (!folder) return folder.Failure();
        auto target = DestinationFolder(*folder, machineStem);
        if (!target) return target.Failure();
        t.Kinds[kind] = *target;
    }
    return t;
}

// Every file of the set-up with where it goes on the floppy, as the held folders list them now.
std::vector<std::pair<std::string, std::string>> ExportCopies(const Suite& suite, const ExportSources& from,
                                                              const ExportTargets& to) {
    std::vector<std::pair<std::string, std::string>> copies;  // source, destination
    for (const char* name : {"Tarnivex.cfg", "Machine.lst", "Reverse.cfg", "Reverse.lst"}) {
        const std::string source = ResolveExisting(from.Program + name);
        if (source.empty() || !FileExists(source)) continue;
        copies.emplace_back(source, Entry(to.Root, name));
    }
    const std::string pattern = suite.MachineStem + ".*";
    for (const auto& [folder, into] : {std::make_pair(from.Data, to.Data), std::make_pair(from.Defaults, to.Defaults)})
        for (const std::string& name : Matching(folder, pattern)) copies.emplace_back(folder + name, Entry(into, name));
    for (const auto& [folder, kind] : {std::make_pair(from.Material, "Material"), std::make_pair(from.Tools, "Tools"),
                                       std::make_pair(from.Turrets, "Turrets")})
        for (const std::string& name : Matching(folder, "*"))
            copies.emplace_back(folder + name, Entry(to.Kinds.at(kind), name));
    return copies;
}

}  // namespace

Status FinishExport(const std::string& floppy) {
    // The floppy's root, its data and defaults, and every machine's folders of each kind: whichever
    // machine's export was cut off there.
    const std::string root = WithTrailingSlash(floppy);
    std::vector<std::string> folders = {root, Entry(root, "Data"), Entry(WithTrailingSlash(Entry(root, "Data")), "Default")};
    for (const char* kind : {"Material", "Tools", "Turrets"}) {
        const std::string folder = WithTrailingSlash(Entry(root, kind));
        for (const DirEntry& e : ListDirectory(folder))
            if (e.isDirectory) folders.push_back(folder + e.name);
    }
    for (const std::string& folder : folders) {
        if (!DirectoryExists(folder)) continue;
        const FolderSettlement settled = SettleFolder(folder);
        if (const NoteSettlement* standing = settled.FirstUnsettled())
            return Status::Failure(standing->Note, SettlementText(*standing));
    }
    return Status::Success();
}

Status ExportSystemFiles(const Suite& suite, Ui& ui, const std::string& floppy) {
    const std::string root = WithTrailingSlash(floppy);
    const auto targets = ExportTargetsOf(root, suite.MachineStem);
    if (!targets) return targets.Failure();
    const ExportSources from = ExportSourcesOf(suite);
    // What a dead process left in the folders read, and on the floppy (an export cut off), is
    // settled, and told, before anything is held.
    std::vector<std::string> settled = from.All();
    for (const std::string& folder : targets->All()) settled.push_back(folder);
    if (!SettleFoldersAndTell(ui, settled)) return Status::Failure(from.Data, "Not Exported").MarkShown();
    // The floppy's folders are there for their locks; they stay, even where they hold nothing,
    // unless the export does not arrive: then those it made go again.
    std::vector<std::string> made;
    const auto failed = [&made](Status failure) {
        for (auto it = made.rbegin(); it != made.rend(); ++it) (void)::rmdir(it->c_str());
        return failure;
    };
    for (const std::string& folder : targets->All()) {
        if (DirectoryExists(folder)) continue;
        if (!MakeDirectories(folder)) return failed(Status::SystemFailure(folder, "cannot be created", errno));
        made.push_back(folder);
    }
    // Every folder is held, with the turns the libraries' steps take, from the listing to the last
    // copy, and settled again once held: the export holds every set of files whole as a step left
    // it, never a file of a step beside one from before it. The turns to take come from a listing
    // before they are held; where a library was made or deleted meanwhile they are taken anew.
    std::vector<std::string> held = from.All();
    for (const std::string& folder : targets->All()) held.push_back(folder);
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::vector<std::string> turns = LibraryTurns(from);
        HeldFolders hold;
        if (const PartStepEnd taken = hold.Take(ui, "Export System Setup", held, turns); !taken)
            return failed(taken.Told ? Status::Failure(from.Data, "Not Exported").MarkShown() : taken.Failure);
        if (LibraryTurns(from) != turns) continue;
        const auto copies = ExportCopies(suite, from, *targets);
        // A folder in the way of a file shows before anything of the floppy changes.
        for (const auto& [source, to] : copies)
            if (PathExists(to) && !FileExists(to)) {
                hold.Release();
                return failed(Status::SystemFailure(to, "cannot be written", EISDIR));
            }
        // The whole set-up is one step: the floppy holds the old one or the new one, and a kill on
        // the way leaves a note there that the next export, or any settlement of its folders,
        // completes.
        FileStep step("Export System Setup", root + "System Setup");
        for (const auto& [source, to] : copies) step.ReplaceFrom(to, source);
        const StepOutcome outcome = step.Commit();
        if (outcome || !outcome.LeftReplaced.empty()) return outcome.Failure;
        hold.Release();
        return failed(outcome.Failure);
    }
    return failed(Status::Failure(from.Tools, "Keeps Changing: Export Again"));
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
