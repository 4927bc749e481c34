// A material file of the sample machine, read in both forms and both layouts, then loaded as the
// current material with its tool library.
#include <string>

#include "material/material_load.h"
#include "common/suite.h"
#include "common/suite_config.h"
#include "fuzz_support.h"
#include "material/material_file.h"
#include "platform/ui.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Suite suite = fuzz::StartedSample();
    fuzz::WriteFile(MaterialFilePath(suite, "Fuzz"), fuzz::Bytes(data, size));
    ReadMaterialFields(suite, "Fuzz", MaterialReadForm::Common);
    ReadMaterialFields(suite, "Fuzz", MaterialReadForm::ToolLibraryAndPost);
    for (ProgramVariant variant : {ProgramVariant::Kalvonis, ProgramVariant::Persolde}) {
        suite.Variant = variant;
        ReadMaterialRecord(suite, "Fuzz");
    }
    SilentUi ui;
    suite.Variant = ProgramVariant::Tarnivex32;
    LoadMaterialAndLibrary(suite, ui, "Fuzz");
    return 0;
}
