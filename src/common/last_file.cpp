#include "common/last_file.h"

#include <vector>

#include "common/machine_list.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

std::string LastFilePath(const Suite& suite) { return suite.ProgramDirectory + "Lastfile.lst"; }

// An existing file of the folder whose name is stem "." and any extension, ignoring case.
bool AnyExtensionExists(const std::string& folder, const std::string& stem) {
    const std::string prefix = stem + ".";
    for (const auto& e : ListDirectory(folder))
        if (!e.isDirectory && e.name.size() >= prefix.size() &&
            EqualsIgnoreCase(e.name.substr(0, prefix.size()), prefix))
            return true;
    return false;
}

}  // namespace

void ClearLastFile(const Suite& suite) { (void)WriteTextLines(LastFilePath(suite), {"******"}); }

void SaveLastFile(const Suite& suite, const std::string& directoryName, const std::string& fileName) {
    const std::string dir = TrimBlanks(directoryName);
    const std::string file = TrimBlanks(fileName);
    if (dir.empty() || dir.find(':') != std::string::npos || file.empty()) return;
    (void)WriteTextLines(LastFilePath(suite), {dir, file, "******"});
}

bool ReadLastFile(const Suite& suite, std::string& directoryName, std::string& fileName, int kind) {
    std::string extension;
    if (kind == kLastDrawing) extension = "drw";
    else if (kind == kLastProgram) extension = "prg";
    else if (kind == kLastAnyFile) extension = "*";

    bool result = false;
    // A missing list reads as an empty one; it is created empty below.
    const auto lines = ReadTextLines(LastFilePath(suite));
    const std::string first = lines && !lines->empty() ? TrimBlanks(lines->front()) : "";
    if (!first.empty() && first != "******") {
        const auto fields = ReadListFields(ResolveExisting(LastFilePath(suite))).value_or(std::vector<std::string>{});
        directoryName = fields.size() > 0 ? TrimBlanks(fields[0]) : "";
        fileName = fields.size() > 1 ? TrimBlanks(fields[1]) : "";
        // Both names come from a file: each must stay one name inside the machine's job folder.
        if (IsPlainName(directoryName) && IsPlainName(fileName)) {
            const std::string folder = ProgramDirectoryPath(suite, suite.MachineStem, directoryName);
            if (extension == "*") result = AnyExtensionExists(folder, fileName);
            else result = FileExists(folder + fileName + "." + extension);
        }
    }
    if (!result) ClearLastFile(suite);
    return result;
}

}  // namespace tarnivex
