#include "program/job/job_copy.h"

#include <algorithm>
#include <cctype>
#include <cerrno>

#include "platform/files.h"
#include "platform/process.h"
#include "program/job/work_files.h"

namespace tarnivex {

namespace {

// A content that a post set aside beside the job's program or report while it replaced them
// together: the new one, before it was put in place, or the old one, kept until both were.
struct SetAside {
    std::string Path;
    bool Report = false;  // else the program
    bool New = false;     // else the old one
    int Process = 0;      // the post that set it aside
};

// Whether `text` starts with `prefix`, letter case aside.
bool StartsWith(const std::string& text, const std::string& prefix) {
    return text.size() >= prefix.size() && EqualsIgnoreCase(text.substr(0, prefix.size()), prefix);
}

// The files a joint commit of "<name>.prg" and "<name>.rpt" sets aside: the target's name, then
// ".new" or ".old", the process number and, in newer forms, "-" and a few letters or digits.
std::vector<SetAside> SetAsideFiles(const std::string& jobStem) {
    std::vector<SetAside> found;
    const std::string folder = ParentPath(jobStem);
    const std::string base = BaseName(jobStem);
    for (const DirEntry& entry : ListDirectory(folder)) {
        if (entry.isDirectory || entry.name.size() <= base.size() + 8) continue;
        if (!StartsWith(entry.name, base)) continue;
        const std::string rest = entry.name.substr(base.size());
        SetAside file;
        if (StartsWith(rest, ".prg.")) file.Report = false;
        else if (StartsWith(rest, ".rpt.")) file.Report = true;
        else continue;
        const std::string kind = rest.substr(5, 3);
        if (kind != "new" && kind != "old") continue;
        const std::string tail = rest.substr(8);
        const std::size_t dash = tail.find('-');
        const std::string digits = tail.substr(0, dash);
        if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string::npos) continue;
        if (dash != std::string::npos) {
            const std::string mark = tail.substr(dash + 1);
            const auto plain = std::all_of(mark.begin(), mark.end(),
                                           [](char ch) { return std::isalnum(static_cast<unsigned char>(ch)) != 0; });
            if (mark.empty() || mark.size() > 16 || !plain) continue;
        }
        file.New = kind == "new";
        file.Process = std::stoi(digits);
        file.Path = JoinPath(folder, entry.name);
        found.push_back(std::move(file));
    }
    return found;
}

// New contents of posts that no longer run, set aside before their note was written: no note
// names them, so nothing would ever put them in place or remove them.
void DropDeadNewContents(const std::string& jobStem) {
    for (const SetAside& file : SetAsideFiles(jobStem)) {
        if (!file.New || file.Process == CurrentProcess() || ProcessRuns(file.Process)) continue;
        (void)RemoveFile(file.Path);
    }
}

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

// What a file set aside holds. Without a note that reads, the order of the step tells what a new
// report whose program is no longer set aside belongs to: the program was put in place first.
std::string SetAsideText(const SetAside& file, const std::vector<SetAside>& all, bool noteReads) {
    const std::string what = file.Report ? "report" : "program";
    const std::string process = " (process " + std::to_string(file.Process) + ")";
    if (!file.New) return "the " + what + " from before a post" + process + ", kept aside";
    if (file.Report && !noteReads) {
        bool programSetAside = false;
        for (const SetAside& other : all) programSetAside |= other.New && !other.Report && other.Process == file.Process;
        if (!programSetAside)
            return "the new report that a post" + process +
                   " made with the program now in place, which it belongs to unless that program has changed since";
    }
    return "a new " + what + " that a post" + process + " made, not put in place";
}

// "a", "a and b", "a, b and c".
std::string ListOf(const std::vector<std::string>& names) {
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (i > 0) text += i + 1 == names.size() ? " and " : ", ";
        text += names[i];
    }
    return text;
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
    if (settled) {
        DropDeadNewContents(jobStem);
        // A post killed while it wrote its note left the note's temporary: it goes too.
        SweepDeadTemporaries(ParentPath(jobStem));
        return Status::Success();
    }
    std::string text = "The Program And Report Of Job \"" + name + "\" May Not Belong Together :\n";
    text += "A post processor that ended while replacing them left " + settled.Journal + ", which cannot be settled:\n";
    text += settled.Failure.Text() + "\n";
    std::vector<std::string> named;
    if (settled.Targets.empty()) {
        text += jobStem + ".prg and " + jobStem + ".rpt are left as they are.\n";
    } else {
        for (const CommitSettlement::Target& target : settled.Targets) {
            text += target.Path + " : " + HeldText(target) + "\n";
            if (!target.NewContent.empty()) named.push_back(target.NewContent);
        }
    }
    const std::vector<SetAside> aside = SetAsideFiles(jobStem);
    std::string besides;
    for (const SetAside& file : aside) {
        bool already = false;
        for (const std::string& path : named) already |= path == file.Path;
        if (!already) besides += file.Path + " : " + SetAsideText(file, aside, !settled.Targets.empty()) + "\n";
    }
    if (!besides.empty()) text += "Set aside beside them:\n" + besides;
    // Doing what it says leaves nothing of the step: the note and every file it set aside.
    const std::vector<std::string> remedy = JobCopyRemedyFiles(jobStem);
    text += "Keep the files you want (a new one named above may be renamed over the file it was made for), then delete " +
            ListOf(remedy.empty() ? std::vector<std::string>{settled.Journal} : remedy) +
            (remedy.size() > 1 ? ", and" : " and") + " make the job's program again.";
    Status failure = Status::Failure(settled.Journal, text);
    failure.SystemCause = settled.Failure.SystemCause;
    failure.SystemError = settled.Failure.SystemError;
    return failure;
}

std::string CutOffRoadText(const std::string& jobStem, const CommitSettlement& settled) {
    if (settled.What != CommitSettlement::Outcome::Completed) return {};
    std::string text = "The Program And Report That A Road Of Job \"" + BaseName(jobStem) +
                       "\" Made Before It Was Cut Off Were Put In Place :";
    for (const CommitSettlement::Target& target : settled.Targets) {
        text += "\n" + target.Path;
        if (target.Holds != CommitSettlement::Held::New) text += " : changed since, kept as it is";
    }
    return text;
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

std::vector<std::string> JobCopyRemedyFiles(const std::string& jobStem) {
    std::vector<std::string> files;
    if (const std::string journal = ResolveExisting(JobCopyJournal(jobStem)); !journal.empty()) files.push_back(journal);
    for (const SetAside& file : SetAsideFiles(jobStem)) files.push_back(file.Path);
    return files;
}

Status DeleteJobCopyRemedyFiles(const std::vector<std::string>& named) {
    for (const std::string& path : named) {
        if (!PathExists(path)) continue;
        if (!RemoveFile(path)) return Status::SystemFailure(path, "cannot be deleted", errno);
    }
    return Status::Success();
}

}  // namespace tarnivex
