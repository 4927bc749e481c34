#include "platform/process.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <mutex>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {
bool IsExecutableFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool IsPlainFile(const std::string& path) {
    struct stat st {};
    return !path.empty() && ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

int DecodeStatus(int status) {
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return -1;
}
}  // namespace

FoundProgram FindProgram(const std::string& directory, const std::string& exeName) {
    std::vector<std::string> names = {exeName};
    if (exeName.size() > 4 && EqualsIgnoreCase(exeName.substr(exeName.size() - 4), ".exe"))
        names.push_back(exeName.substr(0, exeName.size() - 4));
    FoundProgram found;
    for (const std::string& name : names) {
        const std::string path = ResolveExisting(JoinPath(directory, name));
        if (IsExecutableFile(path)) return {path, true};
        if (found.Path.empty() && IsPlainFile(path)) found.Path = path;
    }
    return found;
}

std::string ProgramPath(const std::string& directory, const std::string& exeName) {
    const FoundProgram found = FindProgram(directory, exeName);
    return found.Runnable ? found.Path : std::string();
}

std::string ProcessEnd::Text() const {
    if (Signal == 0) return "ended with status " + std::to_string(Status);
    const char* name = ::strsignal(Signal);
    return "was stopped by signal " + std::to_string(Signal) + (name ? " (" + std::string(name) + ")" : std::string());
}

void ChildProcess::Ended(int waitStatus) {
    ended_ = true;
    exitCode_ = DecodeStatus(waitStatus);
    end_ = {};
    if (WIFEXITED(waitStatus)) end_.Status = WEXITSTATUS(waitStatus);
    else if (WIFSIGNALED(waitStatus)) end_.Signal = WTERMSIG(waitStatus);
}

ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(other.pid_), ended_(other.ended_), exitCode_(other.exitCode_), end_(other.end_) {
    other.pid_ = -1;
}

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        pid_ = other.pid_;
        ended_ = other.ended_;
        exitCode_ = other.exitCode_;
        end_ = other.end_;
        other.pid_ = -1;
    }
    return *this;
}

ChildProcess::~ChildProcess() = default;

bool ChildProcess::Running() {
    if (pid_ <= 0 || ended_) return false;
    int status = 0;
    const pid_t r = ::waitpid(pid_, &status, WNOHANG);
    if (r == 0) return true;
    if (r == pid_) {
        Ended(status);
    } else {
        ended_ = true;
        exitCode_ = -1;
    }
    return false;
}

int ChildProcess::Wait() {
    if (pid_ <= 0) return -1;
    if (ended_) return exitCode_;
    int status = 0;
    pid_t r;
    do {
        r = ::waitpid(pid_, &status, 0);
    } while (r < 0 && errno == EINTR);
    if (r == pid_) {
        Ended(status);
    } else {
        ended_ = true;
        exitCode_ = -1;
    }
    return exitCode_;
}

