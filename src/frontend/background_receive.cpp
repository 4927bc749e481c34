#include "frontend/background_receive.h"

#include <optional>
#include <algorithm>
#include <cerrno>
#include <cstring>

#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/comms_settings.h"
#include "common/files/text_tools.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// A line of the program that is a block: not made of tape control bytes (and blanks) alone.
bool IsTapeOnly(const std::string& line) {
    bool tape = false;
    for (const char c : line) {
        if (IsTapeControl(c)) tape = true;
        else if (c != ' ' && c != '\t') return false;
    }
    return tape;
}

// One value of the header: found when the line holds its code; the trimmed text after it.
struct HeaderValue {
    bool Found = false;
    std::string Value;
};

HeaderValue HeaderLine(const std::vector<std::string>& lines, std::size_t index, char code) {
    HeaderValue out;
    if (index >= lines.size()) return out;
    const std::string& line = lines[index];
    const auto at = line.find(code);
    if (at == std::string::npos) return out;
    out.Found = true;
    out.Value = TrimSpace(line.substr(at + 1));
    return out;
}

}  // namespace

std::string NewProgramName(const std::string& directoryPath) {
    const auto name = [](int n) { return TrimBlanks("New Program " + IntegerText(static_cast<std::int16_t>(n))); };
    const std::optional<int> free =
        FirstFreeFileNumber([&](int n) { return FileExists(directoryPath + name(n) + ".prg"); });
    // Every number taken: a name past them, never an existing file.
    return free ? name(*free) : "New Program 32768";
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

void BackgroundReceive::OpenBackgroundReceive() {
    CloseBackgroundReceive();
    told_ = false;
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
            BackgroundTimeOut = settings->TimeOutMs;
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
    EndMatch.clear();
    start_ = TapeStart(BackgroundEndMark, BackgroundDropList);
    FillReceiveList();
    if (BackgroundActive) OpenPort(true);
}

bool BackgroundReceive::OpenPort(bool tell) {
    if (RcvComms.IsOpen()) return true;
    SerialOptions options;
    options.lineSettings = BackgroundSettings;
    options.handshake = BackgroundHandshake;
    options.dtr = true;
    options.rts = true;
    options.receiveThreshold = 1;
    options.discardNulls = true;
    const std::string device = suite_.Devices.PortDevice(BackgroundPort);
    RcvComms.SetEventHandler([this](SerialEvent event) { RcvComms_OnComm(event); });
    const Status opened =
        device.empty() ? Status::Failure("", "no device is set for the port") : RcvComms.Open(device, options);
    if (!opened) {
        if (tell && !told_) {
            told_ = true;
            Tell("Cannot Open Port " + PortName() + " (" + device + ") For The Background Receive !\n\n" +
                 opened.Text());
        }
        // Off until the next OpenBackgroundReceive.
        if (tell) BackgroundActive = false;
        return false;
    }
    // The line opened with nothing received; what a send handed to the device before goes on
    // to the control.
    if (hooks_.PortChanged) hooks_.PortChanged();
    return true;
}

void BackgroundReceive::CloseBackgroundReceive() {
    const bool wasOpen = RcvComms.IsOpen();
    if (wasOpen) RcvComms.CloseDiscarding();
    CloseTempFile();
    ReceiveTempOpen = false;
    if (!TrimBlanks(ReceiveTempPath).empty() && FileExists(ReceiveTempPath)) RemoveFile(ReceiveTempPath);
    if (wasOpen && hooks_.PortChanged) hooks_.PortChanged();
}

void BackgroundReceive::Service(int milliseconds) {
    if (!RcvComms.IsOpen()) return;
    RcvComms.Pump(milliseconds);
    if (RcvComms.IsOpen() && !RcvComms.Failure().empty()) LineLost();
}

void BackgroundReceive::LineLost() {
    const std::string cause = RcvComms.Failure();
    RcvComms.CloseDiscarding();
    CloseTempFile();
    ReceiveTempOpen = false;
    EndMatch.clear();
    BackgroundActive = false;
    if (!told_) {
        told_ = true;
        Tell("Port " + PortName() + " (" + suite_.Devices.PortDevice(BackgroundPort) +
             ") Failed, The Background Receive Is Off !\n\n" + cause);
    }
    if (hooks_.PortChanged) hooks_.PortChanged();
}

void BackgroundReceive::RcvComms_OnComm(SerialEvent event) {
    if (event != SerialEvent::Receive || RcvComms.InBufferCount() < 1) return;
    BackgroundReceiveChars(RcvComms.ReadAll());
}

void BackgroundReceive::CreateTempFile() {
    CloseTempFile();
    tempFailed_ = false;
    start_.Reset();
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

void BackgroundReceive::RestartAtMark() {
    CreateTempFile();
    for (const char c : BackgroundEndMark)
        if (temp_ && BackgroundDropList.find(c) == std::string::npos && std::fputc(static_cast<unsigned char>(c), temp_) == EOF)
            tempFailed_ = true;
    start_.RestartAtMark();
}

void BackgroundReceive::DropStale() {
    const bool anything = start_.HoldsAnything();
    CloseTempFile();
    ReceiveTempOpen = false;
    EndMatch.clear();
    if (!anything) {
        RemoveFile(ReceiveTempPath);
        return;
    }
    const std::string kept = KeepReceivedData(suite_, ReceiveTempPath, "", "Receive");
    const int tenths = BackgroundTimeOut / 100;
    const std::string seconds = std::to_string(tenths / 10) + (tenths % 10 ? "." + std::to_string(tenths % 10) : "");
    Tell("Incomplete Data Received On " + PortName() + " !\n\nNo End Of Program Came, Then Nothing For " + seconds +
         " Seconds.\n\n" + (kept.empty() ? std::string("The Data Could Not Be Kept.") : "Kept As " + kept));
}

void BackgroundReceive::BackgroundReceiveChars(const std::string& chars) {
    const auto now = clock_.Now();
    if (ReceiveTempOpen && BackgroundTimeOut > 0 && now - lastChars_ > std::chrono::milliseconds(BackgroundTimeOut))
        DropStale();
    lastChars_ = now;
    if (!ReceiveTempOpen) CreateTempFile();
    const std::size_t count = chars.size();
    for (std::size_t i = 0; i < count; ++i) {
        const char c = chars[i];
        EndMatch += c;
        if (BackgroundEndMark.compare(0, EndMatch.size(), EndMatch) != 0 || EndMatch.size() > BackgroundEndMark.size())
            EndMatch.clear();
        start_.Take(c);
        const bool dropped = BackgroundDropList.find(c) != std::string::npos;
        if (ReceiveTempOpen && !dropped && temp_ && std::fputc(static_cast<unsigned char>(c), temp_) == EOF)
            tempFailed_ = true;
        if (!BackgroundEndMark.empty() && EndMatch == BackgroundEndMark) {
            EndMatch.clear();
            if (start_.MarkEndsProgram()) {
                CloseTempFile();
                ReceiveTempOpen = false;
                StoreReceivedProgram();
                if (i + 1 < count) CreateTempFile();
            } else if (ReceiveTempOpen && !start_.HeaderSeen()) {
                // Before it came only leader, or the end of the last program's transmission
                // (its line end and the sender's own end of program).
                RestartAtMark();
            }
        }
    }
}

void BackgroundReceive::StoreReceivedProgram() {
    CloseTempFile();
    ReceiveTempOpen = false;
    const std::int64_t size = FileSize(ReceiveTempPath);
    if (size < 0) return;
    if (size < 2) {
        RemoveFile(ReceiveTempPath);
        return;
    }
    if (tempFailed_) {
        tempFailed_ = false;
        const std::string kept = KeepReceivedData(suite_, ReceiveTempPath, "", "Receive");
        Tell("Cannot Write File " + ReceiveTempPath + " !\n\nThe Program Received Is Incomplete" +
             (kept.empty() ? std::string(" And Lost.") : " And Kept As " + kept + "."));
        return;
    }
    const auto bytes = ReadFileBytes(ReceiveTempPath);
    if (!bytes) {
        Tell("Cannot Read File " + ReceiveTempPath + " !\n\nThe Program Received Is Not Stored.");
        return;
    }
    std::vector<std::string> lines;
    for (auto& line : SplitProgramLines(*bytes))
        if (!IsTapeOnly(line)) lines.push_back(std::move(line));

    // The header: the first three lines, each holding its own code.
    const HeaderValue machineLine = HeaderLine(lines, 0, kHeaderMachineCode);
    const HeaderValue directoryLine = HeaderLine(lines, 1, kHeaderDirectoryCode);
    const HeaderValue nameLine = HeaderLine(lines, 2, kHeaderNameCode);
    const bool header = machineLine.Found || directoryLine.Found || nameLine.Found;

    // A value that is no plain name counts as absent, and is told.
    std::vector<std::string> refused;
    auto take = [&refused](const HeaderValue& v, const char* what) {
        if (v.Value.empty() || AcceptableReceivedName(v.Value)) return v.Value;
        refused.push_back(std::string(what) + " " + Quoted(v.Value));
        return std::string();
    };
    std::string machine = take(machineLine, "Machine");
    std::string directory = take(directoryLine, "Directory");
    std::string name = take(nameLine, "Program Name");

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
        const std::string kept = KeepReceivedData(suite_, ReceiveTempPath, path, "Receive");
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
    AtomicFile out;
    bool written = out.Open(file);
    if (written && header) {
        std::string text;
        for (const auto& raw : lines) {
            const std::string line = TrimSpace(raw);
            if (line.empty() || line.find_first_of("\x17\x18\x19") != std::string::npos) continue;
            text += line;
            text += "\r\n";
        }
        written = out.Write(text);
    } else if (written) {
        written = out.CopyFrom(ReceiveTempPath);
    }
    if (written) written = out.Commit();
    if (!written) {
        notStored(out.Failure().Text());
        return;
    }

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

void BackgroundReceive::Suspend() {
    const bool wasOpen = RcvComms.IsOpen();
    if (wasOpen) RcvComms.CloseDiscarding();
    CloseTempFile();
    ReceiveTempOpen = false;
    EndMatch.clear();
    if (wasOpen && hooks_.PortChanged) hooks_.PortChanged();
}

void BackgroundReceive::Resume() {
    if (BackgroundActive && !RcvComms.IsOpen()) OpenPort(false);
}

}  // namespace tarnivex
