#include "platform/serial_termios.h"

#include "platform/files.h"
#include "platform/owner_lock.h"
#include "platform/process.h"

#include <fcntl.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

namespace tarnivex {

namespace {

std::vector<std::string> SplitCommas(const std::string& s) {
    std::vector<std::string> out;
    std::string field;
    for (char c : s) {
        if (c == ',') {
            out.push_back(TrimSpace(field));
            field.clear();
        } else {
            field += c;
        }
    }
    out.push_back(TrimSpace(field));
    return out;
}

bool IsDigits(const std::string& s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; });
}

speed_t SpeedOf(int baud) {
    switch (baud) {
        case 50: return B50;
        case 75: return B75;
        case 110: return B110;
        case 134: return B134;
        case 150: return B150;
        case 200: return B200;
        case 300: return B300;
        case 600: return B600;
        case 1200: return B1200;
        case 1800: return B1800;
        case 2400: return B2400;
        case 4800: return B4800;
        case 9600: return B9600;
        case 19200: return B19200;
        case 38400: return B38400;
        case 57600: return B57600;
        case 115200: return B115200;
        case 230400: return B230400;
        case 460800: return B460800;
        case 921600: return B921600;
        default: return 0;
    }
}

std::string ErrnoText(int error) { return std::strerror(error); }

constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};

// The longest Pump waits when its wait does not serve the window: the caller serves it between.
constexpr int kUnwatchedWaitMs = 10;
// The longest a wait in the event loop goes unchecked, should a wake-up be missed.
constexpr int kEventLoopWaitMs = 1000;
// How often a wait looks at what no descriptor reports: a device's modem lines, and a device
// queue that has stopped going down (a line held by XOFF in the driver).
constexpr int kDevicePollMs = 50;
// How long a close waits for a device that sends nothing more of what it holds.
constexpr int kCloseStallMs = 3000;

int AtMost(int milliseconds, int most) { return milliseconds < 0 ? most : std::min(milliseconds, most); }

// Unix98 pseudo-terminal slaves (major 136 to 143) and the old BSD ones (major 3).
bool IsPseudoTerminal(int fd) {
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISCHR(st.st_mode)) return false;
    const unsigned m = major(st.st_rdev);
    return (m >= 136 && m <= 143) || m == 3;
}

}  // namespace

Result<LineSettings> ParseLineSettings(const std::string& text) {
    auto fail = [](const std::string& why) -> Result<LineSettings> { return Status::Failure("", why); };
    const auto f = SplitCommas(text);
    if (f.size() != 4) return fail("line settings \"" + text + "\" need baud rate, parity, data bits and stop bits");
    LineSettings s;
    if (!IsDigits(f[0]) || f[0].size() > 7 || SpeedOf(std::stoi(f[0])) == 0)
        return fail("baud rate \"" + f[0] + "\" is not supported");
    s.baud = std::stoi(f[0]);
    const std::string parity = f[1].size() == 1 ? std::string(1, static_cast<char>(std::toupper(static_cast<unsigned char>(f[1][0])))) : f[1];
    if (parity.size() != 1 || std::string("NEOMS").find(parity[0]) == std::string::npos)
        return fail("parity \"" + f[1] + "\" is not N, E, O, M or S");
    s.parity = parity[0];
    if (f[2].size() != 1 || f[2][0] < '5' || f[2][0] > '8') return fail("data bits \"" + f[2] + "\" are not 5 to 8");
    s.dataBits = f[2][0] - '0';
    if (f[3] == "1") s.stopBits = 1;
    else if (f[3] == "2" || f[3] == "1.5") s.stopBits = 2;
    else return fail("stop bits \"" + f[3] + "\" are not 1, 1.5 or 2");
    return s;
}

void SetLineAttributes(termios& t, const LineSettings& settings, int handshake) {
    ::cfmakeraw(&t);
    const speed_t speed = SpeedOf(settings.baud);
    ::cfsetispeed(&t, speed);
    ::cfsetospeed(&t, speed);
    t.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    t.c_cflag |= CLOCAL | CREAD;
    t.c_cflag |= kSizes[settings.dataBits - 5];
    switch (settings.parity) {
        case 'E': t.c_cflag |= PARENB; break;
        case 'O': t.c_cflag |= PARENB | PARODD; break;
        case 'M': t.c_cflag |= PARENB | CMSPAR | PARODD; break;
        case 'S': t.c_cflag |= PARENB | CMSPAR; break;
        default: break;
    }
    if (settings.stopBits == 2) t.c_cflag |= CSTOPB;
    if (handshake & 2) t.c_cflag |= CRTSCTS;
    t.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY);
    if (handshake & 1) t.c_iflag |= IXON | IXOFF;
    t.c_cc[VMIN] = 0;
    t.c_cc[VTIME] = 0;
}

