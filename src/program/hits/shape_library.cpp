/*
 * Turns a shape and a request into a path inside the shape library on disk, laid out as type,
 * side, size and then material or tool library. FindLibraryShape walks that tree from the root
 * down and creates missing folders, the tooling index and the copy of the base file as it goes, so
 * a look-up can write to disk. ShapeLibraryCache stands in front of it and keeps paths, indexes
 * and tooling drawings, failures included, so repeated shapes in a pass cost no further disk work.
 * Changes made on disk after a first look-up are seen only after Clear.
 */
#include "program/hits/shape_library.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "common/numbers.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// These names stand in when the material or library name is empty or blank.
constexpr const char* kDefaultMaterial = "Default";
constexpr const char* kDefaultLibrary = "Full Library";

// Rounds a stored dimension to 3 decimals. The program generator judges a Single by the
// decimals it shows (its shortest text); the post processor scales its binary value.
double RoundDimension(float value, ProgramVariant variant) {
    // The two ways can part at a tie. 1.0035 held as a Single is about 1.00349998: scaling works
    // on 1003.49998, while the text way hands RoundHalfEven 1.0035.
    if (variant == ProgramVariant::Brevlon)
        return NearestWhole(static_cast<double>(value) * 1000.0) / 1000.0;
    char buf[32];
    // to_chars writes no terminating zero, so the text is cut at res.ptr before strtod reads it.
    // 32 characters are ample for the shortest text of a float.
    const auto res = std::to_chars(buf, buf + sizeof buf, value);
    const double typed = std::strtod(std::string(buf, res.ptr).c_str(), nullptr);
    return RoundHalfEven(typed, 3);
}

std::string DimensionText(float value, ProgramVariant variant) {
    return FormatDecimal(static_cast<float>(RoundDimension(value, variant)), -1);
}

// The existing entry of that name in `folder` (ending in "/"), found whatever its letter case,
// else the name as the library spells it.
std::string Child(const std::string& folder, const std::string& name) {
    const std::string path = folder + name;
    // Without this look-up, a file system that tells letter cases apart could gain a second folder
    // differing from the first only in case.
    const std::string found = ResolveExisting(path);
    return found.empty() ? path : found;
}

// Makes one level only; callers ensure the parent first. On failure the warning is set if the
// caller gave a place for it.
bool EnsureFolder(const std::string& path, std::string* warning) {
    if (DirectoryExists(path)) return true;
    if (MakeDirectory(path)) return true;
    if (warning) *warning = path + ": the shape-library folder cannot be made";
    return false;
}

const char* TypeFolderName(std::int16_t code) {
    switch (code) {
    case kCodeCircle: return "Circle";
    case kCodeSingleD: return "Single-D";
    case kCodeDoubleD: return "Double-D";
    case kCodeObround: return "Obround";
    case kCodeRadRect: return "Rad-Rect";
    case kCodeRectangle: return "Rectangle";
    default: return "";
    }
}

bool IsPreviewRequest(std::int16_t request) {
    return request == kRequestSizePreview || request == kRequestLibraryPreview ||
           request == kRequestOptionPreview;
}

// The range test relies on the numeric order of the request constants; the two previews lie apart
// from it and are named one by one.
bool IsLibraryRequest(std::int16_t request) {
    return (request >= kRequestLibraryFolder && request <= kRequestOptionDrawing) ||
           request == kRequestLibraryPreview || request == kRequestOptionPreview;
}

}  // namespace

// Builds the size folder's name from absolute dimensions, so the signs of length and width do not
// matter. A circle of radius 5 goes by its diameter, 10. Codes that are not one of the six shapes
// give an empty name.
std::string LibrarySizeName(const DrawingEntity& shape, ProgramVariant variant) {
    auto text = [variant](float v) { return DimensionText(v, variant); };
    switch (shape.EntityCode) {
    case kCodeCircle: return text(2.0f * std::fabs(CircleFields(shape).Radius()));
    case kCodeSingleD:
    case kCodeDoubleD: {
        const DShapeFields d(shape);
        return text(2.0f * std::fabs(d.Radius())) + "x" + text(std::fabs(d.AcrossFlat()));
    }
    // Length stays in front here: 50 by 20 and 20 by 50 are two different folders.
    case kCodeObround: {
        const ObroundFields o(shape);
        return text(std::fabs(o.Length())) + "x" + text(std::fabs(o.Width()));
    }
    case kCodeRadRect: {
        // The longer side is put first, so 20 by 50 and 50 by 20 share one folder. Rectangles do
        // the same below.
        const RadRectFields r(shape);
        const float length = std::fabs(r.Length()), width = std::fabs(r.Width());
        return text(std::max(length, width)) + "x" + text(std::min(length, width)) + "r" +
               text(std::fabs(r.CornerRadius()));
    }
    case kCodeRectangle: {
        const RectangleFields r(shape);
        const float length = std::fabs(r.Length()), width = std::fabs(r.Width());
        return text(std::max(length, width)) + "x" + text(std::min(length, width));
    }
    default: return "";
    }
}

