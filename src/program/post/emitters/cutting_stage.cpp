#include "program/post/emitters/cutting_stage.h"

#include <algorithm>
#include <optional>

#include "common/nc_text.h"
#include "common/text_format.h"
#include "program/job/settings_files.h"
#include "program/job/work_files.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

struct MaterialStage {
    const char* letter;
    const char* digit;  // "MtrlStg." + digit
    ReservedWord init;   // written before the stage's lines while the stage subroutines are written
    ReservedWord change; // written when the stage's marker register changes
    int marker;         // M register
};

constexpr MaterialStage kStages[] = {
    {"Z", "0", ReservedWord::CannedPiercesubInit, ReservedWord::CannedPiercesubSet, 159},
    {"Y", "1", ReservedWord::CannedLeadsubInit, ReservedWord::CannedLeadsubSet, 197},
    {"X", "2", ReservedWord::CannedPathsubInit, ReservedWord::CannedPathsubSet, 198},
    {"W", "3", ReservedWord::CannedSpecialInit, ReservedWord::CannedSpecialSet, 199},
};

const MaterialStage* StageOf(const std::string& letter) {
    for (const MaterialStage& s : kStages)
        if (letter == s.letter) return &s;
    return nullptr;
}

std::string SettingsPath(const PostContext& c, const std::string& letter, std::int32_t number) {
    const WorkFiles work(c.suite.ProgramDirectory);
    if (const MaterialStage* stage = StageOf(letter)) return work.MaterialStage(stage->digit);
    if (letter == "P") return work.ProfileSettings(LongText(number));
    return work.PunchSettings(LongText(number));
}

// The file, or nothing when it is missing. Settings files do not appear during a run, so a
// missing one is looked for once. One that is there but cannot be read stops the run with the
// system's reason: its settings would be left out unseen.
std::optional<SettingsFile> Load(PostContext& c, const std::string& path) {
    auto& missing = c.run.MissingSettingsFiles;
    if (std::find(missing.begin(), missing.end(), path) != missing.end()) return std::nullopt;
    SettingsFile file = ReadSettingsFile(path);
    if (!file.Outcome && file.Outcome.Cause != kSettingsLineWithoutComma) {
        if (!file.Outcome.Absent()) AbortNotRead(path, file.Outcome);
        missing.push_back(path);
        return std::nullopt;
    }
    return file;
}

[[noreturn]] void NoComma(const SettingsFile& file, const std::string& path) {
    AbortPost("Line " + std::to_string(file.Outcome.Line) + " of file " + path + " is not a settings line (" +
              (file.FaultLine.empty() ? std::string("empty") : "'" + file.FaultLine + "' has no comma") + ")");
}

// Stores one line in the bank of its letter; nothing is ever written outside a bank. A text
// goes into the program as it can carry it.
void Store(PostRun& run, const SettingsLine& line, const std::string& path) {
    RegisterBanks& r = run.Banks;
    int last = RegisterBanks::kLastP;
    switch (line.Letter) {
        case 'V': last = RegisterBanks::kLastVNumber; break;
        case 'S': last = RegisterBanks::kLastS; break;
        case 'M': last = RegisterBanks::kLastM; break;
        default: break;
    }
    if (!(line.Index >= 0 && line.Index <= last)) {
        AbortPost(line.Line + " in file " + path + " : register " + std::string(1, line.Letter) +
                  TrimBlanks(line.IndexText) + " out of range");
    }
    const auto i = static_cast<std::size_t>(line.Index);
    const auto value = static_cast<float>(line.Number);
    switch (line.Letter) {
        case 'V': r.VNumber[i] = value; break;
        case 'S':
            r.S[i] = line.Text;
            if (MakeNcText(r.S[i])) {
                // Settings are read again at every change of them: said once.
                std::string warning =
                    NcTextWarning(path, static_cast<std::int64_t>(line.LineNumber), "settings text", line.Text);
                if (std::find(run.Warnings.begin(), run.Warnings.end(), warning) == run.Warnings.end())
                    run.Warnings.push_back(std::move(warning));
            }
            break;
        case 'M': r.M[i] = value; break;
        default: r.P[i] = value; break;
    }
}

}  // namespace

void ReadMaterialStage(PostContext& c, const std::string& stage) {
    const std::string path = WorkFiles(c.suite.ProgramDirectory).MaterialStage(stage);
    const auto file = Load(c, path);
    if (!file) return;
    for (const SettingsLine& line : file->Lines) Store(c.run, line, path);
    if (file->Outcome.Cause == kSettingsLineWithoutComma) NoComma(*file, path);
}

void CuttingStageSettings(PostContext& c, std::int32_t& number, const std::string& letter) {
    ProfileMemory& m = c.run.Profile;
    RegisterBanks& r = c.run.Banks;
    m.LoadingLetter = letter;
    if (m.LoadingLetter != "Z" && m.LoadingLetter != "P") m.LoadingLetter = m.LoadedLetter;
    if (m.LoadingLetter == "P" && number <= 0) {
        m.LoadingLetter = m.LoadedLetter;
        number = static_cast<std::int32_t>(m.SettingsNumber);
    }
    if (r.P[8] == -999.0f) m.SettingsNumber = -1;
    if (m.SettingsNumber == number && m.LoadedLetter == m.LoadingLetter) {
        r.P[6] = 0;
        return;
    }
    r.P[8] = static_cast<float>(number);

    const MaterialStage* stage = StageOf(letter);
    const std::string path = SettingsPath(c, letter, number);
    const auto file = Load(c, path);
    if (!file) return;  // P(6) and the memory keep their values

    const bool stageOutput = r.P[9] == 100.0f && (stage || letter == "P");
    float marker = 0;
    if (stageOutput) {
        marker = 1;
        if (stage) c.post.OutputIfEnabled(stage->init);
        else c.post.OutputIfEnabled(ReservedWord::CannedCutsubInit);
    }
    bool ended = false;
    for (const SettingsLine& line : file->Lines) {
        if (stageOutput && stage && line.Letter == 'M' && line.Index == stage->marker) {
            const auto value = static_cast<float>(line.Number);
            if (value == 0) {
                ended = true;  // a marker of 0 ends the stage's lines here
                break;
            }
            if (value != marker) {
                marker = value;
                c.post.OutputIfEnabled(stage->change);
            }
        }
        Store(c.run, line, path);
    }
    if (!ended && file->Outcome.Cause == kSettingsLineWithoutComma) NoComma(*file, path);
    if (letter == "Z" && r.P[9] == 100.0f && r.M[159] > 0) c.post.OutputIfEnabled(ReservedWord::CannedPiercesubSet);
    if (letter == "P" && r.P[9] == 100.0f) c.post.OutputIfEnabled(ReservedWord::CannedCutsubSet);

    r.P[6] = 1;
    m.SettingsNumber = number;
    m.LoadedLetter = m.LoadingLetter;
    if (r.P[9] == 100.0f) m.SettingsNumber = -1;  // while the stage subroutines are written, every call reloads
}

}  // namespace tarnivex