std::vector<std::string> RefusedLineSettings(const LineSettings& settings, int handshake, const termios& taken) {
    termios asked = taken;
    SetLineAttributes(asked, settings, handshake);
    std::vector<std::string> refused;
    if (::cfgetospeed(&taken) != ::cfgetospeed(&asked) || ::cfgetispeed(&taken) != ::cfgetispeed(&asked))
        refused.push_back(std::to_string(settings.baud) + " baud");
    if ((taken.c_cflag & CSIZE) != (asked.c_cflag & CSIZE))
        refused.push_back(std::to_string(settings.dataBits) + " data bits");
    // Odd and mark/space only matter with parity on.
    const tcflag_t parityBits = (asked.c_cflag & PARENB) ? (PARENB | PARODD | CMSPAR) : PARENB;
    if ((taken.c_cflag & parityBits) != (asked.c_cflag & parityBits)) {
        static const std::pair<char, const char*> names[] = {
            {'N', "no parity"}, {'E', "even parity"}, {'O', "odd parity"}, {'M', "mark parity"}, {'S', "space parity"}};
        for (const auto& [letter, name] : names)
            if (letter == settings.parity) refused.push_back(name);
    }
    if ((taken.c_cflag & CSTOPB) != (asked.c_cflag & CSTOPB))
        refused.push_back(std::to_string(settings.stopBits) + " stop bit" + (settings.stopBits == 1 ? "" : "s"));
    if ((taken.c_cflag & CRTSCTS) != (asked.c_cflag & CRTSCTS))
        refused.push_back(handshake & 2 ? "RTS/CTS handshake" : "no RTS/CTS handshake");
    if ((taken.c_iflag & (IXON | IXOFF)) != (asked.c_iflag & (IXON | IXOFF)))
        refused.push_back(handshake & 1 ? "XON/XOFF handshake" : "no XON/XOFF handshake");
    // Raw bytes both ways: anything a device keeps of line editing or translation would change
    // the program on its way.
    constexpr tcflag_t rawIn = IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL;
    constexpr tcflag_t rawLocal = ECHO | ECHONL | ICANON | ISIG | IEXTEN;
    if ((taken.c_iflag & rawIn) != (asked.c_iflag & rawIn) || (taken.c_oflag & OPOST) != (asked.c_oflag & OPOST) ||
        (taken.c_lflag & rawLocal) != (asked.c_lflag & rawLocal))
        refused.push_back("raw mode");
    return refused;
}

TermiosSerialLine::~TermiosSerialLine() { CloseDiscarding(); }

namespace {

// Sets the line settings, the handshake and the modem lines of an open device; the failure
// names the device and what it refused.
Status ApplyOptions(int fd, const std::string& device, const LineSettings& settings, const SerialOptions& options) {
    auto fail = [&](const std::string& what) { return Status::SystemFailure(device, what, errno); };
    termios t{};
    if (::tcgetattr(fd, &t) != 0) return fail("has no line settings");
    SetLineAttributes(t, settings, options.handshake);
    // A device that takes only some settings may still report success, and the C library
    // reports EINVAL when a pseudo-terminal turns 7 bits with parity back into 8 without, at
    // least when nothing else changed. What the device took is read back and compared either way.
    // TCSANOW: nothing received or queued is dropped.
    const bool set = ::tcsetattr(fd, TCSANOW, &t) == 0;
    const int setError = errno;
    if (!set && setError != EINVAL) return Status::SystemFailure(device, "does not take the line settings", setError);
    termios taken{};
    if (::tcgetattr(fd, &taken) != 0) return fail("has no line settings");
    const bool pseudo = IsPseudoTerminal(fd);
    // A pseudo-terminal keeps 8 bits without parity and has no modem lines: not an error there.
    std::vector<std::string> refused = RefusedLineSettings(settings, options.handshake, taken);
    if (pseudo) refused.clear();
    for (const auto& [bit, on, name] : {std::tuple{TIOCM_DTR, options.dtr, "DTR"}, std::tuple{TIOCM_RTS, options.rts, "RTS"}}) {
        int bits = bit;
        if (::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &bits) != 0 && !pseudo)
            refused.push_back(std::string(name) + (on ? " on" : " off"));
    }
    if (!refused.empty()) {
        std::string list;
        for (const auto& r : refused) list += (list.empty() ? "" : ", ") + r;
        return Status::Failure(device, "the device does not take " + list);
    }
    return Status::Success();
}

}  // namespace

