// The work files of one job in the program directory. Only one job runs at a time, so their
// names are fixed; every program that writes or reads one takes its name from here.
#pragma once

#include <array>
#include <string>
#include <string_view>

namespace tarnivex {

// Text files handed from the program generator to the later programs (formats: FORMAT.md).
inline constexpr std::string_view kProgramPathsName = "Program.pth";
inline constexpr std::string_view kProgramSequenceName = "Program.seq";
inline constexpr std::string_view kProgramHeaderValuesName = "Program.usr";
// The post processor opens the header values under this spelling; the lookup ignores case.
inline constexpr std::string_view kPostHeaderValuesName = "program.usr";

// Working copies of the job's drawing and its side files: stem "." extension.
inline constexpr std::string_view kMainStem = "Progmain";
inline constexpr std::string_view kSplitStem = "Progsplt";
inline constexpr std::string_view kMainDrawingName = "Progmain.drw";
inline constexpr std::string_view kSplitDrawingName = "Progsplt.drw";

// Output of a rewriting pass over a drawing.
inline constexpr std::string_view kPassOutputName = "PTemp.tmp";

// The generator's own work files and the result flag of auto-reposition.
inline constexpr std::string_view kExplodeName = "Explode.tmp";
inline constexpr std::string_view kPartStem = "Progpart";
inline constexpr std::string_view kPartDrawingName = "Progpart.drw";
inline constexpr std::string_view kDoubleRectangleName = "DblRct.tmp";
inline constexpr std::string_view kToolingDrawingName = "PITooling.drw";
inline constexpr std::string_view kBendDrawingName = "Bendtemp.drw";
inline constexpr std::string_view kAdjustName = "Adjustin.tmp";
inline constexpr std::string_view kRepositionStem = "Repotemp";
inline constexpr std::string_view kFinishedFlagName = "Finished.flg";
// The job's drawing byte for byte as the road read it: what the road and its children write
// beside the job's drawing goes there only while the job folder still holds that drawing.
inline constexpr std::string_view kJobDrawingReadName = "Program.drw";

// Auto-reposition's own work files: the source without its repositions, the work records
// "Repotemp.2" to "Repotemp.5" and the repositioned drawing; and the extension of the
// machine's reposition settings beside its other data files.
inline constexpr std::string_view kRepositionSourceName = "RepoSrc.drw";
inline constexpr std::string_view kRepositionOutputName = "Repotemp.drw";
inline constexpr std::string_view kRepositionSettingsExtension = "arp";

// The post processor's own files beside them.
inline constexpr std::string_view kPostFormatName = "Progmain.tmp";
inline constexpr std::string_view kPostStageProgramName = "ProgPlatino.prg";
inline constexpr std::string_view kPostSubroutinesName = "progsubs.sub";
inline constexpr std::string_view kPostNestingStem = "Program.sb";  // "Program.sb1" to "Program.sb3"
// Small drawings that the post's emitters fill for its element loop: a shape broken into
// pieces, and the library tooling of a shape.
inline constexpr std::string_view kPostShapeDrawingName = "Shape.drw";
inline constexpr std::string_view kPostToolingDrawingName = "AssTool.drw";
// The copy of a part drawing on which the post finds where the part starts.
inline constexpr std::string_view kPostStartSearchName = "WormTemp.drw";
// Auto-kerf's offset drawing, "Progmain.krf", and the copy of it left in the job directory.
inline constexpr std::string_view kPostKerfExtension = "krf";
inline constexpr std::string_view kAutoKerfCopyName = "Auto-Kerf.drw";

// Settings files of the post processor, a settings number (or stage digit) as extension:
// the cutting stages "MtrlStg.0" to "MtrlStg.3" and the profile settings "PrflStg.<n>", which
// come from outside the suite, and the punching settings "PnchStg.<n>" of the material export.
// Their line format: settings_files.h.
inline constexpr std::string_view kMaterialStageStem = "MtrlStg.";
inline constexpr std::string_view kProfileSettingsStem = "PrflStg.";
inline constexpr std::string_view kPunchSettingsStem = "PnchStg.";
inline constexpr std::string_view kProfileSettingsPattern = "PrflStg.*";
// The control rewrites of a finished NC program: the program's tail, and the main program and
// the renumbered subroutines of the subroutine split.
inline constexpr std::string_view kPostEndName = "Progend.prg";
inline constexpr std::string_view kPostSplitProgramName = "Nisshinbo.prg";
inline constexpr std::string_view kPostSplitSubroutinesName = "Nisshinbo.sub";

// The note of a job's program and report while the post replaces them together, beside them in
// the job folder: the drawing's name and this. A road of the job that dies between the two
// leaves it, and the job's next road completes the step. No "." after the name: a search for
// the drawing's files ("PLATE.*") never finds it, so it never travels with them.
inline constexpr std::string_view kJobCopyJournalSuffix = "~Jobcopy.jnl";
inline std::string JobCopyJournal(const std::string& jobStem) { return jobStem + std::string(kJobCopyJournalSuffix); }

// What the generator deletes at the start and at the end of each job, in this order: every
// file of the program directory that matches one of these (letter case aside). The last two
// are the post's subroutine split ("Progend.prg", "Nisshinbo.prg", "Nisshinbo.sub"), which a
// later job must not find.
inline constexpr std::array<std::string_view, 15> kJobWorkFilePatterns = {
    "Finished.*", "Progmain.*", "Progpart.*", "Progsplt.*", "Program.*",  "PTemp.*",   "MtrlStg.*", "PnchStg.*",
    "PrflStg.*",  "AssTool.*",  "Shape.*",    "ProgSubs.*", "ProgPlatino.*", "Progend.*", "Nisshinbo.*"};
// Every working copy of the drawing and its side files.
inline constexpr std::string_view kMainPattern = "Progmain.*";
inline constexpr std::string_view kSplitPattern = "Progsplt.*";
// Side files of a drawing that do not travel with the job's working copies (lower case).
inline constexpr std::array<std::string_view, 9> kSideFilesNotCopied = {"dxf", "drg", "drw", "bmp", "prg",
                                                                      "rpt", "inf", "usr", "seq"};

// Full paths of the work files of a program directory (which ends in "/", or is empty for the
// current folder).
struct WorkFiles {
    explicit WorkFiles(std::string programDirectory) : Directory(std::move(programDirectory)) {}

