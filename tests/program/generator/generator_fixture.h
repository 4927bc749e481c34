// A suite tree with a job folder for the program generator, and a stand-in for its dialogs
// that acts through the job dialog's own rules.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/suite_tree.h"
#include "platform/files.h"
#include "program/generator/generator.h"
#include "program/generator/job_dialog.h"

namespace tarnivex::test {

class GeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        tree.Standard();
        suite.Variant = ProgramVariant::Tarniprg;
        suite.StartDirectory = tree.ProgramDirectory();
        ASSERT_TRUE(MakeDirectories(Job("")));
        WriteDefaults("Steel", "Std");
        // The drawings' material is in the database: one it lacks is asked about.
        SuiteTree::WriteLines(Data("Material/PUNCH1/Steel.mtl"),
                              {"Description : Steel", "Type Code : 0", "Thickness (mm) : 1.5", "Weight : 1",
                               "Tensile : 1", "Finish : ", "Tool Library : Full Library", "Maximum : 8",
                               "Default Nibble Increment (mm) : 2.5", "******"});
    }
    std::string Program(const std::string& name) const { return tree.ProgramDirectory() + name; }
    std::string Job(const std::string& name) const { return tree.JobRoot() + "PUNCH1/Tarnivex/" + name; }
    std::string Data(const std::string& name) const { return tree.DataDirectory() + name; }
    // The machine's drawing defaults: lines 8 and 9 are what the generator reads.
    void WriteDefaults(const std::string& material, const std::string& turret) const {
        SuiteTree::WriteLines(tree.DataFile("PUNCH1.drp"),
                              {"Units : MM", "Sheet X : 2500", "Sheet Y : 1250", "Thickness : 1", "Clamp 1 : 500",
                               "Clamp 2 : 1500", "Layer : 0", "Material : " + material, "Turret : " + turret, "******"});
    }
    // A material "Steel" whose library "Lib" has these turret index lines; turret files for
    // the numbers given.
    void WriteLibrary(const std::vector<std::string>& index, const std::vector<int>& turretFiles) const {
        SuiteTree::WriteLines(Data("Material/PUNCH1/Steel.mtl"),
                              {"Description : Steel", "Type Code : 0", "Thickness (mm) : 1.5", "Weight : 1",
                               "Tensile : 1", "Finish : ", "Tool Library : Lib", "Maximum : 8",
                               "Default Nibble Increment (mm) : 2.5", "******"});
        SuiteTree::WriteLines(Data("Tools/PUNCH1/Lib.lkp"), {"******"});
        SuiteTree::WriteLines(Data("Turrets/PUNCH1/Lib.lkp"), index);
        for (int n : turretFiles) SuiteTree::WriteLines(Data("Turrets/PUNCH1/Lib." + std::to_string(n)), {"******"});
    }
    std::string SaveDrawing(const std::string& name, const std::string& material = "Steel") const {
        DrawingBuilder builder;
        builder.Material(material).Sheet(2500, 1250).Add(MakePunch(10, 20, MakeTool("A", 5, 0, 20)));
        return builder.Save(Job(name + ".drw"));
    }
    // Names of the files in the program folder.
    std::vector<std::string> ProgramFiles() const {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(tree.ProgramDirectory())) {
            if (!e.isDirectory) names.push_back(e.name);
        }
        return names;
    }
    std::string Bytes(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }

    TempDir dir;
    SuiteTree tree{dir};
    Suite suite;
    Generator generator;
    ScriptedUi ui;
};

// Each show of the job dialog runs the next step: accept a drawing through the dialog's Ok
// rule, cancel, or close through the frame. Records the program folder as the dialog saw it.
class StandInDialogs : public GeneratorDialogs {
public:
    using Step = std::function<void(Suite&, Generator&, Ui&)>;
    static Step Accept(const std::string& name) {
        return [name](Suite& s, Generator& g, Ui& u) { EXPECT_TRUE(AcceptJob(s, g, u, name)); };
    }
    static Step CancelJob() {
        return [](Suite&, Generator& g, Ui&) { g.ProgramName.clear(); g.Cancel = true; };
    }
    void ShowJobDialog(Suite& suite, Generator& generator, Ui& ui) override {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(suite.ProgramDirectory)) {
            if (!e.isDirectory) names.push_back(e.name);
        }
        seen.push_back(names);
        ASSERT_LT(shown, steps.size()) << "the job dialog was shown once more than expected";
        generator.ProgramName.clear();
        steps[shown++](suite, generator, ui);
    }
    std::vector<Step> steps;
    std::size_t shown = 0;
    std::vector<std::vector<std::string>> seen;  // program folder at each show
};

}  // namespace tarnivex::test
