#include "program/post/emitters/control_output.h"

#include <array>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "common/numbers.h"
#include "common/text_format.h"
#include "platform/atomic_file.h"
#include "platform/files.h"
#include "program/post/emitters/cutting_stage.h"
#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

bool Contains(const std::string& text, const char* part) { return text.find(part) != std::string::npos; }

// "PrflStg" with or without an extension, whatever its letter case.
bool IsProfileSettingsName(const std::string& name) {
    const std::string stem(kProfileSettingsStem);  // "PrflStg."
    if (EqualsIgnoreCase(name, stem.substr(0, stem.size() - 1))) return true;
    return name.size() >= stem.size() && EqualsIgnoreCase(name.substr(0, stem.size()), stem);
}

std::string Number(double value) { return FormatDecimal(value, -1); }

std::vector<std::string> LinesOrStop(const std::string& path) {
    auto lines = ReadTextLines(path);
    if (!lines) AbortNotRead(path, lines.Failure());
    return std::move(*lines);
}

void WriteOrStop(const std::string& path, const std::vector<std::string>& lines) {
    if (Status written = WriteTextLines(path, lines); !written) AbortNotWritten(path, written);
}

// The lines of a text file one by one, read in blocks, split as ReadTextLines splits them (on
// LF, a CR before it dropped, a last line without LF counted): a program of any length is
// rewritten without being held whole. A line is a view into the block, valid until the next.
class LineReader {
public:
    explicit LineReader(const std::string& path) : path_(path), buffer_(kBlock) {
        const std::string found = ResolveExisting(path);
        file_ = std::fopen(found.empty() ? path.c_str() : found.c_str(), "rb");
        if (!file_) AbortNotRead(path, Status::SystemFailure(path, "cannot be opened", errno));
        std::setvbuf(file_, nullptr, _IONBF, 0);  // read in the blocks below, not copied twice
    }
    ~LineReader() { std::fclose(file_); }
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;

    bool Next(std::string_view& line) {
        std::string_view none;
        return Next(line, none);
    }

    // The same, `keep` (a line this reader gave) staying valid: it is copied aside only when
    // the block it lies in is about to be moved.
    bool Next(std::string_view& line, std::string_view& keep) {
        for (;;) {
            const char* from = buffer_.data() + at_;
            if (const auto* lf = static_cast<const char*>(std::memchr(from, '\n', size_ - at_))) {
                std::size_t n = static_cast<std::size_t>(lf - from);
                at_ += n + 1;
                if (n > 0 && from[n - 1] == '\r') --n;
                line = std::string_view(from, n);
                return true;
            }
            if (ended_) {
                if (at_ == size_) return false;
                std::size_t n = size_ - at_;
                at_ = size_;
                if (from[n - 1] == '\r') --n;
                line = std::string_view(from, n);
                return true;
            }
            // The unfinished line to the front, then more of the file after it; a line longer
            // than the block gets a larger one.
            if (!keep.empty() && keep.data() != kept_.data()) {
                kept_.assign(keep.data(), keep.size());
                keep = kept_;
            }
            const std::size_t kept = size_ - at_;
            if (kept > 0 && at_ > 0) std::memmove(buffer_.data(), buffer_.data() + at_, kept);
            at_ = 0;
            size_ = kept;
            if (buffer_.size() - size_ < kBlock / 2) buffer_.resize(buffer_.size() * 2);
            const std::size_t got = std::fread(buffer_.data() + size_, 1, buffer_.size() - size_, file_);
            if (got == 0) {
                if (std::ferror(file_)) AbortNotRead(path_, Status::SystemFailure(path_, "cannot be read", errno));
                ended_ = true;
            }
            size_ += got;
        }
    }

private:
    static constexpr std::size_t kBlock = 1 << 16;
    std::string path_;
    std::FILE* file_ = nullptr;
    std::vector<char> buffer_;
    std::size_t at_ = 0, size_ = 0;
    bool ended_ = false;
    std::string kept_;
};

