/*
 * Runs the whole material program on request files and checks what is left on disk and the exit
 * status. A test that expects a window writes a request, queues with OnWindow what the user would
 * do, and then calls Run, which returns once the window is closed. The order matters: a handler
 * queued after Run would come too late. The state, the suite and the scripted answers in ui are
 * shared with the window under test.
 */
#include <QComboBox>
#include <QPushButton>

#include <cstdlib>
#include <optional>

#include "material/forms/material_program.h"
#include "material/forms/settings_manager.h"
#include "material/forms/tool_settings.h"
#include "material_forms_fixture.h"
#include "platform/files.h"

namespace tarnivex::test {
namespace {

// What Kalvonis's main runs, on requests as the tool library writes them.
class MaterialProgramTest : public MaterialFormsTest {
protected:
    void SetUp() override { WriteStore(records); }
    int Run(bool windows = true) { return RunMaterialProgram(suite, ui, state, windows); }
};

TEST_F(MaterialProgramTest, AToolRequestClosedWithOkIsAnsweredInTheRequestFile) {
    // The third value is a record number: 3 opens the set "Brass" and is the record that gets the
    // new feed of 70.
    WriteRequest({"5", "Steel", "3"});
    OnWindow<ToolSettings>([this](ToolSettings& editor) {
        EXPECT_EQ(state.SettingsMode, 4);
        EXPECT_EQ(editor.DescriptionCombo->currentText(), "Brass");
        editor.PercentCombo->setEditText("70");
        ui.Answer(MessageAnswer::Yes);  // the set is shared
        editor.SettingsOk->click();
    });
    EXPECT_EQ(Run(), 0);
    EXPECT_EQ(Read(RequestPath()), " 5 \r\nSteel\r\n 3 \r\n******\r\n");
    EXPECT_EQ(Record(3).FeedPercent, 70);
    EXPECT_EQ(ui.messages.size(), 1u);
}

TEST_F(MaterialProgramTest, AToolRequestCancelledOrClosedStaysAsSent) {
    for (bool byCloseBox : {false, true}) {
        // Record 9 lies past the six in the store, so a cancelled editor must not have added it
        // either.
        WriteRequest({"5", "Steel", "9"});
        const std::string request = Read(RequestPath());
        const std::string store = Read(StorePath());
        OnWindow<ToolSettings>([byCloseBox](ToolSettings& editor) {
            editor.PercentCombo->setEditText("12");
            if (byCloseBox) editor.close();
            else editor.SettingsCncl->click();
        });
        EXPECT_EQ(Run(), 0);
        EXPECT_EQ(Read(RequestPath()), request) << byCloseBox;
        EXPECT_EQ(Read(StorePath()), store) << byCloseBox;
    }
    EXPECT_TRUE(ui.messages.empty());
}

TEST_F(MaterialProgramTest, TheSettingsManagerRunsUntilClosedAndDeletesTheRequest) {
    WriteRequest({"4"});
    OnWindow<SettingsManager>([](SettingsManager& window) { window.Exit->trigger(); });
    EXPECT_EQ(Run(), 0);
    EXPECT_FALSE(FileExists(RequestPath()));
}

// Environment variables set for one scope and put back after it.
class Environment {
public:
    void Unset(const char* name) {
        const char* value = std::getenv(name);
        // Copied before unsetenv, which may invalidate the pointer from getenv; nullopt keeps an
        // unset variable apart from an empty one.
        saved_.push_back({name, value ? std::optional<std::string>(value) : std::nullopt});
        unsetenv(name);
    }
    // Restores in the order of saving, so a name must be passed to Unset only once: a second entry
    // would hold nullopt and leave the variable unset.
    ~Environment() {
        for (const auto& [name, value] : saved_) {
            if (value) setenv(name.c_str(), value->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(MaterialProgramTest, WithoutADisplayWindowRequestsSayItAndEndWithTheRequestAsSent) {
    Environment env;
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) env.Unset(name);
    for (const ProgramVariant variant : {ProgramVariant::Kalvonis, ProgramVariant::Persolde}) {
        suite.Variant = variant;
        WriteStore(records);  // a machine's store is in the layout of its own material program
        const std::string line = std::string(variant == ProgramVariant::Kalvonis ? "Kalvonis" : "Persolde") +
                                 " needs a graphical display: DISPLAY is not set\n";
        for (const std::vector<std::string>& values : {std::vector<std::string>{"5", "Steel", "3"}, std::vector<std::string>{"4"},
                                                       std::vector<std::string>{"1"}, std::vector<std::string>{"2", "Steel"}}) {
            WriteRequest(values);
            const std::string request = Read(RequestPath());
            // The capture spans Run alone, and the text must match to the byte with nothing else
            // on stderr.
            testing::internal::CaptureStderr();
            const int status = Run(false);
            EXPECT_EQ(testing::internal::GetCapturedStderr(), line);
            EXPECT_EQ(status, 1);
            EXPECT_EQ(Read(RequestPath()), request);
        }
    }
    // A request served without a window needs none.
    WriteRequest({"7"});
    // suite.Variant is still Persolde from the last round of the loop, and the store matches it.
    EXPECT_EQ(Run(false), 0);
}

}  // namespace
}  // namespace tarnivex::test