namespace {

// The ports this process holds: one lock file each, naming the process, however many of its
// lines have the port open.
struct HeldPort {
    int lines = 0;
    std::unique_ptr<OwnerLock> lock;
};
std::mutex heldMutex;
std::map<std::string, HeldPort>& Held() {
    static std::map<std::string, HeldPort> held;
    static int holder = ::getpid();
    if (holder != ::getpid()) {
        // A child forked from a holder holds nothing: the locks are its parent's, left as they are.
        for (auto& entry : held) (void)entry.second.lock.release();
        held.clear();
        holder = ::getpid();
    }
    return held;
}

std::mutex lockFolderMutex;
std::string& LockFolderSet() {
    static std::string folder;
    return folder;
}

std::string LockFolder() {
    {
        std::lock_guard lock(lockFolderMutex);
        if (!LockFolderSet().empty()) return LockFolderSet();
    }
    std::error_code error;
    const std::filesystem::path temp = std::filesystem::temp_directory_path(error);
    return error ? std::string("/tmp") : temp.string();
}

}  // namespace

std::string SharedLockFolder() { return LockFolder(); }

void SetSerialPortLockFolder(const std::string& folder) {
    std::lock_guard lock(lockFolderMutex);
    LockFolderSet() = folder;
}

std::string SerialPortLockFile(const std::string& device) {
    struct stat st {};
    if (::stat(device.c_str(), &st) != 0) return {};
    const std::string key = std::to_string(major(st.st_rdev)) + "-" + std::to_string(minor(st.st_rdev));
    return JoinPath(LockFolder(), "Tarnivex Port " + key + ".lock");
}

Status TermiosSerialLine::TakePort(const std::string& device) {
    const std::string file = SerialPortLockFile(device);
    if (file.empty()) return Status::SystemFailure(device, "cannot be opened", errno);
    std::lock_guard lock(heldMutex);
    HeldPort& held = Held()[file];
    if (held.lines == 0) {
        auto owner = std::make_unique<OwnerLock>();
        switch (owner->TryLock(file, ProcessName(CurrentProcess()) + " on " + device)) {
            case OwnerLock::Outcome::Taken: held.lock = std::move(owner); break;
            case OwnerLock::Outcome::HeldByAnother: {
                Held().erase(file);
                const auto holder = ReadLockOwner(file);
                if (!holder) return Status::Failure(device, "is in use by another program");
                return Status::Failure(device, "is in use by process " + std::to_string(holder->Process) +
                                                   (holder->Note.empty() ? std::string() : " (" + holder->Note + ")"));
            }
            // A lock file that cannot be made (a folder of another user's): the device's own
            // lock still keeps other programs out.
            case OwnerLock::Outcome::Failed: break;
        }
    }
    ++held.lines;
    lockFile_ = file;
    return Status::Success();
}

int TermiosSerialLine::OpenLines(const std::string& file) {
    std::lock_guard lock(heldMutex);
    const auto it = Held().find(file);
    return it == Held().end() ? 0 : it->second.lines;
}

void TermiosSerialLine::GivePort() {
    if (lockFile_.empty()) return;
    std::lock_guard lock(heldMutex);
    const auto it = Held().find(lockFile_);
    if (it != Held().end() && --it->second.lines <= 0) Held().erase(it);
    lockFile_.clear();
}

