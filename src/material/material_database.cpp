/*
 * Carries out the deletion of materials and finishes after a yes/no question, and starts the bend
 * program for a material. Materials are files in a directory and finishes are entries of one list
 * file, so the two deletions handle failure differently. The bend program gets its input through a
 * request file in the program directory: MaterialBendRequest fills the request, and RunBendRequest
 * writes it, runs the program and removes the file again.
 */
#include "material/material_database.h"

#include <cerrno>

#include "common/text_format.h"
#include "material/material_file.h"
#include "material/material_lists.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/ui.h"

namespace tarnivex {

std::string DeleteMaterialQuestion(std::size_t count, const std::string& name) {
    if (count == 1) return "Delete \"" + name + "\" ?";
    return "Delete " + std::to_string(count) + " Materials ?";
}

std::string MaterialsDeletedReport(std::size_t count) {
    if (count == 1) return "1 Material Deleted !";
    return std::to_string(count) + " Materials Deleted !";
}

std::string DeleteFinishQuestion(std::size_t count, const std::string& name) {
    if (count == 1) return "Delete \"" + name + "\" ?";
    return "Delete " + std::to_string(count) + " Finishes ?";
}

std::string FinishesDeletedReport(std::size_t count) {
    if (count == 1) return "1 Finish Deleted !";
    return std::to_string(count) + " Finishes Deleted !";
}

// Walks the directory listing instead of building the two paths, so the .mtl and .bnd files are
// found whatever the case of their names. A blank name or an absent directory counts as success
// with nothing to do.
Status DeleteMaterialFiles(const Suite& suite, const std::string& name) {
    const std::string trimmed = TrimBlanks(name);
    if (trimmed.empty()) return Status::Success();
    const std::string directory = ResolveExisting(suite.MaterialDirectory);
    if (directory.empty()) return Status::Success();
    Status outcome = Status::Success();
    for (const DirEntry& entry : ListDirectory(directory)) {
        if (entry.isDirectory) continue;
        if (!EqualsIgnoreCase(entry.name, trimmed + ".mtl") && !EqualsIgnoreCase(entry.name, trimmed + ".bnd")) continue;
        const std::string path = JoinPath(directory, entry.name);
        // Only the first failure is kept, and the loop goes on, so one locked file doesn't keep
        // the other from being deleted.
        if (!RemoveFile(path) && outcome) outcome = Status::Failure(path, "Cannot Delete File").Because(errno);
    }
    return outcome;
}

bool ConfirmDeleteMaterials(const Suite& suite, Ui& ui, const std::vector<std::string>& chosen,
                            const std::string& currentName) {
    if (!AskYesNo(ui, DeleteMaterialQuestion(chosen.size(), currentName))) return false;
    for (const std::string& name : chosen)
        if (Status deleted = DeleteMaterialFiles(suite, name); !deleted) Tell(ui, deleted.Text());
    Tell(ui, MaterialsDeletedReport(chosen.size()));
    return true;
}

bool ConfirmDeleteFinishes(const Suite& suite, Ui& ui, const std::vector<std::string>& chosen,
                           const std::string& currentName) {
    if (!AskYesNo(ui, DeleteFinishQuestion(chosen.size(), currentName))) return false;
    for (const std::string& finish : chosen) {
        // Each finish is a separate update of the list file. The first failure ends the loop with
        // a message, without the closing report, and the remaining finishes aren't tried.
        if (Status updated = UpdateFinishList(suite.FinishListPath, finish, kDeleteFinish); !updated) {
            Tell(ui, Status::Failure(suite.FinishListPath, "Cannot Write File").Because(updated).Text());
            return false;
        }
    }
    Tell(ui, FinishesDeletedReport(chosen.size()));
    return true;
}

bool BendProgramAvailable(const Suite& suite) { return ProgramExists(suite.ProgramDirectory, kBendProgramFile); }

BendRequest MaterialBendRequest(const Suite& suite, const std::string& material) {
    BendRequest request;
    request.MachineNumber = suite.MachineNumber;
    request.MachineDescription = suite.MachineDescription;
    request.MachineStem = suite.MachineStem;
    request.Material = TrimBlanks(material);
    // Uses the trimmed name, so request.Material has to be set first. The thickness is read as
    // text from the material's data and converted to a number.
    request.Thickness = static_cast<float>(MaterialNumber(ReadMaterial(suite, request.Material, 2)));
    request.ShowFlag = 1;
    return request;
}

bool RunBendAllowances(const Suite& suite, Ui& ui, const std::string& material,
                       const std::function<void(bool)>& running) {
    if (!BendProgramAvailable(suite)) {
        Tell(ui, kBendTablesUnavailable, true);
        return false;
    }
    return RunBendRequest(suite, ui, MaterialBendRequest(suite, material), running);
}

bool RunBendRequest(const Suite& suite, Ui& ui, const BendRequest& bendRequest,
                    const std::function<void(bool)>& running) {
    // The program is looked up before anything is written, so a missing one leaves no request file
    // behind.
    const std::string program = ProgramPath(suite.ProgramDirectory, kBendProgramFile);
    if (program.empty()) {
        Tell(ui, kBendTablesUnavailable, true);
        return false;
    }
    const std::string request = suite.ProgramDirectory + std::string(kBendRequestName);
    // Called after a failed write too, since that may leave a partial file; checking for existence
    // first makes it harmless when there is none.
    auto removeRequest = [&] {
        const std::string existing = ResolveExisting(request);
        if (!existing.empty() && FileExists(existing)) RemoveFile(existing);
    };
    if (Status written = WriteBendRequest(request, bendRequest); !written) {
        Tell(ui, written.Text());
        removeRequest();
        return false;
    }
    // The callback is optional and comes in pairs: false follows true even when the program
    // couldn't be started, so a caller can disable its window on the first call and enable it on
    // the second.
    if (running) running(true);
    const auto ended = RunAndPoll(ui, program, suite.ProgramDirectory);
    if (running) running(false);
    if (!ended) Tell(ui, std::string(kBendProgramFile) + " Could Not Be Started !\n\n" + ended.Failure().SystemCause, true);
    // Waits until RunAndPoll has returned, so the request stays in place while the program runs.
    removeRequest();
    return ended.Ok();
}

}  // namespace tarnivex
