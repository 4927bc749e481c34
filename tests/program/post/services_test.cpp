#include <filesystem>

#include <gtest/gtest.h>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "fixtures/scripted_ui.h"
#include "fixtures/temp_dir.h"
#include "platform/process.h"
#include "program/post/run/post_run.h"

namespace tarnivex {
namespace {

// The standard program's material services on the sample installation: a material without a
// file falls back to "Default", and the header's material fields come from its file.
TEST(PostServices, StandardServicesReadTheSampleMaterial) {
    test::TempDir dir;
    // A stand-in program generator: with it (and the drawing package's marker) the
    // installation makes programs, and the material step runs.
    const std::string generator = dir.Write("bin/Tarniprg", "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(generator, std::filesystem::perms::owner_all);
    auto child = StartProcess(std::string(TARNIVEX_SOURCE_DIR) + "/scripts/install-sample",
                              {dir / "site", dir / "bin"}, dir.Path());
    ASSERT_TRUE(child);
    ASSERT_EQ(child->Wait(), 0);

    Suite suite;
    suite.Variant = ProgramVariant::Brevlon;
    suite.StartDirectory = dir / "site/program/";
    ASSERT_TRUE(StartSuite(suite));
    ASSERT_EQ(suite.MachineStem, "PUNCH1");

    const PostServices services = StandardPostServices();
    test::ScriptedUi ui;
    std::string name = "No Such Metal";
    services.LoadMaterialAndLibrary(suite, ui, name);
    EXPECT_EQ(name, "Default");
    EXPECT_EQ(suite.Material.ToolLibraryName, "Full Library");
    EXPECT_EQ(services.ReadMaterial(suite, "Default", 1), "0");
    EXPECT_EQ(services.ReadMaterial(suite, "Default", 2), "1.5");
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
}  // namespace tarnivex