Status TermiosSerialLine::Open(const std::string& device, const SerialOptions& options) {
    CloseDiscarding();
    const auto settings = ParseLineSettings(options.lineSettings);
    if (!settings) return settings.Failure();
    if (device.empty()) return Status::Failure("", "no device");
    // One process at a time reads a port: another front end on it would split its bytes.
    if (Status taken = TakePort(device); !taken) return taken;
    // Close-on-exec: a program started while the port is open must not hold it.
    const int fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const Status failed = errno == EBUSY ? Status::Failure(device, "is in use by another program")
                                             : Status::SystemFailure(device, "cannot be opened", errno);
        GivePort();
        return failed;
    }
    const auto refuse = [&](const Status& failed) {
        ::close(fd);
        GivePort();
        return failed;
    };
    if (::ioctl(fd, TIOCEXCL) != 0) return refuse(Status::SystemFailure(device, "cannot be taken for this program alone", errno));
    // The exclusive open keeps no privileged program out; the device's lock does, for one that
    // takes it too.
    if (OpenLines(lockFile_) == 1 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
        return refuse(Status::Failure(device, "is in use by another program"));
    if (Status applied = ApplyOptions(fd, device, *settings, options); !applied) return refuse(applied);
    // Only what came in before is dropped. The output queue is left alone: the last close let
    // it drain, and on a pseudo-terminal it holds what the far end has not read yet.
    ::tcflush(fd, TCIFLUSH);

    fd_ = fd;
    device_ = device;
    options_ = options;
    failure_.clear();
    unsigned lsr = 0;
    tellsTransmitter_ = ::ioctl(fd, TIOCSERGETLSR, &lsr) == 0;
    int bits = 0;
    deviceModemLines_ = ::ioctl(fd, TIOCMGET, &bits) == 0;
    byteSeconds_ = static_cast<double>(1 + settings->dataBits + (settings->parity == 'N' ? 0 : 1) + settings->stopBits) /
                   settings->baud;
    Forget();
    last_ = Lines();
    return Status::Success();
}

Status TermiosSerialLine::Configure(const SerialOptions& options) {
    if (fd_ < 0) return Status::Failure("", "the line is not open");
    const auto settings = ParseLineSettings(options.lineSettings);
    if (!settings) return settings.Failure();
    if (Status applied = ApplyOptions(fd_, device_, *settings, options); !applied) return applied;
    // What came and what waits to go stay where they are.
    options_ = options;
    byteSeconds_ = static_cast<double>(1 + settings->dataBits + (settings->parity == 'N' ? 0 : 1) + settings->stopBits) /
                   settings->baud;
    reported_ = 0;
    return Status::Success();
}

void TermiosSerialLine::DiscardOutput() {
    if (fd_ < 0) return;
    ::tcflush(fd_, TCOFLUSH);
    out_.clear();
    deviceQueued_ = 0;
    stoppedWaits_ = 0;
}

void TermiosSerialLine::Forget() {
    in_.clear();
    out_.clear();
    reported_ = 0;
    deviceQueued_ = 0;
    stoppedWaits_ = 0;
}

void TermiosSerialLine::Close() {
    if (fd_ < 0) return;
    // What the device took goes out before the close, for as long as it goes: the system's drain
    // has no bound, and a peer that holds the handshake would hold the close with it for good.
    // Once nothing has gone for kCloseStallMs, what the device still holds is dropped (which
    // also keeps the system's own close from waiting for it), and Failure() says so. A
    // pseudo-terminal holds nothing back: its far end keeps what it was given.
    CountDeviceQueue();
    int left = deviceQueued_;
    auto moved = std::chrono::steady_clock::now();
    while (deviceQueued_ > 0) {
        const double ms = std::ceil(byteSeconds_ * 1000.0 * std::max(1, deviceQueued_ / 2));
        std::this_thread::sleep_for(std::chrono::milliseconds(std::clamp(static_cast<int>(std::min(ms, 1e6)), 1, kDevicePollMs)));
        CountDeviceQueue();
        const auto now = std::chrono::steady_clock::now();
        if (deviceQueued_ < left) {
            left = deviceQueued_;
            moved = now;
        } else if (deviceQueued_ > 0 && now - moved >= std::chrono::milliseconds(kCloseStallMs)) {
            failure_ = "the close waited " + std::to_string(kCloseStallMs / 1000) + " seconds for the device to send its last " +
                       std::to_string(deviceQueued_) + " bytes, held by the other end's handshake: they were dropped";
            ::tcflush(fd_, TCOFLUSH);
            break;
        }
    }
    ReleaseAndClose();
    Forget();
}

