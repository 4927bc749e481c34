// What the breakdown passes share: the settings of one program-creation run, the pass output
// that every splitter appends to, and the outcome of a pass.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/suite.h"
#include "common/warning_list.h"
#include "drawing/bind.h"
#include "drawing/entity.h"
#include "platform/ui.h"
#include "program/hits/shape_library.h"

namespace tarnivex {

class DrawingFile;
struct ClampZones;

// One program-creation run: the machine, material and libraries the passes read, the user
// interface for the progress window, and the warnings gathered for the end of the run.
struct HitsRun {
    HitsRun(const Suite& settings, Ui& ui);

    const Suite& Settings;
    Ui& ui;
    BindContext Bind;                   // the machine's direction option, the nibble increment
    WarningList Warnings;               // "Record n: what was left out", in the order found
    ShapeLibraryCache LibraryCache;     // the shape-library reads of the current pass
    // Tooling drawings of the current pass as turned for its shapes, by drawing and turn: each
    // is turned once, however many shapes take it so.
    std::map<std::string, std::vector<DrawingEntity>> TurnedTooling;
    // The working copy of a turned tooling drawing, used again for every shape: its records keep
    // the storage of their texts, so copying the next shape's tooling allocates nothing.
    std::vector<DrawingEntity> ToolingCopy;
    // The post's passes: whether the job's tool sequence (SequenceFile) gives a tool a station.
    // Library tooling that uses a tool it does not is left out with its shape. Unset: every tool
    // is taken as given one.
    std::function<bool(const StationRecord&)> ToolHeld;
    std::string SequenceFile;
};

// The output of a rewriting pass, lent to the splitters. Splitters write only
// through AppendOutputRecord; OutputRecordNumber is the number of the last record written.
class PassOutput {
public:
    // Records go to the file, at record numbers 1, 2, ... With `zones`, every reposition and
    // sheet manipulation after the first record gets the clamp positions of its place
    // (AddClampZone) as it is written.
    PassOutput(HitsRun& run, DrawingFile& file, ClampZones* zones = nullptr);
    // Records are collected in memory (splitters run alone, in tests and tools).
    PassOutput(HitsRun& run, std::vector<DrawingEntity>& records);

    HitsRun& Run;
    std::int32_t OutputRecordNumber = 0;
    // The drawing record being split, for warnings.
    std::int32_t SourceRecord = 0;

    // Records "Record n: text" for the end of the run.
    void Warn(const std::string& text);

    // Ends the pass with `failure` (a splitter's or a pass's own); later records are not written.
    void Fail(Status failure) {
        if (!Failed()) failure_ = std::move(failure);
    }

    // The first write that failed; later records are not written.
    bool Failed() const { return !failure_.Ok; }
    const Status& Failure() const { return failure_; }

private:
    friend void AppendOutputRecord(PassOutput& output, const DrawingEntity& record);
    friend void AppendOutputBytes(PassOutput& output, const char* record);
    bool NextRecordNumber();

    DrawingFile* file_ = nullptr;
    ClampZones* zones_ = nullptr;
    std::vector<DrawingEntity>* records_ = nullptr;
    Status failure_;
};

// Adds 1 to OutputRecordNumber and writes the record there; past the last 32-bit record number
// the output fails instead.
void AppendOutputRecord(PassOutput& output, const DrawingEntity& record);
// The same for a record's bytes as read (DrawingEntity::kSize of them), written through
// without decoding unless the output has to change it (a reposition whose clamps it sets).
void AppendOutputBytes(PassOutput& output, const char* record);

}  // namespace tarnivex
