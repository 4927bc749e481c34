#include "common/files/editor_launch.h"

#include <chrono>
#include <optional>
#include <thread>
#include <utility>

#include "common/text_format.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

constexpr const char* kDesktopOpener = "xdg-open";
// The desktop's opener hands the file on and ends, or (on a desktop it does not know) runs the
// editor itself until the user closes it. A failure shows in its exit status within moments.
constexpr auto kOpenerCheck = std::chrono::milliseconds(3000);

// The configured editor as an executable here: the name as given, else without ".exe".
std::string InstalledEditor(const std::string& name) {
    if (name.empty()) return {};
    std::vector<std::string> candidates = {name};
    if (name.size() > 4 && EqualsIgnoreCase(name.substr(name.size() - 4), ".exe"))
        candidates.push_back(name.substr(0, name.size() - 4));
    return FindExecutable(candidates);
}

// The first usual editor on PATH: its name and where it was found; empty when none is there.
struct FoundEditor {
    std::string Name;
    std::string Path;
};
FoundEditor FirstUsualEditor() {
    for (const std::string& name : FallbackTextEditors()) {
        const std::string path = FindExecutable({name});
        if (!path.empty()) return {name, path};
    }
    return {};
}

std::string UsualEditorNames() {
    std::string names;
    for (const std::string& name : FallbackTextEditors()) names += (names.empty() ? "" : ", ") + name;
    return names;
}

// What to do about an editor that does not start: where it is named, and what that line holds
// now, so that the user can see what the suite tried.
std::string EditorSettingsHelp(const std::string& programDirectory) {
    const std::string existing = ResolveExisting(JoinPath(programDirectory, "Editor.cfg"));
    std::string holds;
    if (existing.empty()) {
        holds = "it is not there";
    } else if (const auto lines = ReadTextLines(existing); !lines) {
        holds = "it cannot be read";
    } else if (lines->empty() || TrimBlanks((*lines)[0]).empty()) {
        holds = "its first line is empty";
    } else {
        holds = "its first line is \"" + TrimBlanks((*lines)[0]) + "\"";
    }
    return "\"Editor.cfg\" in " + programDirectory +
           " names the text editor on its first line (a program, then options that are not used); " + holds +
           ".\nName an installed editor there: Setup > Edit Data Files > Text Editor in the front end.";
}

std::string NoEditorText(const std::string& programDirectory, const std::string& target,
                         const std::string& configured) {
    std::string text = "No Text Editor Found To Open \"" + target + "\" !\n";
    if (!configured.empty()) text += "\"" + configured + "\" is not installed, and none of these is on the PATH: ";
    else text += "None of these is on the PATH: ";
    return text + UsualEditorNames() + "\n\n" + EditorSettingsHelp(programDirectory);
}

// What the desktop opener's exit status means (its manual's list).
std::string OpenerExitMeaning(int code) {
    switch (code) {
        case 1: return "error in the command line";
        case 2: return "the file does not exist";
        case 3: return "a program it needs is not installed";
        case 4: return "the action failed";
        default: return "it ended with status " + std::to_string(code);
    }
}

// Why the desktop's opener that ended did not open the file; "" when it did.
std::string OpenerFailure(const std::string& opener, const ProcessEnd& end) {
    if (!end.Failed()) return {};
    if (end.Signal != 0) return opener + " " + end.Text();
    return opener + ": " + OpenerExitMeaning(end.Status) + " (exit status " + std::to_string(end.Status) + ")";
}

// The desktop's opener on the file, after a moment's wait for its verdict.
struct DesktopOpen {
    std::string Failure;                 // why it did not open the file; "" when it did or is at it
    std::optional<ChildProcess> AtWork;  // the opener, still running
};

DesktopOpen OpenWithDesktop(Ui& ui, const std::string& opener, const std::string& target,
                            const std::string& workingDirectory) {
    auto child = StartProcess(opener, {target}, workingDirectory);
    if (!child) return {child.Failure().Text(), std::nullopt};
    const auto deadline = std::chrono::steady_clock::now() + kOpenerCheck;
    while (child->Running() && std::chrono::steady_clock::now() < deadline) ui.WaitForEvents(20);
    if (child->Running()) return {"", std::move(*child)};
    return {OpenerFailure(opener, child->End()), std::nullopt};
}

