#include "frontend/background_receive.h"

#include <optional>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/comms_settings.h"
#include "frontend/receive_session.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// The name kept-aside data go under: the program's own when a header named one.
std::string KeptBase(const std::string& bytes) {
    const ReceivedProgram program = MakeReceivedProgram(bytes, false);
    return AcceptableReceivedName(program.Name.Value) ? program.Name.Value : std::string("Received");
}
std::string KeptBase(const Result<std::string>& bytes) { return bytes ? KeptBase(*bytes) : std::string("Received"); }

std::string RetryText() {
    return " It Tries The Port Again Every " + std::to_string(BackgroundReceive::kRetryMs / 1000) +
           " Seconds And Listens As Soon As It Opens.";
}

}  // namespace

std::string NewProgramName(const std::string& directoryPath) {
    const auto name = [](int n) { return TrimBlanks("New Program " + IntegerText(static_cast<std::int16_t>(n))); };
    const std::optional<int> free =
        FirstFreeFileNumber([&](int n) { return FileExists(directoryPath + name(n) + ".prg"); });
    // Every number taken: a name past them, never an existing file.
    return free ? name(*free) : "New Program " + std::to_string(kLargestFileNumber + 1);
}

bool AcceptableReceivedName(const std::string& name) { return name.size() <= 32 && IsPlainName(name); }

std::string KeepReceivedData(const Suite& suite, const std::string& source, const std::string& directoryPath,
                             const std::string& stem) {
    return KeepReceivedDataIn(suite.ProgramDirectory, source, directoryPath, stem);
}

std::string KeepReceivedDataIn(const std::string& programDirectory, const std::string& source,
                               const std::string& directoryPath, const std::string& stem) {
    if (!directoryPath.empty() && DirectoryExists(directoryPath)) {
        const std::string kept = directoryPath + NewProgramName(directoryPath) + ".prg";
        if (CopyFileBytes(source, kept)) {
            RemoveFile(source);
            return kept;
        }
    }
    // A rename within the program folder needs no room on the disk.
    const auto kept = [&](int n) { return programDirectory + stem + " " + std::to_string(n) + ".tmp"; };
    const std::optional<int> free = FirstFreeNumber(1, 99999, [&](int n) { return PathExists(kept(n)); });
    if (!free) return {};
    return RenameFile(source, kept(*free)) ? kept(*free) : std::string();
}

BackgroundReceive::~BackgroundReceive() { CloseTempFile(); }

std::string BackgroundReceive::PortName() const { return "COM" + std::to_string(BackgroundPort); }

void BackgroundReceive::Tell(const std::string& text) {
    PendingMessages.push_back(text);
    if (hooks_.MessagesPending) hooks_.MessagesPending();
}

void BackgroundReceive::ShowPendingMessages(Ui& ui) {
    std::vector<std::string> messages;
    messages.swap(PendingMessages);
    for (const auto& text : messages) tarnivex::Tell(ui, text);
}

void BackgroundReceive::Changed() {
    if (hooks_.PortChanged) hooks_.PortChanged();
}

std::int32_t BackgroundReceive::QuietMs() const {
    // A line with no time-out of its own still needs a quiet spell to tell a new program from
    // the rest of one that a dialog cut off.
    return BackgroundTimeOut > 0 ? BackgroundTimeOut : 2000;
}

std::string BackgroundReceive::StatusText() const {
    if (BackgroundPort < 1) return {};
    if (lent_) return PortName() + " In Use";
    if (RcvComms.IsOpen()) return "Listening On " + PortName();
    return "Not Listening";
}

