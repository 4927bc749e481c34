#include "program/generator/job_dialog.h"

#include "common/last_file.h"
#include "common/nc_text.h"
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

std::string JobNameRefusal(const Suite& suite, const std::string& programName) {
    auto refused = [](const std::string& text) {
        return !IsNcText(text) || text.find_first_of(",\"") != std::string::npos;
    };
    if (refused(programName)) return std::string(kJobNameTextRule);
    // The name is a file's name in the job folder, and other programs take it for a path's last
    // part: ".." (a drawing "...drw") or a path's separators would make it another file's.
    if (ReadsAsPath(programName)) return std::string(kPathNameRule);
    if (programName.size() > kLongestName) return std::string(kLongNameRule);
    const std::string& directory = suite.JobDirectoryName;
    if (refused(directory)) return "Job Directory \"" + directory + "\": " + std::string(kJobNameTextRule);
    if (directory.size() > kLongestName) return "Job Directory \"" + directory + "\": " + std::string(kLongNameRule);
    if (suite.JobRoot.find_first_of(",\"") != std::string::npos)
        return "Job Root \"" + suite.JobRoot + "\": Commas And Double Quotes Are Not Allowed.";
    return "";
}

bool DrawingWithBlankEnds(const Suite& suite, const std::string& name) {
    if (suite.JobDirectory.empty()) return false;
    for (const DirEntry& entry : ListDirectory(suite.JobDirectory)) {
        if (entry.isDirectory || !EqualsIgnoreCase(FileExtension(entry.name), "drw")) continue;
        const std::string stem = entry.name.substr(0, entry.name.size() - 4);
        if (stem != TrimBlanks(stem) && EqualsIgnoreCase(TrimBlanks(stem), name)) return true;
    }
    return false;
}

bool AcceptJob(Suite& suite, Generator& generator, Ui& ui, const std::string& selectedName) {
    // The name is the program's only once the job is accepted: a refused Ok leaves none behind
    // for the job loop to start a job with.
    generator.ProgramName.clear();
    generator.JobStem.clear();
    std::string name;
    if (selectedName.empty()) {
        std::string directory;
        if (ReadLastFile(suite, directory, name, kLastDrawing)) {
            if (Status saved = SaveSystemConfig(suite, directory); !saved) {
                ReportStartupFailure(ui, saved);
                return false;
            }
        } else {
            Tell(ui, "No Job Selected !", true);
            return false;
        }
    } else {
        name = TrimBlanks(selectedName);
    }
    if (name.empty()) {
        Tell(ui, "No Job Selected !", true);
        return false;
    }
    if (const std::string why = JobNameRefusal(suite, name); !why.empty()) {
        Tell(ui, "Invalid Job Name !\n" + why, true);
        return false;
    }
    const std::string stem = suite.JobDirectory + name;
    if (suite.JobDirectory.empty() || !FileExists(stem + ".drw")) {
        // The list shows names trimmed: a drawing with blanks at an end of its name is listed
        // under a name that no drawing has.
        Tell(ui, DrawingWithBlankEnds(suite, name) ? "Invalid Job Name !\n" + std::string(kBlankEndsRule)
                                                   : std::string("Drawing Not Found !"),
             true);
        return false;
    }
    // What a road of the job that was cut off left is settled and told first: the question below
    // is about the program that is there then, never about half of a pair.
    const JobNoteSettled note = SettleRoadsJob(generator, ui, stem);
    if (note == JobNoteSettled::Stopped) return false;
    if (note != JobNoteSettled::Remedied && FileExists(stem + ".prg")) {
        Message question;
        question.text = "Program \"" + name + "\"\n\nAlready Exists!  Overwrite it ?";
        question.buttons = MessageButtons::YesNo;
        question.defaultButton = MessageAnswer::No;
        question.beep = true;
        if (ui.ShowMessage(question) != MessageAnswer::Yes) return false;
    }
    generator.ProgramName = name;
    generator.JobStem = stem;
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
