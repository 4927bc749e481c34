// A drawing's preview bitmap, the side file ".bmp" that the job dialog shows beside the drawing:
// the sheet and every entity drawn in its place, bound first as the generator binds it: hits as
// their tools' outlines, patterns hit by hit, a custom shape as its drawing in the machine's
// shape library, a multipart call's placements as its part's entities, tool by tool. The sample
// installation's previews are made with it (scripts/sample-previews).
#pragma once

#include <string>

#include <QImage>

#include "platform/status.h"

namespace tarnivex::test {

// The job dialog's preview box: 6060 x 4500 twips.
inline constexpr int kPreviewWidth = 404;
inline constexpr int kPreviewHeight = 300;

// Where a drawing's references lead: the machine's job folder, against which part names are
// read ("Tarnivex\\Bracket"), and the machine's shape library folder.
struct PreviewFolders {
    std::string Jobs;    // ending in "/"
    std::string Shapes;  // ending in "/"
};
// The folders of a drawing that lies in a job directory of an installation's tree: the job
// directory's parent, and "Shapes/<machine>/" of the data folder beside the job root.
PreviewFolders FoldersOfJobDrawing(const std::string& path);

// The preview of the drawing at `path`; a drawing that cannot be read fails, naming it. A part
// or a custom shape that cannot be read is left out.
Result<QImage> DrawingPreview(const std::string& path, const PreviewFolders& folders = {});
// Its bytes as a BMP file of one bit a pixel.
Result<std::string> DrawingPreviewBitmap(const std::string& path, const PreviewFolders& folders = {});

}  // namespace tarnivex::test