// Works downwards and returns an empty path as soon as a step fails, with the reason in the
// warning. An entity that is no shape, special or library shape also gives an empty path, but
// without a warning.
std::string FindLibraryShape(const Suite& suite, const DrawingEntity& entity, std::int16_t request,
                             const std::string& materialName, const std::string& libraryName,
                             std::string* warning) {
    std::string material = TrimBlanks(materialName);
    if (material.empty()) material = kDefaultMaterial;
    std::string library = TrimBlanks(libraryName);
    if (library.empty()) library = kDefaultLibrary;

    const std::int16_t code = entity.EntityCode;
    if (!IsShape(code) && code != kCodeSpecial && code != kCodeLibraryShape) return "";
    // The root itself is never made: a missing root means that this machine has no library.
    if (suite.ShapesDirectory.empty() || !DirectoryExists(suite.ShapesDirectory)) {
        if (warning) *warning = "no shape library for this machine";
        return "";
    }
    const std::string root = WithTrailingSlash(ResolveExisting(suite.ShapesDirectory));

    // The size folder, made when missing (type and side folders too, below the root only).
    std::string size;
    if (IsShape(code)) {
        const std::string type = Child(root, TypeFolderName(code));
        if (!EnsureFolder(type, warning)) return "";
        // Side 0 counts as inside. ShapeLibraryCache::Find uses the same test in its key, and the
        // two must stay alike.
        const std::string side = Child(type + "/", entity.Side > 0 ? "Outside" : "Inside");
        if (!EnsureFolder(side, warning)) return "";
        size = Child(side + "/", LibrarySizeName(entity, suite.Variant));
    } else if (code == kCodeLibraryShape) {
        const std::string custom = Child(root, "Custom");
        if (!EnsureFolder(custom, warning)) return "";
        const std::string name = TrimBlanks(entity.Text);
        // A library shape without a name uses the Custom folder itself. The name comes from the
        // drawing, so one that is not a plain folder name is turned down before it becomes part of
        // a path.
        if (name.empty()) {
            size = custom;
        } else if (!IsPlainName(name)) {
            if (warning) *warning = "custom shape name \"" + name + "\" is not a plain folder name";
            return "";
        } else {
            size = Child(custom + "/", name);
        }
    } else {
        size = Child(root, "Undefined");
    }
    if (!EnsureFolder(size, warning)) return "";
    size = WithTrailingSlash(size);

    // Special shapes end here: they have no material or library level, index or base copy. The
    // three drawing requests give the numbered drawing, with negative numbers taken as 0, so -2
    // gives "0.drw"; other requests give the folder.
    if (code == kCodeSpecial) {
        if (request == kRequestSizeDrawing || request == kRequestLibraryDrawing ||
            request == kRequestOptionDrawing) {
            const std::int16_t n = std::max<std::int16_t>(SpecialFields(entity).DrawingNumber(), 0);
            return Child(size, IntegerText(n) + ".drw");
        }
        return size;
    }

    // The post processor has no previews: its preview requests fall to "any other".
    if (suite.Variant == ProgramVariant::Brevlon && IsPreviewRequest(request)) return size;
    // Requests about the size itself are answered before the library level, so they leave no
    // library folder behind.
    if (request == kRequestSizePreview) return Child(size, kBasePreviewName);
    if (request == kRequestSizeDrawing) return Child(size, kBaseDrawingName);
    if (!IsLibraryRequest(request)) return size;

    // Cutting tools are sorted by material, punching tools by tool library.
    const std::string libraryFolderName = suite.Profiling ? material : library;
    if (!IsPlainName(libraryFolderName)) {
        if (warning)
            *warning = "library name \"" + libraryFolderName + "\" is not a plain folder name";
        return "";
    }
    const std::string folderPath = Child(size, libraryFolderName);
    if (!EnsureFolder(folderPath, warning)) return "";
    const std::string folder = WithTrailingSlash(folderPath);

    const std::string index = Child(folder, kToolingIndexName);
    // Every request that gets this far leaves an index on disk, at first an empty one, so a caller
    // can read the path it is given.
    if (!FileExists(index) && !WriteToolingIndex(index, {})) {
        if (warning) *warning = index + ": the tooling index cannot be made";
        return "";
    }
    const bool preview = request == kRequestLibraryPreview || request == kRequestOptionPreview;
    const char* baseName = preview ? kBasePreviewName : kBaseDrawingName;
    const std::string source = Child(size, baseName);
    const std::string copy = Child(folder, baseName);
    // A failed copy leaves nothing behind. A base that is there but cannot be copied (no right
    // to read it, a folder in its place) is said where the copy is the drawing asked for: the
    // shape would otherwise go untooled as if the library had no drawing for it.
    Status baseFailure;
    // The base is copied once only. A copy already in the library folder is kept, even if the base
    // has changed since. Where there is no base either, that is no failure: the path is returned
    // with no file behind it.
    if (!PathExists(copy)) {
        if (FileExists(source)) baseFailure = CopyFileBytes(source, copy);
        else if (PathExists(source)) baseFailure = Status::Failure(source, "is not a file");
    }

    std::int16_t n = 0;
    // Only a defined "U" tool names an option; all other tooling asks for number 0.
    if (entity.Tool.ShapeCode == "U" && entity.Tool.Defined != 0)
        n = std::max<std::int16_t>(entity.Tool.Station.TypeNumber, 0);
    // An option drawing with number 0 counts as a request for the copy, so it reports a failed
    // copy as well.
    const bool copyAsked = request == kRequestLibraryDrawing || request == kRequestLibraryPreview ||
                           (request == kRequestOptionDrawing && n == 0);
    // The path is still returned after this warning; callers have to look at both.
    if (!baseFailure && copyAsked && warning) *warning = baseFailure.Text();
    switch (request) {
    case kRequestLibraryFolder: return folder;
    case kRequestLibraryDrawing: return copy;
    case kRequestToolingIndex: return index;
    case kRequestOptionDrawing: return Child(folder, IntegerText(n) + ".drw");
    case kRequestLibraryPreview: return copy;
    // The option preview has no case of its own and is answered here.
    default: return Child(folder, IntegerText(n) + ".bmp");
    }
}

