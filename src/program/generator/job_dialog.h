// The rules of the job dialog ("Create CNC Program"): what its preview shows and when Ok
// accepts a job. The form applies them.
#pragma once

#include <string>
#include <string_view>

#include "common/file_lists.h"
#include "common/nc_text.h"
#include "common/suite.h"
#include "program/generator/generator.h"

namespace tarnivex {

class Ui;

// What the preview shows for a drawing of the current job directory.
struct DrawingPreview {
    bool Shown = false;      // false: the preview is cleared
    std::string Name;        // PreviewLabel(1)
    std::string Size;        // PreviewLabel(2): "  2500 x 1250 "
    std::string BitmapPath;  // the drawing's bitmap side file, empty when it has none
};

// Sheet size text of a drawing header: two blanks, X, " x ", Y, one blank (each taken to two
// decimals, written plainly).
std::string PreviewSizeText(float sheetX, float sheetY);

DrawingPreview PreviewOf(const Suite& suite, const std::string& listedName);

// The reason line of "Invalid Job Name !" for a drawing (or its job directory) whose name the
// job road cannot carry, "" when it can. The later programs read "Program.pth" item by item, so
// a comma or a double quote would send their output elsewhere; the name and the job directory
// stand in the NC program's comments, which "(", ")", "%", a control character or a byte a
// 7-bit line cannot carry would break, and in its first block, which stays short; nor may the
// name read as a path.
std::string JobNameRefusal(const Suite& suite, const std::string& programName);

// What a drawing's or job directory's name may not hold, "Commas" and "Double Quotes" among it.
inline constexpr std::string_view kJobNameTextRule =
    "\"(\", \")\", \"%\", Commas, Double Quotes, Control Characters And Non-ASCII Characters (Such As Accented "
    "Letters) Are Not Allowed.";

// The reason line for a drawing whose name has blanks at an end.
inline constexpr std::string_view kBlankEndsRule = "Blanks At Either End Of The Name Are Not Allowed.";

// Whether the current job directory holds a drawing whose name, trimmed, is `name` but has
// blanks at an end: the list shows it as `name`, which no drawing is called.
bool DrawingWithBlankEnds(const Suite& suite, const std::string& name);

// Ok of the job dialog with the entry selected in the drawing list (empty: none). True when the
// job is accepted (program name and job path stem set) and the dialog unloads; false when it
// stays open, its message shown, the focus to be put on the drawing list, and no program name
// or job path stem set.
bool AcceptJob(Suite& suite, Generator& generator, Ui& ui, const std::string& selectedName);

// The search dialog's answer to the job dialog: the name of the drawing to select and accept,
// "" when nothing was picked. A pick in another job directory makes that directory the current
// one first (the suite configuration is rewritten); when that fails the failure is shown and
// the pick is not taken.
std::string TakeSearchPick(Suite& suite, Ui& ui, const SearchResult& result);

}  // namespace tarnivex
