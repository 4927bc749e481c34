// A suite tree for auto-reposition: one punching machine whose clamps, description and station
// types each test chooses, its reposition settings, a job with "Program.pth", and the working
// drawings. A recording status window and stand-ins for the passes that come after the analysis.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fixtures/drawing_builder.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/status_check.h"
#include "fixtures/suite_tree.h"
#include "platform/files.h"
#include "program/reposition/reposition_run.h"
#include "program/reposition/sheet_analysis.h"

namespace tarnivex::test {

// Every call of the status window as one line, in order.
class RecordingStatus : public RepositionStatus {
public:
    void SetName(const std::string& text) override { events.push_back("name " + text); }
    void SetPhase(const std::string& text) override { events.push_back("phase " + text); }
    void SetFrameVisible(int frame, bool visible) override {
        events.push_back("frame " + std::to_string(frame) + (visible ? " shown" : " hidden"));
    }
    void SetBox(int frame, int box, const std::string& text) override {
        events.push_back("box " + std::to_string(frame) + "." + std::to_string(box) + " " + text);
    }
    void SetBackgroundVisible(bool visible) override { events.push_back(visible ? "background shown" : "background hidden"); }
    void SetWindowVisible(bool visible) override { events.push_back(visible ? "window shown" : "window hidden"); }
    void Repaint() override { events.push_back("repaint"); }

    std::vector<std::string> events;
};

// What a test's machine looks like.
struct RepositionMachine {
    std::string description = "Punch One 20 Station";
    int clampCount = 2;
    // Clamp c stands between 100 c and 100 c + 1100 (mm); the width is 80.
    std::string xAxisMinimum = "-20";
    // Station types: number, class, clamp-zone half width, clamp-zone depth.
    struct Type {
        int number;
        int typeClass;
        double halfWidth;
        double depth;
    };
    std::vector<Type> types = {{1, 20, 15, 25}, {2, 10, 60, 40}, {3, 10, 80, 100}, {5, 1, 0, 0}};
};

class RepositionTest : public ::testing::Test {
protected:
    void SetUp() override { Install(RepositionMachine{}); }

    // The tree for this machine: configuration, machine list, data files, settings, job folder.
    void Install(const RepositionMachine& machine) {
        tree.WriteConfig();
        tree.WriteMachineList({"1, \"" + machine.description + "\", PUNCH1, Kalvonis, Brevlon", "******"});
        MachineFiles files;
        files.clampCount = machine.clampCount;
        tree.WriteMachineFiles(files);
        std::vector<std::string> mch = SuiteTree::MchLines(files);
        SetValue(mch, 10, machine.xAxisMinimum);
        SuiteTree::WriteLines(tree.DataFile("PUNCH1.mch"), mch);
        std::vector<std::string> stn;
        for (const auto& t : machine.types) {
            stn.push_back(std::to_string(t.number) + ", \"Type " + std::to_string(t.number) + "\", " +
                          std::to_string(t.typeClass) + ", " + Number(t.halfWidth) + ", " + Number(t.depth) + ", 4");
        }
        stn.push_back("******");
        SuiteTree::WriteLines(tree.DataFile("PUNCH1.stn"), stn);
        tree.InstallPrograms({"Tarnidrw.exe", "Tarniprg.exe"});
        WriteSettings("Repositioned", "10");
        ASSERT_TRUE(MakeDirectories(Job("")));
        // A job of its own: no saved copy of an earlier run, which the next would ask about.
        (void)RemoveFile(Job("Repositioned.drw"));
        // The job's drawing, beside which the run saves its copy.
        SuiteTree::WriteLines(Job("BRACKET.drw"), {"the job's drawing"});
        SuiteTree::WriteLines(Program("Program.pth"),
                              {Job("BRACKET"), "BRACKET", "Tarnivex", machine.description, "******"});
        suite = Suite{};
        suite.StartDirectory = tree.ProgramDirectory();
        run_ = std::make_unique<RepositionRun>();
        status.events.clear();
    }

    static std::string Number(double v) {
        std::string text = std::to_string(v);
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
        return text;
    }
    // Replaces the value of mch line `line` (from 1).
    static void SetValue(std::vector<std::string>& lines, int line, const std::string& value) {
        std::string& text = lines[static_cast<std::size_t>(line - 1)];
        text = text.substr(0, text.find(": ") + 2) + value;
    }

    void WriteSettings(const std::string& name, const std::string& step) const {
        SuiteTree::WriteLines(tree.DataFile("PUNCH1.arp"),
                              {"Saved Drawing Name : " + name, "Clamp Step : " + step, "******"});
    }

    std::string Program(const std::string& name) const { return tree.ProgramDirectory() + name; }
    std::string Job(const std::string& name) const { return tree.JobRoot() + "PUNCH1/Tarnivex/" + name; }
    // What the job folder holds beside the job's drawing.
    std::vector<std::string> BesideTheDrawing() const {
        std::vector<std::string> names;
        for (const auto& e : ListDirectory(Job("")))
            if (e.name != "BRACKET.drw") names.push_back(e.name);
        return names;
    }
    std::string Bytes(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }

