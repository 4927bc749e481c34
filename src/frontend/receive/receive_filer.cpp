// The filer's queue: what the engines hand over, taken up in order on the filer's own thread (or
// stepped by a test), the window's waits for it, and the news it keeps for the window. Each unit
// is stored or kept by receive_store.cpp; what a death left, by receive_recovery.cpp.
#include "frontend/receive/receive_filer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <utility>

#include "common/limits.h"
#include "common/files/text_tools.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {

namespace {

// Beside the spool: a program was coming in when the receive closed, and what the control
// sends after it is its rest. Holds the name its first part was kept aside under, then the
// folder it went to, then kWhileOpen where the port went on framing after it was written.
constexpr const char* kCutNoteFile = "Receive.cut";
constexpr const char* kWhileOpen = "Open";

// How often the filer looks again at a folder another program holds (milliseconds).
constexpr int kFolderLookMs = 100;

}  // namespace

std::string PortWaitingText() {
    return "The Background Receive Is Waiting For The Port: It Tries The Port Again Every " +
           std::to_string(kPortRetryMs / 1000) + " Seconds And Listens As Soon As It Opens.";
}

bool ReceiveFiler::Place::SamePort(int other) const {
    if (other < 1 || port < 1 || !suite) return false;
    if (other == port) return true;
    const std::string a = suite->Devices.PortDevice(other);
    return !a.empty() && a == suite->Devices.PortDevice(port);
}

ReceiveFiler::ReceiveFiler(PortThreading threading)
    : stepped_(threading == PortThreading::Stepped), names_(NamesFrom(cases_)) {}

ReceiveFiler::~ReceiveFiler() { Stop(); }

void ReceiveFiler::Stop() {
    {
        std::lock_guard lock(mutex_);
        // What still waits is on disk: the next start files it.
        stop_ = true;
        queue_.clear();
    }
    handedOver_.notify_all();
    if (!filer_.joinable()) return;
    // Every wait of the filer's thread ends with stop_: what is left is the unit being filed,
    // whose steps are the disk's. A thread that never ends would go on over what is freed: the
    // program ends, told why, and its next start completes the step, as after any death.
    {
        std::unique_lock lock(mutex_);
        if (!filed_.wait_for(lock, std::chrono::milliseconds(kFiledWaitMs), [this] { return !filing_; })) {
            std::fprintf(stderr, "Tarnivex: the background receive's filer did not end: still filing %s\n",
                         filingNow_.c_str());
            std::abort();
        }
    }
    filer_.join();
}

void ReceiveFiler::SetWoken(std::function<void()> woken) {
    // The filer may be waking the window right now.
    std::lock_guard lock(mutex_);
    wake_ = std::move(woken);
}

void ReceiveFiler::SetPlace(Place place, bool reopened) {
    std::lock_guard lock(mutex_);
    current_ = std::move(place);
    if (reopened) ++placeCount_;
}

void ReceiveFiler::StartFiler() {
    // Started with the first thing handed over: a receive that never gets anything (a second
    // front end whose port is taken) runs no thread.
    if (stepped_ || filer_.joinable() || stop_) return;
    filer_ = std::thread([this] { FilerLoop(); });
}

void ReceiveFiler::Hand(Handed handed) {
    std::lock_guard lock(mutex_);
    StartFiler();
    queue_.push_back(std::move(handed));
    handedOver_.notify_all();
}

void ReceiveFiler::Take(PortUnit unit) { Hand({std::move(unit), {}}); }

void ReceiveFiler::LineFailed(int port, const std::string& cause, bool transfer) {
    Hand({std::nullopt, {port, cause, transfer}});
}

void ReceiveFiler::WaitForNews(int milliseconds) {
    if (stepped_) {
        Step();
        return;
    }
    if (milliseconds <= 0) return;
    std::unique_lock lock(mutex_);
    filed_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !news_.Empty(); });
}

bool ReceiveFiler::WaitUntilFiled(int milliseconds) {
    if (stepped_) {
        Step();
        std::lock_guard lock(mutex_);
        return queue_.empty();
    }
    std::unique_lock lock(mutex_);
    // A unit that waits for a folder is looked at once more (at once), so that what is said is
    // as things are now.
    const std::uint64_t from = looks_;
    lookNow_ = true;
    handedOver_.notify_all();
    const auto done = [&] { return (queue_.empty() && !filing_) || (!waitingFor_.empty() && !filing_ && looks_ > from); };
    filed_.wait_for(lock, std::chrono::milliseconds(std::max(0, milliseconds)), done);
    return queue_.empty() && !filing_;
}

