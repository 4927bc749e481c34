/*
 * Turns a reserved word's number into the text it has in a definition. The kNames table pairs the
 * two, and the build stops if its length differs from kReservedWordCount. ReservedWordName copies
 * the table on its first call into an array indexed by the enumerator's value, so that later calls
 * search nothing. A new word therefore needs an enumerator in the header and a pair here, while
 * the order of the pairs does not matter.
 */
#include "program/post/language/reserved_words.h"

#include <array>
#include <iterator>
#include <utility>

namespace tarnivex {

namespace {

// Pairs rather than a bare list, so that the names cannot drift from the numbers.
const std::pair<ReservedWord, const char*> kNames[] = {
    {ReservedWord::ProgramStart, "PROGRAM_START"},
    {ReservedWord::ProgramEnd, "PROGRAM_END"},
    {ReservedWord::ProgramReport, "PROGRAM_REPORT"},
    {ReservedWord::ProgramFormat, "PROGRAM_FORMAT"},
    {ReservedWord::CannedPunch, "CANNED_PUNCH"},
    {ReservedWord::CannedMove, "CANNED_MOVE"},
    {ReservedWord::CannedProfiledMove, "CANNED_PROFILED_MOVE"},
    {ReservedWord::CannedDwell, "CANNED_DWELL"},
    {ReservedWord::CannedStop, "CANNED_STOP"},
    {ReservedWord::CannedOptStop, "CANNED_OPT_STOP"},
    {ReservedWord::CannedPartChute, "CANNED_PART_CHUTE"},
    {ReservedWord::CannedPartchute, "CANNED_PARTCHUTE"},
    {ReservedWord::CannedReposition, "CANNED_REPOSITION"},
    {ReservedWord::CannedSheetManipulation, "CANNED_SHEET_MANIPULATION"},
    {ReservedWord::CannedSafety, "CANNED_SAFETY"},
    {ReservedWord::CannedGridA, "CANNED_GRID_A"},
    {ReservedWord::CannedGridX, "CANNED_GRID_X"},
    {ReservedWord::CannedGridY, "CANNED_GRID_Y"},
    {ReservedWord::CannedNibbledLine, "CANNED_NIBBLED_LINE"},
    {ReservedWord::CannedPunchedLine, "CANNED_PUNCHED_LINE"},
    {ReservedWord::CannedNibbledArc, "CANNED_NIBBLED_ARC"},
    {ReservedWord::CannedPunchedArc, "CANNED_PUNCHED_ARC"},
    {ReservedWord::CannedProfiledLine, "CANNED_PROFILED_LINE"},
    {ReservedWord::CannedProfiledArc, "CANNED_PROFILED_ARC"},
    {ReservedWord::LeadinSettings, "LEADIN_SETTINGS"},
    {ReservedWord::CannedCutsubCall, "CANNED_CUTSUB_CALL"},
    {ReservedWord::CannedCutsubInit, "CANNED_CUTSUB_INIT"},
    {ReservedWord::CannedCutsubSet, "CANNED_CUTSUB_SET"},
    {ReservedWord::CannedRampCall, "CANNED_RAMP_CALL"},
    {ReservedWord::CannedPiercesubInit, "CANNED_PIERCESUB_INIT"},
    {ReservedWord::CannedPiercesubSet, "CANNED_PIERCESUB_SET"},
    {ReservedWord::CannedPiercesubEnd, "CANNED_PIERCESUB_END"},
    {ReservedWord::CannedLeadsubInit, "CANNED_LEADSUB_INIT"},
    {ReservedWord::CannedLeadsubSet, "CANNED_LEADSUB_SET"},
    {ReservedWord::CannedPathsubInit, "CANNED_PATHSUB_INIT"},
    {ReservedWord::CannedPathsubSet, "CANNED_PATHSUB_SET"},
    {ReservedWord::CannedSpecialInit, "CANNED_SPECIAL_INIT"},
    {ReservedWord::CannedSpecialSet, "CANNED_SPECIAL_SET"},
    {ReservedWord::MultipartStart, "MULTIPART_START"},
    {ReservedWord::MultipartEnd, "MULTIPART_END"},
    {ReservedWord::MultipartLayout, "MULTIPART_LAYOUT"},
    {ReservedWord::MultipartCall, "MULTIPART_CALL"},
    {ReservedWord::MultipartCallX, "MULTIPART_CALL_X"},
    {ReservedWord::MultipartCallY, "MULTIPART_CALL_Y"},
    {ReservedWord::MultipartAngleSupport, "MULTIPART_ANGLE_SUPPORT"},
    {ReservedWord::ShapeDiameterCut, "SHAPE_DIAMETER_CUT"},
    {ReservedWord::ShapeDiameterPunched, "SHAPE_DIAMETER_PUNCHED"},
    {ReservedWord::ShapeObroundCut, "SHAPE_OBROUND_CUT"},
    {ReservedWord::ShapeObroundPunched, "SHAPE_OBROUND_PUNCHED"},
    {ReservedWord::ShapeRectangleCut, "SHAPE_RECTANGLE_CUT"},
    {ReservedWord::ShapeRectanglePunched, "SHAPE_RECTANGLE_PUNCHED"},
    {ReservedWord::ShapeSquareCut, "SHAPE_SQUARE_CUT"},
    {ReservedWord::ShapeSquarePunched, "SHAPE_SQUARE_PUNCHED"},
    {ReservedWord::ShapeRadrectangleCut, "SHAPE_RADRECTANGLE_CUT"},
    {ReservedWord::ShapeRadrectanglePunched, "SHAPE_RADRECTANGLE_PUNCHED"},
    {ReservedWord::ShapeRadsquareCut, "SHAPE_RADSQUARE_CUT"},
    {ReservedWord::ShapeRadsquarePunched, "SHAPE_RADSQUARE_PUNCHED"},
    {ReservedWord::ShapeSingledCut, "SHAPE_SINGLED_CUT"},
    {ReservedWord::ShapeSingledPunched, "SHAPE_SINGLED_PUNCHED"},
    {ReservedWord::ShapeDoubledCut, "SHAPE_DOUBLED_CUT"},
    {ReservedWord::ShapeDoubledPunched, "SHAPE_DOUBLED_PUNCHED"},
};
// Compares lengths alone, so each enumerator must stand in the table once: a word listed twice in
// place of another would leave that other with an empty name. The count comes from
// ShapeDoubledPunched, so a word added after it must replace it in that constant.
static_assert(std::size(kNames) == kReservedWordCount);

}  // namespace

// The reference stays good until the program ends, since it points into a static array that is not
// changed once filled. The word must be one of the enumerators, as the index is not checked.
const std::string& ReservedWordName(ReservedWord word) {
    // Filled once, on the first call; the language makes other threads that arrive meanwhile wait
    // for it.
    static const std::array<std::string, kReservedWordCount> names = [] {
        std::array<std::string, kReservedWordCount> n;
        // Each name goes to the slot of its own number, wherever its pair stands: CannedPunch is
        // the fifth enumerator, so its value is 4 and n[4] becomes "CANNED_PUNCH".
        for (const auto& [id, name] : kNames) n[static_cast<std::size_t>(id)] = name;
        return n;
    }();
    return names[static_cast<std::size_t>(word)];
}

}  // namespace tarnivex
