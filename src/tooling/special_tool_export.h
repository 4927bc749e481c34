// The export of special-tool drawings: the library's special tools that can be exported, the
// copy of their drawings into a folder the user picks, each under the tool's name, and the
// machine's export location file that remembers the folder. The model holds what the dialog
// shows and runs its Ok; the Qt form mirrors it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "common/suite.h"
#include "platform/status.h"
#include "platform/ui.h"
#include "tooling/tool_library_state.h"

namespace tarnivex {

struct ExportableTool {
    std::string Name;         // trimmed
    std::int16_t Number = 0;  // the drawing is the tool base + Number
};

// The special tools of the library (tool base + "S", made empty when missing), in file order,
// that have a name, a first station and a drawing: the number the special-tool index gives the
// name, whose file exists. A name the index lacks has no drawing; an index that is there but
// damaged (cut short among them) fails, naming it.
Result<std::vector<ExportableTool>> ExportableTools(const std::string& toolBase);

// The destination of a folder: trimmed, ending in "/".
std::string ExportDestination(const std::string& folder);
// "Export "Hook"<LF>To "/media/floppy/" ?" for one tool, "Export 3 Tools<LF>To ... ?" for more.
std::string ExportQuestion(const std::vector<std::string>& names, const std::string& destination);
// "1 Tool Exported !", or the count and " Tools Exported !".
std::string ExportCountText(int copies);

struct ExportOutcome {
    int Copies = 0;
    // One line for each tool not exported: a name that cannot be a file name, or a failed copy
    // with its cause.
    std::vector<std::string> Problems;
};
// Copies each tool's drawing to destination + its name, replacing a file of that name whole: a
// failed copy leaves the old file as it was. Each tool is found by its name in the library as it
// is read under the turns of its index and special shape file, held to the last copy; one no
// longer there is a problem line saying the library changed. A name that is not one plain name component is
// not copied.
ExportOutcome ExportDrawings(const std::string& toolBase, const std::vector<ExportableTool>& tools,
                             const std::string& destination);

// The machine's export location file: its data prefix and "xtl".
std::string ExportLocationPath(const Suite& suite);
// Rewrites it whole: the destination, then "******".
Status WriteExportLocation(const Suite& suite, const std::string& destination);

// ---- The dialog ---------------------------------------------------------------------------

class SpecialToolExport {
public:
    SpecialToolExport(Suite& suite, ToolLibraryState& state, Ui& ui);

    // Form_Load: the export path on a ready drive (else the program's drive) and the list.
    void Load();

    enum class OkResult { Closed, NothingSelected, NotReady };
    // ExportOk_Click with the folder list's folder. Closed: the dialog closes (exported, or No
    // answered); NothingSelected: focus back on the list; NotReady: the destination's drive stayed
    // not ready, so the drive list is refreshed and nothing was written.
    OkResult Ok(const std::string& folder);

    // The drive list's choice of a drive root: true when it can be shown; false after "Drive Not
    // Ready !", and the lists go back to the folder shown before.
    bool DriveChosen(const std::string& root);

    std::vector<ExportableTool> Tools;  // ExportFileList with ExportNumbers
    std::vector<bool> Selected;

private:
    Suite& suite_;
    ToolLibraryState& state_;
    Ui& ui_;
};

}  // namespace tarnivex
