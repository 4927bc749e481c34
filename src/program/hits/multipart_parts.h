// What the multipart passes share: their progress bar, the preparation of a called part as
// "Progpart.drw" with its side files, and their one failure message.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

#include "drawing/entity.h"
#include "platform/status.h"
#include "platform/ui.h"
#include "program/hits/hits_run.h"

namespace tarnivex::multipart {

inline constexpr const char* kCaption = "Processing Multipart(s)";
inline constexpr const char* kPartMissing = "Single Part Missing or Moved!\n\nRedo Multipart";

// The bar of a multipart pass: step i of a drawing of n records shows i / (n + 2), the quotient
// taken first. Shown from construction (at step 1) until destruction.
class Progress {
public:
    Progress(Ui& ui, std::int32_t lastRecord);
    ~Progress();
    Progress(const Progress&) = delete;
    Progress& operator=(const Progress&) = delete;

    void At(std::int64_t step);
    void Set(int percent);
    // The caption and the bar again, after a nested pass has shown and hidden its own.
    void Reshow();

private:
    Ui& ui_;
    std::int32_t lastRecord_;
    int shown_ = 0;
};

// A pass over the prepared part, run on "Progpart.drw".
using PartPass = std::function<Status(HitsRun& run, const std::string& partDrawing)>;

// How a pass prepares its parts, after the copy: associative tooling (the modify pass only),
// then the double-rectangle split, then the turn by the call's angle.
struct PartPreparation {
    PartPass AssociativeTooling;
    PartPass SplitDoubleRectangles;
};

// The part drawing that a part call names, found whatever the letter case of its components and
// only inside the machine's job folder; empty when there is none.
std::string FindPartDrawing(const Suite& settings, const std::string& partPath);

// FindPartDrawing for the calls of one pass: the multipart passes change no job folder, so each
// part is looked up once.
class PartFinder {
public:
    explicit PartFinder(const Suite& settings) : settings_(settings) {}
    const std::string& Find(const std::string& partPath);

private:
    const Suite& settings_;
    std::optional<std::string> machineFolder_;  // as the system spells it, once looked up
    std::unordered_map<std::string, std::string> found_;
};

// The part a part call names: its trimmed name, its full path without ".drw", its drawing file.
struct CalledPart {
    std::string Name;
    std::string Path;
    std::string Drawing;
};

// Finds the part of a part call; a refused name or a missing part drawing is a failure.
Status FindCalledPart(const Suite& settings, const DrawingEntity& call, CalledPart& part,
                      PartFinder* finder = nullptr);

// Prepares a found part as "Progpart.drw" in ProgramDirectory from `drawingBytes`, the bytes of
// its drawing as the caller read them, with the side files that travel with it.
Status PreparePartFrom(HitsRun& run, const DrawingEntity& call, const PartPreparation& how,
                       const CalledPart& part, const std::string& drawingBytes);

// Finds, reads and prepares the part of a part call record. `partName` and `partPath` receive
// the trimmed name and the full path (without ".drw").
Status PreparePart(HitsRun& run, const DrawingEntity& call, const PartPreparation& how,
                   std::string& partName, std::string& partPath);

// The multipart message, with its beep; the failure comes back marked as shown.
Status ShowFailure(Ui& ui, Status failure);

}  // namespace tarnivex::multipart
