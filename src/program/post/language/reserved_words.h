// The reserved words that the post run and its emitters write, named by number: a definition
// resolves each to its line once per run, so that no element looks a word up by its name.
#pragma once

#include <cstddef>
#include <string>

namespace tarnivex {

enum class ReservedWord {
    ProgramStart,
    ProgramEnd,
    ProgramReport,
    ProgramFormat,
    CannedPunch,
    CannedMove,
    CannedProfiledMove,
    CannedDwell,
    CannedStop,
    CannedOptStop,
    CannedPartChute,   // the stop word of a part chute element
    CannedPartchute,   // the end action "part chute"
    CannedReposition,
    CannedSheetManipulation,
    CannedSafety,
    CannedGridA,
    CannedGridX,
    CannedGridY,
    CannedNibbledLine,
    CannedPunchedLine,
    CannedNibbledArc,
    CannedPunchedArc,
    CannedProfiledLine,
    CannedProfiledArc,
    LeadinSettings,
    CannedCutsubCall,
    CannedCutsubInit,
    CannedCutsubSet,
    CannedRampCall,
    CannedPiercesubInit,
    CannedPiercesubSet,
    CannedPiercesubEnd,
    CannedLeadsubInit,
    CannedLeadsubSet,
    CannedPathsubInit,
    CannedPathsubSet,
    CannedSpecialInit,
    CannedSpecialSet,
    MultipartStart,
    MultipartEnd,
    MultipartLayout,
    MultipartCall,
    MultipartCallX,
    MultipartCallY,
    MultipartAngleSupport,
    ShapeDiameterCut,
    ShapeDiameterPunched,
    ShapeObroundCut,
    ShapeObroundPunched,
    ShapeRectangleCut,
    ShapeRectanglePunched,
    ShapeSquareCut,
    ShapeSquarePunched,
    ShapeRadrectangleCut,
    ShapeRadrectanglePunched,
    ShapeRadsquareCut,
    ShapeRadsquarePunched,
    ShapeSingledCut,
    ShapeSingledPunched,
    ShapeDoubledCut,
    ShapeDoubledPunched,
};

inline constexpr std::size_t kReservedWordCount = static_cast<std::size_t>(ReservedWord::ShapeDoubledPunched) + 1;

// The word as the definition writes it ("CANNED_PUNCH").
const std::string& ReservedWordName(ReservedWord word);

}  // namespace tarnivex
