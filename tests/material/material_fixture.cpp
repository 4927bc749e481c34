/*
 * Builds the folder tree and the Suite of one punching machine, PUNCH1, inside the fixture's
 * temporary directory, and writes its settings store, request file and parameter names there. The
 * constructor fills in the paths from which the writers then build their file names.
 */
#include "material_fixture.h"

#include <gtest/gtest.h>

#include "platform/files.h"

namespace tarnivex::test {

MaterialMachine::MaterialMachine(ProgramVariant variant) {
    suite.Variant = variant;
    suite.ProgramDirectory = dir / "program/";
    suite.DataDirectory = dir / "data/";
    suite.MachineStem = "PUNCH1";
    suite.DataPrefix = suite.DataDirectory + "Data/PUNCH1.";
    suite.MaterialDirectory = suite.DataDirectory + "Material/PUNCH1/";
    suite.Punching = true;
    // EXPECT rather than ASSERT: a fatal assertion returns from its function, which gtest does not
    // support in a constructor.
    EXPECT_TRUE(MakeDirectories(suite.ProgramDirectory));
    EXPECT_TRUE(MakeDirectories(suite.MaterialDirectory));
    EXPECT_TRUE(MakeDirectories(suite.DataDirectory + "Data"));
}

PunchSettings MaterialMachine::Set(const std::string& name, std::int16_t nibbling, std::int16_t feed) {
    PunchSettings s;
    s.Flag = -1;
    s.Name = name;
    // Pads a short name with blanks to the fixed width and cuts a longer one to it.
    s.Name.resize(kSettingsNameWidth, ' ');
    s.AllowNibbling = nibbling;
    s.FeedPercent = feed;
    return s;
}

void MaterialMachine::WriteStore(const std::vector<PunchSettings>& records) const {
    std::string bytes;
    for (const auto& r : records) bytes += EncodeSettings(r, suite.Variant);
    ASSERT_TRUE(ReplaceFile(SettingsStorePath(suite), bytes));
}

void MaterialMachine::WriteRequest(const std::vector<std::string>& lines) const {
    ASSERT_TRUE(WriteTextLines(ProgramFile("Settings.cfg"), lines));
}

void MaterialMachine::WriteParameterNames(const std::vector<std::string>& lines) const {
    ASSERT_TRUE(WriteTextLines(suite.DataPrefix + "prm", lines));
}

}  // namespace tarnivex::test
