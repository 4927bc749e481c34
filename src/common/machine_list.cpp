/*
 * Makes one entry of the machine list the current machine. List files are split into fields, the
 * fields are grouped into numbered entries, and the chosen entry's file stem becomes part of the
 * machine's paths in Suite. From there the load makes missing folders and default files, reads the
 * data files through those paths and settles the job directory. The steps build on each other and
 * the first failure ends them, leaving Suite partly filled and the folders made so far on disk.
 * The choice is saved only as the last step.
 */
#include "common/machine_list.h"

#include <cerrno>

#include "common/limits.h"
#include "common/stations.h"

#include "common/machine_data.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/tool_records.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// A "\r" counts only when "\n" follows; a lone one stays part of the field. `p` must be inside the
// text.
bool IsLineEnd(const std::string& text, std::size_t p) {
    return text[p] == '\n' || (text[p] == '\r' && p + 1 < text.size() && text[p + 1] == '\n');
}

// Call it only where IsLineEnd holds. It takes "\r\n" as one line end, so no empty field arises
// between the two characters.
void SkipLineEnd(const std::string& text, std::size_t& p) {
    if (text[p] == '\r') ++p;
    if (p < text.size() && text[p] == '\n') ++p;
}

// `textFields` is the number of texts after each number: 4 with a material program, 3 without. The
// table is emptied first and its count is written last, so after a failure it may hold some
// entries without a valid count and must be discarded.
Status ReadEntryList(const std::string& path, int textFields, std::vector<MachineEntry>& table) {
    table.assign(1, MachineEntry{});
    const std::string file = ResolveExisting(path);
    if (file.empty()) return Status::Failure(path, "File Not Found");
    const auto fields = ReadListFields(file);
    if (!fields) return StartupReadFailure(fields.Failure());

    std::size_t next = 0;
    std::int16_t count = 0;
    for (;;) {
        // Running out of fields where a number belongs: the list lacks its end marker.
        if (next >= fields->size()) return Status::Failure(file, "File Is Too Short");
        const std::string field = TrimBlanks((*fields)[next++]);
        const bool endOfFile = next >= fields->size();
        const std::int32_t number = IntegerPart(LeadingNumber(field));
        // The list ends at its marker, at an empty field (a blank line yields one), at a number
        // below 1, or at the file's last field, after which no entry could follow.
        if (field == "******" || field.empty() || number < 1 || endOfFile) break;
        // Tested before the cast to 16 bits below, which would turn a larger number into another
        // machine's.
        if (number > kLargestInteger) return Status::Failure(file, "Number Out Of Range");
        // One test covers all the texts of the entry: with `next` at 1 and four texts, the file
        // must have at least 5 fields. The reads below rely on it.
        if (next + textFields > fields->size()) return Status::Failure(file, "File Is Too Short");
        MachineEntry entry;
        entry.Number = static_cast<std::int16_t>(number);
        entry.Description = TrimBlanks((*fields)[next++]);
        entry.FileStem = TrimBlanks((*fields)[next++]);
        // In a list with three texts MaterialProgram keeps its default, and the third text is the
        // post program.
        if (textFields == 4) entry.MaterialProgram = TrimBlanks((*fields)[next++]);
        entry.PostProgram = TrimBlanks((*fields)[next++]);
        // The count is kept in 16 bits, so it is tested before it could overflow.
        if (count == kLargestInteger) return Status::Failure(file, "Too Many Entries");
        ++count;
        table.push_back(entry);
    }
    table[0].Number = count;
    return Status::Success();
}

// A folder that is already there is a success, which lets LoadMachine run again over an existing
// tree. errno is passed on directly after the failed call, before other calls can change it.
Status MakeFolder(const std::string& path) {
    if (DirectoryExists(path) || MakeDirectory(path)) return Status::Success();
    return StartupFolderFailure(path, errno);
}

