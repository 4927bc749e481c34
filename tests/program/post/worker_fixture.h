// One shape worker run in memory as a pass or the shape drawing hands it a shape: the records it
// appends, from record 1 or behind records already in the pass output, for record 12 of the
// drawing, on a machine bound as the post binds.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "common/suite.h"
#include "drawing/bind.h"
#include "drawing/entity.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "program/hits/hits_run.h"

namespace tarnivex::test {

using WorkerFn = void (*)(PassOutput&, DrawingEntity&);

struct WorkerRun {
    // A machine turning by `directionOption`; each run appends behind `behind` records unless
    // it says otherwise.
    explicit WorkerRun(std::int16_t directionOption = 1, std::int32_t behind = 0)
        : WorkerRun(BindContext{directionOption, 0, ProgramVariant::Brevlon}) {
        suite.DirectionOption = directionOption;
        suite.Variant = ProgramVariant::Brevlon;
        this->behind = behind;
    }
    // A default machine bound by `bind` (the post's binding of another suite).
    explicit WorkerRun(const BindContext& bind) { run.Bind = bind; }

    std::vector<DrawingEntity> Run(WorkerFn worker, const DrawingEntity& shape) { return Run(worker, shape, behind); }
    // The records `worker` appends for `shape` behind `before` records; run.Warnings holds this
    // run's warnings alone. The worker counts every record it appends and, unless `unchanged`
    // is false, leaves the shape it is given as it was.
    std::vector<DrawingEntity> Run(WorkerFn worker, const DrawingEntity& shape, std::int32_t before, bool unchanged = true) {
        records.clear();
        run.Warnings.clear();
        PassOutput output(run, records);
        output.OutputRecordNumber = before;
        output.SourceRecord = 12;
        DrawingEntity given = shape;
        worker(output, given);
        if (unchanged) {
            EXPECT_TRUE(given == shape) << "the worker changed the shape it was given";
        }
        EXPECT_EQ(output.OutputRecordNumber, before + static_cast<std::int32_t>(records.size()));
        return records;
    }

    Suite suite;
    test::ScriptedUi ui;
    HitsRun run{suite, ui};
    std::vector<DrawingEntity> records;
    std::int32_t behind = 0;
};

// What binding adds to a worker's records, left out of their listings so that a test sees what
// the worker made: a line's tool path and hits.
inline FieldChoice WithoutLinePath() { return FieldChoice::Without({"pt4", "pt5", "pt6", "par2", "par5", "c1"}); }

// The fields a worker sets, and no field that binding adds (tool path, hits, boxes): of a line,
// an arc, a punch and a grid; every field of any other record.
inline FieldChoice WorkerFields(const DrawingEntity& e) {
    std::vector<std::string> names = {"tags", "side", "inside", "tool", "tool2", "in", "out", "end", "c8"};
    auto add = [&names](std::initializer_list<const char*> more) { names.insert(names.end(), more.begin(), more.end()); };
    switch (e.EntityCode) {
        case kCodeLineProfile: add({"pt1", "pt2", "pt3", "par1", "par10"}); break;
        case kCodeArcProfile: add({"pt1", "pt2", "pt3", "pt4", "par1", "par10", "par11"}); break;
        case kCodePunch: add({"pt4"}); break;
        case kCodeGridPattern: add({"pt1", "par1", "par2", "par3", "par4", "par10", "c1", "c2"}); break;
        default: return FieldChoice::All();
    }
    return FieldChoice::Only(std::move(names));
}

}  // namespace tarnivex::test
