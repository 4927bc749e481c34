// Starting the suite's programs and outside programs. Children get no arguments (the suite
// passes every request in a file) and run with a given current folder.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/status.h"

namespace tarnivex {

class Ui;

// What a name such as "Tarniprg.exe" finds in a folder: the file of that name, or without ".exe"
// (letter case ignored). An executable one is preferred; a plain file that cannot be executed is
// still found, so that the user can be told it is there. Path is "" when there is neither.
struct FoundProgram {
    std::string Path;
    bool Runnable = false;
    bool Missing() const { return Path.empty(); }
};
FoundProgram FindProgram(const std::string& directory, const std::string& exeName);

// Path of the executable for such a name, "" when there is none that can be executed.
std::string ProgramPath(const std::string& directory, const std::string& exeName);
inline bool ProgramExists(const std::string& directory, const std::string& exeName) {
    return !ProgramPath(directory, exeName).empty();
}

// How a child ended: the status it exited with, or the signal that stopped it.
struct ProcessEnd {
    int Status = 0;  // when it exited
    int Signal = 0;  // 0 when it exited
    bool Failed() const { return Signal != 0 || Status != 0; }
    // "ended with status 3", "was stopped by signal 9 (Killed)".
    std::string Text() const;
    bool operator==(const ProcessEnd&) const = default;
};

// A started child. Polling never blocks.
class ChildProcess {
public:
    ChildProcess() = default;
    explicit ChildProcess(int pid) : pid_(pid) {}
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;
    ~ChildProcess();  // a child still running is left running, its end reaped later

    bool Valid() const { return pid_ > 0; }
    int Pid() const { return pid_; }
    // True while the child runs; once it ended, its exit status is kept.
    bool Running();
    // Exit code after the end (128 + signal for a killed child), -1 while running.
    int ExitCode() const { return exitCode_; }
    // How it ended, once it has.
    const ProcessEnd& End() const { return end_; }
    // Blocks until the child ends.
    int Wait();

private:
    void Ended(int waitStatus);

    int pid_ = -1;
    bool ended_ = false;
    int exitCode_ = -1;
    ProcessEnd end_;
};

// Whether a child outlives the program that started it. A job road's children work on the
// job's files under the road's lock, which goes with the road: one that ran on after its road
// was killed would write into the next job's files, or take the lock for itself.
enum class ChildLifetime { Independent, EndsWithStarter };

// Starts `program` with `arguments` (no shell) in `workingDirectory`. The failure names the
// program and the system's reason (a missing program, a folder that cannot be entered). A child
// that EndsWithStarter runs in a process group of its own under a small keeper (the process the
// ChildProcess names, which ends as the program ends, status or signal): when the starting
// thread ends, however it ends, the keeper kills the whole group, the program and whatever it
// started itself; a program whose keeper ends is killed by the system. It never runs when the
// starter has already ended.
Result<ChildProcess> StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& workingDirectory,
                                  ChildLifetime lifetime = ChildLifetime::Independent);

// Starts a suite program with no arguments and waits for its end while events keep flowing
// (the launcher's poll). Returns the exit code, or why it did not start.
Result<int> RunAndPoll(Ui& ui, const std::string& program, const std::string& workingDirectory);
// The same for an outside program given its arguments (no shell).
Result<int> RunAndPoll(Ui& ui, const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory);

// Starts a command and blocks until it ends, without processing events (shell and wait), and
// says how it ended. When the process cannot be started the caller goes on at once: nullopt.
std::optional<ProcessEnd> ShellAndWait(Ui& ui, const std::string& program,
                                const std::vector<std::string>& arguments,
                                const std::string& workingDirectory,
                                ChildLifetime lifetime = ChildLifetime::Independent);

// Opens a document in an outside program, without waiting: `viewer` with the file as its own
// argument, or the desktop's default opener (xdg-open) when `viewer` is empty.
bool OpenDocument(const std::string& viewer, const std::string& file);
// The same, in `workingDirectory` (the caller's own when empty); a viewer that cannot be
// started comes back with the system's reason.
Status StartViewer(const std::string& viewer, const std::string& file, const std::string& workingDirectory);

// First of `candidates` found on PATH (or as an absolute path), "" when none.
std::string FindExecutable(const std::vector<std::string>& candidates);

// ---- The process table ----

// This process's number.
int CurrentProcess();
// A process of that number runs (perhaps under another user). One that has ended runs no more,
// whether its parent has reaped it or not.
bool ProcessRuns(int process);
// When the process started (clock ticks since boot), 0 when the system does not say: with its
// number it names the process even once the number has been given to another.
unsigned long long ProcessStartTime(int process);
// The process that started it; 0 when the system does not say.
int ParentProcess(int process);
// The name the system gives the process (its program's file name, cut to 15 characters); ""
// when it does not say.
std::string ProcessName(int process);
// How a waiting program names the one it waits for: "<name> (process <n>)", or "Another
// Program" where the name is not known; one on another computer (`computer`, its mark)
// "<name> (process <n> on <host name>)".
std::string HolderText(const std::string& name, int process);
std::string HolderText(const std::string& name, int process, const std::string& computer);

// Who this process is, as the locks and notes it writes name it: its computer, its number and
// its start. A process number means something only on its own computer. The computer is known by
// its machine id, which a new host name keeps; the host name is what the user is told.
struct ProcessIdentity {
    std::string Computer;  // the host name
    int Process = 0;
    unsigned long long Started = 0;
    std::string MachineId;  // "" where the system keeps none: the host name alone names it then
};
ProcessIdentity OwnIdentity();
// The computer as a lock or a note names it: the machine id and the host name ("<id> <host>"),
// or the host name alone where there is no machine id.
std::string ComputerMark(const ProcessIdentity& identity);
// The host name a computer's mark names, for the user's texts.
std::string ComputerName(const std::string& mark);
// Whether a computer that a lock or a note names (its mark) is this one: by the machine id where
// both have one, else by the host name; "" (written before locks and notes named their
// computer) counts as this one.
bool IsThisComputer(const std::string& mark);
// Test seam, set by no program: this process names itself as `identity` (a process of another
// computer, say), or again as it is (nullopt).
void SetOwnIdentity(std::optional<ProcessIdentity> identity);
// The process of that number and start time (0: not compared) is this one, or one up the line
// of parents that started it, directly or through others.
bool IsThisProcessOrAncestor(int process, unsigned long long started);

}  // namespace tarnivex