// The program followed by the stage subroutines, rewritten as MoveG09Lines rewrites their
// lines, a line at a time.
void MoveG09LinesOfFiles(const std::string& program, const std::string& stage) {
    AtomicFile out;
    if (!out.Open(program, Durability::WorkFile)) AbortNotWritten(program, out.Failure());
    // The held line is a view into the reader's block (copied aside only when the block moves)
    // or, between the two files, into `carried`.
    std::string carried;
    std::string_view held;
    bool holding = false;
    // Lines are gathered and handed over in large pieces: two writes a line cost more than the
    // line's own work.
    constexpr std::size_t kPiece = 1 << 16;
    const auto pending = std::make_unique<char[]>(kPiece);
    std::size_t used = 0;
    auto flush = [&] {
        // A failed write marks the file failed, which Commit reports.
        if (used > 0) out.Write(std::string_view(pending.get(), used));
        used = 0;
    };
    auto write = [&](std::string_view text) {
        if (used + text.size() + 2 > kPiece) {
            flush();
            if (text.size() + 2 > kPiece) {
                out.Write(text);
                out.Write("\r\n");
                return;
            }
        }
        char* to = pending.get() + used;
        if (!text.empty()) std::memcpy(to, text.data(), text.size());
        to[text.size()] = '\r';
        to[text.size() + 1] = '\n';
        used += text.size() + 2;
    };
    auto take = [&](const std::string& path) {
        LineReader in(path);
        std::string_view line;
        while (in.Next(line, held)) {
            if (!holding) {
                held = line;
                holding = true;
            } else if (line.find("G09") != std::string_view::npos) {
                write(line);
            } else {
                write(held);
                held = line;
            }
        }
        // The reader and its block go: a line still held is kept here.
        if (holding) {
            carried.assign(held.data(), held.size());
            held = carried;
        }
    };
    take(program);
    if (FileExists(stage)) take(stage);
    if (holding) write(held);
    flush();
    if (!out.Commit()) AbortNotWritten(program, out.Failure());
}

// The fields of a text: a field ends at a comma or at the end of a line.
std::vector<std::string> Fields(const std::vector<std::string>& lines) {
    std::vector<std::string> fields;
    for (const std::string& line : lines) {
        std::size_t start = 0;
        for (;;) {
            const auto comma = line.find(',', start);
            fields.push_back(line.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
            if (comma == std::string::npos) break;
            start = comma + 1;
        }
    }
    return fields;
}

}  // namespace

void StageSubroutines(PostContext& c) {
    RegisterBanks& r = c.run.Banks;
    const WorkFiles work(c.suite.ProgramDirectory);
    r.P[9] = 100;
    // Every call of the block reloads, its first call too (a fresh run has number 0 loaded).
    c.run.Profile.SettingsNumber = -1;
    for (const DirEntry& entry : ListDirectory(c.suite.ProgramDirectory)) {
        if (entry.isDirectory || !IsProfileSettingsName(entry.name)) continue;
        const auto dot = entry.name.find('.');
        if (dot == std::string::npos) continue;
        const auto value = ToInteger16(NearestWhole(LeadingNumber(entry.name.substr(dot + 1))));
        if (!value) {
            c.run.Warnings.push_back(entry.name + " left out: its settings number is outside 16 bits");
            continue;
        }
        std::int32_t number = *value;
        CuttingStageSettings(c, number, "P");
    }
    const bool pierce = FileExists(work.MaterialStage("0"));
    if (pierce) {
        std::int32_t number = 0;
        CuttingStageSettings(c, number, "Z");
        if (r.M[159] >= 0) c.post.OutputIfEnabled(ReservedWord::CannedPiercesubEnd);
    }
    const char* const stages[][2] = {{"1", "Y"}, {"2", "X"}, {"3", "W"}};
    for (const auto& [digit, letter] : stages) {
        ReadMaterialStage(c, digit);
        if (FileExists(work.MaterialStage(digit))) {
            std::int32_t number = 0;
            CuttingStageSettings(c, number, letter);
        }
    }
    ReadMaterialStage(c, "0");
    if (pierce) c.post.OutputIfEnabled(ReservedWord::CannedSafety);
    r.P[9] = 10;
}

