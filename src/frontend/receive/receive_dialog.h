// What the receive dialog decides apart from its window: the job directory it opens on, the
// names it accepts, and the storing of a received file over a program of that name.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "common/suite.h"
#include "common/files/dialog_choice.h"
#include "frontend/receive/receive_session.h"

namespace tarnivex {

// The communications dialog that is open: the menu's Send and Receive on a text or a
// Westinghouse control, and the executives.
enum class CommsDialog {
    None,
    SendPrograms,
    ReceiveProgram,
    SendWestinghousePrograms,
    ReceiveWestinghouseProgram,
    SendExecutive,
    ReceiveExecutive,
};
inline bool CommsDialogOpen(CommsDialog mode) { return mode != CommsDialog::None; }
inline bool ReceivingMode(CommsDialog mode) {
    return mode == CommsDialog::ReceiveProgram || mode == CommsDialog::ReceiveWestinghouseProgram ||
           mode == CommsDialog::ReceiveExecutive;
}

// The communications dialogs' shared state: the open mode and the machine stem and job
// directory the open dialog works in.
struct CommsDialogState {
    CommsDialog CommsMode = CommsDialog::None;
    std::string DialogGroup;
    std::string DialogDirectory;
};

// The job directory a dialog on the group opens on: the current one, or when that is a drive,
// the first job directory of the group (none: the drive stays).
std::string ReceiveStartDirectory(const Suite& suite, const std::string& group);

// A name typed for a received file: 1 to 32 characters of the name keys (letters, digits,
// blanks and "&()+-._"), not "." or "..". Pasted text passes the key filter, so the whole name
// is checked.
bool ValidReceiveName(const std::string& trimmedName);

struct ReceiveStoreResult {
    bool Stored = false;
    std::string Message;  // the message the dialog shows: information when stored, else a warning
    std::string Noise;    // when not empty, a warning shown before it: noise kept aside
    bool Declined = false;  // No to the overwrite question: nothing received, the dialog stays
};

class PortOwner;
class Ui;

// The dialog's end: the program's text replaces "<directory path><name>.prg" whole, as one step
// under the locks of the job folder and the program folder (a step another program makes there
// waited for, what a dead one left settled first), which also adds `logLine` to the receive log
// ("" none); the panel of the background receive that holds `port` shows it. A failed write
// leaves the old program as it was and keeps the received program beside it under a name of
// its own ("New Program n"); where the folder could not be taken (a note stands, the user gave
// up waiting), it is kept in the program folder ("Commstmp n.tmp").
ReceiveStoreResult StoreReceivedFile(const Suite& suite, Ui& ui, const std::string& workFile,
                                     const std::string& directoryPath, const std::string& name, const std::string& text,
                                     const std::string& logLine = {}, PortOwner* port = nullptr);

// How the program in the work file came: whether its end mark closed it (its last line ends
// there) and the characters dropped on receive, which the store leaves out.
struct ReceivedOn {
    bool EndedAtMark = false;
    std::string Dropped;
    bool ModeThreeHeader = false;  // on a port of a machine in Intermotion mode 3
};

// ---- The dialog's Ok ----------------------------------------------------------------------

enum class ReceiveField { NameBox };

// Ok's check of the typed name (trimmed).
ChoiceCheck<ReceiveField> CheckReceiveName(const std::string& trimmedName);

// Where the program goes: the dialog's job directory and the program's file in it.
struct ReceiveTarget {
    std::string DirectoryPath;
    std::string Path;
};
// The target of the name in the dialog's directory; a program already there is replaced only
// after Yes to the question (No: nothing, the dialog stays on the name).
std::optional<ReceiveTarget> ConfirmReceiveTarget(const Suite& suite, Ui& ui, const CommsDialogState& comms,
                                                  const std::string& name);

// After the transfer: nothing came (no work file, or aborted: the work file is removed), or
// the program (line ends CR LF, the suite's header and the dropped characters left out) is
// stored over the target; a program of the current machine's own job directories becomes the
// last file. An executive is stored as it came. The messages the dialog shows.
ReceiveStoreResult EndReceive(const Suite& suite, Ui& ui, const CommsDialogState& comms, bool executive, bool aborted,
                              const std::string& workFile, const ReceiveTarget& target, const std::string& name,
                              const ReceivedOn& on = {}, PortOwner* port = nullptr);

// The dialog's Ok once the name and the overwrite question have passed: the protocol of the
// open mode (text, Westinghouse program, executive) receives into the work file, which then
// replaces the program of that name in the dialog's job directory; a program received on the
// current machine becomes the last file. One message says how it went: the protocol's own
// when it failed or was cut (what had arrived kept aside and named there), "Nothing Received !"
// when nothing came, else the store's.
ReceiveStoreResult ReceiveAndStore(ReceiveSession& session, Ui& ui, const Suite& suite, const CommsDialogState& comms,
                                   const std::string& name);

// The dialog's Ok once the name has passed: the transfer takes its port, then asks whether a
// program of that name is to be replaced (ConfirmReceiveTarget), then receives and stores as
// ReceiveAndStore. What the control sends while the question is open is filed or kept by the
// receive that reads the port. No: Declined, nothing received, the port given back.
ReceiveStoreResult ConfirmReceiveAndStore(ReceiveSession& session, Ui& ui, const Suite& suite,
                                          const CommsDialogState& comms, const std::string& name);

}  // namespace tarnivex