void BackgroundReceive::OpenBackgroundReceive() {
    CloseBackgroundReceive();
    told_ = false;
    lent_ = false;
    joining_ = false;
    const std::string settingsPath = suite_.ProgramDirectory + kBackgroundSettingsFile;
    BackgroundPort = 0;
    if (FileExists(settingsPath)) {
        const auto settings = ReadCommsSettings(settingsPath, CommsLines::Lenient);
        if (settings) {
            BackgroundPort = settings->Port;
            BackgroundSettings = settings->LineSettings;
            BackgroundHandshake = settings->Handshake;
            BackgroundEndMark = settings->EndOfProgram;
            BackgroundDropList = settings->DropOnReceive;
            BackgroundNamedCodes = NamedCodes(*settings);
            BackgroundTimeOut = settings->TimeOutMs;
            sevenBit_ = SevenBitLine(settings->LineSettings);
        } else {
            // A file that cannot be read switches the receive off, and says why.
            Tell("The Background Receive Is Off !\n\n" + settings.Failure().FullCause());
            told_ = true;
        }
    }
    BackgroundActive = BackgroundPort >= 1;
    ReceiveTempPath = suite_.ProgramDirectory + kReceiveTempFile;
    ReceiveLogPath = suite_.ProgramDirectory + kReceiveLogFile;
    ReceiveTempOpen = false;
    endMatch_.Clear();
    start_ = TapeStart(BackgroundEndMark, BackgroundDropList);
    start_.RefuseNoise(BackgroundNamedCodes, sevenBit_);
    endMatch_ = EndMarkMatcher(BackgroundEndMark);
    junkPath_.clear();
    if (!started_) {
        started_ = true;
        KeepWhatAKilledReceiveLeft();
    }
    FillReceiveList();
    // An open port tells the window itself.
    if (!BackgroundActive || !OpenPort(true)) Changed();
    ArmTimer();
}

SerialOptions BackgroundReceive::PortOptions() const {
    SerialOptions options;
    options.lineSettings = BackgroundSettings;
    options.handshake = BackgroundHandshake;
    options.dtr = true;
    options.rts = true;
    options.receiveThreshold = 1;
    options.discardNulls = true;
    return options;
}

bool BackgroundReceive::OpenPort(bool tell, bool retry) {
    if (RcvComms.IsOpen()) return true;
    const SerialOptions options = PortOptions();
    const auto mapped = suite_.Devices.TransferDevice(BackgroundPort);
    const std::string device = mapped ? *mapped : std::string();
    RcvComms.SetEventHandler([this](SerialEvent event) { RcvComms_OnComm(event); });
    const Status opened = mapped ? RcvComms.Open(device, options) : mapped.Failure();
    if (!opened) {
        if (tell && !told_) {
            told_ = true;
            Tell("Cannot Open Port " + PortName() + (device.empty() ? "" : " (" + device + ")") +
                 " For The Background Receive !\n\n" + opened.Text() + "\n\nThe Background Receive Is Off." +
                 (retry ? RetryText() : std::string()));
        }
        if (retry) {
            retrying_ = true;
            retryAt_ = clock_.Now() + std::chrono::milliseconds(kRetryMs);
        } else if (tell) {
            // Off until the next OpenBackgroundReceive.
            BackgroundActive = false;
        }
        return false;
    }
    retrying_ = false;
    // The line opened with nothing received; what a send handed to the device before goes on
    // to the control.
    lastChars_ = clock_.Now();
    linesAtStart_ = RcvComms.Lines();
    Changed();
    return true;
}

void BackgroundReceive::CloseBackgroundReceive() {
    const bool wasOpen = RcvComms.IsOpen();
    if (ReceiveTempOpen)
        KeepTempAside(IncompleteHeadline(PortName()),
                      "The Background Receive Was Closed Before The End Of Program Came: No Program Was Stored.");
    if (wasOpen) RcvComms.CloseDiscarding();
    CloseTempFile();
    ReceiveTempOpen = false;
    joining_ = false;
    retrying_ = false;
    if (!TrimBlanks(ReceiveTempPath).empty() && FileExists(ReceiveTempPath)) RemoveFile(ReceiveTempPath);
    if (wasOpen) Changed();
}

void BackgroundReceive::Service(int milliseconds) {
    // The line's wait may serve the window, whose events call this again: the outer call reads.
    if (lent_ || servicing_) return;
    servicing_ = true;
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{servicing_};
    if (RcvComms.IsOpen()) {
        RcvComms.Pump(milliseconds);
        if (RcvComms.IsOpen() && !RcvComms.Failure().empty()) LineLost();
    }
    Retry(clock_.Now());
    CheckTime(clock_.Now());
    ArmTimer();
}