std::string ReceiveFiler::WaitingFor() const {
    std::lock_guard lock(mutex_);
    if (!waitingFor_.empty()) return waitingFor_;
    if (filing_) return "Filing " + filingNow_;
    if (!queue_.empty()) return std::to_string(queue_.size()) + " Received Units Waiting To Be Filed";
    return {};
}

int ReceiveFiler::Step() {
    int filed = 0;
    std::unique_lock lock(mutex_);
    while (!queue_.empty() && !filing_) {
        if (!FileNext(lock)) break;
        ++filed;
    }
    return filed;
}

ReceiveFiler::News ReceiveFiler::TakeNews() {
    News news;
    std::lock_guard lock(mutex_);
    std::swap(news, news_);
    woken_ = false;
    return news;
}

void ReceiveFiler::FilerLoop() {
    std::unique_lock lock(mutex_);
    for (;;) {
        handedOver_.wait(lock, [this] { return stop_ || (!queue_.empty() && !filing_); });
        if (stop_) return;
        const bool filed = FileNext(lock);
        if (!news_.Empty() && !woken_ && wake_) {
            woken_ = true;
            wake_();
        }
        // A folder another program holds: looked at again in a while, or at once when stopped.
        if (!filed) {
            lookNow_ = false;
            handedOver_.wait_for(lock, std::chrono::milliseconds(kFolderLookMs), [this] { return stop_ || lookNow_; });
        }
    }
}

void ReceiveFiler::Settle() {
    if (placeSeen_ != placeCount_) {
        placeSeen_ = placeCount_;
        cases_ = FolderCase();
        names_ = NewProgramNames(NamesFrom(cases_));
        leftAs_.clear();
    }
    place_ = current_;
}

namespace {

// A whole program that may be stored in one step with the whole programs handed over with it.
bool Groupable(const std::optional<PortUnit>& unit) {
    return unit && unit->span.Kind == SpanKind::Program && unit->error.empty() && unit->span.End != SpanEnd::Lost;
}

}  // namespace

bool ReceiveFiler::FileNext(std::unique_lock<std::mutex>& lock) {
    Handed handed = std::move(queue_.front());
    queue_.pop_front();
    filing_ = true;
    ++looks_;
    filingNow_ = handed.unit ? handed.unit->file : "the loss of COM" + std::to_string(handed.failure.port);
    if (Groupable(handed.unit) && !queue_.empty() && Groupable(queue_.front().unit)) {
        // Every whole program handed over by now goes in one step with it.
        std::vector<PortUnit> group{*handed.unit};
        for (std::size_t i = 0; i < queue_.size() && group.size() < kMostInOneStep && Groupable(queue_[i].unit); ++i)
            group.push_back(*queue_[i].unit);
        Settle();
        lock.unlock();
        waits_.clear();
        for (const PortUnit& unit : group) PassNoted(unit);
        const std::size_t stored = StoreTogether(group);
        for (std::size_t i = 0; i < stored; ++i) EndCut(group[i].port);
        lock.lock();
        if (stored > 0) {
            queue_.erase(queue_.begin(), queue_.begin() + static_cast<std::ptrdiff_t>(stored - 1));
            filing_ = false;
            filingNow_.clear();
            waitingFor_.clear();
            filed_.notify_all();
            handedOver_.notify_all();
            return true;
        }
        if (!waits_.empty()) {
            // Nothing of it was done: it is the next to file, as it was.
            filing_ = false;
            filingNow_.clear();
            waitingFor_ = waits_;
            queue_.push_front(std::move(handed));
            filed_.notify_all();
            handedOver_.notify_all();
            return false;
        }
        // Filed alone below.
    }
    // A line lost on the background's port hands over its last unit, then its failure: one
    // message tells both, so the failure is waited for.
    const auto failure = [this]() -> const Failure* {
        for (const Handed& h : queue_)
            if (!h.unit && current_.SamePort(h.failure.port)) return &h.failure;
        return nullptr;
    };
    bool lostWithTheLine = false;
    if (handed.unit && handed.unit->span.End == SpanEnd::Lost && current_.SamePort(handed.unit->port) && !told_) {
        // Stepped, the engine has handed both over in the same turn.
        if (!stepped_) handedOver_.wait_for(lock, std::chrono::seconds(5), [&] { return stop_ || failure() != nullptr; });
        const Failure* f = failure();
        lostWithTheLine = f && !f->transfer;
    }
    Settle();
    lock.unlock();
    waits_.clear();
    const bool filed = File(handed, lostWithTheLine);
    lock.lock();
    filing_ = false;
    filingNow_.clear();
    if (filed) {
        waitingFor_.clear();
    } else {
        // Nothing of it was done: it is the next to file, as it was.
        waitingFor_ = waits_;
        queue_.push_front(std::move(handed));
    }
    filed_.notify_all();
    handedOver_.notify_all();
    return filed;
}

