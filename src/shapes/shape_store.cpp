#include "shapes/shape_store.h"

#include <algorithm>
#include <climits>
#include <cerrno>
#include <filesystem>
#include <system_error>
#include <unordered_set>

#include "common/limits.h"
#include "common/machine_list.h"
#include "common/numbers.h"
#include "common/part_steps.h"
#include "common/text_format.h"
#include "common/tooling_index.h"
#include "drawing/drawing_check.h"
#include "drawing/drawing_file.h"
#include "material/material_lists.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "platform/process.h"
#include "platform/step_journal.h"

namespace tarnivex {

namespace {


namespace fs = std::filesystem;

constexpr const char* kDefaultMaterial = "Default";
constexpr const char* kDefaultLibrary = "Full Library";

// The existing entry of that name in `folder` (ending in "/"), whatever its letter case, else
// the name as the library spells it.
std::string Child(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

bool EnsureFolder(const std::string& path) { return DirectoryExists(path) || MakeDirectory(path); }

// The folders from the machine's shapes folder down to the shape folder, in path order.
std::vector<std::string> FolderNames(const std::string& type, const std::string& compensation,
                                     const std::string& size) {
    if (IsCustomType(type)) return {type, size};
    return {type, compensation, size};
}

bool NamesArePlain(const std::string& stem, const std::vector<std::string>& names) {
    if (!IsPlainName(stem)) return false;
    return std::all_of(names.begin(), names.end(), [](const std::string& n) { return IsPlainName(n); });
}

// Sorted by name ignoring case; equal names keep the order they came in.
void SortIgnoringCase(std::vector<std::string>& names) {
    std::stable_sort(names.begin(), names.end(), LessIgnoreCase);
}

// The entries a list shows: never a step's note or a folder's lock.
std::vector<std::string> EntryNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const DirEntry& e : ListDirectory(folder))
        if (!IsJournalFile(e.name)) names.push_back(e.name);
    return names;
}

bool HasExtension(const std::string& name, const std::string& extension) {
    return name.size() > extension.size() &&
           EqualsIgnoreCase(name.substr(name.size() - extension.size()), extension);
}

// True when `inner` is `outer` or lies below it, compared component by component.
bool IsWithin(const fs::path& inner, const fs::path& outer) {
    auto i = inner.begin();
    for (auto o = outer.begin(); o != outer.end(); ++o, ++i) {
        if (o->empty()) continue;  // the trailing "/" of a folder
        if (i == inner.end() || *i != *o) return false;
    }
    return true;
}

// Removes a folder's contents and the folder; a link is removed, never followed.
bool RemoveTree(const fs::path& folder) {
    std::error_code ec;
    std::vector<fs::path> folders;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const fs::file_status status = it->symlink_status(ec);
        if (ec) return false;
        if (fs::is_directory(status)) {
            folders.push_back(it->path());
        } else if (!fs::remove(it->path(), ec) || ec) {
            return false;
        }
    }
    if (ec) return false;
    for (const fs::path& sub : folders)
        if (!RemoveTree(sub)) return false;
    return fs::remove(folder, ec) && !ec;
}

}  // namespace

bool IsCustomType(const std::string& type) { return EqualsIgnoreCase(type, "Custom"); }

std::string ShapeFolderPath(const Suite& suite, const std::string& stem, const std::string& type,
                            const std::string& compensation, const std::string& size) {
    const std::vector<std::string> names = FolderNames(type, compensation, size);
    if (!NamesArePlain(stem, names)) return "";
    std::string path = Child(suite.DataDirectory, "Shapes");
    path = Child(path + "/", stem);
    for (const std::string& name : names) path = Child(path + "/", name);
    return path;
}

