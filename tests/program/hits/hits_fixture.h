// A program-creation run on a temporary program directory, and ways to look at what the passes
// and splitters wrote.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/suite.h"
#include "drawing/drawing_file.h"
#include "drawing/bind.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/record_compare.h"
#include "fixtures/record_listing.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "program/hits/hits_run.h"
#include "fixtures/status_check.h"

namespace tarnivex::test {

class HitsTest : public ::testing::Test {
protected:
    // Direction option 1, clamps at 100 and 900.
    static Suite MakeSuite(const std::string& programDirectory) {
        Suite s;
        s.ProgramDirectory = programDirectory;
        s.DirectionOption = 1;
        s.SpecValue[10] = 100;
        s.SpecValue[11] = 900;
        return s;
    }

    // The direction option of the suite and of the run's binding.
    void SetDirectionOption(std::int16_t option) {
        suite.DirectionOption = option;
        run.Bind.DirectionOption = option;
    }

    // A builder binding as the run binds.
    DrawingBuilder Builder() const {
        BindContext context;
        context.DirectionOption = suite.DirectionOption;
        return DrawingBuilder(context);
    }

    // Every record on the file, the ones past RecordCount included.
    std::vector<DrawingEntity> RecordsOnFile(const std::string& path) {
        std::string error;
        std::vector<DrawingEntity> records = ReadRecordsOnFile(path, error);
        EXPECT_EQ(error, "") << path;
        return records;
    }

    Drawing Load(const std::string& path) {
        Drawing d;
        EXPECT_TRUE(Succeeded(LoadDrawing(path, d)));
        return d;
    }

    // What a splitter writes for one entity, collected in memory.
    std::vector<DrawingEntity> Split(void (*splitter)(PassOutput&, DrawingEntity&),
                                     DrawingEntity entity) {
        std::vector<DrawingEntity> records;
        PassOutput output(run, records);
        splitter(output, entity);
        EXPECT_EQ(output.OutputRecordNumber, static_cast<std::int32_t>(records.size()));
        return records;
    }

    // The records written against the expected ones, each bound as the run binds.
    ::testing::AssertionResult SameAsBound(const std::vector<DrawingEntity>& actual,
                                           std::vector<DrawingEntity> expected) const {
        for (DrawingEntity& e : expected) BindEntity(e, run.Bind);
        return SameRecords(actual, expected);
    }

    TempDir dir;
    Suite suite = MakeSuite(dir.Path());
    ScriptedUi ui;
    HitsRun run{suite, ui};
};

// Entity codes of the records, in order.
inline std::vector<int> Codes(const std::vector<DrawingEntity>& records) {
    std::vector<int> codes;
    for (const DrawingEntity& e : records) codes.push_back(e.EntityCode);
    return codes;
}

}  // namespace tarnivex::test
