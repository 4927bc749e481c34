#include "program/job/job_copy.h"

#include "platform/files.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

std::string HeldText(const CommitSettlement::Target& target) {
    std::string text;
    switch (target.Holds) {
        case CommitSettlement::Held::New: text = "the new one, which the post made"; break;
        case CommitSettlement::Held::Old: text = "the one from before the post"; break;
        case CommitSettlement::Held::Other: text = "changed since the post"; break;
    }
    if (target.Holds == CommitSettlement::Held::New) return text;
    if (!target.NewContent.empty()) return text + "; the new one is in " + target.NewContent;
    return text + "; the new one is gone";
}

std::string WhatToDo(const std::string& journal) {
    return "Keep the files you want (a new one named above may be renamed over the file it was made for), "
           "then delete " + journal + " and make the job's program again.";
}

}  // namespace

Status SettleJobCopy(const std::string& jobStem, CommitSettlement* found) {
    const std::string journal = JobCopyJournal(jobStem);
    CommitSettlement settled = FinishCommitTogether(journal);
    if (found) *found = settled;
    const std::string name = BaseName(jobStem);
    using Outcome = CommitSettlement::Outcome;
    if (settled.What == Outcome::UnderWay)
        return Status::Failure(settled.Journal, "The Program And Report Of Job \"" + name +
                                                    "\" Are Being Replaced By Process " +
                                                    std::to_string(settled.Process) + ", Which Still Runs");
    if (settled) return Status::Success();
    std::string text = "The Program And Report Of Job \"" + name + "\" May Not Belong Together :\n";
    text += "A post processor that ended while replacing them left " + settled.Journal + ", which cannot be settled:\n";
    text += settled.Failure.Text() + "\n";
    if (settled.Targets.empty()) {
        text += jobStem + ".prg and " + jobStem + ".rpt are left as they are.\n";
    } else {
        for (const CommitSettlement::Target& target : settled.Targets) text += target.Path + " : " + HeldText(target) + "\n";
    }
    text += WhatToDo(settled.Journal);
    Status failure = Status::Failure(settled.Journal, text);
    failure.SystemCause = settled.Failure.SystemCause;
    failure.SystemError = settled.Failure.SystemError;
    return failure;
}

std::string JobFolderAfterPost(const CommitSettlement& settled) {
    std::string text;
    switch (settled.What) {
        case CommitSettlement::Outcome::Completed: text = "The New Program And Its Report Are In The Job Folder :"; break;
        case CommitSettlement::Outcome::LeftAsBefore:
            text = "The Program And Report In The Job Folder Were Left As They Were :";
            break;
        default: return text;
    }
    for (const CommitSettlement::Target& target : settled.Targets) text += "\n" + target.Path;
    return text;
}

}  // namespace tarnivex