std::string ShapeLibraryPath(const Suite& suite, const std::string& stem, const std::string& type,
                             const std::string& compensation, const std::string& size, std::int16_t kind,
                             const std::string& material, const std::string& library, std::int16_t option) {
    std::string materialName = TrimBlanks(material);
    if (materialName.empty()) materialName = kDefaultMaterial;
    std::string libraryName = TrimBlanks(library);
    if (libraryName.empty()) libraryName = kDefaultLibrary;

    const std::vector<std::string> names = FolderNames(type, compensation, size);
    if (!NamesArePlain(stem, names)) return "";
    std::string folder = Child(Child(suite.DataDirectory, "Shapes") + "/", stem);
    if (!DirectoryExists(folder)) return "";
    for (const std::string& name : names) {
        folder = Child(folder + "/", name);
        if (!EnsureFolder(folder)) return "";
    }
    folder += "/";
    const std::string drawing = Child(folder, kBaseDrawingName);
    const std::string preview = Child(folder, kBasePreviewName);

    const bool usesSub = kind == kShapeSubFolder || kind == kShapeSubDrawing || kind == kShapeToolingIndex ||
                         kind == kShapeOptionDrawing || kind == kShapeSubPreview || kind == kShapeOptionPreview;
    if (!usesSub) {
        if (kind == kShapePreview) return preview;
        if (kind == kShapeDrawing) return drawing;
        return folder;
    }

    const std::string subName = suite.Profiling ? materialName : libraryName;
    if (!IsPlainName(subName)) return "";
    const std::string subPath = Child(folder, subName);
    if (!EnsureFolder(subPath)) return "";
    const std::string sub = subPath + "/";
    const std::string index = Child(sub, kToolingIndexName);
    if (!FileExists(index) && !WriteToolingIndex(index, {})) return "";

    const bool picture = kind == kShapeSubPreview || kind == kShapeOptionPreview;
    const std::string source = picture ? preview : drawing;
    const std::string copy = Child(sub, picture ? kBasePreviewName : kBaseDrawingName);
    // A copy that fails leaves nothing: the caller then finds no file, as with no source.
    if (FileExists(source) && !PathExists(copy)) (void)CopyFileBytes(source, copy);

    const std::string n = IntegerText(std::max<std::int16_t>(option, 0));
    switch (kind) {
        case kShapeSubFolder: return sub;
        case kShapeSubDrawing: return Child(sub, kBaseDrawingName);
        case kShapeToolingIndex: return index;
        case kShapeOptionDrawing: return Child(sub, n + ".drw");
        case kShapeSubPreview: return copy;
        default: return Child(sub, n + ".bmp");
    }
}

std::vector<std::string> FillSizeList(const Suite& suite, const std::string& stem, const std::string& type,
                                      const std::string& compensation) {
    std::string folder = Child(Child(suite.DataDirectory, "Shapes") + "/", stem);
    if (!IsPlainName(stem) || !IsPlainName(type)) return {};
    folder = Child(folder + "/", type);
    if (!IsCustomType(type)) {
        if (!IsPlainName(compensation)) return {};
        folder = Child(folder + "/", compensation);
    }
    return EntryNames(folder);
}

std::vector<std::string> FillToolingFolderList(const Suite& suite, const std::string& stem, const std::string& type,
                                               const std::string& compensation, const std::string& size,
                                               const std::string& excluded) {
    const std::string folder = ShapeFolderPath(suite, stem, type, compensation, size);
    if (folder.empty()) return {};
    std::vector<std::string> names;
    for (const std::string& name : EntryNames(folder)) {
        if (EqualsIgnoreCase(name, kBaseDrawingName) || EqualsIgnoreCase(name, kBasePreviewName)) continue;
        if (name == excluded) continue;
        names.push_back(name);
    }
    return names;
}

ListFill FillDirectoryCombo(const Suite& suite, Ui& ui, const ShapeLibraryState& state, bool used, bool unused,
                            const std::string& select) {
    BusyPointer busy(ui);
    const std::string wanted = TrimBlanks(select);
    const std::string custom = Child(Child(Child(suite.DataDirectory, "Shapes") + "/", suite.MachineStem) + "/",
                                     "Custom");
    std::vector<std::string> names;
    if (IsPlainName(suite.MachineStem))
        for (const std::string& name : EntryNames(custom)) names.push_back(TrimBlanks(name));
    SortStrings(names, static_cast<int>(names.size()));
    // The list shows its rows sorted, ignoring case.
    SortIgnoringCase(names);

    ListFill fill;
    for (const std::string& name : names) {
        const bool isUsed = std::find(state.UsedCustomShapes.begin(), state.UsedCustomShapes.end(), name) !=
                            state.UsedCustomShapes.end();
        if ((used && unused) || (used && isUsed) || (unused && !isUsed)) fill.Items.push_back(name);
    }
    for (std::size_t i = 0; i < fill.Items.size(); ++i) {
        if (EqualsIgnoreCase(fill.Items[i], wanted)) {
            fill.Selected = static_cast<int>(i);
            break;
        }
    }
    return fill;
}