// Answers from the cache when the same entity and request came before. The suite is not part of
// the key, so its shapes directory, variant and profiling setting have to stay the same between
// two calls of Clear.
std::string ShapeLibraryCache::Find(const Suite& suite, const DrawingEntity& entity,
                                    std::int16_t request, const std::string& materialName,
                                    const std::string& libraryName, std::string* warning) {
    std::int16_t n = 0;
    // The station number counts only for a defined "U" tool, as in FindLibraryShape, so shapes
    // that differ only in other tooling share an entry.
    if (entity.Tool.ShapeCode == "U" && entity.Tool.Defined != 0) n = entity.Tool.Station.TypeNumber;
    // The size fields stand for the size folder's name by their bits: equal values always name
    // the same folder, and writing the name out costs more than the rest of the look-up.
    char size[12] = {};
    std::array<float, 3> sizes{};
    int fields = 0;
    switch (entity.EntityCode) {
    case kCodeCircle: sizes = {CircleFields(entity).Radius()}; fields = 1; break;
    case kCodeSingleD:
    case kCodeDoubleD: sizes = {DShapeFields(entity).Radius(), DShapeFields(entity).AcrossFlat()}; fields = 2; break;
    case kCodeObround: sizes = {ObroundFields(entity).Length(), ObroundFields(entity).Width()}; fields = 2; break;
    case kCodeRectangle: sizes = {RectangleFields(entity).Length(), RectangleFields(entity).Width()}; fields = 2; break;
    case kCodeRadRect: {
        const RadRectFields radrect(entity);
        sizes = {radrect.Length(), radrect.Width(), radrect.CornerRadius()};
        fields = 3;
        break;
    }
    default: break;
    }
    for (std::size_t i = 0; i < static_cast<std::size_t>(fields); ++i) {
        // Signs are dropped as in LibrarySizeName. The sides are not sorted here, so 50 by 20 and
        // 20 by 50 make two entries that lead to the same folder: one look-up more, but the same
        // answer.
        const float v = std::fabs(sizes[i]);
        std::memcpy(size + 4 * i, &v, 4);
    }
    // The key is made in a text kept from call to call: every shape of a pass is looked up.
    std::string& key = key_;
    key.clear();
    auto number = [&key](int value) {
        char digits[12];
        key.append(digits, std::to_chars(digits, digits + sizeof digits, value).ptr);
    };
    number(entity.EntityCode);
    key += '|';
    key += entity.Side > 0 ? '+' : '-';
    key += '|';
    // The length is given because the raw bytes may contain zeros, at which a plain text append
    // would stop.
    key.append(size, sizeof size);
    key += '|';
    key += entity.Text;
    key += '|';
    number(SpecialFields(entity).DrawingNumber());
    key += '|';
    number(request);
    key += '|';
    number(n);
    key += '|';
    key += materialName;
    key += '|';
    key += libraryName;
    auto it = found_.find(key);
    // Failures are stored too: an empty path and its warning are given again on each later call
    // without going back to disk.
    if (it == found_.end()) {
        Found f;
        f.Path = FindLibraryShape(suite, entity, request, materialName, libraryName, &f.Warning);
        it = found_.emplace(key, std::move(f)).first;
    }
    // The caller's text is left untouched when there is nothing to warn about.
    if (warning && !it->second.Warning.empty()) *warning = it->second.Warning;
    return it->second.Path;
}

