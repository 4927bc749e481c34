// A machine's material folder and program folder in a temporary directory, for either material
// program, with helpers to put punching-settings sets on its store.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "fixtures/temp_dir.h"
#include "material/punch_settings.h"

namespace tarnivex::test {

class MaterialMachine {
public:
    explicit MaterialMachine(ProgramVariant variant = ProgramVariant::Kalvonis);

    Suite suite;
    TempDir dir;

    // Path of a file in the material directory / the program directory.
    std::string MaterialFile(const std::string& name) const { return suite.MaterialDirectory + name; }
    std::string ProgramFile(const std::string& name) const { return suite.ProgramDirectory + name; }

    // A named set with the given values (the rest cleared).
    static PunchSettings Set(const std::string& name, std::int16_t nibbling = -1, std::int16_t feed = -999);
    // Writes these records as the whole store (record 1 first).
    void WriteStore(const std::vector<PunchSettings>& records) const;
    // Writes the request file.
    void WriteRequest(const std::vector<std::string>& lines) const;
    // Writes the machine's post-parameter name file.
    void WriteParameterNames(const std::vector<std::string>& lines) const;
};

}  // namespace tarnivex::test