void ReceiveFiler::AsFiler(const std::function<void()>& work) {
    {
        std::unique_lock lock(mutex_);
        filed_.wait(lock, [this] { return !filing_; });
        filing_ = true;
        filingNow_ = "what the front end left";
        Settle();
    }
    work();
    {
        std::lock_guard lock(mutex_);
        filing_ = false;
        filingNow_.clear();
    }
    filed_.notify_all();
    handedOver_.notify_all();
}

std::string ReceiveFiler::WaitingText() const { return PortWaitingText(); }

void ReceiveFiler::Tell(const std::string& text) {
    // Shown once the window has its turn.
    std::lock_guard lock(mutex_);
    news_.messages.push_back(text);
    WakeForNews();
}

void ReceiveFiler::WakeForNews() {
    // From the filer's thread, as soon as there is news: a step of many programs shows each
    // line as it is logged, not once the step's aftermath is done.
    if (stepped_ || woken_ || !wake_ || std::this_thread::get_id() != filer_.get_id()) return;
    woken_ = true;
    wake_();
}

bool ReceiveFiler::File(const Handed& handed, bool lostWithTheLine) {
    if (!handed.unit) {
        LineLost(handed.failure);
        return true;
    }
    const PortUnit& unit = *handed.unit;
    if (lostWithTheLine && !told_) {
        // A rest the loss ended lies beside its transfer as any other rest.
        if (FileExists(unit.file)) PassNoted(unit);
        // One message: what was kept, and that the receive waits for the port.
        const Suite& suite = *place_.suite;
        const std::int64_t size = std::max<std::int64_t>(0, FileSize(unit.file));
        KeptAsideWhy why = WhyKeptAside(unit, place_.PortName(), size);
        const std::string device = suite.Devices.PortDevice(place_.port);
        why.Why += "\n\nPort " + place_.PortName() + " (" + device + ") Failed, " + WaitingText();
        if (!KeepAside(unit, why)) return false;
        told_ = true;
        return true;
    }
    return HandleUnit(unit);
}

void ReceiveFiler::LineLost(const Failure& f) {
    if (!place_.SamePort(f.port)) return;
    {
        std::lock_guard lock(mutex_);
        ++news_.portsLost;
        WakeForNews();
    }
    // A transfer that had the port told it; a second drop is told again, once.
    if (!f.transfer && !told_.exchange(true)) {
        const std::string device = place_.suite->Devices.PortDevice(place_.port);
        Tell("Port " + place_.PortName() + " (" + device + ") Failed !\n\n" + f.cause + "\n\n" + WaitingText());
    }
}

bool ReceiveFiler::HandleUnit(const PortUnit& unit) {
    if (unit.file.empty() || !FileExists(unit.file)) {
        // Nothing of it is on disk: the loss is told, never passed over.
        const std::string why = !unit.error.empty() ? unit.error
                                                    : "The File Of The " + std::to_string(unit.span.Size()) +
                                                          " Characters Received Is Missing (" + unit.file + ")";
        Tell("Cannot Write The Data Received On COM" + std::to_string(unit.port) + " !\n\n" + why +
             "\n\nNothing Of It Could Be Kept.");
        if (unit.span.Kind != SpanKind::Rest) EndCut(unit.port);
        return true;
    }
    PassNoted(unit);
    if (unit.span.Kind == SpanKind::Program && unit.error.empty()) {
        const std::string stored = StoreReceivedProgram(unit);
        if (stored.empty() && !waits_.empty()) return false;
        EndCut(unit.port);
        return true;
    }
    return KeepUnit(unit);
}

void ReceiveFiler::PassNoted(const PortUnit& unit) {
    if (!place_.SamePort(unit.port) || !noted_) return;
    // After a start that found a transfer cut, the unit the port began for its rest (a dialog
    // may take others first); without one, the first unit: its rest, or nothing of it.
    if (noted_->unit == 0 || unit.span.Unit == noted_->unit) {
        if (unit.span.Kind == SpanKind::Rest) cut_[unit.port] = {unit.span.Unit, noted_->base, noted_->folder};
        noted_.reset();
    } else if (unit.span.Unit > noted_->unit) {
        noted_.reset();
    }
}