void BackgroundReceive::Retry(TransferClock::time_point now) {
    if (!retrying_ || lent_ || !BackgroundActive || RcvComms.IsOpen() || now < retryAt_) return;
    // Quiet: the drop was told once; an opened port shows on the status line.
    if (OpenPort(false, true)) told_ = false;
}

int BackgroundReceive::MillisecondsToDue() {
    if (!lent_ && retrying_ && BackgroundActive && !RcvComms.IsOpen()) return clock_.MillisecondsTo(retryAt_);
    if (lent_ || !RcvComms.IsOpen()) return -1;
    std::int32_t wait = -1;
    if (joining_) wait = QuietMs();
    else if (ReceiveTempOpen && BackgroundTimeOut > 0) wait = BackgroundTimeOut;
    if (wait < 0) return -1;
    return clock_.MillisecondsTo(lastChars_ + std::chrono::milliseconds(wait));
}

void BackgroundReceive::ArmTimer() {
    if (hooks_.WakeAfter) hooks_.WakeAfter(MillisecondsToDue());
}

void BackgroundReceive::CheckTime(TransferClock::time_point now) {
    if (lent_ || !RcvComms.IsOpen()) return;
    const auto silent = now - lastChars_;
    // A quiet line ends a burst of junk, once what it brought has been dealt with.
    struct EndOfBurst {
        std::string& junk;
        bool quiet;
        ~EndOfBurst() {
            if (quiet) junk.clear();
        }
    } endOfBurst{junkPath_, silent >= std::chrono::milliseconds(QuietMs())};
    if (joining_ && silent >= std::chrono::milliseconds(QuietMs())) EndContinuation();
    if (!ReceiveTempOpen || BackgroundTimeOut <= 0 || silent < std::chrono::milliseconds(BackgroundTimeOut)) return;
    if (!start_.HoldsAnything()) {
        CloseTempFile();
        ReceiveTempOpen = false;
        endMatch_.Clear();
        RemoveFile(ReceiveTempPath);
    } else if (BackgroundEndMark.empty()) {
        // With no end mark set the time-out is the end of a program, as in the receive dialog.
        StoreReceivedProgram(false);
    } else if (!seen_.Clean()) {
        if (!AddToJunk()) KeepTempAside(NotNcTextHeadline(PortName()), seen_.Describe() + ": No Program Was Stored.");
    } else {
        KeepTempAside(IncompleteHeadline(PortName()), NoEndOfProgramWhy(BackgroundTimeOut));
    }
}

void BackgroundReceive::LineLost() {
    const std::string cause = RcvComms.Failure();
    const std::string device = suite_.Devices.PortDevice(BackgroundPort);
    RcvComms.CloseDiscarding();
    junkPath_.clear();
    retrying_ = true;
    retryAt_ = clock_.Now() + std::chrono::milliseconds(kRetryMs);
    const bool collecting = ReceiveTempOpen;
    if (collecting) {
        // One message: what was kept, and that the receive is off until the port is back.
        told_ = true;
        KeepTempAside(IncompleteHeadline(PortName()), LineLostWhy(cause) + "\n\nPort " + PortName() + " (" + device +
                                                          ") Failed, The Background Receive Is Off." + RetryText());
    }
    CloseTempFile();
    ReceiveTempOpen = false;
    joining_ = false;
    endMatch_.Clear();
    if (!told_) {
        told_ = true;
        Tell("Port " + PortName() + " (" + device + ") Failed, The Background Receive Is Off !\n\n" + cause + "\n\n" +
             RetryText().substr(1));
    }
    Changed();
}

void BackgroundReceive::RcvComms_OnComm(SerialEvent event) {
    if (event != SerialEvent::Receive || RcvComms.InBufferCount() < 1) return;
    BackgroundReceiveChars(RcvComms.ReadAll());
}