namespace {

// What a started program needs after fork, built before it: after fork only async-signal-safe calls.
struct ExecPlan {
    std::vector<char*> argv;
    const char* program = nullptr;
    const char* directory = nullptr;
    bool searchPath = false;
    int report = -1;  // close-on-exec: the exec's failure goes back through it
};

// In a forked child: enters the folder and runs the program; on failure tells why and ends.
[[noreturn]] void ExecOrReport(const ExecPlan& plan) {
    if (plan.directory && ::chdir(plan.directory) != 0) {
        const int e = errno;
        (void)!::write(plan.report, &e, sizeof e);
        ::_exit(127);
    }
    if (plan.searchPath) ::execvp(plan.program, plan.argv.data());
    else ::execv(plan.program, plan.argv.data());
    const int e = errno;
    (void)!::write(plan.report, &e, sizeof e);
    ::_exit(127);
}

[[noreturn]] void ReportAndEnd(int report) {
    const int e = errno;
    (void)!::write(report, &e, sizeof e);
    ::_exit(127);
}

// The keeper's signal that its starter has ended: it ends its whole group, the program and
// whatever the program started (a wrapper script's program, say), at once.
constexpr int kStarterEnded = SIGTERM;
extern "C" void EndTheGroup(int) { ::kill(0, SIGKILL); }

// In a forked child: the keeper of a program that ends with its starter. A program killed by the
// system when its starter ends (its parent-death signal) would leave what it started itself
// running; so the keeper, a group of its own, starts the program in that group, ends the whole
// group when the starter ends, and otherwise ends as the program ended, so that the starter
// sees the program's own end.
[[noreturn]] void KeepProgram(const ExecPlan& plan, pid_t starter) {
    sigset_t before;
    ::sigprocmask(SIG_SETMASK, nullptr, &before);
    struct sigaction ended {};
    ended.sa_handler = EndTheGroup;
    ::sigemptyset(&ended.sa_mask);
    if (::setpgid(0, 0) != 0 || ::sigaction(kStarterEnded, &ended, nullptr) != 0) ReportAndEnd(plan.report);
    sigset_t unblock;
    ::sigemptyset(&unblock);
    ::sigaddset(&unblock, kStarterEnded);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    if (::prctl(PR_SET_PDEATHSIG, kStarterEnded) != 0) ReportAndEnd(plan.report);
    // A starter that ended before this was set is no longer the parent: nothing is started.
    if (::getppid() != starter) ::_exit(127);
    const pid_t keeper = ::getpid();
    const pid_t program = ::fork();
    if (program < 0) ReportAndEnd(plan.report);
    if (program == 0) {
        ::signal(kStarterEnded, SIG_DFL);
        ::sigprocmask(SIG_SETMASK, &before, nullptr);
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0) ReportAndEnd(plan.report);
        if (::getppid() != keeper) ::_exit(127);
        ExecOrReport(plan);
    }
    // Only the program's copy is left open now: its exec closes it, or its failure comes through.
    ::close(plan.report);
    int status = 0;
    while (::waitpid(program, &status, 0) < 0) {
        if (errno != EINTR) ::_exit(127);
    }
    if (WIFEXITED(status)) ::_exit(WEXITSTATUS(status));
    const int signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
    if (signal > 0) {
        // Ended by the same signal, without a core of its own.
        const struct rlimit noCore {0, 0};
        ::setrlimit(RLIMIT_CORE, &noCore);
        ::signal(signal, SIG_DFL);
        sigset_t only;
        ::sigemptyset(&only);
        ::sigaddset(&only, signal);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::kill(keeper, signal);
    }
    ::_exit(128 + signal);
}

}  // namespace