// Reaps an opener that nobody watches, whenever it ends.
void ReapWhenEnded(ChildProcess child) {
    std::thread([child = std::move(child)]() mutable { child.Wait(); }).detach();
}

// A file made empty for the editor, taken away again when no editor got it.
class FileForEditor {
public:
    explicit FileForEditor(const std::string& path) {
        path_ = ResolveExisting(path);
        if (path_.empty()) path_ = path;
    }
    const std::string& Path() const { return path_; }
    bool Made() const { return made_; }
    Status Make() {
        if (FileExists(path_)) return Status::Success();
        made_ = true;
        return ReplaceFile(path_, "");
    }
    void Undo() {
        if (made_) (void)RemoveFile(path_);
        made_ = false;
    }

private:
    std::string path_;
    bool made_ = false;
};

enum class Opened { Yes, NotStarted, EndedWithError };

// The message of an editor that did not start: the reason, then where the editor is named.
void TellNotStarted(Ui& ui, const std::string& programDirectory, const std::string& file, const std::string& reason) {
    Tell(ui, "Unable To Start The Text Editor For \"" + file + "\" !\n" + reason + "\n\n" +
                 EditorSettingsHelp(programDirectory));
}

Opened CannotStart(Ui& ui, const std::string& programDirectory, FileForEditor& file, const std::string& reason) {
    file.Undo();
    TellNotStarted(ui, programDirectory, file.Path(), reason);
    return Opened::NotStarted;
}

// The file for the editor could not be made: no editor is to blame.
Opened FileNotMade(Ui& ui, FileForEditor& file, const Status& made) {
    file.Undo();
    Tell(ui, "Unable To Start The Text Editor For \"" + file.Path() + "\" !\n" + made.Text());
    return Opened::NotStarted;
}

Opened Open(Ui& ui, const std::string& programDirectory, const std::string& file, bool wait, bool hide,
            const std::function<void(bool visible)>& setWindowVisible, const KeepOpener& keep);

}  // namespace

LateOpener::LateOpener(ChildProcess child, std::string opener, std::string file, std::string programDirectory,
                       bool fileMade)
    : child_(std::move(child)), opener_(std::move(opener)), file_(std::move(file)),
      programDirectory_(std::move(programDirectory)), fileMade_(fileMade) {}

bool LateOpener::Watch(Ui& ui) {
    if (ended_) return false;
    if (child_.Running()) return true;
    ended_ = true;
    const std::string failure = OpenerFailure(opener_, child_.End());
    if (failure.empty()) return false;
    // Nothing opened it: an empty file made for the editor would only look like a lost program.
    if (fileMade_ && FileSize(file_) == 0) (void)RemoveFile(file_);
    TellNotStarted(ui, programDirectory_, file_, failure);
    return false;
}

std::string ConfiguredEditor(const std::string& programDirectory) {
    const std::string path = ResolveExisting(JoinPath(programDirectory, "Editor.cfg"));
    if (path.empty()) return {};
    const auto lines = ReadTextLines(path);
    if (!lines || lines->empty()) return {};
    const std::string line = TrimBlanks((*lines)[0]);
    return line.substr(0, line.find(' '));
}

const std::vector<std::string>& FallbackTextEditors() {
    static const std::vector<std::string> editors = {"gnome-text-editor", "gedit",    "kate",    "kwrite",
                                                     "mousepad",          "pluma",    "xed",     "featherpad",
                                                     "l3afpad",           "leafpad",  "geany",   "xedit"};
    return editors;
}

bool OpenInEditor(Ui& ui, const std::string& programDirectory, const std::string& file, bool wait, bool hide,
                  const std::function<void(bool visible)>& setWindowVisible, const KeepOpener& keep) {
    return Open(ui, programDirectory, file, wait, hide, setWindowVisible, keep) == Opened::Yes;
}

