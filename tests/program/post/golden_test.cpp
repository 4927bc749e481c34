// Golden NC programs: every folder of golden/ is one case and one test of its own (its inputs
// and the expected "Progmain.prg" and "Progmain.rpt"), posted through RunPost on a fresh program
// folder and compared byte for byte. `post_tests --rewrite-golden` writes the outputs as the
// expected files instead; they are checked by hand, line by line, before they are committed.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string_view>
#include <vector>

#include "common/suite_config.h"
#include "fixtures/golden_file.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/temp_dir.h"
#include "golden_case.h"
#include "material/material_load.h"
#include "material/settings_export.h"
#include "platform/files.h"
#include "platform/process.h"
#include "program/job/job_files.h"
#include "program/job/work_files.h"
#include "program/post/run/post_run.h"

namespace tarnivex::test {

namespace {

std::string Setting(const std::map<std::string, std::string>& s, const std::string& key, const std::string& otherwise) {
    const auto it = s.find(key);
    return it == s.end() ? otherwise : it->second;
}

std::vector<std::string> CaseLines(const std::string& folder, const std::string& name) {
    const auto lines = ReadTextLines(folder + name);
    return lines ? *lines : std::vector<std::string>{};
}

// "Message 1 text" lines, messages apart by a line "--".
std::string MessagesText(const std::vector<std::string>& texts) {
    std::string out;
    for (std::size_t i = 0; i < texts.size(); ++i) out += (i ? "\n--\n" : "") + texts[i];
    return out;
}

// Copies a folder of the case into place: a drawing listing "NAME.drw.txt" becomes the
// drawing "NAME.drw", every other file is copied as it is.
void PlaceCaseTree(const std::string& from, const std::string& to) {
    if (!DirectoryExists(from)) return;
    MakeDirectories(to);
    for (const DirEntry& entry : ListDirectory(from)) {
        const std::string source = from + entry.name;
        if (entry.isDirectory) {
            PlaceCaseTree(source + "/", to + entry.name + "/");
        } else if (entry.name.size() > 8 && entry.name.substr(entry.name.size() - 8) == ".drw.txt") {
            const Drawing drawing = DrawingFromListing(CaseLines(from, entry.name));
            EXPECT_TRUE(Succeeded(SaveDrawing(to + entry.name.substr(0, entry.name.size() - 4), drawing))) << source;
        } else {
            EXPECT_TRUE(CopyFileBytes(source, to + entry.name)) << source;
        }
    }
}

}  // namespace

std::string GoldenFolder() { return std::string(TARNIVEX_SOURCE_DIR) + "/tests/program/post/golden/"; }

std::string InstallSample(const TempDir& dir) {
    const std::string site = dir / "site";
    if (DirectoryExists(site)) return site + "/";
    // The built Brevlon, and a stand-in program generator: with it (and the drawing package's
    // marker) the installation works on drawings, so start-up reads the machine's turret.
    const std::string bin = dir / "bin/";
    MakeDirectories(bin);
    std::filesystem::create_symlink(std::string(TARNIVEX_BINARY_DIR) + "/bin/Brevlon", bin + "Brevlon");
    const std::string generator = dir.Write("bin/Tarniprg", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(generator, std::filesystem::perms::owner_all);
    auto child = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample", {site, bin}, dir.Path());
    EXPECT_TRUE(child);
    if (child) {
        EXPECT_EQ(child->Wait(), 0);
    }
    return site + "/";
}

GoldenSetup PrepareCase(const std::string& name, const TempDir& dir, Suite& suite, PostRun& run, Ui& ui) {
    const std::string folder = GoldenFolder() + name + "/";
    GoldenSetup setup;
    std::map<std::string, std::string> settings;
    for (const std::string& line : CaseLines(folder, "machine.txt")) {
        const auto colon = line.find(" : ");
        if (colon != std::string::npos) settings[line.substr(0, colon)] = line.substr(colon + 3);
    }
    setenv("SOURCE_DATE_EPOCH", "1797197100", 1);  // 13-12-2026 21:25 UTC
    const std::string definition = Setting(settings, "Definition", "PROBE");
    if (definition == "sample") {
        // The sample installation, started as Brevlon starts.
        suite.Variant = ProgramVariant::Brevlon;
        suite.StartDirectory = InstallSample(dir) + "program/";
        // Another machine of the sample: the configuration's machine line as the front end leaves it.
        const std::string machine = Setting(settings, "Machine", "");
        if (!machine.empty()) {
            auto config = ReadTextLines(suite.StartDirectory + "Tarnivex.cfg");
            EXPECT_TRUE(config && config->size() > 3);
            if (config && config->size() > 3) {
                (*config)[3] = " " + machine + " ";
                EXPECT_TRUE(WriteTextLines(suite.StartDirectory + "Tarnivex.cfg", *config));
            }
        }
        EXPECT_TRUE(StartSuite(suite));
        LoadMaterialAndLibrary(suite, ui, "Default");
        run.Services = StandardPostServices();
    } else {
        const std::string data = dir / "data/";
        suite.ProgramDirectory = dir / "program/";
        suite.DataDirectory = data;
        suite.DataPrefix = data + "Data/" + definition + ".";
        MakeDirectories(data + "Data");
        MakeDirectories(suite.ProgramDirectory);
        for (const char* ext : {"pst", "wrd", "tme"}) {
            const std::string own = folder + definition + "." + ext;
            const std::string probe = GoldenFolder() + "../probe/" + definition + "." + ext;
            EXPECT_TRUE(CopyFileBytes(FileExists(own) ? own : probe, suite.DataPrefix + ext)) << ext;
        }
        // A layout file only where the case has one.
        if (FileExists(folder + definition + ".lyt")) {
            EXPECT_TRUE(CopyFileBytes(folder + definition + ".lyt", suite.DataPrefix + "lyt"));
        }
        suite.MachineDescription = Setting(settings, "Description", "Probe Punch 20 Station");
        suite.MachineTypeCode = static_cast<std::int16_t>(std::atoi(Setting(settings, "Type Code", "20").c_str()));
        suite.TurretStationCount = static_cast<std::int16_t>(std::atoi(Setting(settings, "Stations", "20").c_str()));
        suite.Imperial = Setting(settings, "Imperial", "No") == "Yes";
        suite.Punching = suite.MachineTypeCode >= 10;
        suite.Stations.TurretLayout.assign(1, TurretStation{});
        for (int k = 1; k <= suite.TurretStationCount; ++k) {
            TurretStation s;
            s.StationNumber = static_cast<std::int16_t>(k);
            s.Label = "STN" + std::to_string(k);
            s.Text2 = std::to_string(k);
            suite.Stations.TurretLayout.push_back(s);
        }
        // The machine's drawing root and shape library, filled from the case's "parts" and
        // "shapes" folders where it has them.
        suite.JobRoot = dir / "jobs/";
        suite.MachineStem = definition;
        MakeDirectories(suite.JobRoot + definition);
        PlaceCaseTree(folder + "parts/", suite.JobRoot + definition + "/");
        if (DirectoryExists(folder + "shapes")) {
            suite.ShapesDirectory = dir / ("Shapes/" + definition + "/");
            suite.CustomShapesDirectory = suite.ShapesDirectory + "Custom/";
            suite.UndefinedShapesDirectory = suite.ShapesDirectory + "Undefined/";
            PlaceCaseTree(folder + "shapes/", suite.ShapesDirectory);
        }
        const std::string library = Setting(settings, "Library", "Probe Library");
        run.Services.LoadMaterialAndLibrary = [](Suite&, Ui&, std::string&) {};
        run.Services.ReadMaterial = [library](const Suite&, const std::string&, int field) -> std::string {
            return field == 11 ? library : field == 1 ? "3" : "";
        };
    }
    // The job files, written as the program generator writes them.
    const WorkFiles work(suite.ProgramDirectory);
    MakeDirectories(dir / "job");
    setup.jobStem = dir / "job/BRACKET";
    EXPECT_TRUE(Succeeded(WriteProgramPaths(work.ProgramPaths(), {setup.jobStem, "BRACKET", "JOB1", suite.MachineDescription})));
    const auto sequence = ReadProgramSequence(folder + "Program.seq");
    EXPECT_TRUE(sequence) << "Program.seq of " << name;
    EXPECT_TRUE(Succeeded(WriteProgramSequence(work.ProgramSequence(), sequence.Value, SequenceForm::Final)));
    std::vector<HeaderValue> values;
    if (FileExists(folder + "Program.usr")) values = ReadProgramHeaderValues(folder + "Program.usr").Value;
    EXPECT_TRUE(Succeeded(WriteProgramHeaderValues(work.ProgramHeaderValues(), values)));
    const Drawing drawing = DrawingFromListing(CaseLines(folder, "drawing.txt"));
    EXPECT_TRUE(Succeeded(SaveDrawing(work.MainDrawing(), drawing)));
    // The job's own drawing, beside which the program goes.
    EXPECT_TRUE(Succeeded(SaveDrawing(setup.jobStem + ".drw", drawing)));
    // The settings files of the case, as the material program and the machine leave them.
    for (const DirEntry& entry : ListDirectory(folder)) {
        for (const std::string_view stem : {kMaterialStageStem, kProfileSettingsStem, kPunchSettingsStem}) {
            if (entry.name.rfind(std::string(stem), 0) == 0) {
                EXPECT_TRUE(CopyFileBytes(folder + entry.name, work.In(entry.name))) << entry.name;
            }
        }
    }
    if (Setting(settings, "Punching Settings", "") == "exported") {
        // The material program's export for the job's working drawing (request mode 10).
        EXPECT_TRUE(Succeeded(SaveDrawing(work.SplitDrawing(), drawing)));
        MaterialProgramState state;
        EXPECT_TRUE(Succeeded(UpdateDrawingSettings(suite, state)));
    }
    setup.programDirectory = suite.ProgramDirectory;
    return setup;
}

namespace {

void CheckOutput(const std::string& name, const std::string& file, const std::string& actual) {
    const std::string expectedPath = GoldenFolder() + name + "/" + file;
    if (RewriteGolden()) {
        EXPECT_TRUE(ReplaceFile(expectedPath, actual));
        return;
    }
    const auto expected = ReadFileBytes(expectedPath);
    ASSERT_TRUE(expected) << name << ": no expected " << file;
    EXPECT_TRUE(*expected == actual) << "golden case " << name << ", " << file << " differs at "
                                     << Differences(*expected, actual);
}

// The case folders of golden/, by name.
std::vector<std::string> CaseFolders() {
    std::vector<std::string> names;
    for (const DirEntry& entry : ListDirectory(GoldenFolder())) {
        if (entry.isDirectory) names.push_back(entry.name);
    }
    return names;
}

// The folder's name as a test name: "auto-kerf" runs as "Case/GoldenPrograms.Posts/auto_kerf".
std::string CaseTestName(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
    }
    return name;
}

class GoldenPrograms : public ::testing::TestWithParam<std::string> {};

TEST_P(GoldenPrograms, Posts) {
    const std::string name = GetParam();
    TempDir dir;
    Suite suite;
    ScriptedUi ui;
    ui.AllowUnexpected();
    PostRun run;
    const GoldenSetup setup = PrepareCase(name, dir, suite, run, ui);
    ASSERT_EQ(RunPost(suite, ui, run), 0) << name << ": " << MessagesText(ui.Texts());
    const std::string prg = ReadFileBytes(setup.programDirectory + "Progmain.prg").value_or("");
    const std::string rpt = ReadFileBytes(setup.programDirectory + "Progmain.rpt").value_or("");
    CheckOutput(name, "Progmain.prg", prg);
    CheckOutput(name, "Progmain.rpt", rpt);
    // Work files that a case expects beside the program: the control rewrites' and the
    // punching-settings exports.
    for (const DirEntry& entry : ListDirectory(GoldenFolder() + name)) {
        if (entry.name.rfind("expected-", 0) != 0) continue;
        const std::string file = entry.name.substr(9);
        const auto actual = ReadFileBytes(setup.programDirectory + file);
        EXPECT_TRUE(actual) << name << ": no " << file;
        CheckOutput(name, entry.name, actual.value_or(""));
    }
    // Work drawings a case expects, as readable listings ("dump-Shape.drw").
    for (const DirEntry& entry : ListDirectory(GoldenFolder() + name)) {
        if (entry.name.rfind("dump-", 0) != 0) continue;
        CheckOutput(name, entry.name, LinesText(ListFile(setup.programDirectory + entry.name.substr(5))));
    }
    EXPECT_EQ(ReadFileBytes(setup.jobStem + ".prg").value_or("?"), prg);
    const auto expected = ReadFileBytes(GoldenFolder() + name + "/messages.txt");
    EXPECT_EQ(MessagesText(ui.Texts()), expected ? JoinLinesLf(*expected) : "") << name;
}

// One test a folder; a folder set without any case fails as an uninstantiated suite.
INSTANTIATE_TEST_SUITE_P(Case, GoldenPrograms, ::testing::ValuesIn(CaseFolders()), CaseTestName);

}  // namespace

std::string JoinLinesLf(const std::string& text) {
    std::string out;
    for (const std::string& line : SplitTextLines(text)) out += (out.empty() ? "" : "\n") + line;
    return out;
}

}  // namespace tarnivex::test
