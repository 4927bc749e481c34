#include "shapes/tooling_options.h"


#include "common/part_steps.h"
#include "common/text_format.h"
#include "common/tooling_index.h"
#include "drawing/drawing_check.h"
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

// What a dead process left in the folder is settled, and told, before it is read or changed;
// a note that stands stops the step, told already.
Status Settled(Ui& ui, const std::string& folder) {
    if (!DirectoryExists(folder)) return Status::Success();
    if (!SettleFoldersAndTell(ui, {folder})) return Status::Failure(folder, "not settled").MarkShown();
    return Status::Success();
}

// The file's bytes as one file of the step, when it is there and the target is not. A drawing
// is checked first: a damaged one is never taken in as good.
Status AddIfMissing(std::vector<PartStep::NewFile>& files, const std::string& from, const std::string& folder,
                    const std::string& name, bool drawing) {
    if (!FileExists(from) || PathExists(Child(folder, name))) return Status::Success();
    if (drawing)
        if (Status fault = DrawingFault(from); !fault) return fault;
    auto bytes = ReadFileBytes(from);
    if (!bytes) return bytes.Failure();
    files.push_back({folder + name, std::move(*bytes)});
    return Status::Success();
}

// Where the index `entries` of `index` no longer lists the chosen option under its number and
// name, the failure saying that the options changed and the option was not `done`.
Status StillListed(const std::string& index, const std::vector<ToolingOption>& entries, const ToolingRow& chosen,
                   const std::string& done) {
    for (const ToolingOption& o : entries)
        if (o.Number == chosen.Number && TrimBlanks(o.Name) == TrimBlanks(chosen.Name)) return Status::Success();
    return Status::Failure(index, "The Tooling Options Have Changed Since Their List Was Read: \"" + TrimBlanks(chosen.Name) +
                                      "\" Is No Longer There As Listed.\n\nIt Was Not " + done +
                                      ". Open The List Again To See The Options As They Are Now.");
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

Result<std::vector<ToolingRow>> FillToolingList(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                                                const std::string& compensation, const std::string& size,
                                                const std::string& material) {
    const std::string folder = ToolingFolderPath(suite, stem, type, compensation, size, material);
    if (folder.empty()) return std::vector<ToolingRow>{};
    if (Status settled = Settled(ui, folder); !settled) return settled;
    auto entries = ReadIndexIfAny(folder);
    if (!entries) return entries.Failure();
    SortToolingOptions(*entries);
    std::vector<ToolingRow> rows;
    for (auto it = entries->rbegin(); it != entries->rend(); ++it) rows.push_back({it->Name, it->Number});
    return rows;
}

Result<bool> DeleteToolingOption(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                                 const std::string& compensation, const std::string& size,
                                 const std::string& material, const ToolingRow& chosen) {
    const std::int16_t number = chosen.Number;
    const std::string folder = ToolingFolderPath(suite, stem, type, compensation, size, material);
    if (folder.empty() || !DirectoryExists(folder)) return false;
    if (Status settled = Settled(ui, folder); !settled) return settled;
    // The index is read and the option's files listed once the folder is held: the option leaves
    // the index and its files go as one step.
    bool removed = false;
    const PartStepEnd end = MakePartStep(ui, "Delete Tooling Option " + IntegerText(number) + " Of " + folder, {folder},
                                         [&]() -> Result<PartStep> {
        const std::string index = Child(folder, kToolingIndexName);
        const bool hasIndex = FileExists(index);
        // Read first: a damaged index stops the delete before anything is gone.
        auto entries = ReadIndexIfAny(folder);
        if (!entries) return entries.Failure();
        PartStep step;
        bool listed = false;
        if (hasIndex) {
            if (Status still = StillListed(index, *entries, chosen, "Deleted"); !still) return still;
            std::vector<ToolingOption> kept;
            for (ToolingOption& o : *entries)
                if (o.Number != number) kept.push_back(o);
            listed = kept.size() != entries->size();
            auto bytes = ToolingIndexBytes(index, kept);
            if (!bytes) return bytes.Failure();
            step.Files.push_back({index, std::move(*bytes)});
        }
        // Listed, not matched by a pattern: option 1 never takes option 10's files with it.
        const std::string prefix = IntegerText(number) + ".";
        for (const DirEntry& e : ListDirectory(folder)) {
            if (e.isDirectory || e.name.size() <= prefix.size() || e.name.compare(0, prefix.size(), prefix) != 0)
                continue;
            step.Drops.push_back(folder + e.name);
        }
        if (!listed && step.Drops.empty()) {
            // Nothing of the option is there; the index is still written back normalised.
            if (hasIndex)
                if (Status written = WriteToolingIndex(index, *entries); !written) return written;
            return PartStep{};
        }
        removed = true;
        return step;
    });
    if (end.Told) return Status::Failure(folder, "not changed").MarkShown();
    if (!end) return end.Failure;
    return removed;
}

Result<bool> CopyToolingOption(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                               const std::string& compensation, const std::string& size,
                               const std::string& material, const ToolingRow& chosen, const std::string& destination) {
    const std::int16_t number = chosen.Number;
    const std::string source = ToolingFolderPath(suite, stem, type, compensation, size, material);
    const std::string target = ToolingFolderPath(suite, stem, type, compensation, size, destination);
    if (source.empty() || target.empty()) return false;
    const std::string n = IntegerText(number);
    if (!FileExists(Child(source, n + ".drw"))) return false;
    const std::string targetFolder = target.substr(0, target.size() - 1);
    if (Status settled = Settled(ui, targetFolder); !settled) return settled;

    // Both folders and the shape folder (whose drawing and picture a new folder gets, and where
    // it is made) are held while the option is read and copied.
    const std::string base = ParentPath(source) + "/";
    bool copied = false;
    const PartStepEnd end = MakePartStep(
        ui, "Copy Tooling Option " + n + " Of " + source + " To " + target, {source, targetFolder, base},
        [&]() -> Result<PartStep> {
            const std::string sourceDrawing = Child(source, n + ".drw");
            if (!FileExists(sourceDrawing)) return PartStep{};
            // Both indexes are read before anything is made, so a damaged one changes nothing.
            auto sourceEntries = ReadIndexIfAny(source);
            if (!sourceEntries) return sourceEntries.Failure();
            auto targetEntries = ReadIndexIfAny(target);
            if (!targetEntries) return targetEntries.Failure();
            if (Status still = StillListed(Child(source, kToolingIndexName), *sourceEntries, chosen, "Copied"); !still)
                return still;
            // The last entry of that number, in file order. Without one there is nothing to copy:
            // an entry with an empty name would end the destination's list.
            const ToolingOption* entry = nullptr;
            for (const ToolingOption& o : *sourceEntries)
                if (o.Number == number) entry = &o;
            if (entry == nullptr) return PartStep{};
            // A damaged drawing is refused, naming it, before anything is made.
            if (Status fault = DrawingFault(sourceDrawing); !fault) return fault;

            // A folder that is not there yet is made whole before it is put in place: a copy killed
            // on the way never leaves an empty or half-filled folder.
            const bool newFolder = !DirectoryExists(targetFolder);
            bool hasOne = false;
            for (const ToolingOption& o : *targetEntries) hasOne = hasOne || o.Number == 1;
            std::int16_t m = 1;
            if (number != 1 || hasOne) {
                m = NextOptionNumber(target);
                if (m == 0) return Status::Failure(targetFolder, "has no free tooling option number");
            }
            const std::string mText = IntegerText(m);

            std::vector<PartStep::NewFile> files;
            if (Status added = AddIfMissing(files, Child(base, kBaseDrawingName), target, kBaseDrawingName, true); !added)
                return added;
            if (Status added = AddIfMissing(files, Child(base, kBasePreviewName), target, kBasePreviewName, false); !added)
                return added;
            if (Status added = AddIfMissing(files, sourceDrawing, target, mText + ".drw", false); !added) return added;
            if (Status added = AddIfMissing(files, Child(source, n + ".bmp"), target, mText + ".bmp", false); !added)
                return added;

            ToolingOption copy = *entry;
            copy.Number = m;
            targetEntries->push_back(std::move(copy));
            const std::string index = Child(target, kToolingIndexName);
            auto indexBytes = ToolingIndexBytes(index, *targetEntries);
            if (!indexBytes) return indexBytes.Failure();
            files.push_back({index, std::move(*indexBytes)});
            copied = true;
            // Every file is written out before the first is put in place, and none is left
            // without the others; a new folder appears whole, in one rename.
            PartStep step;
            if (newFolder) {
                PartStep::NewFolder made{targetFolder, {}, {}};
                for (PartStep::NewFile& f : files) made.Contents.push_back({BaseName(f.Path), std::move(f.Bytes), {}});
                step.Folders.push_back(std::move(made));
                return step;
            }
            step.Files = std::move(files);
            return step;
        });
    if (end.Told) return Status::Failure(targetFolder, "not changed").MarkShown();
    if (!end) return end.Failure;
    return copied;
}

}  // namespace tarnivex
