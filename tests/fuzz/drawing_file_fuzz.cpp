// A drawing file as found on disk: records read one by one and whole, every entity bound under
// both turning senses, and the older form converted in place.
#include <string>

#include "drawing/bind.h"
#include "drawing/drawing_file.h"
#include "fuzz_support.h"

using namespace tarnivex;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string path = fuzz::WorkDir() + "Fuzz.drw";
    fuzz::WriteFile(path, fuzz::Bytes(data, size));

    DrawingFile file;
    if (file.Open(path, DrawingFile::Mode::Read)) {
        DrawingHeader header;
        file.ReadHeader(header);
        DrawingEntity entity;
        for (std::int32_t n = file.RecordsOnFile(); n >= 1; --n) file.Read(n, entity);
        file.Close();
    }

    Drawing drawing;
    if (LoadDrawing(path, drawing).Ok) {
        for (std::int16_t option : {0, 1}) {
            const BindContext context{option, 2.5f};
            for (DrawingEntity entity : drawing.Entities) BindEntity(entity, context);
        }
    }

    BindContext context;
    context.DirectionOption = 0;
    Status failure;
    MatchDirectionOption(path, context, failure);
    return 0;
}
