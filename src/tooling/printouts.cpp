#include "tooling/printouts.h"

#include <cerrno>
#include <functional>

#include "common/text_format.h"
#include "common/tool_records.h"
#include "platform/files.h"
#include "tooling/tool_list_rows.h"
#include "tooling/turret_rows.h"

namespace tarnivex {

namespace {

// How a failure of a printout's body (the files it prints) is told: under "Printer Error !",
// as the tool list's printout says every failure, or as the damaged file it is.
enum class BodyFailure { PrinterError, DamagedFile };

// One printout in portrait, the previous orientation set back afterwards. The first failure,
// of the body or of the printer, ends the printing there and is told with its cause.
PrintOutcome PortraitPrintout(Printer& printer, Ui& ui, BodyFailure told, const std::function<Status()>& body) {
    const PageOrientation previous = printer.Orientation();
    Status status = Status::Success();
    if (previous != PageOrientation::Portrait) {
        printer.SetOrientation(PageOrientation::Portrait);
        status = printer.End();  // nothing printed yet: no page, only the new orientation
    }
    if (status) {
        status = body();
        if (!status) printer.Discard();
        if (!status && told == BodyFailure::DamagedFile) {
            // Nothing is wrong with the printer: the file is named with what is wrong with it.
            Tell(ui, status.Text(), true);
            return PrintOutcome::Failed;
        }
    }
    if (status) status = printer.End();
    if (status && previous != PageOrientation::Portrait) {
        printer.SetOrientation(previous);
        status = printer.End();
    }
    if (status) return PrintOutcome::Printed;
    Message m;
    m.icon = MessageIcon::Exclamation;
    m.beep = true;
    if (status.File.empty() && status.Cause == kNoPrinterSetUp) {
        // The same printout can go to a PDF file.
        m.text = std::string("Printer Error !\n") + kNoPrinterSetUp + "\n\nPrint To A PDF File Instead ?";
        m.buttons = MessageButtons::YesNo;
        m.defaultButton = MessageAnswer::No;
        return ui.ShowMessage(m) == MessageAnswer::Yes ? PrintOutcome::PdfWanted : PrintOutcome::Failed;
    }
    m.text = "Printer Error !\n" + status.Text();
    (void)ui.ShowMessage(m);
    return PrintOutcome::Failed;
}

void PrintHeading(Printer& printer, const std::string& title, const std::vector<PrintItem>& headings) {
    printer.SetFontName("Times New Roman");
    printer.SetBold(true);
    printer.PrintLine({});
    printer.SetItalic(false);
    printer.SetUnderline(true);
    printer.PrintLine({{5, title}});
    printer.SetUnderline(false);
    printer.PrintLine({});
    printer.PrintLine(headings);
    printer.PrintLine({});
    printer.SetBold(false);
}

struct ToolSection {
    const char* Title;
    bool Angles;  // the lines have an angle item
};

const ToolSection* ToolSectionOf(int shapeNumber) {
    static const ToolSection sections[] = {
        {"DIAMETER TOOLS", false},        {"SQUARE TOOLS", true},   {"RADIUSED SQUARE TOOLS", true},
        {"RECTANGLE TOOLS", true},        {"RADIUSED RECTANGLE TOOLS", true},
        {"OBROUND TOOLS", true},          {"SINGLE-D TOOLS", true}, {"DOUBLE-D TOOLS", true},
        {"CANNON-D TOOLS", true},         {"HEXAGON TOOLS", true},  {"KEYWAY TOOLS", true},
        {"LOUVRE TOOLS", true},           {"CRUCIFORM TOOLS", true}, {"SPECIAL TOOLS", true},
    };
    static const ToolSection router{"ROUTING TOOLS", false};
    if (shapeNumber >= 1 && shapeNumber <= 14) return &sections[shapeNumber - 1];
    if (shapeNumber == 21) return &router;
    return nullptr;
}

Status PrintTools(Printer& printer, const Suite& suite, int shapeNumber) {
    const ToolSection* section = ToolSectionOf(shapeNumber);
    const auto shape = ToolListShapeOf(shapeNumber);
    if (!section || !shape) return Status::Success();
    std::vector<PrintItem> headings{{5, shapeNumber == 14 ? "Tool Description" : "Tool Size"}, {30, "Station"}};
    if (section->Angles) headings.push_back({50, "Angles"});
    PrintHeading(printer, section->Title, headings);

    const std::string path = suite.Material.ToolBase + shape->Letter;
    if (Status made = TouchRecordFile(path); !made) return made;
    const auto records = LoadToolFile(path);
    if (!records) return records.Failure();
    for (std::size_t i = 0; i < records->size(); ++i) {
        const ToolRecord& record = (*records)[i];
        if (!IsListedTool(record, shapeNumber)) continue;
        for (const StationPair& s : record.Stations)
            if (s.TypeNumber > 64)
                return Status::Failure(path, "Station Type Out Of Range").AtRecord(static_cast<std::int64_t>(i) + 1);
        const ToolListRow row = ComposeToolListRow(record, shapeNumber, suite.InchDisplay, suite.Stations.StationTypes);
        std::vector<PrintItem> line{{5, row.Size}, {31, row.Stations}};
        if (section->Angles) line.push_back({52, row.Angles});
        printer.PrintLine(line);
    }
    return Status::Success();
}

Status PrintStations(Printer& printer, const Suite& suite, const TurretIndexEntry& turret) {
    PrintHeading(printer, TrimBlanks(turret.Name),
                 {{5, "Station"}, {15, "Tool Type"}, {35, "Tool Size"}, {60, "Angle"}});
    const std::string path = TurretFilePath(suite.Material.TurretBase, turret.Number);
    if (!PathExists(path)) return Status::Failure(path, "Turret File Not Found");
    // Read as the turret list reads it: the lines the file lacks are the blank turret's.
    const int layoutStations = static_cast<int>(suite.Stations.TurretLayout.size()) - 1;
    const auto stations = ReadTurretStations(path, suite.TurretStationCount, layoutStations);
    if (!stations) return stations.Failure();
    for (const TurretFileStation& s : *stations) {
        const TurretToolTexts texts =
            TurretColumnTexts(s.ShapeCode, s.Description, s.Dims, s.AngleText, suite.InchDisplay, 4);
        printer.PrintLine({{5, IntegerText(s.Station)}, {16, texts.Shape}, {37, texts.Size}, {63, texts.Angle}});
    }
    return Status::Success();
}

}  // namespace

PrintOutcome PrintToolList(Printer& printer, Ui& ui, const Suite& suite, int shapeNumber) {
    return PortraitPrintout(printer, ui, BodyFailure::PrinterError, [&] { return PrintTools(printer, suite, shapeNumber); });
}

PrintOutcome PrintTurret(Printer& printer, Ui& ui, const Suite& suite, const TurretIndexEntry& turret) {
    return PortraitPrintout(printer, ui, BodyFailure::DamagedFile, [&] { return PrintStations(printer, suite, turret); });
}

}  // namespace tarnivex
