// Writes the preview bitmap of a drawing of a job directory (its parts and custom shapes read from
// the installation's tree around it):  tarnivex_preview_bitmap DRAWING.drw PREVIEW.bmp
#include <iostream>

#include "drawing_preview.h"
#include "platform/files.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " DRAWING.drw PREVIEW.bmp" << std::endl;
        return 2;
    }
    const auto bitmap = tarnivex::test::DrawingPreviewBitmap(argv[1], tarnivex::test::FoldersOfJobDrawing(argv[1]));
    if (!bitmap) {
        std::cerr << argv[0] << ": " << bitmap.Failure().Text() << std::endl;
        return 1;
    }
    if (const tarnivex::Status written = tarnivex::ReplaceFile(argv[2], *bitmap); !written) {
        std::cerr << argv[0] << ": " << written.Text() << std::endl;
        return 1;
    }
    return 0;
}