void BackgroundReceive::CreateTempFile() {
    CloseTempFile();
    tempFailed_ = false;
    seen_ = TextCheck();
    noiseBefore_ = false;
    tempBytes_ = 0;
    start_.Reset();
    linesAtStart_ = RcvComms.Lines();
    // Close-on-exec like the port: a program launched meanwhile never holds it.
    temp_ = std::fopen(ReceiveTempPath.c_str(), "wbe");
    if (!temp_) {
        Tell("Cannot Create File " + ReceiveTempPath + " !\n\n" + std::strerror(errno) +
             "\n\nThe Program Being Received Is Lost.");
        ReceiveTempOpen = false;
        return;
    }
    ReceiveTempOpen = true;
}

void BackgroundReceive::CloseTempFile() {
    if (!temp_) return;
    if (std::fclose(temp_) != 0) tempFailed_ = true;
    temp_ = nullptr;
}

void BackgroundReceive::Write(char c) {
    if (!temp_) return;
    if (std::fputc(static_cast<unsigned char>(c), temp_) == EOF) tempFailed_ = true;
    ++tempBytes_;
    if (!IsNcTextCharacter(c, BackgroundNamedCodes, sevenBit_)) {
        CheckNcText(std::string_view(&c, 1), BackgroundNamedCodes, sevenBit_, seen_);
        noiseBefore_ = true;
    }
}

void BackgroundReceive::RestartAtMark() {
    CreateTempFile();
    for (const char c : BackgroundEndMark)
        if (BackgroundDropList.find(c) == std::string::npos) Write(c);
    start_.RestartAtMark();
}

void BackgroundReceive::KeepTempAside(const std::string& headline, const std::string& why, const std::string& folder) {
    CloseTempFile();
    ReceiveTempOpen = false;
    endMatch_.Clear();
    const auto bytes = ReadFileBytes(ReceiveTempPath);
    if (bytes && OnlyLeader(*bytes, BackgroundEndMark, BackgroundDropList)) {
        RemoveFile(ReceiveTempPath);
        return;
    }
    const std::string kept = KeepAsideFile(ReceiveTempPath, folder.empty() ? suite_.JobDirectory : folder,
                                           suite_.ProgramDirectory, KeptBase(bytes));
    Tell(KeptAsideText(headline, why, kept));
}

bool BackgroundReceive::AddToJunk() {
    if (junkPath_.empty()) return false;
    CloseTempFile();
    ReceiveTempOpen = false;
    endMatch_.Clear();
    const auto bytes = ReadFileBytes(ReceiveTempPath);
    std::FILE* junk = bytes ? std::fopen(junkPath_.c_str(), "abe") : nullptr;
    if (!junk) return false;
    const bool written = std::fwrite(bytes->data(), 1, bytes->size(), junk) == bytes->size();
    if (std::fclose(junk) != 0 || !written) return false;
    RemoveFile(ReceiveTempPath);
    return true;
}

void BackgroundReceive::KeepWhatAKilledReceiveLeft() {
    std::vector<std::string> kept;
    for (const std::string& work : {ReceiveTempPath, JoinPath(suite_.ProgramDirectory, kCommsTempFile)}) {
        if (!FileExists(work)) continue;
        const auto bytes = ReadFileBytes(work);
        if (!bytes) {
            // Left where it is, for whoever can read it.
            Tell("Cannot Read File " + work + " !\n\n" + bytes.Failure().Text() +
                 "\n\nIt May Hold Data Of A Receive That Was Cut Off When The Front End Ended.");
            continue;
        }
        if (OnlyLeader(*bytes, BackgroundEndMark, BackgroundDropList)) {
            RemoveFile(work);
            continue;
        }
        const std::string where = KeepAsideFile(work, suite_.JobDirectory, suite_.ProgramDirectory, KeptBase(bytes));
        kept.push_back(where.empty() ? "The Data Received In " + work + " Could Not Be Kept."
                                     : "The Data Received Was Kept As " + where);
    }
    if (kept.empty()) return;
    // The control may still be sending the rest of it: that is no program of its own.
    joining_ = true;
    std::string text = "Incomplete Data Received !\n\nA Receive Was Cut Off When The Front End Ended: No Program Was Stored.\n";
    for (const std::string& line : kept) text += "\n" + line;
    Tell(text);
}