    std::string In(std::string_view name) const { return Directory + std::string(name); }
    std::string ProgramPaths() const { return In(kProgramPathsName); }
    std::string ProgramSequence() const { return In(kProgramSequenceName); }
    std::string ProgramHeaderValues() const { return In(kProgramHeaderValuesName); }
    std::string PostHeaderValues() const { return In(kPostHeaderValuesName); }
    std::string MainDrawing() const { return In(kMainDrawingName); }
    std::string SplitDrawing() const { return In(kSplitDrawingName); }
    std::string PassOutput() const { return In(kPassOutputName); }
    // "Progmain." extension, "Progsplt." extension.
    std::string Main(std::string_view extension) const { return In(kMainStem) + "." + std::string(extension); }
    std::string Split(std::string_view extension) const { return In(kSplitStem) + "." + std::string(extension); }
    // The prepared part of a multipart: "Progpart.drw" and "Progpart." extension.
    std::string PartDrawing() const { return In(kPartDrawingName); }
    std::string Part(std::string_view extension) const { return In(kPartStem) + "." + std::string(extension); }
    // "MtrlStg." stage, "PrflStg." number, "PnchStg." number.
    std::string MaterialStage(std::string_view stage) const { return In(kMaterialStageStem) + std::string(stage); }
    std::string ProfileSettings(std::string_view number) const { return In(kProfileSettingsStem) + std::string(number); }
    std::string PunchSettings(std::string_view number) const { return In(kPunchSettingsStem) + std::string(number); }
    // "Program.sb1" .. "Program.sb3".
    std::string PostNestingCopy(int n) const { return In(kPostNestingStem) + std::to_string(n); }
    std::string FinishedFlag() const { return In(kFinishedFlagName); }
    std::string JobDrawingRead() const { return In(kJobDrawingReadName); }
    std::string RepositionSource() const { return In(kRepositionSourceName); }
    std::string RepositionOutput() const { return In(kRepositionOutputName); }
    // "Repotemp.2" .. "Repotemp.5".
    std::string RepositionWork(int n) const { return In(kRepositionStem) + "." + std::to_string(n); }

    std::string Directory;
};

}  // namespace tarnivex
