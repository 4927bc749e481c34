// The emitters driven one element at a time through a post definition in memory (the probe's
// by default), on a small 20-station punching machine whose station k has the texts "STNk"
// and "k"; every NC line is recorded with the reserved word that wrote it.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/numbers.h"
#include "common/text_format.h"
#include "language_fixture.h"
#include "platform/files.h"
#include "program/post/emitters/emitters.h"
#include "program/post/loop/element_loop.h"
#include "program/post/state/post_abort.h"

namespace tarnivex::test {

inline std::vector<std::string> ProbeFile(const std::string& extension) {
    const auto lines = ReadTextLines(std::string(TARNIVEX_SOURCE_DIR) + "/tests/program/post/probe/PROBE." + extension);
    return lines ? *lines : std::vector<std::string>{};
}

struct Emitting {
    explicit Emitting(std::vector<std::string> pst = ProbeFile("pst"), std::vector<std::string> wrd = ProbeFile("wrd")) {
        const auto definition = DefinitionText::FromLines("/data/Data/PROBE.pst", std::move(pst));
        interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, "/data/Data/PROBE.pst"));
        const std::string names[3] = {"/prog/Program.sb1", "/prog/Program.sb2", "/prog/Program.sb3"};
        interpreter.SetNestingCopies(definition, names);
        interpreter.SetWordFile(WordFile::FromLines("/data/Data/PROBE.wrd", std::move(wrd)));
        suite.TurretStationCount = 20;
        suite.MachineTypeCode = 20;
        for (int k = 1; k <= 20; ++k) {
            TurretStation s;
            s.StationNumber = static_cast<std::int16_t>(k);
            s.Label = "STN" + std::to_string(k);
            s.Text2 = std::to_string(k);
            suite.Stations.TurretLayout.push_back(s);
        }
        run.PerToolTable.assign(21, {});
        run.Files.SequenceFile = "/prog/Program.seq";
        RegisterBanks& r = run.Banks;
        r.P[1] = 10;
        r.P[4] = 10;
        r.M[12] = r.MMemory[12] = -999;
    }

    // The tool on `station` of the job's tool sequence, on the line the generator writes for it.
    void List(const StationRecord& tool, std::int16_t station) {
        SequenceTool line;
        line.ShapeCode = tool.ShapeCode;
        line.Description = TrimBlanks(tool.Description);
        for (int k = 1; k <= 4; ++k) line.Dims[static_cast<std::size_t>(k - 1)] = tool.Dims(k);
        line.AngleText = tool.Station.TypeClass >= 20 ? "idx" : FormatDecimal(tool.AngleOffset, -1);
        line.TypeNumber = tool.Station.TypeNumber;
        line.Station = station;
        run.Sequence.Tools.push_back(line);
        run.ToolCount = static_cast<std::int16_t>(run.Sequence.Tools.size());
    }

    // "WORD: line" of every NC line written since the last call.
    std::vector<std::string> Lines() {
        auto out = output.Tagged(OutputChannel::Program);
        output.Clear();
        return out;
    }
    // Posts one element as record `record` of the drawing.
    void Post(DrawingEntity& e, std::int32_t record) {
        c.record = record;
        PostElement(c, e);
    }
    // The stop message of `body`, or "<no stop>".
    template <typename F>
    std::string StopOf(F body) {
        try {
            body();
        } catch (const PostAborted& stop) {
            return stop.what();
        }
        return "<no stop>";
    }

    Suite suite;
    PostRun run;
    RecordingOutput output;
    PostInterpreter interpreter{run.Banks, output};
    PostContext c{suite, run, interpreter, 2, {}};
};

}  // namespace tarnivex::test