void ScanDrawings(const Suite& suite, Ui& ui, ShapeLibraryState& state) {
    state.UsedCustomShapes.clear();
    const std::string group = Child(suite.JobRoot, suite.MachineStem);
    if (!IsPlainName(suite.MachineStem)) return;
    std::vector<std::string> folders;
    for (const DirEntry& job : ListDirectory(group))
        if (job.isDirectory) folders.push_back(group + "/" + job.name + "/");
    // What a dead process left in a job folder is settled, and told, before its drawings are
    // read; a folder whose note cannot be settled is read as it is, its files each whole.
    (void)SettleFoldersAndTell(ui, folders);
    BusyPointer busy(ui);
    std::unordered_set<std::string> seen;
    DrawingEntity record;
    for (const std::string& folder : folders) {
        for (const DirEntry& file : ListDirectory(folder)) {
            if (file.isDirectory || !HasExtension(file.name, ".drw")) continue;
            DrawingFile drawing;
            if (!drawing.Open(folder + file.name, DrawingFile::Mode::Read)) continue;
            if (!drawing.Read(1, record)) continue;
            // A header that counts past the end still gives the records that are there.
            const std::int32_t last = std::min(record.RecordCount, drawing.RecordsOnFile());
            for (std::int32_t n = 2; n <= last; ++n) {
                if (!drawing.Read(n, record)) break;
                if (record.EntityCode != kCodeLibraryShape) continue;
                std::string name = TrimBlanks(record.Text);
                if (seen.insert(name).second) state.UsedCustomShapes.push_back(std::move(name));
            }
        }
    }
}

namespace {

// The folder and every folder below it, links not followed.
void FoldersBelow(const std::string& folder, std::vector<std::string>& out) {
    out.push_back(folder);
    for (const DirEntry& e : ListDirectory(folder)) {
        const std::string path = JoinPath(folder, e.name);
        std::error_code ec;
        if (e.isDirectory && !fs::is_symlink(fs::symlink_status(path, ec))) FoldersBelow(path, out);
    }
}

// The shape folder goes whole, as one step whose note lies in the folder it lies in: a kill on
// the way is completed by whoever settles that folder next, and leaves the shape whole or gone,
// never a drawing without its tooling nor an emptied folder. A link in it goes as a link.
Status DeleteShapeFolder(const std::string& folder) {
    FileStep step("Delete Shape " + folder);
    step.DeleteFolder(folder);
    const StepOutcome made = step.Commit();
    return made.Failure;
}

}  // namespace

Result<bool> DeleteShape(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                         const std::string& compensation, const std::string& size) {
    // An empty size would name the type folder itself.
    if (TrimBlanks(size).empty()) return false;
    const std::string folder = ShapeFolderPath(suite, stem, type, compensation, size);
    if (folder.empty()) return false;
    const std::string root = MachineShapesDirectory(suite.DataDirectory, stem);
    // The folder the shape lies in, the shape folder and every tooling folder in it (whose steps
    // hold their own) are held, and what a dead process left in them settled, before the shape is
    // looked at: never a step of another program half made beside it, nor a note that stands
    // deleted unsaid.
    const auto held = [&] {
        std::vector<std::string> folders = {ParentPath(folder)};
        if (DirectoryExists(folder)) FoldersBelow(folder, folders);
        return folders;
    };
    for (int attempt = 0; attempt < 10; ++attempt) {
        const std::vector<std::string> folders = held();
        if (!SettleFoldersAndTell(ui, folders)) return Status::Failure(folder, "not deleted").MarkShown();
        HeldFolders hold;
        if (const PartStepEnd taken = hold.Take(ui, "Delete Shape " + folder, folders); !taken)
            return taken.Told ? Status::Failure(folder, "not deleted").MarkShown() : taken.Failure;
        // A folder made below it since it was listed is held too before anything goes.
        if (held() != folders) continue;
        if (!DirectoryExists(folder)) return false;
        if (Status gone = DeleteShapeFolder(folder); !gone) return gone;
        return true;
    }
    return Status::Failure(folder, "keeps changing: not deleted");
}