    // The set-up of the run, as the program makes it.
    void LoadSetup() { ASSERT_TRUE(Succeeded(LoadRepositionSetup(suite, ui, run(), job))); }

    // A drawing as the source of the analysis, "RepoSrc.drw".
    void WriteSource(const DrawingBuilder& drawing) {
        run().RepoSrcPath = run().Files.RepositionSource();
        drawing.Save(run().RepoSrcPath);
    }

    // The records of a work file.
    std::vector<RepositionWorkRecord> WorkRecords(int n) const {
        std::vector<RepositionWorkRecord> records;
        WorkRecordFile file;
        if (!file.Open(Program("Repotemp." + std::to_string(n)))) {
            ADD_FAILURE() << file.Failure().Text();
            return records;
        }
        for (std::int32_t i = 1; i <= file.RecordsOnFile(); ++i) {
            if (!file.Read(i, records.emplace_back())) ADD_FAILURE() << file.Failure().Text();
        }
        return records;
    }
    std::vector<HitPoint> HitPoints() const {
        std::vector<HitPoint> hits;
        HitPointFile file;
        if (!file.Open(Program("Repotemp.5"))) {
            ADD_FAILURE() << file.Failure().Text();
            return hits;
        }
        for (std::int32_t i = 1; i <= file.RecordsOnFile(); ++i) {
            if (!file.Read(i, hits.emplace_back())) ADD_FAILURE() << file.Failure().Text();
        }
        return hits;
    }

    RepositionContext Context() { return RepositionContext{suite, ui, status, run()}; }
    // The run state, new with every Install.
    RepositionRun& run() { return *run_; }

    TempDir dir;
    SuiteTree tree{dir};
    Suite suite;
    ScriptedUi ui;
    JobLock job;
    RecordingStatus status;

private:
    std::unique_ptr<RepositionRun> run_ = std::make_unique<RepositionRun>();
};

// A tool of a station type: letter, size, the type number and its class.
inline StationRecord ToolOfType(const std::string& letter, float size, std::int16_t type, std::int16_t typeClass = 20) {
    StationRecord tool = MakeTool(letter, size, size, typeClass);
    tool.Station.TypeNumber = type;
    return tool;
}

// Stand-ins for the clamp calculation and the zone pass: every clamp in use at its lowest place
// plus `offset`, no reposition; one zone that copies the analysis' records to the output in
// order. Each records which member ran and what the run held when it did.
struct StandInPasses {
    std::vector<std::string> calls;
    std::array<RunClamp, 5> clampsSeen{};
    std::int16_t clampsInUseSeen = 0;
    bool repositionsPresentSeen = false;
    std::function<void(RepositionContext&)> onCalculation;  // a look at the run after the analysis
    float offset = 50;
    bool writeReposition = false;  // the zone pass ends with a reposition record

    RepositionPasses Passes() {
        const auto clamps = [this](const char* name) {
            return [this, name](RepositionContext& c) {
                calls.push_back(name);
                clampsSeen = c.run.MachineClamps;
                clampsInUseSeen = c.run.ClampsInUse;
                repositionsPresentSeen = c.run.RepositionsPresent;
                for (int i = 1; i <= c.run.ClampsInUse; ++i) {
                    RunClamp& clamp = c.run.MachineClamps[static_cast<std::size_t>(i)];
                    clamp.Position = clamp.MinPosition + offset;
                }
                c.run.RepositionCount = 0;
                if (onCalculation) onCalculation(c);
                return Status::Success();
            };
        };
        RepositionPasses passes;
        passes.CalculateTwoClampPositions = clamps("two");
        passes.CalculateThreeClampPositions = clamps("three");
        passes.CalculateFourClampPositions = clamps("four");
        passes.ZonePass = [this](RepositionContext& c) -> Status {
            calls.push_back("zones");
            WorkRecordFile& deferred = c.run.Deferred;
            if (!deferred.Open(c.run.Files.RepositionWork(2))) return deferred.Failure();
            for (std::int32_t i = 1; i <= c.run.DeferredCount; ++i) {
                if (!deferred.Read(i, c.run.WorkRecord)) return deferred.Failure();
                if (Status st = WriteOutputRecord(c, c.run.WorkRecord.Entity); !st) return st;
            }
            if (writeReposition) {
                DrawingEntity reposition = MakeAt(kCodeReposition, 500, 600);
                if (Status st = WriteOutputRecord(c, reposition); !st) return st;
                c.run.RepositionsPresent = true;
            }
            c.ui.ProcessEvents();
            return Status::Success();
        };
        return passes;
    }
};

}  // namespace tarnivex::test
