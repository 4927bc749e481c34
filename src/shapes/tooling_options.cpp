#include "shapes/tooling_options.h"

#include <cerrno>

#include "common/text_format.h"
#include "common/tooling_index.h"
#include "platform/files.h"
#include "shapes/shape_store.h"

namespace tarnivex {

namespace {

// The existing entry of that name in `folder` (ending in "/"), whatever its letter case, else
// the name as the library spells it.
std::string Child(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

// The folder's entries in file order, or none when it has no index.
Result<std::vector<ToolingOption>> ReadIndexIfAny(const std::string& folder) {
    const std::string index = Child(folder, kToolingIndexName);
    if (!FileExists(index)) return std::vector<ToolingOption>{};
    return ReadToolingEntries(index);
}

Status CopyIfMissing(const std::string& from, const std::string& to) {
    if (!FileExists(from) || PathExists(to)) return Status::Success();
    return CopyFileBytes(from, to);
}

}  // namespace

std::string ToolingFolderPath(const Suite& suite, const std::string& stem, const std::string& type,
                              const std::string& compensation, const std::string& size,
                              const std::string& material) {
    if (!IsPlainName(material)) return "";
    const std::string shape = ShapeFolderPath(suite, stem, type, compensation, size);
    if (shape.empty()) return "";
    return Child(shape + "/", material) + "/";
}

Result<std::vector<ToolingRow>> FillToolingList(const Suite& suite, const std::string& stem, const std::string& type,
                                                const std::string& compensation, const std::string& size,
                                                const std::string& material) {
    const std::string folder = ToolingFolderPath(suite, stem, type, compensation, size, material);
    if (folder.empty()) return std::vector<ToolingRow>{};
    auto entries = ReadIndexIfAny(folder);
    if (!entries) return entries.Failure();
    SortToolingOptions(*entries);
    std::vector<ToolingRow> rows;
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) rows.push_back({it->Name, it->Number});
    return rows;
}

Result<bool> DeleteToolingOption(const Suite& suite, const std::string& stem, const std::string& type,
                                 const std::string& compensation, const std::string& size,
                                 const std::string& material, std::int16_t number) {
    const std::string folder = ToolingFolderPath(suite, stem, type, compensation, size, material);
    if (folder.empty() || !DirectoryExists(folder)) return false;
    const std::string index = Child(folder, kToolingIndexName);
    const bool hasIndex = FileExists(index);
    // Read first: a damaged index stops the delete before anything is gone.
    auto entries = ReadIndexIfAny(folder);
    if (!entries) return entries.Failure();

    bool deleted = false;
    // Listed, not matched by a pattern: option 1 never takes option 10's files with it.
    const std::string prefix = IntegerText(number) + ".";
    for (const DirEntry& e : ListDirectory(folder)) {
        if (e.isDirectory || e.name.size() <= prefix.size() || e.name.compare(0, prefix.size(), prefix) != 0)
            continue;
        if (!RemoveFile(folder + e.name)) return Status::SystemFailure(folder + e.name, "cannot be deleted", errno);
        deleted = true;
    }
    if (!hasIndex) return deleted;

    std::vector<ToolingOption> kept;
    for (ToolingOption& o : *entries)
        if (o.Number != number) kept.push_back(std::move(o));
    if (kept.size() != entries->size()) deleted = true;
    if (Status written = WriteToolingIndex(index, kept); !written) return written;
    return deleted;
}

Result<bool> CopyToolingOption(const Suite& suite, const std::string& stem, const std::string& type,
                               const std::string& compensation, const std::string& size,
                               const std::string& material, std::int16_t number, const std::string& destination) {
    const std::string source = ToolingFolderPath(suite, stem, type, compensation, size, material);
    const std::string target = ToolingFolderPath(suite, stem, type, compensation, size, destination);
    if (source.empty() || target.empty()) return false;
    const std::string n = IntegerText(number);
    const std::string sourceDrawing = Child(source, n + ".drw");
    if (!FileExists(sourceDrawing)) return false;

    // Both indexes are read before anything is made, so a damaged one changes nothing.
    auto sourceEntries = ReadIndexIfAny(source);
    if (!sourceEntries) return sourceEntries.Failure();
    auto targetEntries = ReadIndexIfAny(target);
    if (!targetEntries) return targetEntries.Failure();
    // The last entry of that number, in file order. Without one there is nothing to copy: an
    // entry with an empty name would end the destination's list.
    const ToolingOption* entry = nullptr;
    for (const ToolingOption& o : *sourceEntries)
        if (o.Number == number) entry = &o;
    if (entry == nullptr) return false;

    const std::string base = ParentPath(source) + "/";
    const std::string targetFolder = target.substr(0, target.size() - 1);
    if (!DirectoryExists(targetFolder) && !MakeDirectory(targetFolder))
        return Status::SystemFailure(targetFolder, "cannot be made", errno);
    for (const char* name : {kBaseDrawingName, kBasePreviewName})
        if (Status copied = CopyIfMissing(Child(base, name), Child(target, name)); !copied) return copied;
    const std::string index = Child(target, kToolingIndexName);
    if (!FileExists(index))
        if (Status made = WriteToolingIndex(index, {}); !made) return made;

    bool hasOne = false;
    for (const ToolingOption& o : *targetEntries) hasOne = hasOne || o.Number == 1;
    std::int16_t m = 1;
    if (number != 1 || hasOne) {
        m = NextOptionNumber(target);
        if (m == 0) return Status::Failure(targetFolder, "has no free tooling option number");
    }
    const std::string mText = IntegerText(m);
    if (Status copied = CopyIfMissing(sourceDrawing, Child(target, mText + ".drw")); !copied) return copied;
    if (Status copied = CopyIfMissing(Child(source, n + ".bmp"), Child(target, mText + ".bmp")); !copied)
        return copied;

    ToolingOption copy = *entry;
    copy.Number = m;
    targetEntries->push_back(std::move(copy));
    if (Status written = WriteToolingIndex(index, *targetEntries); !written) return written;
    return true;
}

}  // namespace tarnivex
