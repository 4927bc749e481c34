// Opening a text file in the configured text editor, optionally waiting for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "platform/process.h"

namespace tarnivex {

class Ui;

// The desktop's opener still at work when the editor's start was judged: it runs the editor
// itself until the user closes it, or it hands the file on or fails later. Watched until it has
// ended: a failure, however late, is told, and the process is reaped.
class LateOpener {
public:
    LateOpener(ChildProcess child, std::string opener, std::string file, std::string programDirectory,
               bool fileMade);

    // True while the opener runs. Once it has ended it is reaped; a failure is told (and an empty
    // file made for the editor taken away again), and false is returned from then on.
    bool Watch(Ui& ui);
    int Pid() const { return child_.Pid(); }

private:
    ChildProcess child_;
    std::string opener_;
    std::string file_;
    std::string programDirectory_;
    bool fileMade_ = false;
    bool ended_ = false;
};

// Takes an opener still at work, to call its Watch until it gives false. Without one, the opener
// is only reaped when it ends, and nothing is told.
using KeepOpener = std::function<void(LateOpener opener)>;

// The editor program that "Editor.cfg" in the program folder names: line 1 up to its first
// blank (what follows is not used). "" when the file is missing or its first line is empty.
std::string ConfiguredEditor(const std::string& programDirectory);

// The usual text editors of a Linux desktop, in the order they are looked for on PATH when
// "Editor.cfg" names no installed editor and the desktop's opener cannot serve.
const std::vector<std::string>& FallbackTextEditors();

// Opens `file` in the editor, the file being its own argument (no shell), with the program
// folder as current folder; a missing file is created empty first. With `wait`, the calling
// window is hidden meanwhile when `hide` is set (through `setWindowVisible`, which may be empty)
// and the call returns when the editor has ended, events flowing meanwhile.
// The editor: the one "Editor.cfg" names where it is installed; otherwise, without `wait`, the
// desktop's opener (xdg-open), whose outcome is awaited for a moment because its start says
// nothing; else the first usual editor on PATH. When no editor can be started, a message names
// the command and the reason, nothing is written (a file created for the editor is removed
// again) and the result is false. An opener still at work after that moment goes to `keep`.
bool OpenInEditor(Ui& ui, const std::string& programDirectory, const std::string& file, bool wait, bool hide,
                  const std::function<void(bool visible)>& setWindowVisible, const KeepOpener& keep = {});

// The set-up entry "Text Editor": "Editor.cfg" opened in the editor as every data file is.
// When it names no installed editor, the first usual editor on PATH is written as its line 1
// first (the lines after it kept); when there is none, a message lists the editors looked for
// and nothing is written.
bool EditEditorSettings(Ui& ui, const std::string& programDirectory, bool hide,
                        const std::function<void(bool visible)>& setWindowVisible);

}  // namespace tarnivex