void TermiosSerialLine::CloseDiscarding() {
    if (fd_ < 0) return;
    ::tcflush(fd_, TCOFLUSH);
    ReleaseAndClose();
    Forget();
}

void TermiosSerialLine::ReleaseAndClose() {
    // The port is given back while the device is still open: a pseudo-terminal's number is
    // given to another as soon as it is closed, and that one must not find it locked still.
    ::ioctl(fd_, TIOCNXCL);
    ::flock(fd_, LOCK_UN);
    GivePort();
    ::close(fd_);
    fd_ = -1;
}

void TermiosSerialLine::ClearBuffers() {
    if (fd_ >= 0) ::tcflush(fd_, TCIOFLUSH);
    Forget();
}

void TermiosSerialLine::Gather() {
    if (fd_ < 0) return;
    char buffer[4096];
    for (;;) {
        const ssize_t n = ::read(fd_, buffer, sizeof buffer);
        if (n <= 0) break;
        if (options_.discardNulls) {
            for (ssize_t i = 0; i < n; ++i)
                if (buffer[i] != '\0') in_ += buffer[i];
        } else {
            in_.append(buffer, static_cast<std::size_t>(n));
        }
    }
}

bool TermiosSerialLine::OutputHeld() {
    // The device driver holds output itself on a real port; doing it here as well lets a
    // control without hardware lines (a simulated one) hold it too.
    return (options_.handshake & 2) && !Lines().cts;
}

bool TermiosSerialLine::Flush() {
    if (fd_ < 0 || out_.empty() || OutputHeld()) return false;
    const ssize_t n = ::write(fd_, out_.data(), out_.size());
    if (n > 0) out_.erase(0, static_cast<std::size_t>(n));
    else if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR && failure_.empty())
        failure_ = ErrnoText(errno);
    CountDeviceQueue();
    return n > 0;
}

void TermiosSerialLine::CountDeviceQueue() {
    int queued = 0;
    if (queueSource_) {
        deviceQueued_ = fd_ < 0 ? 0 : std::max(0, queueSource_());
        return;
    }
    if (fd_ < 0 || ::ioctl(fd_, TIOCOUTQ, &queued) != 0 || queued < 0) queued = 0;
    // The queue empties into the UART before the UART has sent it: one more until it has.
    unsigned lsr = 0;
    if (queued == 0 && tellsTransmitter_ && ::ioctl(fd_, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT)) queued = 1;
    deviceQueued_ = queued;
}

int TermiosSerialLine::InBufferCount() {
    Gather();
    return static_cast<int>(in_.size());
}

std::string TermiosSerialLine::ReadAll() {
    Gather();
    std::string out;
    out.swap(in_);
    reported_ = 0;
    return out;
}

void TermiosSerialLine::Write(const std::string& bytes) {
    if (fd_ < 0) return;
    out_ += bytes;
    // Small writes are gathered: one system call for a run of bytes, not one per byte.
    if (out_.size() >= 32) Flush();
}

int TermiosSerialLine::OutBufferCount() {
    if (fd_ < 0) return 0;
    // The device's part is counted when output is handed to it and when the line is pumped:
    // it only shrinks in between, so the count never runs low, and a writer asking before every
    // byte costs no system call.
    return static_cast<int>(out_.size()) + deviceQueued_;
}

ModemLines TermiosSerialLine::DeviceLines() {
    ModemLines lines;
    if (fd_ < 0) return lines;
    int bits = 0;
    if (::ioctl(fd_, TIOCMGET, &bits) == 0) {
        lines.cts = bits & TIOCM_CTS;
        lines.dsr = bits & TIOCM_DSR;
        lines.cd = bits & TIOCM_CD;
        lines.ring = bits & TIOCM_RI;
    }
    serial_icounter_struct counters{};
    if (::ioctl(fd_, TIOCGICOUNT, &counters) == 0) {
        lines.breaks = static_cast<unsigned>(counters.brk);
        lines.parityErrors = static_cast<unsigned>(counters.parity);
        lines.framingErrors = static_cast<unsigned>(counters.frame);
        lines.overruns = static_cast<unsigned>(counters.overrun + counters.buf_overrun);
    }
    return lines;
}

ModemLines TermiosSerialLine::Lines() { return modemSource_ ? modemSource_() : DeviceLines(); }

