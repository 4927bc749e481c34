// The post run: job files in, "Progmain.prg" and "Progmain.rpt" out, copied beside the part's
// drawing under the program's name. Every stop shows its cause above "Program Aborted" and
// copies nothing to the job.
#pragma once

#include <array>
#include <cstring>
#include <fstream>
#include <memory>
#include <string>

#include "common/suite.h"
#include "platform/status.h"
#include "program/post/language/post_language.h"
#include "program/post/state/run_state.h"

namespace tarnivex {

class Ui;

// The NC program, the report, the subroutine file and the stage-subroutine file of a run.
class PostFileOutput : public NcOutput {
public:
    explicit PostFileOutput(const PostFileNames& names) : names_(names) {}
    void OpenMain();         // creates the NC program and the report
    void OpenProgram();      // creates the NC program alone (the formatting pass)
    void OpenSubroutines();  // creates the subroutine file
    void OpenStage();        // creates the stage-subroutine file
    void CloseStage();
    // Closes every open file; the first that could not be written whole, with its cause.
    Status CloseAll();
    void WriteLine(OutputChannel channel, const std::string& line) override;

private:
    // One output file. A line that fits in the room left in the buffer is copied there
    // straight, as the file buffer itself would copy it; anything else goes through the file
    // buffer's own writing. `failed`: the opening, a write or the closing fell short, for the
    // system's reason `error` (0: none known).
    class File : public std::filebuf {
    public:
        bool Put(const char* text, std::size_t size) {
            if (size < kDirectBelow && static_cast<std::size_t>(epptr() - pptr()) > size) {
                std::memcpy(pptr(), text, size);
                pbump(static_cast<int>(size));
                return true;
            }
            return sputn(text, static_cast<std::streamsize>(size)) == static_cast<std::streamsize>(size);
        }
        // The line and its CR LF straight into the buffer when both fit there, as the two puts
        // would copy them; false, with nothing written, when not. A buffer with room is that of
        // an open file: closing it leaves no room.
        bool PutLine(const char* text, std::size_t size) {
            if (size >= kDirectBelow || static_cast<std::size_t>(epptr() - pptr()) <= size + 2) return false;
            char* const to = pptr();
            std::memcpy(to, text, size);
            to[size] = '\r';
            to[size + 1] = '\n';
            pbump(static_cast<int>(size + 2));
            return true;
        }
        // Marks the file failed; the first failure's reason is the one kept.
        void Fail(int cause) {
            if (!failed) error = cause;
            failed = true;
        }
        Status Failure(const std::string& path) const {
            return error != 0 ? Status::SystemFailure(path, "cannot be written", error)
                              : Status::Failure(path, "cannot be written");
        }
        bool failed = false;
        int error = 0;
        // An existing file written over where it stands, to be cut to what was written where
        // it held more before.
        bool inPlace = false;
        std::int64_t sizeBefore = 0;

    private:
        // From this size on, the file buffer writes a text past its buffer.
        static constexpr std::size_t kDirectBelow = 1024;
    };

    static constexpr std::streamsize kBufferSize = 1 << 16;
    File& Stream(OutputChannel channel);
    // `which`: the file's buffer, in the order of the files below.
    void Open(File& file, std::size_t which, const std::string& path, std::ios::openmode mode);
    // Opens a file from its start: an existing one is written over where it stands.
    void OpenInPlace(File& file, std::size_t which, const std::string& path);
    // Closes a file; one written in place is cut to what was written.
    static void Close(File& file, const std::string& path);
    // Stops the run on the file's failure.
    [[noreturn]] static void Stop(const File& file, const std::string& path);
    const PostFileNames& names_;
    // Declared before the files, so that they outlive them.
    std::array<std::unique_ptr<char[]>, 4> buffers_;
    File program_, report_, subroutines_, secondary_;
};

// The whole run, from the tool count to the copies in the job directory, for a suite that has
// been started with its machine and the "Default" material loaded. 0 when the program was
// written and copied; 1 after a stop (its message shown, title "Post Processor").
int RunPost(Suite& suite, Ui& ui, PostRun& run);

// The material services of the standard program: the common default-material loader and the
// material-file reader in the form the tool library and the post processor share.
PostServices StandardPostServices();

// The program: start-up of the suite, then the run. The exit status of Brevlon.
int BrevlonMain(Suite& suite, Ui& ui);

// Shows a stop: the cause, a blank line, "Program Aborted".
void ShowPostAbort(Ui& ui, const std::string& cause);

}  // namespace tarnivex
