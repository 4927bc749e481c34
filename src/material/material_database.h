// What the material database window does besides showing its lists: deleting materials and
// finishes with their questions and reports, and the run of the bend-allowance program for one
// material. The window calls these and only puts up its frames and menus.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "common/suite.h"
#include "program/job/bend_request.h"

namespace tarnivex {

class Ui;

inline constexpr const char* kBendProgramFile = "Tarnibnd.exe";
inline constexpr const char* kBendTablesUnavailable = "Bend Allowance Tables are Unavailable !";
inline constexpr const char* kNoMaterialSelected = "No Material Selected !";
inline constexpr const char* kNoMaterialsSelected = "No Materials Selected !";
inline constexpr const char* kNoFinishesToDelete = "There are No Finishes to Delete !";
inline constexpr const char* kNoFinishesSelected = "No Finishes Selected !";

// "Delete \"Brass\" ?" for one, "Delete 3 Materials ?" for several.
std::string DeleteMaterialQuestion(std::size_t count, const std::string& name);
// "1 Material Deleted !", "3 Materials Deleted !".
std::string MaterialsDeletedReport(std::size_t count);
// "Delete \"Zinc\" ?", "Delete 2 Finishes ?".
std::string DeleteFinishQuestion(std::size_t count, const std::string& name);
// "1 Finish Deleted !", "2 Finishes Deleted !".
std::string FinishesDeletedReport(std::size_t count);

// Removes the material's file "<name>.mtl" and its bend-allowance table "<name>.bnd" from the
// current machine's material directory, the name compared exactly but for letter case. Files
// are found by listing the folder; no other file of that name is touched (the machine's
// "Punch.stg" or "Stock.lst" stay when a material is named Punch or Stock). The failure names
// the first file that could not be removed.
Status DeleteMaterialFiles(const Suite& suite, const std::string& name);

// The delete frame's Ok with the chosen materials: the question (`currentName` for one), then
// every chosen material's files removed and the report. False after No. A file that cannot be
// removed is reported; the others go on.
bool ConfirmDeleteMaterials(const Suite& suite, Ui& ui, const std::vector<std::string>& chosen,
                            const std::string& currentName);
// The finish frame's Ok: the question, then each chosen finish deleted from "Finish.lst" in
// list order, and the report. False after No or when the list could not be rewritten (said).
bool ConfirmDeleteFinishes(const Suite& suite, Ui& ui, const std::vector<std::string>& chosen,
                           const std::string& currentName);

// Whether the bend-allowance program is in the program directory.
bool BendProgramAvailable(const Suite& suite);
// The request for a material of the current machine: the machine as the machine list gives
// it, the trimmed name and the material's thickness, show flag 1.
BendRequest MaterialBendRequest(const Suite& suite, const std::string& material);

// Writes "Bends.cfg", runs "Tarnibnd.exe" of the program directory with no arguments there while
// events keep flowing, then deletes the request. A missing program gives the unavailable
// message (beep); a failed start "Tarnibnd.exe Could Not Be Started !", a blank line and the
// cause (beep); a request that cannot be written names the file and the cause. `running` is
// called with true just before the program starts and with false once it has ended.
bool RunBendAllowances(const Suite& suite, Ui& ui, const std::string& material,
                       const std::function<void(bool)>& running = {});
// The same run for a request that the caller made.
bool RunBendRequest(const Suite& suite, Ui& ui, const BendRequest& bendRequest,
                    const std::function<void(bool)>& running = {});

}  // namespace tarnivex
