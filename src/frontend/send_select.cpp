/*
 * Keeps the list of programs chosen for sending, with their total size, and sends them in order by
 * one of three protocols. Both ways of adding a row measure the file through ProgramLength first,
 * so a file that cannot be read never enters the list. The total is only a sum: the send loop
 * measures each file again just before its turn, since it may have changed or gone in the
 * meantime. The session's Started and Aborted flags are shared with the buttons of the send frame,
 * so the loop clears them before each row and once more at the end.
 */
#include "frontend/send_select.h"

#include <algorithm>
#include <cerrno>
#include <limits>
#include <sys/stat.h>

#include "common/suite_config.h"
#include "common/text_format.h"
#include "frontend/send_westinghouse.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// Called only once the length is known, so the rows and the total change together or not at all.
void AddRow(SendSelection& selection, SelectedProgram row, std::int64_t length) {
    selection.SelectedPrograms.push_back(std::move(row));
    selection.SelectedSize = std::max<std::int64_t>(0, selection.SelectedSize + length);
}

}  // namespace

std::vector<std::string> SendSelection::SelectList() const {
    std::vector<std::string> names;
    names.reserve(SelectedPrograms.size());
    for (const auto& row : SelectedPrograms) names.push_back(row.Name);
    return names;
}

Result<std::int64_t> ProgramLength(const std::string& path) {
    const std::string found = ResolveExisting(path);
    struct stat st {};
    if (found.empty() || ::stat(found.c_str(), &st) != 0) {
        // With an empty result stat was never called and errno may hold something unrelated, so
        // ENOENT stands in for it.
        const int error = found.empty() ? ENOENT : errno;
        return Status::SystemFailure(path, "cannot be read", error);
    }
    // stat succeeds on a directory too, but the size it gives is no program length.
    if (!S_ISREG(st.st_mode)) return Status::Failure(path, "is not a file");
    return static_cast<std::int64_t>(st.st_size);
}

Status AddJobProgram(SendSelection& selection, const Suite& suite, const std::string& group,
                     const std::string& directory, const std::string& name) {
    SelectedProgram row;
    row.Name = TrimBlanks(name);
    row.Extension = "prg";
    row.Directory = directory;
    const std::string folder = ProgramDirectoryPath(suite, group, directory);
    if (folder.empty()) return Status::Failure(directory, "is not a job directory");
    row.Path = folder + row.Name + ".prg";
    const auto length = ProgramLength(row.Path);
    if (!length) return length.Failure();
    AddRow(selection, std::move(row), *length);
    return Status::Success();
}

Status AddBrowsedFile(SendSelection& selection, const std::string& folder, const std::string& fileName) {
    SelectedProgram row;
    const std::string file = TrimBlanks(fileName);
    row.Name = StripExtension(file);
    row.Extension = FileExtension(file);
    row.Path = JoinPath(TrimBlanks(folder), file);
    const auto length = ProgramLength(row.Path);
    if (!length) return length.Failure();
    AddRow(selection, std::move(row), *length);
    return Status::Success();
}

// k counts from 0. With two or more rows, a k that matches none removes nothing but still
// refreshes the total. Rows of 100, 200 and 300 bytes with k = 1 leave two rows and a total of
// 400.
void FillSelectList(SendSelection& selection, int k) {
    if (selection.SelectedPrograms.size() < 2) {
        selection.SelectedPrograms.clear();
        selection.SelectedSize = 0;
        return;
    }
    std::vector<SelectedProgram> kept;
    std::int64_t total = 0;
    for (std::size_t i = 0; i < selection.SelectedPrograms.size(); ++i) {
        if (static_cast<int>(i) == k) continue;
        const auto length = ProgramLength(TrimBlanks(selection.SelectedPrograms[i].Path));
        // A row whose file cannot be measured stays in the list; the send loop reports it when its
        // turn comes.
        if (length) total += *length;
        kept.push_back(selection.SelectedPrograms[i]);
    }
    selection.SelectedPrograms = std::move(kept);
    selection.SelectedSize = std::max<std::int64_t>(0, total);
}

std::string SizeText(std::int64_t length) { return length < 0 ? std::string() : std::to_string(length); }

std::string MissingProgramText(const std::string& name, const Status& why) {
    return "\"" + name + "\" Cannot Be Read !\n\n" + why.Text();
}

std::vector<SendOutcome> SendSelectedPrograms(SendSession& session, Ui& ui, const Suite& suite,
                                              const std::vector<SelectedProgram>& rows, SendProtocol protocol) {
    std::vector<SendOutcome> outcomes;
    for (const SelectedProgram& row : rows) {
        // An Abort from the previous program would still be set here and would end this one too.
        session.Started = false;
        session.Aborted = false;
        SendJob job;
        job.Directory = TrimBlanks(row.Directory);
        job.Name = TrimBlanks(row.Name);
        job.Path = TrimBlanks(row.Path);
        const auto length = ProgramLength(job.Path);
        if (!length) {
            Tell(ui, MissingProgramText(job.Name, length.Failure()), true);
            // The failed row gets its outcome before the loop moves on, which keeps outcomes[i]
            // matched to rows[i].
            outcomes.push_back(SendOutcome::Failed);
            continue;
        }
        // The job counts in 32 bits. A file of 3000000000 bytes becomes 2147483647 instead of
        // wrapping to a negative size, which the Westinghouse sends would refuse as empty.
        job.Size = static_cast<std::int32_t>(std::min<std::int64_t>(*length, std::numeric_limits<std::int32_t>::max()));
        switch (protocol) {
            case SendProtocol::Standard: outcomes.push_back(SendProgram(session, ui, suite, job)); break;
            case SendProtocol::Westinghouse: outcomes.push_back(SendWestinghouseProgram(session, ui, suite, job)); break;
            case SendProtocol::Executive: outcomes.push_back(SendExecutive(session, ui, suite, job)); break;
        }
    }
    session.Started = false;
    session.Aborted = false;
    return outcomes;
}

}  // namespace tarnivex