int TermiosSerialLine::WaitLimit(int milliseconds) {
    // An owner that can be woken needs no turn of its own every few milliseconds while nothing
    // waits to go; output going out is looked at as often as before.
    const bool idle = out_.empty() && deviceQueued_ == 0;
    int wait = AtMost(milliseconds, eventWait_ || (wake_ >= 0 && idle) ? kEventLoopWaitMs : kUnwatchedWaitMs);
    // Modem lines that no descriptor reports are looked at now and then.
    if (modemSource_ ? modemChanged_ < 0 : deviceModemLines_)
        wait = std::min(wait, modemSource_ ? kUnwatchedWaitMs : kDevicePollMs);
    // A device queue going down is reported by nothing either: looked at again when half of it
    // should have gone, twice as late each time it has not (a line stopped in the driver).
    if (deviceQueued_ > 0) {
        const double half = byteSeconds_ * 1000.0 * std::max(1, deviceQueued_ / 2);
        const double ms = std::ceil(half * static_cast<double>(1 << std::min(stoppedWaits_, 6)));
        wait = std::min(wait, std::clamp(static_cast<int>(std::min(ms, 1e6)), 1, kDevicePollMs));
    }
    return wait;
}

void TermiosSerialLine::Pump(int milliseconds) {
    if (fd_ < 0) {
        const int wait = AtMost(milliseconds, kUnwatchedWaitMs);
        if (wait > 0) std::this_thread::sleep_for(std::chrono::milliseconds(wait));
        return;
    }
    // Output handed over is progress enough: the caller looks again before anything waits.
    const bool handedOver = Flush();
    if (deviceQueued_ > 0) CountDeviceQueue();
    const int queuedBefore = deviceQueued_;
    // The device, then the modem lines' descriptor and the owner's wake-up when there are.
    pollfd watch[3] = {{fd_, POLLIN, 0}, {-1, POLLIN, 0}, {-1, POLLIN, 0}};
    if (!out_.empty() && !OutputHeld()) watch[0].events |= POLLOUT;
    nfds_t count = 1;
    const nfds_t modemAt = modemChanged_ >= 0 ? count++ : 0;
    if (modemAt) watch[modemAt].fd = modemChanged_;
    const nfds_t wakeAt = wake_ >= 0 ? count++ : 0;
    if (wakeAt) watch[wakeAt].fd = wake_;
    const int wait = milliseconds == 0 || handedOver ? 0 : WaitLimit(milliseconds);
    if (wait > 0 && eventWait_) {
        std::vector<pollfd> descriptors(watch, watch + count);
        eventWait_(descriptors, wait);
        if (fd_ < 0) return;  // a window event closed the line
        ::poll(watch, count, 0);
    } else {
        ::poll(watch, count, wait);
    }
    if (modemAt && (watch[modemAt].revents & POLLIN)) {
        std::uint64_t changes = 0;
        (void)::read(modemChanged_, &changes, sizeof changes);
    }
    // A device that is gone reports a hang-up from then on; it never comes back on this open.
    if ((watch[0].revents & (POLLHUP | POLLERR | POLLNVAL)) && failure_.empty()) failure_ = "the device hung up";
    CountDeviceQueue();
    stoppedWaits_ = wait > 0 && queuedBefore > 0 && deviceQueued_ >= queuedBefore ? stoppedWaits_ + 1 : 0;
    Flush();
    Gather();

    std::vector<SerialEvent> events;
    const ModemLines now = Lines();
    if (now.cts != last_.cts) events.push_back(SerialEvent::Cts);
    if (now.dsr != last_.dsr) events.push_back(SerialEvent::Dsr);
    if (now.cd != last_.cd) events.push_back(SerialEvent::Cd);
    if (now.ring && !last_.ring) events.push_back(SerialEvent::Ring);
    if (now.breaks != last_.breaks) events.push_back(SerialEvent::Break);
    last_ = now;
    // Bytes gathered outside Pump (by InBufferCount) are reported here as well.
    if (options_.receiveThreshold > 0 && in_.size() >= static_cast<std::size_t>(options_.receiveThreshold) &&
        in_.size() > reported_) {
        events.push_back(SerialEvent::Receive);
        reported_ = in_.size();
    }
    for (SerialEvent e : events) {
        if (handler_) handler_(e);
        if (fd_ < 0) break;  // the handler closed the line
    }
}

}  // namespace tarnivex
