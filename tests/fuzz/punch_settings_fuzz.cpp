// The punching-settings store of the material programs: counted, listed, read record by record,
// searched, added to and deleted from. The first byte chooses the program (record layout).
#include <algorithm>
#include <string>

#include "common/suite.h"
#include "common/suite_config.h"
#include "fuzz_support.h"
#include "material/punch_settings.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 1) return 0;
    Suite suite = fuzz::StartedSample();
    suite.Variant = (data[0] & 1) ? ProgramVariant::Persolde : ProgramVariant::Kalvonis;
    fuzz::WriteFile(SettingsStorePath(suite), fuzz::Bytes(data + 1, size - 1));

    const std::int32_t count = SettingsCount(suite, suite.MachineStem, false);
    SettingsCount(suite, suite.MachineStem, true);
    FillSettingsList(suite, suite.MachineStem, 1, true, true, 1, true);
    FillSettingsList(suite, suite.MachineStem, 2, false, false, 0, false);
    PunchSettings settings;
    for (std::int32_t n = 0; n <= std::min<std::int32_t>(count + 1, 200); ++n) {
        ReadSettings(suite, n, settings);
        SettingsName(suite, n);
    }
    SettingsIndex(suite, settings.Name);
    FindSameSettings(suite, settings);
    settings.Name = "FUZZ";
    (void)StoreSettings(suite, count + 1, settings);
    (void)DeleteSettings(suite, {1, count});
    return 0;
}