void ReceiveFiler::EndCut(int port) {
    cut_.erase(port);
    if (place_.SamePort(port)) NoteOpen(std::nullopt);
}

void ReceiveFiler::NoteOpen(const std::optional<Cut>& open) {
    if (!place_.suite) return;
    const auto same = [](const std::optional<Cut>& a, const std::optional<Cut>& b) {
        return a.has_value() == b.has_value() &&
               (!a || (a->base == b->base && a->folder == b->folder && a->whileOpen == b->whileOpen));
    };
    if (notedOnDisk_ && same(*notedOnDisk_, open)) return;
    const std::string path = place_.suite->ProgramDirectory + kCutNoteFile;
    if (!open) {
        if (!FileExists(path) || RemoveFile(path)) notedOnDisk_ = open;
        return;
    }
    const std::string text = open->base + "\r\n" + open->folder + "\r\n" + (open->whileOpen ? std::string(kWhileOpen) + "\r\n" : "");
    if (const Status noted = ReplaceFile(path, text); !noted) {
        Tell("Cannot Write The Receive's Note !\n\n" + noted.Text());
        notedOnDisk_.reset();
        return;
    }
    notedOnDisk_ = open;
}

std::optional<ReceiveFiler::Cut> ReceiveFiler::ReadOpenNote() const {
    const std::string path = place_.suite->ProgramDirectory + kCutNoteFile;
    const auto bytes = ReadFileBytes(path);
    if (!bytes) return std::nullopt;
    const std::vector<std::string> lines = SplitProgramLines(*bytes);
    Cut cut;
    if (!lines.empty() && AcceptableReceivedName(TrimBlanks(lines[0]))) cut.base = TrimBlanks(lines[0]);
    if (lines.size() > 1) cut.folder = lines[1];
    cut.whileOpen = lines.size() > 2 && TrimBlanks(lines[2]) == kWhileOpen;
    return cut;
}

ReceivePanel ReceiveFiler::ReadPanel(const std::string& programDirectory) {
    std::lock_guard logLock(logMutex_);
    // The log as read holds every line told of so far.
    {
        std::lock_guard lock(mutex_);
        news_.panel.reset();
        news_.added.clear();
    }
    return tarnivex::FillReceiveList(programDirectory);
}

ReceivePanel ReceiveFiler::ClearLog(const std::string& programDirectory) {
    std::lock_guard logLock(logMutex_);
    {
        std::lock_guard lock(mutex_);
        news_.panel.reset();
        news_.added.clear();
    }
    return tarnivex::ClearReceiveList(programDirectory);
}

void ReceiveFiler::NoteCut(int port, std::uint64_t unit, const std::string& name) {
    AsFiler([&] {
        std::optional<Cut> cut;
        if (unit != 0) {
            const auto it = cut_.find(port);
            if (it != cut_.end() && it->second.unit == unit) cut = it->second;
            // A dialog's transfer: its rests go under the name typed, as while the port stays open.
            else if (!name.empty() && place_.suite) cut = Cut{unit, name, place_.suite->JobDirectory};
            else if (noted_) cut = noted_;  // noted before and nothing of its rest came since
        }
        // Nothing left open: what comes next is framed as its own kind. The port is closed now:
        // the note holds by itself.
        if (cut) cut->whileOpen = false;
        NoteOpen(cut);
    });
}

bool ReceiveFiler::TakeCutNote() {
    bool noted = false;
    AsFiler([&] {
        // The port opens afresh: a transfer recorded before is continued only through the note,
        // which stays until the transfer is over (a death meanwhile finds it).
        cut_.erase(place_.port);
        noted_.reset();
        const std::optional<Cut> open = ReadOpenNote();
        notedOnDisk_ = open;
        if (!open) return;
        noted_ = *open;
        noted_->unit = 0;
        noted = true;
    });
    return noted;
}

void ReceiveFiler::ContinuedAs(std::uint64_t unit) {
    AsFiler([&] {
        if (!noted_) return;
        noted_->unit = unit;
        // The port frames on, and notes the rest itself (the engine noted it before this): a
        // death from here on is settled by that note, whose end the line's quiet may bring.
        noted_->whileOpen = unit != 0;
        NoteOpen(noted_);
    });
}

}  // namespace tarnivex
