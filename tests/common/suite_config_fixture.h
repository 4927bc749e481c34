// The configuration's tests' fixture: a suite tree of its own and a suite that starts in it.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "common/suite_config.h"
#include "fixtures/suite_tree.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"

namespace tarnivex {

class SuiteConfigTest : public ::testing::Test {
protected:
    SuiteConfigTest() : tree(dir) {}

    Suite Fresh(ProgramVariant variant = ProgramVariant::Tarnivex32) const {
        Suite s;
        s.Variant = variant;
        s.StartDirectory = tree.ProgramDirectory();
        return s;
    }
    std::vector<std::string> ConfigLines() const {
        return *ReadTextLines(tree.ProgramDirectory() + "Tarnivex.cfg");
    }
    bool Exists(const std::string& path) const { return std::filesystem::exists(path); }

    test::TempDir dir;
    test::SuiteTree tree;
};

}  // namespace tarnivex
