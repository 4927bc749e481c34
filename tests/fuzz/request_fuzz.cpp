// The request file "Settings.cfg" that the front end and the tool library leave for a material
// program: read and served by either material program (the first byte chooses which).
#include <string>

#include "common/suite.h"
#include "fuzz_support.h"
#include "material/material_request.h"
#include "platform/ui.h"

using namespace tarnivex;

namespace {

const fuzz::SampleTree& Tree() {
    static const fuzz::SampleTree tree = fuzz::FreshSample();
    return tree;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    fuzz::WriteFile(Tree().Program + kRequestFileName, fuzz::Bytes(data + 1, size - 1));
    Suite suite;
    suite.StartDirectory = Tree().Program;
    suite.Variant = (data[0] & 1) ? ProgramVariant::Persolde : ProgramVariant::Kalvonis;
    SilentUi ui;
    MaterialProgramState state;
    MaterialProgramMain(suite, ui, state);
    ReadMaterialRequest(suite, state);
    ReadSettingsRequest(suite, state);
    return 0;
}