// Reads each index file once and counts the reads. The reference points into the cache, so it must
// not be used after Clear.
const ToolingIndex& ShapeLibraryCache::Index(const std::string& indexPath) {
    auto it = indexes_.find(indexPath);
    if (it == indexes_.end()) {
        ++IndexReads;
        it = indexes_.emplace(indexPath, ReadToolingIndex(indexPath)).first;
    }
    return it->second;
}

// There are three outcomes. A pointer gives the records, header first, so record n is at index n -
// 1. Null with a failure means the drawing is there but cannot be used; null with success means
// there is no such file or the path is empty.
const std::vector<DrawingEntity>* ShapeLibraryCache::ToolingDrawing(const std::string& path,
                                                                    Status& failure) {
    auto it = drawings_.find(path);
    if (it == drawings_.end()) {
        ++DrawingReads;
        std::optional<std::vector<DrawingEntity>> records;
        // Something that exists but is not a file, such as a folder, is reported rather than taken
        // for a missing drawing.
        if (!path.empty() && PathExists(path) && !FileExists(path)) {
            drawingFailures_[path] = Status::Failure(path, "is not a file");
        } else if (!path.empty() && FileExists(path)) {
            DrawingFile file;
            DrawingHeader header;
            if (file.Open(path, DrawingFile::Mode::Read) && file.ReadHeader(header)) {
                // The header is record 1 of its own count: a count below that is no drawing's,
                // and taking it for an empty tooling would leave the shape out without a word.
                if (header.RecordCount < 1) {
                    drawingFailures_[path] = Status::Failure(path, "damaged drawing: the header counts " +
                                                                       std::to_string(header.RecordCount) + " records")
                                                 .AtRecord(1);
                }
                // The list is filled even when the count was found wrong above; it is dropped
                // again below once a failure is on record.
                records.emplace();
                records->push_back(header);
                DrawingEntity record;
                for (std::int32_t n = 2; n <= file.LastRecord(); ++n) {
                    // A failed read only ends the loop. The file keeps the failure, which is
                    // picked up below.
                    if (!file.Read(n, record)) break;
                    records->push_back(record);
                }
            }
            if (!file.Failure().Ok) drawingFailures_[path] = file.Failure();
            // A drawing read in part is not handed out: it is either complete or null.
            if (drawingFailures_.count(path) != 0) records.reset();
        }
        // Missing and damaged drawings are entered as well, so they are not tried again before
        // Clear.
        it = drawings_.emplace(path, std::move(records)).first;
    }
    const auto err = drawingFailures_.find(path);
    failure = err == drawingFailures_.end() ? Status::Success() : err->second;
    return it->second ? &*it->second : nullptr;
}

// Ends the life of all pointers and references handed out by Index and ToolingDrawing. The two
// read counters are not reset and run on across passes.
void ShapeLibraryCache::Clear() {
    found_.clear();
    indexes_.clear();
    drawings_.clear();
    drawingFailures_.clear();
    LeftoverRemoved = false;
}

}  // namespace tarnivex
