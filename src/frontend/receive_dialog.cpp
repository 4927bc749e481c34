/*
 * Takes one program from the line and puts it in a job directory as a ".prg" file. ReceiveAndStore
 * runs the transfer into the session's work file and, if that succeeds, StoreReceivedFile copies
 * it to its place. Both build the target from the same directory path and name, which must
 * therefore end in a separator and be checked beforehand.
 */
#include "frontend/receive_dialog.h"

#include "common/file_lists.h"
#include "common/last_file.h"
#include "common/suite_config.h"
#include "frontend/background_receive.h"
#include "frontend/receive_text.h"
#include "frontend/receive_westinghouse.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

std::string ReceiveStartDirectory(const Suite& suite, const std::string& group) {
    if (!HasColon(suite.JobDirectoryName)) return suite.JobDirectoryName;
    // The first job directory in name order; files and "EXSUBS" are no job directories.
    const ListFill fill = FillDirectoryList(suite, group, "", false, true, 1);
    // A negative index means the list offered no directory, so the name with its colon goes back
    // unchanged.
    if (fill.Selected < 0) return suite.JobDirectoryName;
    return fill.Items[static_cast<std::size_t>(fill.Selected)];
}

// The name becomes part of a path, so "/" and "\" are refused. Explicit ranges keep the locale out
// of it, and bytes above 127 fail. 32 bytes pass, 33 do not.
bool ValidReceiveName(const std::string& name) {
    if (name.empty() || name.size() > 32 || name == "." || name == "..") return false;
    for (const char c : name) {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (!letter && !digit && std::string(" &()+-._").find(c) == std::string::npos) return false;
    }
    return true;
}

ReceiveStoreResult StoreReceivedFile(const Suite& suite, const std::string& workFile, const std::string& directoryPath,
                                     const std::string& name) {
    ReceiveStoreResult result;
    const std::string target = directoryPath + name + ".prg";
    // With an empty directory the target would be a bare "name.prg" in the current directory, so
    // nothing is copied.
    const Status copied = directoryPath.empty() ? Status::Failure(target, "No Job Directory")
                                                : CopyFileBytes(workFile, target);
    if (copied) {
        RemoveFile(workFile);
        result.Stored = true;
        result.Message = "\"" + name + "\" Received !";
        return result;
    }
    // Tries a free "New Program n.prg" in the directory first, then renames the work file to, say,
    // "Commstmp 1.tmp" in the program folder. Empty means both failed.
    const std::string kept = KeepReceivedData(suite, workFile, directoryPath, "Commstmp");
    result.Message = "\"" + name + "\" Not Stored !\n\n" + copied.Text() + "\n\n" +
                     (kept.empty() ? std::string("The Received Data Could Not Be Kept.") : "Received Data Kept As " + kept);
    return result;
}

ReceiveStoreResult ReceiveAndStore(ReceiveSession& session, Ui& ui, const Suite& suite, const CommsDialogState& comms,
                                   const std::string& name) {
    const std::string directoryPath = ProgramDirectoryPath(suite, comms.DialogGroup, comms.DialogDirectory);
    const std::string target = directoryPath + name + ".prg";
    // The session outlives a transfer: an abort left set would discard the next one below.
    session.Aborted = false;
    session.TimedOut = false;
    session.KeepDirectory = directoryPath;
    Status received;
    if (comms.CommsMode == 2) {
        received = TextReceive(session, ui).ReceiveProgram(name, target);
    } else if (comms.CommsMode == 4) {
        received = WestinghouseReceive(session, ui).ReceiveWestinghouseProgram(name, target);
    } else {
        received = WestinghouseReceive(session, ui).ReceiveExecutive(name, target);
    }
    ReceiveStoreResult result;
    const std::string& workFile = session.CommsTempPath;
    // An abort discards the work file even when the transfer returned success.
    if (!received.Ok || !FileExists(workFile) || session.Aborted) {
        if (FileExists(workFile)) RemoveFile(workFile);
        // A failure has been told, with what became of the data that had come.
        if (!received.Ok) {
            if (!received.AlreadyShown) Tell(ui, received.FullCause(), true);
            return result;
        }
        result.Message = "Nothing Received !";
        Tell(ui, result.Message);
        return result;
    }
    result = StoreReceivedFile(suite, workFile, directoryPath, name);
    // Only a program for the suite's own machine becomes the last file, never an executive.
    if (result.Stored && comms.DialogGroup == suite.MachineStem && !session.ExecutiveMode)
        SaveLastFile(suite, comms.DialogDirectory, name);
    Tell(ui, result.Message);
    return result;
}

}  // namespace tarnivex
