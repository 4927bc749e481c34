#include "frontend/receive/receive_dialog.h"

#include "common/file_lists.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "frontend/receive/background_receive.h"
#include "frontend/receive/receive_text.h"
#include "frontend/receive/receive_westinghouse.h"
#include "common/part_steps.h"
#include "frontend/receive/front_end_receive.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"
#include "platform/ui.h"
#include "platform/wait_window.h"

namespace tarnivex {

std::string ReceiveStartDirectory(const Suite& suite, const std::string& group) {
    if (!HasColon(suite.JobDirectoryName)) return suite.JobDirectoryName;
    // The first job directory in name order; files and "EXSUBS" are no job directories.
    const ListFill fill = FillDirectoryList(suite, group, "", false, true, 1);
    if (fill.Selected < 0) return suite.JobDirectoryName;
    return fill.Items[static_cast<std::size_t>(fill.Selected)];
}

bool ValidReceiveName(const std::string& name) {
    if (name.empty() || name.size() > 32 || name == "." || name == "..") return false;
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && std::string(" &()+-._").find(c) == std::string::npos) return false;
    }
    return true;
}

namespace {

// The log line an earlier step noted and could not write yet, written (the program folder's lock
// held): a note that does not read is left for the next start.
Status WriteNotedLine(const std::string& programDirectory) {
    const std::string note = programDirectory + kReceiveLogNoteFile;
    if (!FileExists(note)) return Status::Success();
    const auto bytes = ReadFileBytes(note);
    if (!bytes) return bytes.Failure();
    const auto line = DecodeReceiveLogLine(*bytes);
    if (!line) return Status::Success();
    if (Status added = AddReceiveLogLine(programDirectory, *line); !added) return added;
    RemoveFile(note);
    return Status::Success();
}

// The description of the machine of `group`, as the background receive's log names it.
std::string MachineDescriptionOf(const Suite& suite, const std::string& group) {
    for (std::int16_t i = 1; i <= suite.MachineCount && i < static_cast<std::int16_t>(suite.MachineTable.size()); ++i) {
        const MachineEntry& entry = suite.MachineTable[static_cast<std::size_t>(i)];
        if (ToUpper(entry.FileStem) == ToUpper(group)) return entry.Description;
    }
    return suite.MachineDescription;
}

// The front end's panel shows the line, as it shows the background's.
void ShowLogged(PortOwner* port) {
    if (!port) return;
    if (auto* background = dynamic_cast<BackgroundReceive*>(port->Holder())) background->FillReceiveList();
}

// Where no waiting window can be shown, the store waits for a front end's background receive
// without asking whether to go on waiting: that receive's steps end by themselves. Other boxes
// are the user's.
class PatientWithTheFiler : public Ui {
public:
    explicit PatientWithTheFiler(Ui& inner) : inner_(inner) {}
    MessageAnswer ShowMessage(const Message& message) override {
        if (message.buttons == MessageButtons::RetryCancel && message.text.rfind("Waiting For ", 0) == 0 &&
            message.text.find(" Background Receive: ") != std::string::npos && looks_ < kMostLooks) {
            ++looks_;
            inner_.WaitForEvents(kLookMs);
            return MessageAnswer::Retry;
        }
        return inner_.ShowMessage(message);
    }
    void ShowProgress(const std::string& caption) override { inner_.ShowProgress(caption); }
    void SetProgress(int percent) override { inner_.SetProgress(percent); }
    void HideProgress() override { inner_.HideProgress(); }
    void ProcessEvents() override { inner_.ProcessEvents(); }
    void WaitForEvents(int milliseconds) override { inner_.WaitForEvents(milliseconds); }
    void Beep() override { inner_.Beep(); }
    void SetBusyPointer(bool busy) override { inner_.SetBusyPointer(busy); }

private:
    static constexpr int kLookMs = 100;
    static constexpr int kMostLooks = 600;  // a minute, then the user is asked
    Ui& inner_;
    int looks_ = 0;
};

}  // namespace

