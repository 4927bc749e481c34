/*
 * Fills Suite from the text files that share DataPrefix and differ only in extension. A file is
 * found, checked for a minimum number of lines and then read by fixed line position, so the
 * readers can index the lines without further tests. The measurement system comes first because it
 * decides whether the specification's lengths are converted to millimetres. DataPrefix and
 * MachineDescription must be set beforehand; problems come back as a Status, and values stored
 * before a failure stay in Suite. Taking the number after a key out of a text stands apart and
 * touches no shared state.
 */
#include "common/machine_data.h"

#include <optional>
#include <utility>
#include <vector>

#include "common/limits.h"
#include "common/numbers.h"
#include "common/suite_config.h"
#include "common/text_format.h"
#include "platform/files.h"

namespace tarnivex {

namespace {

// The search is case-sensitive and the words are written in capitals, so the text must have gone
// through ToUpper first.
bool Holds(const std::string& text, const char* word) { return text.find(word) != std::string::npos; }

// The lines of a machine data file, found whatever the letter case of its name.
Status ReadDataFile(const Suite& suite, const std::string& extension, std::vector<std::string>& lines,
                           std::size_t needed) {
    // DataPrefix already ends in ".", so the extension is appended without one.
    const std::string path = suite.DataPrefix + extension;
    const std::string file = ResolveExisting(path);
    if (file.empty()) return Status::Failure(path, "File Not Found");
    auto read = ReadTextLines(file);
    if (!read) return StartupReadFailure(read.Failure());
    // This test lets the callers index up to needed - 1 unchecked. `lines` is assigned only after
    // it, so a failure leaves the caller's vector as it was.
    if (read->size() < needed) return Status::Failure(file, "File Is Too Short");
    lines = std::move(*read);
    return Status::Success();
}

std::string UpperValue(const std::string& line) { return ToUpper(ConfigValue(line)); }

// Empty when the number does not fit 16 bits. The test has to come before the cast, which would
// otherwise turn 40000 into -25536 without notice.
std::optional<std::int16_t> IntegerValue(const std::string& line) {
    const std::int32_t v = IntegerPart(LeadingNumber(UpperValue(line)));
    if (v < kSmallestInteger || v > kLargestInteger) return std::nullopt;
    return static_cast<std::int16_t>(v);
}

float LengthValue(const std::string& line) { return static_cast<float>(LeadingNumber(UpperValue(line))); }

// The product is formed and rounded in double, to three decimals, and only then narrowed to float:
// 0.3333 inches gives 8.46582 and so 8.466.
float ToMillimetres(float inches) { return static_cast<float>(RoundHalfEven(static_cast<double>(inches) * 25.4, 3)); }

// Lines 1 to `linesRead` hold no control character, names (line 3 on) no comma; with `needsEnd`
// the file holds its end line.
Status CheckPostParameterLines(const std::string& path, const std::vector<std::string>& lines, std::size_t linesRead,
                               bool needsEnd) {
    // The loop also ends with the file, so a file shorter than `linesRead` is not refused here;
    // only the end line test can tell that it was cut.
    for (std::size_t i = 0; i < lines.size() && i < linesRead; ++i) {
        const auto line = static_cast<std::int64_t>(i) + 1;
        if (HoldsControlCharacter(lines[i]))
            return Status::Failure(path, "Not A Post Parameter Line: It Holds A Control Character").AtLine(line);
        // The export writes "name,value": a comma would make a second value of the name.
        if (i >= 2 && ConfigValue(lines[i]).find(',') != std::string::npos)
            return Status::Failure(path, "Not A Post Parameter Name: It Holds A Comma").AtLine(line);
    }
    if (!needsEnd) return Status::Success();
    // The end line may stand anywhere, and lines after it are tolerated.
    for (const std::string& line : lines)
        if (TrimSpace(line) == "******") return Status::Success();
    return Status::Failure(path, "Post Parameter File Is Cut Short: It Has No End Line \"******\"")
        .AtLine(static_cast<std::int64_t>(lines.size()) + 1);
}

}  // namespace

// The order is fixed: msr sets Imperial, which the lengths of mch depend on, and ClampCount from
// mch says how many more of its lines are needed. A failure part way leaves the fields set so far,
// so the result must not be used then. Slots of SpecValue and ClampPositions that are not written
// keep their old contents; LoadMachine clears them beforehand.
Status ReadMachineData(Suite& suite) {
    std::vector<std::string> msr;
    if (auto st = ReadDataFile(suite, "msr", msr, 1); !st) return st;
    // Any other value, an empty one included, means metric.
    suite.Imperial = UpperValue(msr[0]) == "IMPERIAL";
    suite.InchDisplay = suite.Imperial;

    std::vector<std::string> mch;
    if (auto st = ReadDataFile(suite, "mch", mch, 23); !st) return st;
    const std::string mchFile = ResolveExisting(suite.DataPrefix + "mch");
    // A value that does not begin with a number is damage, not the 0 it would read as; an empty
    // value reads as 0, and text after the number ("2500 mm") is not read.
    const auto notANumber = [&](std::size_t index) -> Status {
        const auto line = static_cast<std::int64_t>(index) + 1;
        if (HoldsControlCharacter(mch[index]))
            return Status::Failure(mchFile, "Not A Specification Line: It Holds A Control Character").AtLine(line);
        const std::string value = ConfigValue(mch[index]);
        if (TrimSpace(value).empty() || BeginsWithNumber(value)) return Status::Success();
        return Status::Failure(mchFile, "Value Is Not A Number").AtLine(line);
    };
    for (int line : {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 21, 22, 23})
        if (Status st = notANumber(static_cast<std::size_t>(line - 1)); !st) return st;
    // Takes the line number as counted in the file, from 1, and leaves `out` unchanged when the
    // value does not fit 16 bits.
    auto integer = [&](int line, std::int16_t& out) -> bool {
        const auto v = IntegerValue(mch[static_cast<std::size_t>(line - 1)]);
        if (!v) return false;
        out = *v;
        return true;
    };
    if (!integer(2, suite.MachineTypeCode) || !integer(3, suite.TurretStationCount) ||
        !integer(4, suite.DirectionOption) || !integer(21, suite.ClampCount))
        return Status::Failure(mchFile, "Value Out Of Range");
    for (int line : {5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16, 17, 18, 19, 20, 22, 23}) {
        float v = LengthValue(mch[static_cast<std::size_t>(line - 1)]);
        if (suite.Imperial) v = ToMillimetres(v);
        suite.SpecValue[static_cast<std::size_t>(line)] = v;
    }
    suite.SpecSwitch = UpperValue(mch[13]) == "YES";
    // This must precede the size calculation: a negative count cast to std::size_t would become a
    // huge number. The upper bound also limits the index into ClampPositions below.
    if (suite.ClampCount < 0 || suite.ClampCount > 4)
        return Status::Failure(mchFile, "Clamp Count Out Of Range");
    const std::size_t needed = 23 + 2 * static_cast<std::size_t>(suite.ClampCount);
    if (mch.size() < needed) return Status::Failure(mchFile, "File Is Too Short");
    for (int clamp = 1; clamp <= suite.ClampCount; ++clamp) {
        const std::size_t first = 23 + 2 * static_cast<std::size_t>(clamp - 1);
        for (const std::size_t index : {first, first + 1})
            if (Status st = notANumber(index); !st) return st;
        // Clamps are numbered from 1 here as in the loop; slot 0 is not filled.
        ClampRange& range = suite.ClampPositions[static_cast<std::size_t>(clamp)];
        range.MinPosition = LengthValue(mch[first]);
        range.MaxPosition = LengthValue(mch[first + 1]);
        if (suite.Imperial) {
            range.MinPosition = ToMillimetres(range.MinPosition);
            range.MaxPosition = ToMillimetres(range.MaxPosition);
        }
    }

    // The type code is read as tens and units: 10 is punching only, 3 profiling only, 12 both, and
    // 0 neither.
    suite.Punching = suite.MachineTypeCode >= 10;
    suite.Profiling = suite.MachineTypeCode % 10 != 0;
    suite.PunchAndProfile = suite.Punching && suite.Profiling;

    std::vector<std::string> prm;
    if (auto st = ReadDataFile(suite, "prm", prm, 1); !st) return st;
    if (auto st = CheckPostParameterLines(ResolveExisting(suite.DataPrefix + "prm"), prm, 1, false); !st) return st;
    suite.PostParameterSwitch = UpperValue(prm[0]) == "YES";
    return Status::Success();
}

Result<std::vector<std::string>> ReadPostParameterLines(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (!lines) return Status::NotRead(path, "Post Parameters", lines.Failure());
    const std::string found = ResolveExisting(path);
    if (Status checked = CheckPostParameterLines(found, *lines, 10, true); !checked) return checked;
    // Only a longer file is cut. A shorter one that has its end line is returned with fewer than
    // 10 lines, so callers must look at the size before indexing.
    if (lines->size() > 10) lines->resize(10);
    return std::move(*lines);
}

// Assigns each flag anew, so it can be called again for another protocol value without clearing
// first. MachineDescription must already belong to the current machine, since several flags come
// from it alone.
void SetControllerFlags(Suite& suite, const std::string& protocolValue) {
    const std::string cms = ToUpper(protocolValue);
    const std::string description = ToUpper(suite.MachineDescription);

    suite.TerminalHeader = Holds(cms, "TERMINAL") && Holds(cms, "TARNIVEX");

    suite.QuartzRhodesModel = kNoQuartzRhodes;
    if (Holds(description, "QUARTZ") && Holds(description, "RHODES"))
        suite.QuartzRhodesModel = Holds(description, "MK1") ? kQuartzRhodesMk1 : kQuartzRhodesOther;

    suite.IntermotionMode = kNoIntermotion;
    if (Holds(cms, "INTERMOTION")) {
        // The version is the digit; of several the largest counts.
        const std::pair<const char*, IntermotionModeValue> versions[] = {
            {"1", kIntermotion1}, {"2", kIntermotion2}, {"3", kIntermotion3}, {"4", kIntermotion4}, {"5", kIntermotion5}};
        // The digits are tried in rising order and a later match overwrites an earlier one: a text
        // holding 2 and 4 ends as kIntermotion4. The digit may stand anywhere in the text, and
        // without one of the five the mode stays kNoIntermotion.
        for (const auto& [digit, version] : versions)
            if (Holds(cms, digit)) suite.IntermotionMode = version;
    }
    // "IMOTION" is not contained in "INTERMOTION", so this is a separate case. It comes after the
    // version loop because it overrides the version.
    if (Holds(cms, "IMOTION")) suite.IntermotionMode = kImotion;
    // The machine's description outranks the protocol text, so this stays the last assignment of
    // the mode and needs QuartzRhodesModel to be set above.
    if (suite.QuartzRhodesModel != kNoQuartzRhodes) suite.IntermotionMode = kImotion;

    suite.WestinghouseControl = Holds(cms, "PRODUCER") && Holds(cms, "WESTINGHOUSE");
    suite.Ge550Control = Holds(description, "GE550");
    suite.RaskinControl = Holds(cms, "RT") && Holds(cms, "RASKIN") && Holds(cms, "85");
    suite.ZizizoMachine = Holds(description, "ZIZIZO");
    suite.RainerMode = kNoRainer;
    // The machine is recognised by its description, but its version by the protocol text.
    if (Holds(description, "RAINER"))
        suite.RainerMode = Holds(cms, "(V2)") ? kRainerSecondVersion : kRainerFirstVersion;
    suite.BoschTrumpfMachine = Holds(description, "BOSCH") && Holds(description, "TC") && Holds(description, "TRUMF");
}

Status ReadControllerFlags(Suite& suite) {
    std::vector<std::string> cms;
    if (auto st = ReadDataFile(suite, "cms", cms, 1); !st) return st;
    SetControllerFlags(suite, ConfigValue(cms[0]));
    return Status::Success();
}

Status CreateExportSettings(Suite& suite) {
    const std::string target = suite.DataPrefix + "xpt";
    // An existing file is left alone, so settings changed since then survive each new selection of
    // the machine.
    if (!ResolveExisting(target).empty()) return Status::Success();
    const std::string exportCfg = ResolveExisting(suite.ProgramDirectory + "Export.cfg");
    if (!exportCfg.empty()) {
        // A copy that fails ends the call; the default lines are written only when there is no
        // "Export.cfg" to copy.
        if (Status done = CopyFileBytes(exportCfg, target); !done) return Status::Failure(exportCfg, "Cannot Copy File").Because(done);
        return Status::Success();
    }
    if (Status done = WriteTextLines(target, {"0", "prg", "3", "2", suite.ProgramDrive, "******"}); !done)
        return Status::Failure(target, "Cannot Write File").Because(done);
    return Status::Success();
}

double WordValue(const std::string& text, const std::string& key, ProgramVariant variant) {
    std::size_t at = text.find(key);
    if (at == std::string::npos) return 0;
    // For "ROUND R5" the plain search stops at position 0. Starting over and testing each "R"
    // skips that one and settles on position 6.
    if (key == "R") {
        at = std::string::npos;
        for (std::size_t p = text.find('R'); p != std::string::npos; p = text.find('R', p + 1)) {
            if (text.compare(p, 5, "ROUND") != 0) {
                at = p;
                break;
            }
        }
        if (at == std::string::npos) return 0;
    }
    std::string collected;
    // Gathers digits and the first minus, passes over blanks and plus signs, and stops at anything
    // else. With key "A", the text "A--4 5.9" collects "-45": the second minus is dropped, the
    // blank is skipped and the point ends the number.
    if (variant == ProgramVariant::Tarnibnd) {
        bool minusSeen = false;
        for (std::size_t p = at + key.size(); p < text.size(); ++p) {
            const char c = text[p];
            if (c == ' ' || c == '+') continue;
            if (c == '-') {
                if (!minusSeen) collected += c;
                minusSeen = true;
                continue;
            }
            if (c < '0' || c > '9') break;
            collected += c;
        }
        if (collected.empty()) return 0;
        const auto whole = ToInteger16(LeadingNumber(collected));
        // A number that ToInteger16 cannot deliver counts as 0, the same as a missing one.
        return whole ? *whole : 0;
    }
    // Blanks are passed over here too, so "X 1 2.5" with key "X" collects "12.5". Operators and
    // brackets are collected with the digits but not worked out here; LeadingNumber gets the text
    // as it stands.
    for (std::size_t p = at + key.size(); p < text.size(); ++p) {
        const char c = text[p];
        if (c == ' ') continue;
        if ((c >= '0' && c <= '9') || c == '.' || c == '*' || c == '/' || c == '+' || c == '-' || c == '(' ||
            c == ')') {
            collected += c;
            continue;
        }
        break;
    }
    return collected.empty() ? 0 : LeadingNumber(collected);
}

}  // namespace tarnivex
