#include "program/hits/hits_run.h"

#include "drawing/drawing_file.h"

namespace tarnivex {

HitsRun::HitsRun(const Suite& settings, Ui& userInterface)
    : Settings(settings), ui(userInterface) {
    Bind.DirectionOption = settings.DirectionOption;
    Bind.NibbleIncrement = settings.Material.DefaultNibbleIncrement;
}

// Each pass reads the shape library afresh.
PassOutput::PassOutput(HitsRun& run, DrawingFile& file) : Run(run), file_(&file) {
    run.LibraryCache.Clear();
}

PassOutput::PassOutput(HitsRun& run, std::vector<DrawingEntity>& records)
    : Run(run), records_(&records) {
    run.LibraryCache.Clear();
}

void PassOutput::Warn(const std::string& text) {
    Run.Warnings.push_back("Record " + std::to_string(SourceRecord) + ": " + text);
}

void AppendOutputRecord(PassOutput& output, const DrawingEntity& record) {
    if (output.Failed()) return;
    ++output.OutputRecordNumber;
    if (output.records_) {
        output.records_->push_back(record);
        return;
    }
    if (!output.file_->Write(output.OutputRecordNumber, record)) output.failure_ = output.file_->Failure();
}

}  // namespace tarnivex