namespace {

// Where a copy goes: the folders from the machine's library down to the shape folder, and how
// many of them are there, from the top (those below are made by the copy).
struct CopyDestination {
    std::string Shapes;               // the shapes folder of every machine
    std::vector<std::string> Chain;   // the machine's library, its type (and compensation) folders, the shape folder
    std::size_t There = 0;
    const std::string& Target() const { return Chain.back(); }
    // The deepest folder that is there: where the first missing one is made.
    std::string Base() const { return There == 0 ? Shapes : Chain[There - 1]; }
};

CopyDestination DestinationOf(const std::string& shapes, const std::string& stem, const std::vector<std::string>& names) {
    CopyDestination d;
    d.Shapes = shapes;
    std::string path = Child(shapes + "/", stem);
    d.Chain.push_back(path);
    for (const std::string& name : names) {
        path = Child(path + "/", name);
        d.Chain.push_back(path);
    }
    while (d.There < d.Chain.size() && DirectoryExists(d.Chain[d.There])) ++d.There;
    return d;
}

}  // namespace

Status CopyShapeToMachine(const Suite& suite, Ui& ui, const std::string& stem, const std::string& type,
                          const std::string& compensation, const std::string& size,
                          const std::string& destinationStem) {
    const std::vector<std::string> names = FolderNames(type, compensation, size);
    for (const std::string& name : names)
        if (!IsPlainName(name)) return Status::Failure("", "\"" + name + "\" is not a plain name");
    for (const std::string& machine : {stem, destinationStem})
        if (!IsPlainName(machine)) return Status::Failure("", "\"" + machine + "\" is not a plain machine stem");

    const std::string source = ShapeFolderPath(suite, stem, type, compensation, size);
    if (!DirectoryExists(source)) return Status::Failure(source, "not found");
    const std::string sourceDrawing = Child(source + "/", kBaseDrawingName);
    if (!FileExists(sourceDrawing)) return Status::Failure(sourceDrawing, "not found");
    // A damaged drawing is refused, naming it, before anything is made.
    if (Status fault = DrawingFault(sourceDrawing); !fault) return fault;

    const std::string shapes = Child(suite.DataDirectory, "Shapes");
    std::string target = DestinationOf(shapes, destinationStem, names).Target();
    for (int attempt = 0; attempt < 10; ++attempt) {
        const CopyDestination at = DestinationOf(shapes, destinationStem, names);
        target = at.Target();
        const std::string base = at.Base();
        // What a dead process left where the copy goes is settled first, and told.
        if (!SettleFoldersAndTell(ui, {ParentPath(target), target}))
            return Status::Failure(target, "not copied").MarkShown();
        // The shape is read, and the destination looked at, once the source, the destination and the
        // folder it goes into are held. The drawing and its preview arrive together or not at all,
        // with every folder the copy makes: a full disk or a kill leaves none of them, and the copy
        // can be tried again.
        bool changed = false;
        const PartStepEnd end = MakePartStep(ui, "Copy Shape " + source + " To " + target,
                                             {source, ParentPath(target), target, base}, [&]() -> Result<PartStep> {
            const std::string drawingPath = Child(source + "/", kBaseDrawingName);
            if (!FileExists(drawingPath)) return Status::Failure(drawingPath, "not found");
            if (Status fault = DrawingFault(drawingPath); !fault) return fault;
            const std::string previewPath = Child(source + "/", kBasePreviewName);
            const bool picture = FileExists(previewPath);
            const CopyDestination now = DestinationOf(shapes, destinationStem, names);
            // A folder another program made or removed meanwhile: looked at again, under its locks.
            if (now.There != at.There || now.Target() != target) {
                changed = true;
                return Status::Failure(target, "changed meanwhile");
            }
            PartStep step;
            if (now.There < now.Chain.size()) {
                // A folder not there yet appears whole or not at all, with the folders above it
                // that are missing too. A file in the way of a folder stays.
                const std::string top = now.Chain[now.There];
                if (PathExists(top)) return Status::SystemFailure(top, "cannot be made", EEXIST);
                std::string inside;
                for (std::size_t i = now.There + 1; i < now.Chain.size(); ++i) inside += BaseName(now.Chain[i]) + "/";
                PartStep::NewFolder made{top, {}, {{inside + kBaseDrawingName, std::nullopt, drawingPath}}};
                if (picture) made.Contents.push_back({inside + kBasePreviewName, std::nullopt, previewPath});
                step.Folders.push_back(std::move(made));
                return step;
            }
            const std::string into = target + "/";
            // Nothing is overwritten at the destination.
            if (const std::string existing = Child(into, kBaseDrawingName); PathExists(existing))
                return Status::Failure(existing, "is there already");
            auto drawing = ReadFileBytes(drawingPath);
            if (!drawing) return drawing.Failure();
            step.Files.push_back({into + kBaseDrawingName, std::move(*drawing)});
            if (picture) {
                auto preview = ReadFileBytes(previewPath);
                if (!preview) return preview.Failure();
                step.Files.push_back({Child(into, kBasePreviewName), std::move(*preview)});
            }
            return step;
        });
        if (changed) continue;
        if (end.Told) return Status::Failure(target, "not copied").MarkShown();
        return end.Failure;
    }
    return Status::Failure(target, "keeps changing: not copied");
}

