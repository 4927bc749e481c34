/*
 * Carries out the job folder operations on disk and the switch to another machine. Creating,
 * renaming and deleting first cut trailing slashes from their paths and report through a Status,
 * which FolderFailureMessage can put into a message. They leave the suite's state alone;
 * ChangeMachine is what updates it.
 */
#include "frontend/job_directories.h"

#include <filesystem>
#include <system_error>

#include "common/last_file.h"
#include "common/machine_list.h"
#include "material/material_load.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

namespace fs = std::filesystem;

// "jobs//" becomes "jobs", while a lone "/" is kept so that the root never turns into an empty
// path.
std::string Unslashed(std::string path) {
    while (path.size() > 1 && path.back() == '/') path.pop_back();
    return path;
}

Status Failed(const std::string& path, const std::string& what, const std::error_code& ec) {
    return Status::SystemFailure(path, what, ec.value());
}

}  // namespace

Status CreateJobDirectory(const std::string& path) {
    const std::string dir = Unslashed(path);
    std::error_code ec;
    if (!fs::create_directory(dir, ec)) {
        // An existing folder makes create_directory return false with no error set; without this
        // the failure would carry code 0.
        if (!ec) ec = std::make_error_code(std::errc::file_exists);
        return Failed(dir, "cannot be created", ec);
    }
    return Status::Success();
}

Status RenameJobDirectory(const std::string& from, const std::string& to) {
    const std::string source = ResolveExisting(Unslashed(from));
    if (source.empty()) return Status::Failure(Unslashed(from), "does not exist");
    const std::string target = Unslashed(to);
    std::error_code ec;
    // rename() would replace an empty folder of the new name: the name must be free.
    if (PathExists(target) && !EqualsIgnoreCase(ResolveExisting(target), source)) {
        return Failed(target, "cannot be renamed to", std::make_error_code(std::errc::file_exists));
    }
    // Also reached when the target resolves to the source itself, so a change of letter case alone
    // is let through.
    fs::rename(source, target, ec);
    if (ec) return Failed(source, "cannot be renamed", ec);
    return Status::Success();
}

bool JobDirectoryHoldsFiles(const std::string& path) {
    for (const DirEntry& entry : ListDirectory(path))
        if (!entry.isDirectory) return true;
    return false;
}

// Deletes the folder's own files, then the folder. Subfolders are skipped, so one that remains
// makes the last step fail with the files already gone. A folder that does not exist counts as
// success.
Status DeleteJobDirectory(const std::string& path) {
    const std::string dir = ResolveExisting(Unslashed(path));
    if (dir.empty()) return Status::Success();
    Status firstFailure = Status::Success();
    for (const DirEntry& entry : ListDirectory(dir)) {
        if (entry.isDirectory) continue;
        const std::string file = JoinPath(dir, entry.name);
        std::error_code ec;
        // False without an error means the file was already gone. After a failure the loop goes
        // on, and the first failure is the one returned.
        if (!fs::remove(file, ec) && ec && firstFailure.Ok) firstFailure = Failed(file, "cannot be deleted", ec);
    }
    if (!firstFailure) return firstFailure;
    std::error_code ec;
    fs::remove(dir, ec);
    if (ec) return Failed(dir, "cannot be removed", ec);
    return Status::Success();
}

std::string FolderFailureMessage(const std::string& action, const std::string& name, const Status& status) {
    return "Unable To " + action + " Directory \"" + name + "\" !\n\n" + status.Text();
}

Status ChangeMachine(Suite& suite, Ui& ui, std::int16_t machineNumber,
                     const std::function<void()>& openBackgroundReceive) {
    // A failed load returns before the material, the last-file list and the background receive are
    // touched.
    if (Status loaded = LoadMachine(suite, machineNumber, suite.JobDirectoryName); !loaded) return loaded;
    const bool frontEnd = suite.Variant != ProgramVariant::Tarnirvs;
    if (frontEnd) LoadMaterialAndLibrary(suite, ui, "Default");
    ClearLastFile(suite);
    if (frontEnd && openBackgroundReceive) openBackgroundReceive();
    return Status::Success();
}

}  // namespace tarnivex
