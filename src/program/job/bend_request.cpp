/*
 * Turns a bend request into its four text lines and back again. Writing checks the texts first,
 * then removes files whose name differs only in letter case, and only then writes, so a refused
 * request leaves the folder untouched. Reading splits the first three lines with JobLineItems and
 * picks the items by position, so a short line gives empty items instead of a failure.
 */
#include "program/job/bend_request.h"

#include <cfloat>
#include <cmath>

#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {
namespace {

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

std::string Item(const std::vector<std::string>& items, std::size_t i) { return i < items.size() ? items[i] : std::string(); }

std::int16_t WholeNumber(const std::string& item) { return ToInteger16(LeadingNumber(item)).value_or(0); }

float SingleNumber(const std::string& item) {
    const double value = LeadingNumber(item);
    // A conversion beyond the Single range would be undefined.
    if (!std::isfinite(value) || std::fabs(value) > static_cast<double>(FLT_MAX)) return 0.0f;
    return static_cast<float>(value);
}

}  // namespace

bool BendRequestFits(const BendRequest& request) {
    // JobLineItems ends a quoted item at the next double quote and knows no escape, so a text A"B
    // would come back as A.
    for (const std::string* text : {&request.MachineDescription, &request.MachineStem, &request.Material})
        if (text->find('"') != std::string::npos) return false;
    return true;
}

std::vector<std::string> BendRequestLines(const BendRequest& request) {
    // The quotes let a text hold commas: machine 3 with description "Press, left" and stem "P3"
    // becomes 3,"Press, left","P3" and still splits into three items.
    return {
        IntegerText(request.MachineNumber) + "," + Quoted(request.MachineDescription) + "," + Quoted(request.MachineStem),
        Quoted(TrimBlanks(request.Material)) + "," + GeneralDecimal(request.Thickness),
        IntegerText(request.ShowFlag),
        "******",
    };
}

Status WriteBendRequest(const std::string& path, const BendRequest& request) {
    if (!BendRequestFits(request)) return Status::Failure(path, "A Text Holds A Double Quote");
    // A stale request in another spelling goes first: the writer would otherwise find it in its
    // place and keep its name.
    const std::string folder = ParentPath(path);
    for (const DirEntry& entry : ListDirectory(folder.empty() ? "." : folder))
        if (!entry.isDirectory && entry.name != BaseName(path) && EqualsIgnoreCase(entry.name, BaseName(path)))
            RemoveFile(JoinPath(folder, entry.name));
    return WriteTextLines(path, BendRequestLines(request));
}

JobFileRead<BendRequest> ReadBendRequest(const std::string& path) {
    JobFileRead<BendRequest> read;
    const auto lines = ReadTextLines(path);
    if (!lines) {
        read.Outcome = lines.Failure();
        return read;
    }
    if (lines->size() < 3)
        read.Outcome = Status::Failure(path, kJobFileEndsEarly).AtLine(static_cast<std::int64_t>(lines->size()) + 1);
    auto line = [&](std::size_t i) { return i < lines->size() ? JobLineItems((*lines)[i]) : std::vector<std::string>{}; };
    const auto machine = line(0);
    const auto material = line(1);
    const auto show = line(2);
    read.Value.MachineNumber = WholeNumber(Item(machine, 0));
    read.Value.MachineDescription = Item(machine, 1);
    read.Value.MachineStem = Item(machine, 2);
    read.Value.Material = TrimBlanks(Item(material, 0));
    read.Value.Thickness = SingleNumber(Item(material, 1));
    read.Value.ShowFlag = WholeNumber(Item(show, 0));
    return read;
}

}  // namespace tarnivex