// LoadMachine makes these in the order given, so a folder must stand before its own subfolders.
// "Custom" and "Undefined" are also the ends of two paths it sets in Suite.
const char* const kShapeFolders[] = {
    "Circle",   "Circle/Inside",   "Circle/Outside",   "Single-D",  "Single-D/Inside",
    "Single-D/Outside", "Double-D", "Double-D/Inside", "Double-D/Outside", "Obround",
    "Obround/Inside",   "Obround/Outside", "Rad-Rect", "Rad-Rect/Inside", "Rad-Rect/Outside",
    "Rectangle", "Rectangle/Inside", "Rectangle/Outside", "Custom", "Undefined"};

}  // namespace

// The text 1, "A, B" ,C gives the three fields 1, A, B and C, where the second keeps its comma and
// the blank after its closing quote is dropped. Each pass adds one field and then steps over one
// separator, so a comma or line end that closes the text does not add an empty field.
std::vector<std::string> SplitListFields(const std::string& text) {
    std::vector<std::string> fields;
    std::size_t p = 0;
    const std::size_t n = text.size();
    while (p < n) {
        while (p < n && (text[p] == ' ' || text[p] == '\t')) ++p;
        std::string field;
        if (p < n && text[p] == '"') {
            const std::size_t close = text.find('"', p + 1);
            // Without a closing quote the field runs to the end of the text, line ends included.
            const std::size_t end = close == std::string::npos ? n : close;
            field = text.substr(p + 1, end - p - 1);
            p = close == std::string::npos ? n : close + 1;
            // Anything between the closing quote and the separator is dropped.
            while (p < n && text[p] != ',' && !IsLineEnd(text, p)) ++p;
        } else {
            const std::size_t start = p;
            while (p < n && text[p] != ',' && !IsLineEnd(text, p)) ++p;
            field = text.substr(start, p - start);
            const auto last = field.find_last_not_of(" \t");
            field.erase(last == std::string::npos ? 0 : last + 1);
        }
        fields.push_back(field);
        if (p < n) {
            if (text[p] == ',') {
                ++p;
                // A comma directly before a line end counts with it as one separator: "A,", line
                // end, "B" gives two fields. With a blank between the comma and the line end there
                // are three, the middle one empty.
                if (p < n && IsLineEnd(text, p)) SkipLineEnd(text, p);
            } else {
                SkipLineEnd(text, p);
            }
        }
    }
    return fields;
}

Result<std::vector<std::string>> ReadListFields(const std::string& path) {
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return bytes.Failure();
    return SplitListFields(*bytes);
}

// Four texts follow each number: description, file stem, material program and post program.
Status ReadMachineList(const std::string& programDirectory, std::vector<MachineEntry>& table) {
    return ReadEntryList(WithTrailingSlash(programDirectory) + "Machine.lst", 4, table);
}

Status ReadReverseList(const std::string& programDirectory, std::vector<MachineEntry>& table) {
    return ReadEntryList(WithTrailingSlash(programDirectory) + "Reverse.lst", 3, table);
}

// The parts are simply joined, so `dataDirectory` must end in a slash. The result ends in one too.
std::string MachineShapesDirectory(const std::string& dataDirectory, const std::string& machineStem) {
    return dataDirectory + "Shapes/" + machineStem + "/";
}

// Folders, variant and installed packages belong to the suite and are kept. A new field that
// depends on the machine must be reset here, or the next machine would inherit the last one's
// value whenever its own load does not set it.
void ClearMachineSettings(Suite& suite) {
    suite.MachineNumber = 0;
    suite.MachineDescription.clear();
    suite.MachineStem.clear();
    suite.MaterialProgram.clear();
    suite.PostProgram.clear();
    suite.DataPrefix.clear();
    suite.MaterialDirectory.clear();
    suite.StockListPath.clear();
    suite.FinishListPath.clear();
    suite.BendEquationPath.clear();
    suite.ShapesDirectory.clear();
    suite.CustomShapesDirectory.clear();
    suite.UndefinedShapesDirectory.clear();

    suite.Imperial = false;
    suite.InchDisplay = false;
    suite.MachineTypeCode = 0;
    suite.Punching = false;
    suite.Profiling = false;
    suite.PunchAndProfile = false;
    suite.TurretStationCount = 0;
    suite.DirectionOption = 0;
    // ReadMachineData writes only some of the slots, and without the drawing package none, so the
    // whole array is cleared here.
    suite.SpecValue.fill(0.0f);
    suite.SpecSwitch = false;
    suite.ClampCount = 0;
    suite.ClampPositions.fill(ClampRange{});
    suite.PostParameterSwitch = false;

    suite.TerminalHeader = false;
    suite.IntermotionMode = kNoIntermotion;
    suite.QuartzRhodesModel = kNoQuartzRhodes;
    suite.WestinghouseControl = false;
    suite.Ge550Control = false;
    suite.RaskinControl = false;
    suite.ZizizoMachine = false;
    suite.RainerMode = kNoRainer;
    suite.BoschTrumpfMachine = false;
}

