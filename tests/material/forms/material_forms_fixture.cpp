/*
 * Prepares the settings store that the material program's tests share and reads the results back.
 * The constructor fills `records`, StartProgram runs the start-up and then writes them, and Record
 * decodes one of them again. WriteStore and Record both take the layout from suite.Variant, so a
 * test that changes the variant must write the store anew before reading it.
 */
#include "material_forms_fixture.h"

#include "material/material_request.h"
#include "platform/files.h"

namespace tarnivex::test {

MaterialFormsTest::MaterialFormsTest() {
    PunchSettings defaults = Set("Default", -999);
    defaults.AllowNibbling = -1;
    PunchSettings brass = Set("Brass", 250, 3);
    brass.Function = 5;
    brass.MCode = {1, 2, 4, 5, 10, 20};
    brass.Switch = {-1, 1, 0, -1};
    PunchSettings deleted = Set("", 90, 6);
    // The position sets the record number, counted from 1, that requests and tools refer to.
    records = {defaults, Set("thin", 40, 1), brass, Set("", 30, 2), Set("alu", 60), deleted};
}

void MaterialFormsTest::StartProgram() {
    const Status status = InitialiseMaterialProgram(suite, ui);
    ASSERT_TRUE(status.Ok) << status.Text();
    WriteStore(records);
}

PunchSettings MaterialFormsTest::Set(const std::string& name, std::int16_t feed, std::int16_t ram) {
    PunchSettings s;
    s.Flag = -1;
    s.Name = name;
    // Padded to the full field width, so that an expected set compares equal to one decoded from
    // the store.
    s.Name.resize(kSettingsNameWidth, ' ');
    s.FeedPercent = feed;
    s.RamSpeed = ram;
    return s;
}

void MaterialFormsTest::WriteStore(const std::vector<PunchSettings>& list) const {
    std::string bytes;
    for (const auto& r : list) bytes += EncodeSettings(r, suite.Variant);
    ASSERT_TRUE(MakeDirectories(tree.DataDirectory() + "Material/PUNCH1"));
    ASSERT_TRUE(ReplaceFile(StorePath(), bytes));
}

void MaterialFormsTest::WriteRequest(const std::vector<std::string>& values) const {
    // As the caller's lines: a request that names no writer is served by every material program.
    std::vector<std::string> lines = values;
    lines.push_back("******");
    ASSERT_TRUE(WriteTextLines(tree.ProgramDirectory() + "Settings.cfg", lines));
}

std::string MaterialFormsTest::Read(const std::string& path) const { return ReadFileBytes(path).value_or("<missing>"); }

PunchSettings MaterialFormsTest::Record(std::int32_t n) const {
    const std::string bytes = ReadFileBytes(StorePath()).value_or("");
    const std::size_t length = SettingsRecordLength(suite.Variant);
    // Record 3 starts after two whole records, at 2 * length; a store too short for record n gives
    // an empty set.
    const std::size_t at = static_cast<std::size_t>(n - 1) * length;
    if (bytes.size() < at + length) return {};
    return DecodeSettings(std::string_view(bytes).substr(at, length), suite.Variant);
}

}  // namespace tarnivex::test
