#include "program/generator/job_dialog.h"

#include "common/last_file.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "drawing/drawing_file.h"
#include "drawing/entity_fields.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

std::string PreviewSizeText(float sheetX, float sheetY) {
    auto size = [](float v) { return FormatDecimal(RoundHalfEven(static_cast<double>(v), 2), -1); };
    return "  " + size(sheetX) + " x " + size(sheetY) + " ";
}

DrawingPreview PreviewOf(const Suite& suite, const std::string& listedName) {
    DrawingPreview preview;
    const std::string name = TrimBlanks(listedName);
    if (name.empty() || suite.JobDirectory.empty()) return preview;
    const std::string stem = suite.JobDirectory + name;
    DrawingFile file;
    DrawingHeader header;
    if (!FileExists(stem + ".drw") || !file.Open(stem + ".drw", DrawingFile::Mode::Read) || !file.ReadHeader(header)) {
        return preview;
    }
    (void)file.Close();
    preview.Shown = true;
    preview.Name = name;
    preview.Size = PreviewSizeText(HeaderFields(header).SheetX(), HeaderFields(header).SheetY());
    if (FileExists(stem + ".bmp")) preview.BitmapPath = ResolveExisting(stem + ".bmp");
    return preview;
}

bool AcceptJob(Suite& suite, Generator& generator, Ui& ui, const std::string& selectedName) {
    if (selectedName.empty()) {
        std::string directory, name;
        if (ReadLastFile(suite, directory, name, kLastDrawing)) {
            if (Status saved = SaveSystemConfig(suite, directory); !saved) {
                ReportStartupFailure(ui, saved);
                return false;
            }
            generator.ProgramName = name;
        } else {
            Tell(ui, "No Job Selected !", true);
            return false;
        }
    } else {
        generator.ProgramName = TrimBlanks(selectedName);
    }
    if (generator.ProgramName.empty()) {
        Tell(ui, "No Job Selected !", true);
        return false;
    }
    // The later programs read "Program.pth" item by item: a comma or a double quote in it
    // would send their output elsewhere.
    if (!JobNameUsable(suite, generator.ProgramName)) {
        Tell(ui, "Invalid Job Name !", true);
        return false;
    }
    generator.JobStem = suite.JobDirectory + generator.ProgramName;
    if (suite.JobDirectory.empty() || !FileExists(generator.JobStem + ".drw")) {
        Tell(ui, "Drawing Not Found !", true);
        return false;
    }
    if (FileExists(generator.JobStem + ".prg")) {
        Message question;
        question.text = "Program \"" + generator.ProgramName + "\"\n\nAlready Exists!  Overwrite it ?";
        question.buttons = MessageButtons::YesNo;
        question.defaultButton = MessageAnswer::No;
        question.beep = true;
        if (ui.ShowMessage(question) != MessageAnswer::Yes) return false;
    }
    return true;
}

std::string TakeSearchPick(Suite& suite, Ui& ui, const SearchResult& result) {
    if (result.Found == 0) return {};
    if (result.Directory != suite.JobDirectoryName) {
        if (Status saved = SaveSystemConfig(suite, result.Directory); !saved) {
            ReportStartupFailure(ui, saved);
            return {};
        }
    }
    return result.Name;
}

}  // namespace tarnivex