Status LoadMachine(Suite& suite, std::int16_t machineNumber, const std::string& wantedJobDirectory,
                   MachineScope scope) {
    // Clearing comes first, so a load that fails early cannot leave the previous machine's paths
    // under the new number.
    ClearMachineSettings(suite);
    suite.MachineNumber = machineNumber;
    const bool brevlon = suite.Variant == ProgramVariant::Brevlon;

    std::vector<MachineEntry> table;
    if (auto st = ReadMachineList(suite.ProgramDirectory, table); !st) return st;
    const MachineEntry* match = nullptr;
    // Starts at 1 because element 0 holds the count: in a list of 5 machines it would pass for
    // machine 5. Of entries with the same number the first is taken.
    for (std::size_t i = 1; i < table.size(); ++i) {
        if (table[i].Number == machineNumber) {
            match = &table[i];
            break;
        }
    }
    const std::string listFile = suite.ProgramDirectory + "Machine.lst";
    // Without an entry (or with a stem that is no plain name) the paths below would land at
    // the job root or outside the data tree.
    if (!match) return Status::Failure(listFile, "Machine " + std::to_string(machineNumber) + " Is Not In The List");
    if (!IsPlainName(match->FileStem))
        return Status::Failure(listFile, "Invalid File Stem For Machine " + std::to_string(machineNumber));

    suite.MachineDescription = match->Description;
    suite.MaterialProgram = match->MaterialProgram;
    suite.PostProgram = match->PostProgram;
    suite.MachineStem = match->FileStem;
    // The stem is followed by "." so that an extension can be appended: data directory "D/" and
    // stem "M1" give "D/Data/M1.", and with "mch" the file "D/Data/M1.mch".
    suite.DataPrefix = suite.DataDirectory + "Data/" + suite.MachineStem + ".";
    suite.MaterialDirectory = suite.DataDirectory + "Material/" + suite.MachineStem + "/";
    suite.StockListPath = suite.DataDirectory + "Material/" + suite.MachineStem + "/Stock.lst";
    suite.FinishListPath = suite.DataDirectory + "Material/Finish.lst";
    suite.BendEquationPath = suite.DataDirectory + "Material/Bend.eqn";

    // Job folder with its default job directory.
    const std::string defaultJob = brevlon ? "Tarnivex Directory" : "Tarnivex";
    // A folder that exists is used under the name ResolveExisting returns; only a missing one is
    // made, together with its default job directory.
    std::string jobFolder = ResolveExisting(suite.JobRoot + suite.MachineStem);
    if (jobFolder.empty()) {
        jobFolder = suite.JobRoot + suite.MachineStem;
        if (auto st = MakeFolder(jobFolder); !st) return st;
        if (auto st = MakeFolder(JoinPath(jobFolder, defaultJob)); !st) return st;
    }
    // Covers a job folder that was already there but empty. One made just above has its default
    // directory by now.
    if (ListDirectory(jobFolder).empty())
        if (auto st = MakeFolder(JoinPath(jobFolder, defaultJob)); !st) return st;

    std::string wanted = TrimBlanks(wantedJobDirectory);
    const bool wantedUsable = wanted.empty() || IsPlainName(wanted);
    // The name is judged before it is joined to the path, so one that is not plain is never looked
    // up on disk.
    if (!wantedUsable || !PathExists(JoinPath(jobFolder, wanted))) {
        // The post processor's older form made the wanted job directory instead: a job folder
        // deleted while its job ran came back, holding the program but not the drawing. No
        // program makes a job directory that went away.
        if (DirectoryExists(JoinPath(jobFolder, "Tarnivex"))) {
            // Both default names are tried whatever the variant, since Brevlon makes "Tarnivex
            // Directory" and the others "Tarnivex", and the job folder may come from either.
            wanted = "Tarnivex";
        } else if (DirectoryExists(JoinPath(jobFolder, "Tarnivex Directory"))) {
            wanted = "Tarnivex Directory";
        } else {
            // With neither default present, the first entry of the job folder is taken, or an
            // empty name when it has none.
            const auto entries = ListDirectory(jobFolder);
            wanted = entries.empty() ? std::string() : entries.front().name;
        }
    }

    // Needs DataPrefix, which names the file to be made.
    if (!brevlon)
        if (auto st = CreateExportSettings(suite); !st) return st;

    if (suite.DrawInstalled) {
        // Directory paths in Suite end in a slash; it is cut off before the folder is made, here
        // and for the folders below.
        if (auto st = MakeFolder(TrimBlanks(suite.MaterialDirectory.substr(0, suite.MaterialDirectory.size() - 1))); !st)
            return st;
        if (!brevlon && ResolveExisting(suite.StockListPath).empty()) {
            // A list that holds nothing but its end marker is an empty list.
            if (Status done = WriteTextLines(suite.StockListPath, {"******"}); !done)
                return Status::Failure(suite.StockListPath, "Cannot Write File").Because(done);
        }
        // Must run before the test of Punching below, because this call sets it.
        if (auto st = ReadMachineData(suite); !st) return st;
        if (suite.Punching) {
            const std::string d = suite.DataDirectory;
            std::vector<std::string> folders;
            for (const std::string& library :
                 {ToolLibraryFolder(d, suite.MachineStem), TurretLibraryFolder(d, suite.MachineStem)}) {
                // The parent is listed ahead of the library itself, so it exists by the time the
                // library is made.
                folders.push_back(ParentPath(library));
                folders.push_back(library.substr(0, library.size() - 1));
            }
            if (!brevlon) {
                folders.push_back(d + "Profiles");
                folders.push_back(d + "Profiles/" + suite.MachineStem);
            }
            for (const std::string& folder : folders)
                if (auto st = MakeFolder(folder); !st) return st;
        }
        suite.ShapesDirectory = MachineShapesDirectory(suite.DataDirectory, suite.MachineStem);
        if (auto st = MakeFolder(suite.DataDirectory + "Shapes"); !st) return st;
        if (auto st = MakeFolder(suite.ShapesDirectory.substr(0, suite.ShapesDirectory.size() - 1)); !st) return st;
        for (const char* sub : kShapeFolders)
            if (auto st = MakeFolder(suite.ShapesDirectory + sub); !st) return st;
        suite.CustomShapesDirectory = suite.ShapesDirectory + "Custom/";
        suite.UndefinedShapesDirectory = suite.ShapesDirectory + "Undefined/";
        // Comes after the machine data and the folder tree, so both are in place when the stations
        // are read.
        if (auto st = ReadMachineStations(suite); !st) return st;
    } else {
        suite.PostParameterSwitch = false;
    }
    // Without the drawing package this only tells whether nesting is offered: the switch
    // file and the folder need DrawInstalled.
    if (auto st = ReadNestingConfig(suite); !st) return st;

    // Runs with or without the drawing package. It relies on DataPrefix and on MachineDescription,
    // both set from the list entry above.
    if (auto st = ReadControllerFlags(suite); !st) return st;

    // A name taken from the folder listing has not passed IsPlainName, so a colon is still
    // possible here.
    if (HasColon(wanted)) wanted.clear();
    if (scope == MachineScope::ThisProgram) {
        // Sets the job directory for this program and returns before the saving below, so the
        // user's recorded machine stays unchanged.
        ChooseJobDirectory(suite, wanted);
        return Status::Success();
    }
    // Saving comes last: a machine whose load failed at an earlier step is not recorded as the
    // chosen one.
    return SaveSystemConfig(suite, wanted);
}

}  // namespace tarnivex