namespace {

Opened Open(Ui& ui, const std::string& programDirectory, const std::string& file, bool wait, bool hide,
            const std::function<void(bool visible)>& setWindowVisible, const KeepOpener& keep) {
    FileForEditor target(TrimBlanks(file));
    const std::string configured = ConfiguredEditor(programDirectory);
    std::string editor = InstalledEditor(configured);

    if (!wait) {
        std::string openerFailure;
        if (editor.empty()) {
            const std::string opener = FindExecutable({kDesktopOpener});
            if (!opener.empty()) {
                if (Status made = target.Make(); !made) return FileNotMade(ui, target, made);
                DesktopOpen open = OpenWithDesktop(ui, opener, target.Path(), programDirectory);
                if (open.AtWork) {
                    // Still at it: it may yet fail, and it must be reaped when it ends.
                    if (keep) keep(LateOpener(std::move(*open.AtWork), opener, target.Path(), programDirectory,
                                              target.Made()));
                    else ReapWhenEnded(std::move(*open.AtWork));
                    return Opened::Yes;
                }
                openerFailure = open.Failure;
                if (openerFailure.empty()) return Opened::Yes;
            }
            editor = FirstUsualEditor().Path;
            if (editor.empty()) {
                if (!openerFailure.empty()) return CannotStart(ui, programDirectory, target, openerFailure);
                target.Undo();
                Tell(ui, NoEditorText(programDirectory, target.Path(), configured));
                return Opened::NotStarted;
            }
        }
        if (Status made = target.Make(); !made) return FileNotMade(ui, target, made);
        if (Status started = StartViewer(editor, target.Path(), programDirectory); !started)
            return CannotStart(ui, programDirectory, target, started.Text());
        return Opened::Yes;
    }

    // A waiting start needs an editor that lasts as long as the editing: never the opener.
    if (editor.empty()) editor = FirstUsualEditor().Path;
    if (editor.empty()) {
        Tell(ui, NoEditorText(programDirectory, target.Path(), configured));
        return Opened::NotStarted;
    }
    if (Status made = target.Make(); !made) return FileNotMade(ui, target, made);
    const bool hiding = hide && setWindowVisible;
    if (hiding) setWindowVisible(false);
    // Events keep flowing while the editor runs: the background receive must go on collecting
    // what a control sends meanwhile, or the port's small buffer overflows.
    const auto exit = RunAndPoll(ui, editor, {target.Path()}, programDirectory);
    if (hiding) setWindowVisible(true);
    ui.ProcessEvents();
    if (!exit) return CannotStart(ui, programDirectory, target, exit.Failure().Text());
    if (*exit != 0) {
        // It ran: whatever it saved stays.
        Tell(ui, "The Text Editor Ended With An Error !\n\n" + editor + " \"" + target.Path() +
                     "\": exit status " + std::to_string(*exit));
        return Opened::EndedWithError;
    }
    return Opened::Yes;
}

}  // namespace

bool EditEditorSettings(Ui& ui, const std::string& programDirectory, bool hide,
                        const std::function<void(bool visible)>& setWindowVisible) {
    const std::string settings = JoinPath(programDirectory, "Editor.cfg");
    if (InstalledEditor(ConfiguredEditor(programDirectory)).empty()) {
        const FoundEditor found = FirstUsualEditor();
        if (found.Name.empty()) {
            Tell(ui, "No Text Editor Found !\n\nNone of these is on the PATH: " + UsualEditorNames() +
                         "\n\nInstall one of them, or name an installed editor (a name on the PATH or a whole "
                         "path) on the first line of \"Editor.cfg\" in the program folder " +
                         programDirectory + "; then choose Text Editor again.");
            return false;
        }
        // Only an editor that is there is written, in place of a line that names none; the file
        // is put back as it was when the editor does not start after all.
        const std::string existing = ResolveExisting(settings);
        const std::string path = existing.empty() ? settings : existing;
        std::optional<std::string> before;
        if (!existing.empty()) before = ReadFileBytes(existing).value_or(std::string{});
        std::vector<std::string> lines;
        if (!existing.empty()) lines = ReadTextLines(existing).value_or(std::vector<std::string>{});
        if (lines.empty()) lines.emplace_back();
        lines[0] = found.Name;
        if (Status written = WriteTextLines(path, lines); !written) {
            Tell(ui, "Editor.cfg Cannot Be Written !\n\n" + written.Text());
            return false;
        }
        const Opened opened = Open(ui, programDirectory, path, true, hide, setWindowVisible, {});
        if (opened == Opened::NotStarted) {
            if (before) (void)ReplaceFile(path, *before);
            else (void)RemoveFile(path);
        }
        return opened == Opened::Yes;
    }
    return OpenInEditor(ui, programDirectory, settings, true, hide, setWindowVisible);
}

}  // namespace tarnivex
