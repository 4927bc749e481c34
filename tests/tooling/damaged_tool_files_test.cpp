// A library's files that are there but damaged are refused by the lists the tool library window
// opens and by the loading of the default tools, naming the file and what is wrong: never shown
// as whatever their bytes happen to decode to.
#include <gtest/gtest.h>

#include <functional>

#include "common/tool_records.h"
#include "chosen_tools.h"
#include "fixtures/damaged_file.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "tooling/library_files.h"
#include "tooling/tool_commit.h"
#include "tooling/tool_list_rows.h"
#include "tooling/turret_index.h"

namespace tarnivex {
namespace {

using test::Damage;

std::array<StationType, 65> Types() {
    std::array<StationType, 65> types{};
    for (auto& t : types) t.Name = std::string(18, ' ');
    types[1].Number = 1;
    types[1].Name = FixedName("A Station");
    types[1].TypeClass = 10;
    return types;
}

ToolRecord Tool(char letter, float size, const std::string& name = "") {
    ToolRecord t;
    t.ShapeCode = std::string(1, letter);
    t.ShapeName = FixedName(name.empty() ? ShapeNameOf(letter) : name);
    t.Dims = {size, size, 0, 0};
    t.Stations[0] = {1, 10};
    t.Angles[0] = 0;
    t.SettingsIndex = 1;
    return t;
}

// Five tools: cut at half, the file ends inside a record (a cut between two records leaves a
// file of fewer tools, which nothing tells from one that holds fewer).
std::string SquareFile() {
    std::string bytes;
    for (float size : {5.0f, 10.0f, 15.0f, 20.0f, 25.0f}) bytes += EncodeToolRecord(Tool('B', size));
    return bytes;
}

std::string SpecialFile() {
    std::string bytes;
    for (const char* name : {"FLANGE", "HOOK PLATE", "LOUVRE 40", "SLOT", "TAB"})
        bytes += EncodeToolRecord(Tool('S', 12, name));
    return bytes;
}

// Three default tools (X and Y shearing, clearing).
std::string DefaultFile() {
    std::string bytes;
    for (int n = 1; n <= 3; ++n) {
        DefaultToolRecord d;
        d.ToolNumber = static_cast<std::int16_t>(n);
        d.ShapeCode = "B";
        d.ShapeName = FixedName("Square");
        d.Dims = {5.0f * static_cast<float>(n), 5.0f * static_cast<float>(n), 0, 0};
        d.Station = {1, 10};
        bytes += EncodeDefaultToolRecord(d);
    }
    return bytes;
}

// A shape file comes into being empty, and a file of whole records repeated is whole records:
// those two list (no tools, every copy); every other variant is refused.
bool ShapeFileRefuses(Damage kind) { return kind != Damage::Empty && kind != Damage::Repeated; }

TEST(DamagedToolFiles, TheToolListRefusesADamagedShapeFileNamingIt) {
    struct Kind {
        const char* what;
        int shape;
        char letter;
        std::string whole;
        std::size_t tools;
    } kinds[] = {{"square", 2, 'B', SquareFile(), 5}, {"special", 14, 'S', SpecialFile(), 5}};
    for (const Kind& k : kinds) {
        for (const test::DamagedVariant& v : test::AllDamage()) {
            SCOPED_TRACE(std::string(k.what) + ", " + v.Name);
            test::TempDir dir;
            const std::string base = dir / "Lib.";
            const std::string path = base + k.letter;
            // The good file lists every tool.
            ASSERT_TRUE(ReplaceFile(path, k.whole));
            const auto whole = ComposeToolList(k.shape, base, false, Types());
            ASSERT_TRUE(whole) << whole.Failure().Text();
            ASSERT_EQ(whole->size(), k.tools);

            ASSERT_TRUE(test::PutDamaged(path, v.Kind, k.whole));
            const auto rows = ComposeToolList(k.shape, base, false, Types());
            if (!ShapeFileRefuses(v.Kind)) {
                ASSERT_TRUE(rows) << rows.Failure().Text();
                EXPECT_EQ(rows->size(), v.Kind == Damage::Empty ? 0 : 64 * k.tools);
                continue;
            }
            ASSERT_FALSE(rows) << rows->size() << " rows listed";
            EXPECT_EQ(rows.Failure().File, path) << rows.Failure().Text();
            // The same reader serves every other user of the file.
            EXPECT_FALSE(ReadToolFile(path));
            if (v.Kind != Damage::Folder) {
                EXPECT_EQ(ReadFileBytes(path).value(), test::DamagedBytes(v.Kind, k.whole));
            }
        }
    }
}

TEST(DamagedToolFiles, WhatIsWrongWithAShapeFileIsSaid) {
    const std::string whole = SquareFile();
    std::string wrongShape = whole;
    wrongShape[2 * kToolRecordLength] = 'D';
    std::string controlInName = whole;
    controlInName[kToolRecordLength + 3] = '\x01';
    std::string notANumber = whole;
    for (int i = 0; i < 4; ++i) notANumber[3 * kToolRecordLength + 19 + static_cast<std::size_t>(i)] = '\xff';
    // A gap that a write in place left (zero bytes) and a cleared record are no damage.
    const std::string gap = whole + std::string(kToolRecordLength, '\0') + EncodeToolRecord(Tool('B', 30));
    const std::string cleared = whole + EncodeToolRecord(ToolRecord{}) + EncodeToolRecord(Tool('B', 30));
    struct Case {
        const char* what;
        std::string bytes;
        std::int64_t record;  // 0: accepted
        const char* cause;
    } cases[] = {
        {"a record of another shape", wrongShape, 3, "not of this shape"},
        {"a control character in a name", controlInName, 2, "control character"},
        {"a size that is no number", notANumber, 4, "not a number"},
        // The record the file ends in is named: a cut inside the fourth of five records (311
        // of 445 bytes) was told without it.
        {"the last record cut short", whole.substr(0, whole.size() - 1), 5,
         "is cut short: the file ends 88 bytes into this 89-byte record"},
        {"cut inside the fourth record", whole.substr(0, 311), 4,
         "is cut short: the file ends 44 bytes into this 89-byte record"},
        {"a zero-filled gap", gap, 0, nullptr},
        {"a cleared record", cleared, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        const std::string path = dir.Write("Lib.B", c.bytes);
        const auto records = LoadToolFile(path);
        if (!c.cause) {
            ASSERT_TRUE(records) << records.Failure().Text();
            EXPECT_EQ(records->size(), c.bytes.size() / kToolRecordLength);
            continue;
        }
        ASSERT_FALSE(records);
        EXPECT_EQ(records.Failure().Record, c.record) << records.Failure().Text();
        EXPECT_NE(records.Failure().Text().find(c.cause), std::string::npos) << records.Failure().Text();
        EXPECT_NE(records.Failure().Text().find(path), std::string::npos) << records.Failure().Text();
    }
}

TEST(DamagedToolFiles, TheDefaultToolsRefuseADamagedFileNamingIt) {
    const std::string whole = DefaultFile();
    {
        // Cut inside its second record: that record is named.
        test::TempDir dir;
        const std::string path = dir.Write("Lib.dft", whole.substr(0, kDefaultToolRecordLength + 10));
        const auto cut = LoadDefaultTools(path);
        ASSERT_FALSE(cut);
        EXPECT_EQ(cut.Failure().Text(), path + ", record 2: is cut short: the file ends 10 bytes into this " +
                                            std::to_string(kDefaultToolRecordLength) + "-byte record");
    }
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        test::TempDir dir;
        const std::string path = dir / "Lib.dft";
        ASSERT_TRUE(test::PutDamaged(path, v.Kind, whole));
        const auto tools = LoadDefaultTools(path);
        if (v.Kind == Damage::Empty) {  // the file the loading makes when there is none
            ASSERT_TRUE(tools) << tools.Failure().Text();
            for (const DefaultToolRecord& d : *tools) EXPECT_EQ(d.ToolNumber, 0);
            continue;
        }
        ASSERT_FALSE(tools) << (*tools)[0].ToolNumber;
        EXPECT_EQ(tools.Failure().File, path) << tools.Failure().Text();
        EXPECT_FALSE(ReadDefaultTools(path));
    }
}

TEST(DamagedToolFiles, TheSpecialToolsIndexRefusesDamageNamingIt) {
    const std::string whole = "Hook Plate, 3 \r\nFlag, 12 \r\n******\r\n";
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        test::TempDir dir;
        const std::string base = dir / "Lib.";
        ASSERT_TRUE(WriteToolFile(base + "S", {}));
        ASSERT_TRUE(test::PutDamaged(base + "lkp", v.Kind, whole));
        const auto names = SpecialToolsToAdd(base);
        if (v.Kind == Damage::Repeated) {  // read up to its first end line, it is whole
            ASSERT_TRUE(names) << names.Failure().Text();
            EXPECT_EQ(*names, (std::vector<std::string>{"Hook Plate", "Flag"}));
            continue;
        }
        ASSERT_FALSE(names) << names->size() << " names listed";
        EXPECT_EQ(names.Failure().File, base + "lkp") << names.Failure().Text();
        // Removing a tool leaves the damaged index as it was.
        EXPECT_FALSE(RemoveSpecialTool(base, "Flag"));
        if (v.Kind != Damage::Folder) {
            EXPECT_EQ(dir.Read("Lib.lkp"), test::DamagedBytes(v.Kind, whole));
        }
    }
}

// An index cut at half listed one of its two turrets without a word, where the Duplicate
// command on the same file refused it. Every list of the window now reads it as Duplicate does.
TEST(DamagedToolFiles, TheTurretListsRefuseADamagedIndexNamingIt) {
    const std::string whole = "Standard Turret, 1 \r\nWide Turret, 2 \r\n******\r\n";
    for (const test::DamagedVariant& v : test::AllDamage()) {
        SCOPED_TRACE(v.Name);
        test::TempDir dir;
        const std::string path = dir / "Lib.lkp";
        ASSERT_TRUE(test::PutDamaged(path, v.Kind, whole));
        const auto entries = ReadTurretEntries(path);
        const auto saved = ReadSavedTurrets(path);
        if (v.Kind == Damage::Repeated) {  // read up to its first end line, it is whole
            ASSERT_TRUE(saved) << saved.Failure().Text();
            EXPECT_EQ(saved->size(), 2u);
            continue;
        }
        ASSERT_FALSE(entries) << entries->size() << " turrets listed";
        ASSERT_FALSE(saved) << saved->size() << " turrets listed";
        EXPECT_EQ(entries.Failure().File, path) << entries.Failure().Text();
        EXPECT_EQ(saved.Failure().File, path) << saved.Failure().Text();
    }
}

// A file cut exactly between two records or lines reads as a smaller whole file: 3 of 6 tools
// were listed without a word. Where its end is known (an end line, a default tool pointing into
// it) the cut is named; where nothing knows its end it reads as it is.
TEST(DamagedToolFiles, AFileCutBetweenRecordsIsNamedWhereItsEndIsKnown) {
    const auto rectangles = [](int count) {
        std::string bytes;
        for (int n = 1; n <= count; ++n) bytes += EncodeToolRecord(Tool('D', 10.0f * static_cast<float>(n)));
        return bytes;
    };
    const auto defaultAt = [](char shape, int number) {
        DefaultToolRecord d;
        d.ToolNumber = static_cast<std::int16_t>(number);
        d.ShapeCode = std::string(1, shape);
        return EncodeDefaultToolRecord(d);
    };
    const auto shapeFile = [](const std::string& base, char letter) -> Status {
        const auto records = LoadToolFile(base + letter);
        return records ? Status::Success() : records.Failure();
    };
    struct Case {
        const char* what;
        std::function<void(test::TempDir&)> make;
        std::function<Status(const std::string& base)> read;
        const char* file;      // "" when the file reads whole
        std::int64_t where;    // its record or line
        const char* cause;
    } cases[] = {
        {"rectangles cut after 3 of 6, the X shearing tool at 5",
         [&](test::TempDir& d) {
             d.Write("Lib.D", rectangles(3));
             d.Write("Lib.dft", defaultAt('D', 5));
         },
         [&](const std::string& base) { return shapeFile(base, 'D'); }, "Lib.D", 4,
         "is cut short: it holds 3 records, but the default X shearing tool is its record 5"},
        {"the tool list of that file",
         [&](test::TempDir& d) {
             d.Write("Lib.D", rectangles(3));
             d.Write("Lib.dft", defaultAt('D', 1) + defaultAt('B', 2) + defaultAt('D', 4));
         },
         [](const std::string& base) -> Status {
             const auto rows = ComposeToolList(4, base, false, Types());
             return rows ? Status::Success() : rows.Failure();
         },
         "Lib.D", 4, "the default clearing tool is its record 4"},
        {"a router's nibbling tool beyond the diameters",
         [&](test::TempDir& d) {
             d.Write("Lib.A", EncodeToolRecord(Tool('A', 5)));
             d.Write("Lib.dft", defaultAt(' ', 0) + defaultAt(' ', 0) + defaultAt(' ', 0) + defaultAt('R', 2));
         },
         [&](const std::string& base) { return shapeFile(base, 'A'); }, "Lib.A", 2,
         "the default nibbling tool is its record 2"},
        {"defaults inside the file: nothing knows its end",
         [&](test::TempDir& d) {
             d.Write("Lib.D", rectangles(3));
             d.Write("Lib.dft", defaultAt('D', 3) + defaultAt('B', 9));
         },
         [&](const std::string& base) { return shapeFile(base, 'D'); }, "", 0, ""},
        {"an empty file, as opening a missing one makes it",
         [&](test::TempDir& d) {
             d.Write("Lib.D", "");
             d.Write("Lib.dft", defaultAt('D', 5));
         },
         [&](const std::string& base) { return shapeFile(base, 'D'); }, "", 0, ""},
        {"a step on the file and its defaults under way",
         [&](test::TempDir& d) {
             d.Write("Lib.D", rectangles(3));
             d.Write("Lib.dft", defaultAt('D', 5));
             d.Write("Lib.journal", "a step's note");
         },
         [&](const std::string& base) { return shapeFile(base, 'D'); }, "", 0, ""},
        {"a step on the file and its defaults under way, noted in the step journal",
         [&](test::TempDir& d) {
             d.Write("Lib.D", rectangles(3));
             d.Write("Lib.dft", defaultAt('D', 5));
             d.Write("\x7f~Lib.journal.jnl", "a step's note");
         },
         [&](const std::string& base) { return shapeFile(base, 'D'); }, "", 0, ""},
        {"a station file cut after 2 of 5 stations",
         [](test::TempDir& d) { d.Write("Lib.3", "1,A,R,5,5,0,0,0,1\r\n2,,,0,0,0,0,,1\r\n"); },
         [](const std::string& base) -> Status {
             const auto stations = ReadTurretFile(base + "3");
             return stations ? Status::Success() : stations.Failure();
         },
         "Lib.3", 3, "Turret File Is Cut Short: It Has No End Line \"******\""},
        {"the same file opened in the turret panel",
         [](test::TempDir& d) { d.Write("Lib.3", "1,A,R,5,5,0,0,0,1\r\n2,,,0,0,0,0,,1\r\n"); },
         [](const std::string& base) -> Status {
             const auto stations = ReadTurretStations(base + "3", 5, 5);
             return stations ? Status::Success() : stations.Failure();
         },
         "Lib.3", 3, "Turret File Is Cut Short"},
        {"a station file of a smaller turret, whole",
         [](test::TempDir& d) { d.Write("Lib.3", "1,A,R,5,5,0,0,0,1\r\n******\r\n"); },
         [](const std::string& base) -> Status {
             const auto stations = ReadTurretStations(base + "3", 5, 5);
             return stations ? Status::Success() : stations.Failure();
         },
         "", 0, ""},
        {"a special tools index cut after its first entry",
         [](test::TempDir& d) { d.Write("Lib.lkp", "Hook Plate, 3 \r\n"); },
         [](const std::string& base) -> Status {
             const auto entries = ReadSpecialToolIndex(base + "lkp");
             return entries ? Status::Success() : entries.Failure();
         },
         "Lib.lkp", 2, "is cut short: it has no end line"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::TempDir dir;
        c.make(dir);
        const Status read = c.read(dir / "Lib.");
        if (std::string(c.file).empty()) {
            EXPECT_TRUE(read) << read.Text();
            continue;
        }
        ASSERT_FALSE(read);
        EXPECT_EQ(read.File, dir / c.file) << read.Text();
        EXPECT_EQ(read.Record + read.Line, c.where) << read.Text();
        EXPECT_NE(read.Text().find(c.cause), std::string::npos) << read.Text();
    }
}

TEST(DamagedToolFiles, DeletingSpecialToolsStopsAtADamagedIndexBeforeAnyChange) {
    test::TempDir dir;
    const std::string base = dir / "Lib.";
    const std::string special = SpecialFile();
    ASSERT_TRUE(ReplaceFile(base + "S", special));
    dir.Write("Lib.lkp", "FLANGE, 1 \r\nHOOK PLATE, 2 \r\nLOUV");
    dir.Write("Lib.1", "drawing 1");
    std::array<DefaultToolRecord, 4> defaults{};
    const Status deleted = DeleteTools(base, 'S', test::Listed(base + "S", {1}), defaults);
    ASSERT_FALSE(deleted);
    EXPECT_EQ(deleted.File, base + "lkp") << deleted.Text();
    EXPECT_EQ(dir.Read("Lib.S"), special);
    EXPECT_EQ(dir.Read("Lib.1"), "drawing 1");
}

}  // namespace
}  // namespace tarnivex