void BackgroundReceive::EndContinuation() {
    joining_ = false;
    if (!ReceiveTempOpen) return;
    KeepTempAside(IncompleteHeadline(PortName()), ContinuationWhy(tempBytes_, QuietMs()));
}

void BackgroundReceive::BackgroundReceiveChars(const std::string& chars) {
    const auto now = clock_.Now();
    CheckTime(now);
    lastChars_ = now;
    const std::size_t count = chars.size();
    for (std::size_t i = 0; i < count; ++i) {
        const char c = chars[i];
        const bool dropped = BackgroundDropList.find(c) != std::string::npos;
        if (joining_) {
            // The rest of a cut transfer: nothing in it ends or begins a program, but the
            // suite's header (code 23, never part of a program's text) begins the next one.
            if (c == kHeaderMachineCode) {
                EndContinuation();
            } else {
                if (!ReceiveTempOpen) CreateTempFile();
                if (!dropped) Write(c);
                continue;
            }
        }
        if (!ReceiveTempOpen) CreateTempFile();
        // Noise that runs into a header: the program's tape begins at the header (the store
        // sets the noise aside).
        if (c == kHeaderMachineCode && noiseBefore_) {
            start_.Reset();
            endMatch_.Clear();
            noiseBefore_ = false;
        }
        const bool marked = endMatch_.Put(c);
        start_.Take(c);
        if (ReceiveTempOpen && !dropped) Write(c);
        if (marked) {
            if (start_.MarkEndsProgram()) {
                StoreReceivedProgram(true);
                if (i + 1 < count) CreateTempFile();
            } else if (ReceiveTempOpen && !start_.HeaderSeen() && !noiseBefore_) {
                // Before it came only leader, or the end of the last program's transmission
                // (its line end and the sender's own end of program).
                RestartAtMark();
            }
        }
    }
    // On disk as it comes: a front end that dies now leaves what came.
    if (temp_ && std::fflush(temp_) != 0) tempFailed_ = true;
    ArmTimer();
}

