// Opening a text file in the configured text editor, optionally waiting for it.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace tarnivex {

class Ui;

// The editor program that "Editor.cfg" in the program folder names: line 1 up to its first
// blank (what follows is not used). "" when the file is missing or its first line is empty.
std::string ConfiguredEditor(const std::string& programDirectory);

// Text editors tried, in order, when a waiting start needs a real editor and none is
// configured (the desktop's opener returns before the user has finished).
const std::vector<std::string>& FallbackTextEditors();

// Opens `file` (created empty when missing) in the editor, the file being its own argument
// (no shell), with the program folder as current folder. With `wait`, the calling window is
// hidden meanwhile when `hide` is set (through `setWindowVisible`, which may be empty) and the
// call returns when the editor has ended, events flowing meanwhile. A configured editor that
// is not installed gives way to the desktop's default. False, after a message, when no editor
// could be started.
bool OpenInEditor(Ui& ui, const std::string& programDirectory, const std::string& file, bool wait, bool hide,
                  const std::function<void(bool visible)>& setWindowVisible);

}  // namespace tarnivex
