#include "frontend/editor_launch.h"

#include "common/text_format.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// The configured editor as an executable here: the name as given, else without ".exe".
// An editor named in "Editor.cfg" that is not installed here gives way to the desktop's default.
std::string InstalledEditor(const std::string& name) {
    if (name.empty()) return {};
    std::vector<std::string> candidates = {name};
    if (name.size() > 4 && EqualsIgnoreCase(name.substr(name.size() - 4), ".exe"))
        candidates.push_back(name.substr(0, name.size() - 4));
    return FindExecutable(candidates);
}

}  // namespace

std::string ConfiguredEditor(const std::string& programDirectory) {
    const std::string path = ResolveExisting(JoinPath(programDirectory, "Editor.cfg"));
    if (path.empty()) return {};
    const auto lines = ReadTextLines(path);
    if (!lines || lines->empty()) return {};
    const std::string line = TrimBlanks((*lines)[0]);
    return line.substr(0, line.find(' '));
}

const std::vector<std::string>& FallbackTextEditors() {
    static const std::vector<std::string> editors = {"gnome-text-editor", "gedit",  "kate",  "kwrite",
                                                     "mousepad",          "pluma",  "xed",   "featherpad",
                                                     "leafpad",           "geany"};
    return editors;
}

bool OpenInEditor(Ui& ui, const std::string& programDirectory, const std::string& file, bool wait, bool hide,
                  const std::function<void(bool visible)>& setWindowVisible) {
    const std::string path = TrimBlanks(file);
    std::string target = ResolveExisting(path);
    if (target.empty()) {
        target = path;
        (void)ReplaceFile(target, "");  // the editor then shows the missing file itself
    }

    std::string editor = InstalledEditor(ConfiguredEditor(programDirectory));
    if (!wait) {
        if (StartViewer(editor, target, programDirectory)) return true;
        Tell(ui, "Unable To Open \"" + target + "\" In A Text Editor !");
        return false;
    }

    if (editor.empty()) editor = FindExecutable(FallbackTextEditors());
    if (editor.empty()) {
        Tell(ui, "No Text Editor Found To Open \"" + target + "\" !");
        return false;
    }
    const bool hiding = hide && setWindowVisible;
    if (hiding) setWindowVisible(false);
    // Events keep flowing while the editor runs: the background receive must go on collecting
    // what a control sends meanwhile, or the port's small buffer overflows.
    const auto exit = RunAndPoll(ui, editor, {target}, programDirectory);
    if (hiding) setWindowVisible(true);
    ui.ProcessEvents();
    if (!exit) {
        Tell(ui, "Unable To Start \"" + editor + "\" !");
        return false;
    }
    return true;
}

}  // namespace tarnivex