Result<ChildProcess> StartProcess(const std::string& program, const std::vector<std::string>& arguments,
                                  const std::string& workingDirectory, ChildLifetime lifetime) {
    // A pipe with close-on-exec tells the parent whether exec succeeded.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Status::SystemFailure(program, "cannot be started", errno);
    ExecPlan plan;
    plan.argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : arguments) plan.argv.push_back(const_cast<char*>(a.c_str()));
    plan.argv.push_back(nullptr);
    plan.program = program.c_str();
    plan.directory = workingDirectory.empty() ? nullptr : workingDirectory.c_str();
    plan.searchPath = program.find('/') == std::string::npos;
    plan.report = fds[1];
    const pid_t starter = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        const int forkError = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return Status::SystemFailure(program, "cannot be started", forkError);
    }
    if (pid == 0) {
        ::close(fds[0]);
        if (lifetime == ChildLifetime::EndsWithStarter) KeepProgram(plan, starter);
        ExecOrReport(plan);
    }
    ::close(fds[1]);
    int childErrno = 0;
    ssize_t n;
    do {
        n = ::read(fds[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    if (n > 0) {
        int status = 0;
        ::waitpid(pid, &status, 0);
        return Status::SystemFailure(program, "cannot be started", childErrno);
    }
    return ChildProcess(pid);
}

Result<int> RunAndPoll(Ui& ui, const std::string& program, const std::string& workingDirectory) {
    return RunAndPoll(ui, program, {}, workingDirectory);
}

Result<int> RunAndPoll(Ui& ui, const std::string& program, const std::vector<std::string>& arguments,
                       const std::string& workingDirectory) {
    auto child = StartProcess(program, arguments, workingDirectory);
    if (!child) return child.Failure();
    while (child->Running()) ui.WaitForEvents(20);
    ui.ProcessEvents();
    return child->ExitCode();
}

std::optional<ProcessEnd> ShellAndWait(Ui& ui, const std::string& program,
                                       const std::vector<std::string>& arguments,
                                       const std::string& workingDirectory, ChildLifetime lifetime) {
    auto child = StartProcess(program, arguments, workingDirectory, lifetime);
    if (!child) return std::nullopt;
    ui.ProcessEvents();
    child->Wait();
    return child->End();
}

bool OpenDocument(const std::string& viewer, const std::string& file) { return StartViewer(viewer, file, {}).Ok; }

Status StartViewer(const std::string& viewer, const std::string& file, const std::string& workingDirectory) {
    std::string program = viewer.empty() ? std::string("xdg-open") : viewer;
    if (program.find('/') == std::string::npos) {
        const std::string found = FindExecutable({program});
        if (found.empty()) return Status::SystemFailure(program, "cannot be started", ENOENT);
        program = found;
    }
    char* argv[] = {const_cast<char*>(program.c_str()), const_cast<char*>(file.c_str()), nullptr};
    // The viewer's exec failure comes back through a close-on-exec pipe.
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return Status::SystemFailure(program, "cannot be started", errno);
    // Started through an intermediate child that ends at once, so the viewer is never our
    // zombie and nothing waits for it.
    const pid_t mid = ::fork();
    if (mid < 0) {
        const int forkError = errno;
        ::close(fds[0]);
        ::close(fds[1]);
        return Status::SystemFailure(program, "cannot be started", forkError);
    }
    if (mid == 0) {
        ::close(fds[0]);
        ::setsid();
        const pid_t viewerPid = ::fork();
        if (viewerPid == 0) {
            if (!workingDirectory.empty() && ::chdir(workingDirectory.c_str()) != 0) {
                const int e = errno;
                (void)!::write(fds[1], &e, sizeof e);
                ::_exit(127);
            }
            ::execv(argv[0], argv);
            const int e = errno;
            (void)!::write(fds[1], &e, sizeof e);
            ::_exit(127);
        }
        if (viewerPid < 0) {
            const int e = errno;
            (void)!::write(fds[1], &e, sizeof e);
        }
        ::_exit(viewerPid > 0 ? 0 : 1);
    }
    ::close(fds[1]);
    int status = 0;
    while (::waitpid(mid, &status, 0) < 0 && errno == EINTR) {
    }
    int childErrno = 0;
    ssize_t n;
    do {
        n = ::read(fds[0], &childErrno, sizeof childErrno);
    } while (n < 0 && errno == EINTR);
    ::close(fds[0]);
    if (n > 0) return Status::SystemFailure(program, "cannot be started", childErrno);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return Status::Failure(program, "cannot be started");
    return Status::Success();
}

std::string FindExecutable(const std::vector<std::string>& candidates) {
    const char* pathEnv = std::getenv("PATH");
    const std::string path = pathEnv ? pathEnv : "/usr/bin:/bin";
    for (const auto& c : candidates) {
        if (c.find('/') != std::string::npos) {
            if (IsExecutableFile(c)) return c;
            continue;
        }
        std::size_t start = 0;
        while (start <= path.size()) {
            const auto end = path.find(':', start);
            const std::string dir = path.substr(start, end == std::string::npos ? std::string::npos : end - start);
            const std::string full = JoinPath(dir.empty() ? "." : dir, c);
            if (IsExecutableFile(full)) return full;
            if (end == std::string::npos) break;
            start = end + 1;
        }
    }
    return {};
}

// ---- The process table ----

namespace {

// The fields of /proc/<n>/stat after the command in brackets (which may hold blanks), from the
// state on; empty when the system does not say.
std::vector<std::string> StatFields(int process) {
    std::vector<std::string> fields;
    if (process <= 0) return fields;
    const auto stat = ReadFileBytes("/proc/" + std::to_string(process) + "/stat");
    if (!stat) return fields;
    const std::size_t close = stat->rfind(')');
    if (close == std::string::npos) return fields;
    std::size_t at = close + 1;
    while (at < stat->size()) {
        while (at < stat->size() && (*stat)[at] == ' ') ++at;
        const std::size_t end = stat->find(' ', at);
        const std::size_t stop = end == std::string::npos ? stat->size() : end;
        if (stop > at) fields.push_back(stat->substr(at, stop - at));
        at = stop;
    }
    return fields;
}

}  // namespace

int CurrentProcess() { return static_cast<int>(::getpid()); }

bool ProcessRuns(int process) {
    if (process <= 0 || (::kill(process, 0) != 0 && errno != EPERM)) return false;
    // One that has ended but that its parent has not reaped yet still answers the signal test:
    // its state tells it apart ("Z", or "X" while it is being reaped).
    const auto fields = StatFields(process);
    return fields.empty() || (fields[0] != "Z" && fields[0] != "X");
}

unsigned long long ProcessStartTime(int process) {
    // State, parent, then 17 more fields before the start time.
    const auto fields = StatFields(process);
    return fields.size() > 19 ? std::strtoull(fields[19].c_str(), nullptr, 10) : 0;
}

int ParentProcess(int process) {
    const auto fields = StatFields(process);
    return fields.size() > 1 ? std::atoi(fields[1].c_str()) : 0;
}

std::string HolderText(const std::string& name, int process) {
    if (name.empty()) return "Another Program";
    return name + " (process " + std::to_string(process) + ")";
}

std::string HolderText(const std::string& name, int process, const std::string& computer) {
    if (IsThisComputer(computer)) return HolderText(name, process);
    return (name.empty() ? std::string("Another Program") : name) + " (process " + std::to_string(process) + " on " +
           ComputerName(computer) + ")";
}

namespace {

std::mutex identityGuard;
std::optional<ProcessIdentity>& GivenIdentity() {
    static std::optional<ProcessIdentity> given;
    return given;
}

std::string HostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || name[0] == '\0') return "localhost";
    return name;
}

constexpr std::size_t kMachineIdLength = 32;

bool IsMachineId(const std::string& text) {
    return text.size() == kMachineIdLength && text.find_first_not_of("0123456789abcdef") == std::string::npos;
}

// Written once when the system is installed and kept through a new host name; the second place
// is where older systems keep it.
std::string ReadMachineId() {
    for (const char* path : {"/etc/machine-id", "/var/lib/dbus/machine-id"}) {
        auto text = ReadFileBytes(path);
        if (!text) continue;
        while (!text->empty() && (text->back() == '\n' || text->back() == ' ')) text->pop_back();
        if (IsMachineId(*text)) return *text;
    }
    return {};
}

const std::string& MachineId() {
    static const std::string id = ReadMachineId();
    return id;
}

struct ComputerParts {
    std::string MachineId;
    std::string Host;
};

ComputerParts PartsOf(const std::string& mark) {
    if (mark.size() > kMachineIdLength && mark[kMachineIdLength] == ' ' && IsMachineId(mark.substr(0, kMachineIdLength)))
        return {mark.substr(0, kMachineIdLength), mark.substr(kMachineIdLength + 1)};
    return {{}, mark};
}

}  // namespace