SubroutineSplit SplitSubroutines(const std::vector<std::string>& program) {
    SubroutineSplit split;
    std::size_t g03 = 0;
    while (g03 < program.size() && !Contains(program[g03], "G03")) ++g03;
    if (g03 == program.size()) return split;  // no anchor
    bool call = false;
    for (std::size_t i = 0; i <= g03; ++i) call = call || Contains(program[i], "G83");
    if (!call) return split;
    const std::string& anchor = program[g03];
    const auto blank = anchor.find(' ');
    if (blank == std::string::npos) return split;
    double base = LeadingNumber(blank > 1 ? anchor.substr(1, blank - 1) : std::string()) + 1;
    std::size_t tail = g03 + 1;
    while (tail < program.size() && !Contains(program[tail], "N50000")) ++tail;
    if (tail == program.size()) return split;
    std::vector<std::string> end(program.begin() + static_cast<std::ptrdiff_t>(g03 + 1),
                                 program.begin() + static_cast<std::ptrdiff_t>(tail));

    const std::vector<std::string> fields = Fields(program);
    std::size_t read = 0;  // fields read so far
    std::string field;     // the current field
    auto next = [&] {
        if (read >= fields.size()) return false;
        field = fields[read++];
        return true;
    };
    long long counter = 40000;
    std::string nextLabel;
    for (std::size_t i = 0; i <= g03; ++i) {
        const std::string& line = program[i];
        if (line.empty() || line[0] == '%' || line[0] == 'T' || line[0] == ' ') continue;
        if (!Contains(line, "G83")) {
            split.Program.push_back(line);
            continue;
        }
        counter += 10000;
        const std::string label = "N" + std::to_string(counter);
        if (nextLabel.empty()) nextLabel = label;
        // The copy ends before the call's subroutine: nothing is rewritten.
        const auto missing = [&label] {
            SubroutineSplit none;
            none.MissingLabel = label;
            return none;
        };
        if (field.find(nextLabel) == std::string::npos && !next()) return missing();
        while (field.find(label) == std::string::npos) {
            if (!next()) return missing();
        }
        nextLabel = "N" + std::to_string(counter + 10000);
        const double first = base;
        double last = base;
        for (;;) {
            split.Subroutines.push_back("N" + Number(base) + (field.size() > 6 ? field.substr(6) : std::string()));
            last = base;
            if (!next()) break;
            base += 1;
            if (field.find(nextLabel) != std::string::npos) break;
        }
        const auto v = line.find('V');
        split.Program.push_back((v == std::string::npos ? std::string() : line.substr(0, v + 1)) + Number(first) + " W" +
                                Number(last));
    }
    split.End = std::move(end);
    split.Split = true;
    return split;
}

std::vector<std::string> MoveG09Lines(const std::vector<std::string>& lines) {
    std::vector<std::string> out;
    out.reserve(lines.size());
    if (lines.empty()) return out;
    std::size_t held = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (Contains(lines[i], "G09")) {
            out.push_back(lines[i]);
        } else {
            out.push_back(lines[held]);
            held = i;
        }
    }
    out.push_back(lines[held]);
    return out;
}

void ControlRewrites(PostRun& run, const WorkFiles& work) {
    const float p9 = run.Banks.P[9];
    const std::string program = work.Main("prg");
    if (p9 == 1.0f) {
        const std::vector<std::string> lines = LinesOrStop(program);
        const std::string copy = work.In(kPostFormatName), end = work.In(kPostEndName);
        if (Status copied = CopyFileBytes(program, copy, Durability::WorkFile); !copied) AbortNotWritten(copy, copied);
        WriteOrStop(end, {});
        const SubroutineSplit split = SplitSubroutines(lines);
        if (!split.MissingLabel.empty()) {
            run.Warnings.push_back("The subroutine calls were left as posted: label " + split.MissingLabel +
                                   " is not in the program");
        }
        if (!split.Split) return;
        WriteOrStop(end, split.End);
        WriteOrStop(work.In(kPostSplitProgramName), split.Program);
        WriteOrStop(work.In(kPostSplitSubroutinesName), split.Subroutines);
        std::vector<std::string> all = split.Program;
        all.insert(all.end(), split.Subroutines.begin(), split.Subroutines.end());
        all.insert(all.end(), split.End.begin(), split.End.end());
        WriteOrStop(program, all);
    }
    if (p9 == 9.0f) {
        AtomicFile file;
        if (!file.Open(program, Durability::WorkFile)) AbortNotWritten(program, file.Failure());
        if (!file.CopyFrom(program)) AbortNotRead(program, file.Failure());
        if (!file.Write("\x1A") || !file.Commit()) AbortNotWritten(program, file.Failure());
    }
    if (p9 == 10.0f) {
        const std::string stage = work.In(kPostStageProgramName);
        MoveG09LinesOfFiles(program, stage);
        RemoveFile(stage);
    }
}

}  // namespace tarnivex