ReceiveStoreResult StoreReceivedFile(const Suite& suite, Ui& ui, const std::string& workFile,
                                     const std::string& directoryPath, const std::string& name, const std::string& text,
                                     const std::string& logLine, PortOwner* port) {
    ReceiveStoreResult result;
    const std::string target = directoryPath + name + ".prg";
    const std::string& programDirectory = suite.ProgramDirectory;
    Status copied = Status::Failure(target, "No Job Directory");
    bool told = false;
    if (!directoryPath.empty()) {
        // Under the locks of the job folder and the program folder, as every step on parts and
        // the background receive's stores: a post holding the folder is waited for, what a dead
        // one left is settled first. The program in place, its work file and the note of where
        // it goes dropped, and its log line noted, together: a death between is completed at the
        // next start, never stored twice nor kept as cut.
        const std::string folder = directoryPath.substr(0, directoryPath.size() - 1);
        PatientWithTheFiler patient(ui);
        Ui& waits = WaitWindowOf(ui) ? ui : patient;
        const PartStepEnd end = MakePartStep(waits, "Store Received Program " + name, {folder, programDirectory}, [&]() -> Result<PartStep> {
            // A line noted before goes first: the note is this step's.
            if (Status earlier = WriteNotedLine(programDirectory); !earlier) return earlier;
            PartStep step;
            step.Files.push_back({target, text});
            if (!logLine.empty())
                step.Files.push_back({programDirectory + kReceiveLogNoteFile,
                                      EncodeReceiveLogLine(PlanReceiveLogLine(programDirectory, logLine))});
            step.Drops = {workFile, DialogTargetPath(workFile)};
            return step;
        });
        copied = end.Failure;
        told = end.Told;
        if (end) {
            FolderLock lock;
            if (lock.Take({programDirectory}, ProcessName(CurrentProcess()) + ": Add To The Receive Log", ui) ==
                FolderLock::Outcome::Taken)
                (void)WriteNotedLine(programDirectory);
            // Else left noted: the background receive's next step, or the next start, writes it.
            lock.Release();
            ShowLogged(port);
        }
    }
    if (copied && !told) {
        result.Stored = true;
        result.Message = "\"" + name + "\" Received !";
        return result;
    }
    // A whole program that found no place under its name keeps one of its own: beside the
    // program folder's files where the job folder was not to be touched (a step that stands
    // there, or the user gave up waiting for it).
    const bool rewritten = ReplaceFile(workFile, text).Ok;
    if (rewritten) RemoveFile(DialogTargetPath(workFile));
    const std::string kept = !rewritten ? std::string()
                             : told     ? KeepReceivedDataIn(programDirectory, workFile, {}, "Commstmp")
                                        : KeepReceivedData(suite, workFile, directoryPath, "Commstmp");
    result.Message = "\"" + name + "\" Not Stored !\n\n" + (told ? std::string() : copied.Text() + "\n\n") +
                     (kept.empty() ? std::string("The Received Data Could Not Be Kept.") : "Received Data Kept As " + kept);
    return result;
}

ChoiceCheck<ReceiveField> CheckReceiveName(const std::string& trimmedName) {
    if (!ValidReceiveName(trimmedName))
        return Refusal<ReceiveField>{"Invalid File Name !\n\nA Name Has 1 To 32 Characters: Letters, Digits, Blanks "
                                     "And & ( ) + - . _",
                                     ReceiveField::NameBox};
    return std::nullopt;
}

std::optional<ReceiveTarget> ConfirmReceiveTarget(const Suite& suite, Ui& ui, const CommsDialogState& comms,
                                                  const std::string& name) {
    ReceiveTarget target;
    target.DirectoryPath = ProgramDirectoryPath(suite, comms.DialogGroup, comms.DialogDirectory);
    target.Path = target.DirectoryPath + name + ".prg";
    if (!target.DirectoryPath.empty() && FileExists(target.Path)) {
        Message question;
        question.text = "\"" + name + "\" Already Exists !\n\nOverwrite It ?";
        question.buttons = MessageButtons::YesNo;
        question.defaultButton = MessageAnswer::No;
        question.beep = true;
        if (ui.ShowMessage(question) != MessageAnswer::Yes) return std::nullopt;
    }
    return target;
}