ProcessIdentity OwnIdentity() {
    {
        const std::lock_guard<std::mutex> lock(identityGuard);
        if (GivenIdentity()) return *GivenIdentity();
    }
    const int self = CurrentProcess();
    return {HostName(), self, ProcessStartTime(self), MachineId()};
}

std::string ComputerMark(const ProcessIdentity& identity) {
    if (!IsMachineId(identity.MachineId)) return identity.Computer;
    return identity.MachineId + " " + identity.Computer;
}

std::string ComputerName(const std::string& mark) { return PartsOf(mark).Host; }

bool IsThisComputer(const std::string& mark) {
    if (mark.empty()) return true;
    const ProcessIdentity self = OwnIdentity();
    const ComputerParts named = PartsOf(mark);
    // A computer renamed since keeps its machine id; two of one host name are told apart by theirs.
    if (!named.MachineId.empty() && IsMachineId(self.MachineId)) return named.MachineId == self.MachineId;
    return named.Host == self.Computer;
}

void SetOwnIdentity(std::optional<ProcessIdentity> identity) {
    const std::lock_guard<std::mutex> lock(identityGuard);
    GivenIdentity() = std::move(identity);
}

std::string ProcessName(int process) {
    if (process <= 0) return {};
    auto name = ReadFileBytes("/proc/" + std::to_string(process) + "/comm");
    if (!name) return {};
    while (!name->empty() && (name->back() == '\n' || name->back() == '\r')) name->pop_back();
    return *name;
}

bool IsThisProcessOrAncestor(int process, unsigned long long started) {
    if (process <= 0) return false;
    int at = static_cast<int>(::getpid());
    // The line of parents ends at the first process (1) or where the system stops telling; a
    // bound keeps a table read while it changes from going round.
    for (int step = 0; at > 0 && step < 4096; ++step) {
        if (at == process) return started == 0 || ProcessStartTime(at) == started;
        if (at == 1) break;
        at = ParentProcess(at);
    }
    return false;
}

}  // namespace tarnivex
