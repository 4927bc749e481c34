/*
 * Sets up the state a run shares and carries each pass's records to a drawing file or to a vector
 * in memory. A write first takes the next record number, a step that refuses once a failure is
 * held, so the first failure ends the output. Raw bytes are decoded only for memory or where clamp
 * positions may be added.
 */
#include "program/hits/hits_run.h"

#include <limits>

#include "drawing/drawing_file.h"
#include "program/hits/clamp_zones.h"

namespace tarnivex {

// The suite is held by reference and must outlive the run; the bound values are copies, which a
// later change to the suite does not reach.
HitsRun::HitsRun(const Suite& settings, Ui& userInterface)
    : Settings(settings), ui(userInterface) {
    Bind.DirectionOption = settings.DirectionOption;
    Bind.NibbleIncrement = settings.Material.DefaultNibbleIncrement;
    Bind.Variant = settings.Variant;
}

// Each pass reads the shape library afresh.
PassOutput::PassOutput(HitsRun& run, DrawingFile& file, ClampZones* zones)
    : Run(run), file_(&file), zones_(zones) {
    run.LibraryCache.Clear();
    run.TurnedTooling.clear();
}

PassOutput::PassOutput(HitsRun& run, std::vector<DrawingEntity>& records)
    : Run(run), records_(&records) {
    run.LibraryCache.Clear();
    run.TurnedTooling.clear();
}

void PassOutput::Warn(const std::string& text) {
    Run.Warnings.push_back("Record " + std::to_string(SourceRecord) + ": " + text);
}

bool PassOutput::NextRecordNumber() {
    if (Failed()) return false;
    // Tested before the increment, since overflowing a signed integer is undefined.
    if (OutputRecordNumber == std::numeric_limits<std::int32_t>::max()) {
        // Record numbers are 32-bit: the count cannot go past the last one.
        failure_ = Status::Failure(file_ ? file_->Path() : std::string(),
                                   "more records than a drawing can number")
                       .AtRecord(OutputRecordNumber);
        return false;
    }
    ++OutputRecordNumber;
    return true;
}

namespace {

bool MovesClamps(std::int16_t code) {
    return code == kCodeReposition || code == kCodeSheetManipulation;
}

}  // namespace

void AppendOutputRecord(PassOutput& output, const DrawingEntity& record) {
    if (!output.NextRecordNumber()) return;
    if (output.records_) {
        output.records_->push_back(record);
        return;
    }
    // This record is already counted, so the first has number 1 and is passed over. The positions
    // go into a copy because the caller's record is const.
    if (output.zones_ && output.OutputRecordNumber > 1 && MovesClamps(record.EntityCode)) {
        DrawingEntity placed = record;
        AddClampZone(*output.zones_, output.OutputRecordNumber, placed);
        if (!output.file_->Write(output.OutputRecordNumber, placed))
            output.failure_ = output.file_->Failure();
        return;
    }
    if (!output.file_->Write(output.OutputRecordNumber, record)) output.failure_ = output.file_->Failure();
}

void AppendOutputBytes(PassOutput& output, const char* record) {
    // Handed on before a number is taken: AppendOutputRecord takes its own, and a second one would
    // leave a gap.
    if (output.records_ || (output.zones_ && MovesClamps(EntityView(record).EntityCode()))) {
        DrawingEntity decoded;
        DecodeEntity(record, decoded);
        AppendOutputRecord(output, decoded);
        return;
    }
    if (!output.NextRecordNumber()) return;
    if (!output.file_->WriteBytes(output.OutputRecordNumber, record))
        output.failure_ = output.file_->Failure();
}

}  // namespace tarnivex