ReceiveStoreResult ReceiveAndStore(ReceiveSession& session, Ui& ui, const Suite& suite, const CommsDialogState& comms,
                                   const std::string& name) {
    const std::string directoryPath = ProgramDirectoryPath(suite, comms.DialogGroup, comms.DialogDirectory);
    const std::string target = directoryPath + name + ".prg";
    session.Aborted = false;
    session.TimedOut = false;
    session.KeepDirectory = directoryPath;
    // A program that comes whole is stored where it was asked for, even by the next start after
    // a death before the store: the note says where until it is stored or nothing came.
    const std::string& work = session.CommsTempPath;
    const bool noted = comms.CommsMode == CommsDialog::ReceiveProgram && !directoryPath.empty() && session.Settings &&
                       !work.empty() &&
                       NoteDialogTarget(work, {name, directoryPath, !session.Settings->EndOfProgram.empty(),
                                               session.Settings->DropOnReceive, session.ModeThreeHeader});
    struct Unnote {
        const std::string& work;
        bool noted;
        ~Unnote() {
            if (noted && FileExists(DialogTargetPath(work))) RemoveFile(DialogTargetPath(work));
        }
    } unnote{work, noted};
    Status received;
    if (comms.CommsMode == CommsDialog::ReceiveProgram) {
        received = TextReceive(session, ui).ReceiveProgram(name, target);
    } else if (comms.CommsMode == CommsDialog::ReceiveWestinghouseProgram) {
        received = WestinghouseReceive(session, ui).ReceiveWestinghouseProgram(name, target);
    } else {
        received = WestinghouseReceive(session, ui).ReceiveExecutive(name, target);
    }
    const std::string& workFile = session.CommsTempPath;
    if (session.Declined) {
        ReceiveStoreResult declined;
        declined.Declined = true;
        return declined;
    }
    if (!received.Ok) {
        // The failure has been told, with what became of the data that had come (the work
        // file itself, when nothing else would take them).
        if (!received.AlreadyShown) Tell(ui, received.FullCause(), true);
        return {};
    }
    ReceivedOn on;
    on.EndedAtMark = session.EndedAtMark;
    if (session.Settings) on.Dropped = session.Settings->DropOnReceive;
    on.ModeThreeHeader = session.ModeThreeHeader;
    ReceiveStoreResult result =
        EndReceive(suite, ui, comms, session.ExecutiveMode, session.Aborted, workFile, {directoryPath, target}, name, on,
                   &session.Port);
    result.Noise = session.NoiseText;
    // Noise that came before the program was kept aside: told first.
    if (!session.NoiseText.empty()) Tell(ui, session.NoiseText, true);
    if (result.Stored) {
        Message done;
        done.text = result.Message;
        done.icon = MessageIcon::Information;
        ui.ShowMessage(done);
    } else {
        Tell(ui, result.Message);
    }
    return result;
}

ReceiveStoreResult ConfirmReceiveAndStore(ReceiveSession& session, Ui& ui, const Suite& suite,
                                          const CommsDialogState& comms, const std::string& name) {
    session.Confirm = [&] { return ConfirmReceiveTarget(suite, ui, comms, name).has_value(); };
    struct Forget {
        ReceiveSession& s;
        ~Forget() { s.Confirm = nullptr; }
    } forget{session};
    return ReceiveAndStore(session, ui, suite, comms, name);
}

ReceiveStoreResult EndReceive(const Suite& suite, Ui& ui, const CommsDialogState& comms, bool executive, bool aborted,
                              const std::string& workFile, const ReceiveTarget& target, const std::string& name,
                              const ReceivedOn& on, PortOwner* port) {
    if (!FileExists(workFile) || aborted) {
        if (FileExists(workFile)) RemoveFile(workFile);
        return {false, "Nothing Received !", {}};
    }
    const auto bytes = ReadFileBytes(workFile);
    if (!bytes) {
        // Left where it is: the message names it.
        return {false, "\"" + name + "\" Not Stored !\n\n" + bytes.Failure().Text(), {}};
    }
    std::string text = *bytes;
    if (!executive) text = MakeReceivedProgram(text, on.EndedAtMark, on.Dropped, on.ModeThreeHeader).Text;
    // Logged as the background receive logs what it stores.
    std::string logLine = name + " in " + comms.DialogDirectory;
    if (suite.MachineCount >= 2) logLine += " for " + MachineDescriptionOf(suite, comms.DialogGroup);
    ReceiveStoreResult stored = StoreReceivedFile(suite, ui, workFile, target.DirectoryPath, name, text, logLine, port);
    if (stored.Stored && comms.DialogGroup == suite.MachineStem && !executive)
        SaveLastFile(suite, comms.DialogDirectory, name);
    return stored;
}

}  // namespace tarnivex