bool DeleteDirectory(const std::string& path, const std::string& within) {
    std::string p = TrimSpace(path);
    if (p.size() < 4) return false;
    if (p.back() == '/' || p.back() == '\\') p = TrimSpace(p.substr(0, p.size() - 1));
    const std::string resolved = ResolveExisting(p);
    const std::string root = ResolveExisting(within);
    if (resolved.empty() || root.empty()) return resolved.empty();

    std::error_code ec;
    const fs::path target(resolved);
    const fs::path name = target.filename();
    if (name.empty() || name == "." || name == "..") return false;
    // The folder's parent with every link in it followed: the target itself stays a name.
    const fs::path parent = fs::canonical(target.parent_path(), ec);
    if (ec) return false;
    const fs::path top = fs::canonical(root, ec);
    if (ec || !IsWithin(parent, top)) return false;
    const fs::path where = parent / name;

    const fs::file_status status = fs::symlink_status(where, ec);
    if (ec) return false;
    if (fs::is_symlink(status)) return fs::remove(where, ec) && !ec;
    if (!fs::is_directory(status)) return false;
    return RemoveTree(where);
}

std::string MachineNameOf(const std::string& programDirectory, std::int16_t machineNumber, std::int16_t field) {
    if (field != 1 && field != 2) return "";
    std::vector<MachineEntry> table;
    // A list without its end marker still gives the entries read whole before the end.
    (void)ReadMachineList(programDirectory, table);
    std::string found;
    for (std::size_t i = 1; i < table.size(); ++i)
        if (table[i].Number == machineNumber)
            found = TrimBlanks(field == 1 ? table[i].Description : table[i].FileStem);
    return found;
}

void SweepShapeLibrary(const Suite& suite, Ui& ui, const std::string& stem) {
    if (!IsPlainName(stem)) return;
    const std::string shapes = ResolveExisting(suite.DataDirectory + "Shapes");
    if (shapes.empty()) return;
    const std::string machine = ResolveExisting(MachineShapesDirectory(suite.DataDirectory, stem));
    // Folders only, never through a link: the library's own tree is a few levels deep. Of other
    // machines' libraries, the folders a copy from another machine puts its note in: the shapes
    // folder, the machine's, its types' and their compensations' (a custom shape's own).
    constexpr int kCopyDepth = 3;
    struct Look {
        std::string Folder;
        int Depth;   // below the shapes folder
        bool Whole;  // in the machine's own library
    };
    std::vector<Look> folders = {{shapes, 0, false}};
    std::vector<std::string> left;  // folders holding what a step or a rewrite leaves
    while (!folders.empty()) {
        const Look look = folders.back();
        folders.pop_back();
        bool leftovers = false;
        for (const DirEntry& e : ListDirectory(look.Folder)) {
            const std::string path = JoinPath(look.Folder, e.name);
            std::error_code ec;
            if (fs::is_symlink(fs::symlink_status(path, ec))) continue;
            if (e.isDirectory) {
                const bool whole = look.Whole || (look.Depth == 0 && !machine.empty() && SameFolder(path, machine));
                if (whole || look.Depth < kCopyDepth) folders.push_back({path, look.Depth + 1, whole});
            } else if (IsRewriteTemporary(e.name) || IsJournalFile(e.name)) {
                leftovers = true;
            }
        }
        if (leftovers) left.push_back(look.Folder);
    }
    // Notes are settled, and told; what they name goes with them.
    std::sort(left.begin(), left.end());
    (void)SettleFoldersAndTell(ui, left);
}

std::int16_t NextOptionNumber(const std::string& folder) {
    const auto free = FirstFreeNumber(2, kLargestOptionNumber, [&](int n) {
        return FileExists(folder + IntegerText(static_cast<std::int16_t>(n)) + ".drw");
    });
    return static_cast<std::int16_t>(free.value_or(0));
}

}  // namespace tarnivex