void BackgroundReceive::StoreReceivedProgram(bool atMark) {
    CloseTempFile();
    ReceiveTempOpen = false;
    endMatch_.Clear();
    const std::int64_t size = FileSize(ReceiveTempPath);
    if (size < 0) return;
    if (size < 2) {
        RemoveFile(ReceiveTempPath);
        return;
    }
    if (tempFailed_) {
        tempFailed_ = false;
        const std::string kept =
            KeepAsideFile(ReceiveTempPath, suite_.JobDirectory, suite_.ProgramDirectory, KeptBase(ReadFileBytes(ReceiveTempPath)));
        Tell(KeptAsideText("Cannot Write File " + ReceiveTempPath + " !",
                           "The Program Received Is Incomplete: No Program Was Stored.", kept));
        return;
    }
    const auto read = ReadFileBytes(ReceiveTempPath);
    if (!read) {
        Tell("Cannot Read File " + ReceiveTempPath + " !\n\nThe Program Received Is Not Stored.");
        return;
    }
    std::string bytes = *read;
    TextCheck check = seen_;
    AddLineErrors(linesAtStart_, RcvComms.Lines(), check);
    if (!check.Clean()) {
        // Noise that runs into a header program goes aside; the program is taken from its
        // header on. Without such a header it is all noise.
        const std::size_t at =
            check.ParityErrors + check.FramingErrors + check.Overruns == 0 ? ProgramAfterNoise(bytes, BackgroundNamedCodes, sevenBit_, BackgroundEndMark, BackgroundDropList)
                                                                           : std::string::npos;
        if (at == std::string::npos) {
            // More of a burst already kept aside and told goes to the same file.
            if (AddToJunk()) return;
            const std::string kept = KeepAsideFile(ReceiveTempPath, suite_.JobDirectory, suite_.ProgramDirectory, KeptBase(bytes));
            junkPath_ = kept;
            Tell(KeptAsideText(NotNcTextHeadline(PortName()), check.Describe() + ": No Program Was Stored.", kept));
            return;
        }
        TextCheck noise;
        CheckNcText(std::string_view(bytes).substr(0, at), BackgroundNamedCodes, sevenBit_, noise);
        const std::string kept = KeepAsideBytes(bytes.substr(0, at), suite_.JobDirectory, suite_.ProgramDirectory, "Received");
        Tell(KeptAsideText(NoiseHeadline(PortName()), NoiseWhy(static_cast<std::int64_t>(at), noise, bytes[at] == kHeaderMachineCode), kept));
        bytes.erase(0, at);
    }
    const ReceivedProgram received = MakeReceivedProgram(bytes, atMark);
    junkPath_.clear();

    // A value that is no plain name counts as absent, and is told.
    std::vector<std::string> refused;
    auto take = [&refused](const TransferValue& v, const char* what) {
        if (v.Value.empty() || AcceptableReceivedName(v.Value)) return v.Value;
        refused.push_back(std::string(what) + " " + Quoted(v.Value));
        return std::string();
    };
    std::string machine = take(received.Machine, "Machine");
    std::string directory = take(received.Directory, "Directory");
    std::string name = take(received.Name, "Program Name");

    if (machine.empty()) machine = suite_.MachineStem;
    std::string description;
    bool found = false;
    for (std::int16_t i = 1; i <= suite_.MachineCount && i < static_cast<std::int16_t>(suite_.MachineTable.size()); ++i) {
        const MachineEntry& entry = suite_.MachineTable[static_cast<std::size_t>(i)];
        if (ToUpper(entry.FileStem) == ToUpper(machine)) {
            machine = entry.FileStem;
            description = entry.Description;
            found = true;
            break;
        }
    }
    if (!found) {
        machine = suite_.MachineStem;
        description = suite_.MachineDescription;
    }
    if (directory.empty()) directory = suite_.JobDirectoryName;

    const std::string path = ProgramDirectoryPath(suite_, machine, directory);
    auto notStored = [&](const std::string& why) {
        // A whole program that found no place keeps a program's name of its own.
        const bool rewritten = ReplaceFile(ReceiveTempPath, received.Text).Ok;
        const std::string kept = rewritten ? KeepReceivedData(suite_, ReceiveTempPath, path, "Receive") : std::string();
        Tell("Received Program Not Stored !\n\n" + why + "\n\n" +
             (kept.empty() ? std::string("The Received Data Could Not Be Kept.") : "Received Data Kept As " + kept));
    };
    if (path.empty()) {
        notStored("No Job Directory " + Quoted(directory) + " For " + machine);
        return;
    }
    const std::string folder = path.substr(0, path.size() - 1);
    if (!DirectoryExists(folder) && !MakeDirectory(folder)) {
        notStored("Cannot Create Directory " + folder + " (" + std::strerror(errno) + ")");
        return;
    }
    // A program the header names replaces one of that name, as a send would; the user is told.
    const bool replaces = !name.empty() && FileExists(path + name + ".prg");
    if (name.empty()) name = NewProgramName(path);
    const std::string file = path + name + ".prg";

    // The old program stays whole until the new one is complete.
    if (const Status written = ReplaceFile(file, received.Text); !written) {
        notStored(written.Text());
        return;
    }
    RemoveFile(ReceiveTempPath);

    const std::string logLine =
        name + " in " + directory + (suite_.MachineCount < 2 ? std::string() : " for " + description);
    std::string log;
    if (FileSize(ReceiveLogPath) > 3) {
        const auto old = ReadFileBytes(ReceiveLogPath);
        if (old) log = *old;
        if (!log.empty() && log.back() != '\n') log += "\r\n";
    }
    log += logLine + "\r\n";
    if (Status s = ReplaceFile(ReceiveLogPath, log); !s) Tell("Cannot Write The Receive Log !\n\n" + s.Text());

    if (replaces)
        Tell(Quoted(name) + " In " + directory + (suite_.MachineCount < 2 ? std::string() : " For " + description) +
             " Was Replaced By A Received Program !");
    if (!refused.empty()) {
        std::string text = "Invalid Name In The Received Program Header !\n";
        for (const auto& r : refused) text += "\n" + r + " Refused";
        text += "\n\nStored As " + Quoted(name) + " In " + directory + " For " + machine;
        Tell(text);
    }
    FillReceiveList();
}

