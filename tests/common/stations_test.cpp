/*
 * Runs ReadMachineStations on small .stn and .trt texts in a temporary data folder and checks what
 * it leaves in suite.Stations. The .stn text fills the table of station types, from which the
 * cutting head and the list of punch types are drawn; the .trt text fills the turret layout, whose
 * stations name a type by number and take their class from it. Both texts close with a line of
 * asterisks, and a text that lacks it is an error. Other tests read again over changed state,
 * convert Imperial lengths, and check that a bad file is named in the Status.
 */
#include "common/stations.h"

#include <gtest/gtest.h>

#include "fixtures/temp_dir.h"

namespace tarnivex {
namespace {

class StationsTest : public ::testing::Test {
protected:
    void SetUp() override {
        suite.DrawInstalled = true;
        suite.Punching = true;
        // The prefix ends with the file's stem and its dot, so adding "stn" or "trt" gives the
        // files that Stn() and Trt() write.
        suite.DataPrefix = dir / "Data/M.";
    }
    void Stn(const std::string& text) { dir.Write("Data/M.stn", text); }
    void Trt(const std::string& text) { dir.Write("Data/M.trt", text); }
    const StationState& st() const { return suite.Stations; }
    test::TempDir dir;
    Suite suite;
};

// A row holds type number, name, class, two lengths and station count. The rows cover a quoted
// name, one over 18 characters, a type with no stations, two cutting heads (class 5) and a gap at
// number 6.
constexpr const char* kStn =
    "1, \"Small Station\", 10, 12.7, 0, 20\r\n"
    "2, Large, 11, 50.8, 0, 4\r\n"
    "3, Unused Type, 12, 88.9, 0, 0\r\n"
    "4, Laser, 5, 0, 0, 1\r\n"
    "5, Plasma Cutting Head Number, 5, 1, 2, 1\r\n"
    "7, Index, 20, 31.75, 0, 2\r\n"
    "******\r\n";

TEST_F(StationsTest, TypesCuttingHeadAndPunchTypeList) {
    Stn(kStn);
    // A row holds station number, station value, type number and two texts. The comma inside the
    // quotes belongs to the label, and the last row's second text is empty.
    Trt("1, 0, 1, A1, x\r\n2, 0, 2, \"B, big\", y\r\n3, 7, 7, C, \r\n******\r\n");
    ASSERT_TRUE(ReadMachineStations(suite));

    EXPECT_EQ(st().StationTypes[1].Name, "Small Station     ");
    EXPECT_EQ(st().StationTypes[1].TypeClass, 10);
    EXPECT_EQ(st().StationTypes[1].Length1, 12.7f);
    EXPECT_EQ(st().StationTypes[1].StationCount, 20);
    EXPECT_EQ(st().StationTypes[1].FreeStations, 20);
    // Longer names are cut to 18 characters.
    EXPECT_EQ(st().StationTypes[5].Name, "Plasma Cutting Hea");
    // A type without stations is stored but neither listed nor the cutting head.
    EXPECT_EQ(st().StationTypes[3].Number, 3);
    EXPECT_EQ(st().StationTypes[3].Name, "Unused Type       ");
    // Undefined entries are cleared.
    EXPECT_EQ(st().StationTypes[6].Number, 0);
    EXPECT_EQ(st().StationTypes[6].Name, std::string(18, ' '));
    // Two cutting heads: the last one wins, its name trimmed.
    EXPECT_EQ(st().CuttingHeadType, 5);
    // The head's name is kept at its full 26 characters, although the table's entry for the same
    // type holds 18.
    EXPECT_EQ(st().CuttingHeadName, "Plasma Cutting Head Number");
    // Element 0 is the count and the type numbers follow in file order. Of the six types, 3 has no
    // stations and 4 and 5 are cutting heads, which leaves 1, 2 and 7.
    EXPECT_EQ(st().PunchTypeList[0], 3);
    EXPECT_EQ(st().PunchTypeList[1], 1);
    EXPECT_EQ(st().PunchTypeList[2], 2);
    EXPECT_EQ(st().PunchTypeList[3], 7);

    // Three rows give four entries, because entry 0 is a filler that is marked as not free.
    ASSERT_EQ(st().TurretLayout.size(), 4u);
    EXPECT_EQ(st().TurretLayout[0].StationNumber, 0);
    EXPECT_FALSE(st().TurretLayout[0].Free);
    EXPECT_EQ(st().TurretLayout[2].Label, "B, big");
    EXPECT_EQ(st().TurretLayout[2].Text2, "y");
    EXPECT_EQ(st().TurretLayout[2].TypeClass, 11);
    EXPECT_EQ(st().TurretLayout[3].StationValue, 7);
    EXPECT_EQ(st().TurretLayout[3].TypeClass, 20);
    EXPECT_TRUE(st().TurretLayout[3].Free);
}

TEST_F(StationsTest, ReadingAgainRestoresTheCounters) {
    Stn(kStn);
    Trt("1, 0, 1, A1, x\r\n******\r\n");
    ASSERT_TRUE(ReadMachineStations(suite));
    // Changes the state between two reads: 20 free stations become 3, a station is taken and the
    // layout grows to 5 entries. The second read has to rebuild all of it from the files, so the
    // layout is back to entry 0 and one station.
    suite.Stations.StationTypes[1].FreeStations = 3;
    suite.Stations.TurretLayout[1].Free = false;
    suite.Stations.TurretLayout.resize(5);
    ASSERT_TRUE(ReadMachineStations(suite));
    EXPECT_EQ(st().StationTypes[1].FreeStations, 20);
    ASSERT_EQ(st().TurretLayout.size(), 2u);
    EXPECT_TRUE(st().TurretLayout[1].Free);
}

TEST_F(StationsTest, ImperialLengthsBecomeMillimetres) {
    suite.Imperial = true;
    Stn("1, A, 10, 1, 0.5, 1\r\n2, B, 10, 0.3333, 0, 1\r\n******\r\n");
    Trt("******\r\n");
    ASSERT_TRUE(ReadMachineStations(suite));
    EXPECT_EQ(st().StationTypes[1].Length1, 25.4f);
    EXPECT_EQ(st().StationTypes[1].Length2, 12.7f);
    EXPECT_EQ(st().StationTypes[2].Length1, 8.466f);  // 8.46582 rounded to 3 decimals
}

TEST_F(StationsTest, ListEndsAtATypeNumberOutsideTheTable) {
    // The table takes types 1 to 64. A number outside it, or an empty field, ends the list without
    // an error, so the valid row for type 2 behind it is not stored.
    for (const char* stop : {"0", "65", "-3", ""}) {
        Stn(std::string("1, A, 10, 1, 0, 1\r\n") + stop + ", B, 11, 1, 0, 1\r\n2, C, 10, 1, 0, 1\r\n******\r\n");
        Trt("******\r\n");
        ASSERT_TRUE(ReadMachineStations(suite)) << stop;
        EXPECT_EQ(st().PunchTypeList[0], 1) << stop;
        EXPECT_EQ(st().StationTypes[2].Number, 0) << stop;
    }
}

TEST_F(StationsTest, ProfilingOnlyMachineHasNoTurretStations) {
    suite.Punching = false;
    Stn(kStn);
    Trt("1, 0, 1, A1, x\r\n2, 0, 2, B, y\r\n******\r\n");
    // Entries left from an earlier read: without punching the layout is cut back to entry 0,
    // although the .trt file lists two stations.
    suite.Stations.TurretLayout.resize(3);
    ASSERT_TRUE(ReadMachineStations(suite));
    ASSERT_EQ(st().TurretLayout.size(), 1u);
    EXPECT_EQ(st().TurretLayout[0].TypeNumber, 0);
    // Not even a missing turret file matters there.
    dir.Write("Data/M.trt", "");
    std::remove((dir / "Data/M.trt").c_str());
    EXPECT_TRUE(ReadMachineStations(suite));
}

TEST_F(StationsTest, NothingHappensWithoutTheDrawingPrograms) {
    suite.DrawInstalled = false;
    // Without the drawing programs the read returns before it clears anything, so this value has
    // to survive.
    suite.Stations.CuttingHeadType = 9;
    EXPECT_TRUE(ReadMachineStations(suite));  // no files needed
    EXPECT_EQ(st().CuttingHeadType, 9);
}

TEST_F(StationsTest, BadFilesAreDataErrorsNamingTheFile) {
    // A type of 65 or -1 is an error in the turret file, whereas in the .stn file such a number
    // only ends the list. The class 40000 is above 32767, the largest signed 16-bit value.
    struct Case {
        const char* name;
        const char* stn;
        const char* trt;  // nullptr: no file
        const char* file;
    } cases[] = {
        {"missing stn", nullptr, "******\r\n", "M.stn"},
        {"missing trt", kStn, nullptr, "M.trt"},
        {"stn without end", "1, A, 10, 1, 0, 1\r\n", "******\r\n", "M.stn"},
        {"stn cut inside a type", "1, A, 10, 1\r\n", "******\r\n", "M.stn"},
        {"trt without end", kStn, "1, 0, 1, A, x\r\n", "M.trt"},
        {"trt type above the table", kStn, "1, 0, 65, A, x\r\n******\r\n", "M.trt"},
        {"trt negative type", kStn, "1, 0, -1, A, x\r\n******\r\n", "M.trt"},
        {"class outside 16 bits", "1, A, 40000, 1, 0, 1\r\n******\r\n", "******\r\n", "M.stn"},
    };
    for (const auto& c : cases) {
        // Both files go first, so that nullptr means a missing file and not the one the previous
        // case left.
        std::remove((dir / "Data/M.stn").c_str());
        std::remove((dir / "Data/M.trt").c_str());
        if (c.stn) Stn(c.stn);
        if (c.trt) Trt(c.trt);
        const Status status = ReadMachineStations(suite);
        EXPECT_FALSE(status.Ok) << c.name;
        EXPECT_NE(status.File.find(c.file), std::string::npos) << c.name << ": " << status.File;
        EXPECT_FALSE(status.Cause.empty()) << c.name;
    }
}

// A damaged layout used to read its junk as station 0 of type 0: every tool then lacked a station
// and the turret dialog said only "All Tools Must Be Allocated a Valid Station".
TEST_F(StationsTest, AFieldThatIsNotANumberNamesTheFileAndTheEntry) {
    // The entry in the message is the row's position counted from 1, since the station number
    // itself may be what cannot be read. A type number such as "Q2" is an error here, unlike a 0
    // or an empty field, which ends the list.
    struct Case {
        const char* name;
        std::string stn;
        std::string trt;
        std::string text;
    } cases[] = {
        {"station of random bytes", kStn, "1, 0, 1, A, x\r\n\x8fQ\x02, 0, 1, B, y\r\n******\r\n",
         dir / "Data/M.trt: Station Number Of Entry 2 Is Not A Number"},
        {"station type", kStn, "1, 0, x1, A, x\r\n******\r\n", dir / "Data/M.trt: Station Type Of Entry 1 Is Not A Number"},
        {"station value", kStn, "1, ?, 1, A, x\r\n******\r\n", dir / "Data/M.trt: Station Value Of Entry 1 Is Not A Number"},
        {"type number", "1, A, 10, 1, 0, 1\r\nQ2, B, 10, 1, 0, 1\r\n******\r\n", "******\r\n",
         dir / "Data/M.stn: Station Type Number Of Entry 2 Is Not A Number"},
        {"class", "1, A, ten, 1, 0, 1\r\n******\r\n", "******\r\n",
         dir / "Data/M.stn: Station Class Of Entry 1 Is Not A Number"},
        {"station count", "1, A, 10, 1, 0, two\r\n******\r\n", "******\r\n",
         dir / "Data/M.stn: Station Count Of Entry 1 Is Not A Number"},
    };
    for (const auto& c : cases) {
        Stn(c.stn);
        Trt(c.trt);
        EXPECT_EQ(ReadMachineStations(suite).Text(), c.text) << c.name;
    }
    // An empty number field reads as 0 and a number is read up to what follows it, as they
    // always were.
    Stn("1, A, 10, , , 1 station\r\n******\r\n");
    Trt("1, , 1, A, x\r\n******\r\n");
    ASSERT_TRUE(ReadMachineStations(suite));
    EXPECT_EQ(st().StationTypes[1].Length1, 0.0f);
    EXPECT_EQ(st().TurretLayout[1].StationValue, 0);
    EXPECT_EQ(st().StationTypes[1].StationCount, 1);
}

TEST_F(StationsTest, RepeatedTypesCannotOverrunThePunchTypeList) {
    std::string text;
    // Every row is valid by itself, so a check of the type number alone would let all 70 into the
    // list. It has room for 64 types after its count, so the read fails with the count at 64.
    for (int i = 0; i < 70; ++i) text += "1, A, 10, 1, 0, 1\r\n";
    Stn(text + "******\r\n");
    Trt("******\r\n");
    const Status status = ReadMachineStations(suite);
    EXPECT_FALSE(status.Ok);
    EXPECT_EQ(st().PunchTypeList[0], 64);
}

}  // namespace
}  // namespace tarnivex