void BackgroundReceive::FillReceiveList() {
    const ReceivePanel panel = tarnivex::FillReceiveList(suite_.ProgramDirectory);
    if (hooks_.ListChanged) hooks_.ListChanged(panel);
}

bool BackgroundReceive::IsBackgroundPort(int port) const {
    if (port < 1 || BackgroundPort < 1) return false;
    if (port == BackgroundPort) return true;
    const std::string a = suite_.Devices.PortDevice(port);
    return !a.empty() && a == suite_.Devices.PortDevice(BackgroundPort);
}

bool BackgroundReceive::Collecting(int port) {
    if (lent_ || !BackgroundActive || !IsBackgroundPort(port) || !RcvComms.IsOpen()) return false;
    if (RcvComms.InBufferCount() > 0) RcvComms_OnComm(SerialEvent::Receive);
    CheckTime(clock_.Now());
    if (!ReceiveTempOpen || (!joining_ && !start_.HoldsAnything())) return false;
    // A line quiet that long has stopped sending: what came goes aside when the port is lent.
    return clock_.Now() - lastChars_ < std::chrono::milliseconds(QuietMs());
}

SerialLine* BackgroundReceive::Lend(int port) {
    if (!BackgroundActive || !IsBackgroundPort(port)) return nullptr;
    if (lent_) return &RcvComms;
    // Taken while a program was coming in: the dialog's transfer cuts it, so it goes aside.
    // What came after it stays in the line for the transfer.
    if (RcvComms.IsOpen()) RcvComms_OnComm(SerialEvent::Receive);
    if (ReceiveTempOpen)
        KeepTempAside(IncompleteHeadline(PortName()),
                      "The Port Was Lent To A Transfer Before The End Of Program Came: No Program Was Stored.");
    RcvComms.SetEventHandler(nullptr);
    CloseTempFile();
    ReceiveTempOpen = false;
    endMatch_.Clear();
    joining_ = false;
    junkPath_.clear();
    lent_ = true;
    Changed();
    ArmTimer();
    return &RcvComms;
}

std::string BackgroundReceive::Overheard(const std::string& characters, const std::function<bool(char)>& request) {
    std::string requests;
    for (const char c : characters) {
        const bool inProgram = ReceiveTempOpen && (joining_ || start_.HoldsAnything());
        if (!inProgram && c != kHeaderMachineCode && request && request(c)) requests += c;
        else BackgroundReceiveChars(std::string(1, c));
    }
    return requests;
}

void BackgroundReceive::TakeBack(const std::string& after, bool cut) {
    if (!lent_) return;
    lent_ = false;
    std::string came = after;
    if (RcvComms.IsOpen()) {
        // The line stayed open: its own settings again, and what it holds is the receive's.
        const bool working = RcvComms.Failure().empty();
        if (working) came += RcvComms.ReadAll();
        if (!working || !RcvComms.Configure(PortOptions())) RcvComms.CloseDiscarding();
        else RcvComms.SetEventHandler([this](SerialEvent event) { RcvComms_OnComm(event); });
    }
    // The port is the receive's: one that is not open (lost during the transfer, or lost
    // before) is opened again now, or tried again later.
    const bool open = RcvComms.IsOpen() || (BackgroundActive && OpenPort(true, true));
    if (!BackgroundActive || !open) {
        Changed();
        ArmTimer();
        if (!PendingMessages.empty() && hooks_.MessagesPending) hooks_.MessagesPending();
        return;
    }
    Changed();
    // A cut transfer's rest is told by the quiet from now on.
    lastChars_ = clock_.Now();
    joining_ = cut;
    if (!came.empty()) BackgroundReceiveChars(came);
    ArmTimer();
    // Messages held while the port was lent may go up now.
    if (!PendingMessages.empty() && hooks_.MessagesPending) hooks_.MessagesPending();
}

}  // namespace tarnivex
