// A post-definition language set up in memory: reserved-word and word file lines, registers,
// and a recorder of every NC line.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "program/post/language/post_language.h"
#include "program/post/run/post_run.h"

namespace tarnivex::test {

// Every line with its channel, and beside it the reserved word whose block wrote it (empty for
// lines that the run writes itself).
class RecordingOutput : public NcOutput {
public:
    void WriteLine(OutputChannel channel, const std::string& line) override {
        lines.emplace_back(channel, line);
        words.push_back(block);
    }
    void BeginBlock(const std::string& word) override { block = word; }
    void Clear() {
        lines.clear();
        words.clear();
    }
    // "WORD: line" for every line of the channel.
    std::vector<std::string> Tagged(OutputChannel channel) const {
        std::vector<std::string> out;
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].first == channel) out.push_back(words[i] + ": " + lines[i].second);
        return out;
    }
    std::vector<std::string> On(OutputChannel channel) const {
        std::vector<std::string> out;
        for (const auto& [c, l] : lines)
            if (c == channel) out.push_back(l);
        return out;
    }
    std::vector<std::pair<OutputChannel, std::string>> lines;
    std::vector<std::string> words;
    std::string block;
};

struct Language {
    Language(std::vector<std::string> pst, std::vector<std::string> wrd) {
        definition = DefinitionText::FromLines("/data/Data/TEST.pst", std::move(pst));
        interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, "/data/Data/TEST.pst"));
        const std::string names[3] = {"/prog/Program.sb1", "/prog/Program.sb2", "/prog/Program.sb3"};
        interpreter.SetNestingCopies(definition, names);
        interpreter.SetWordFile(WordFile::FromLines("/data/Data/TEST.wrd", std::move(wrd)));
    }

    // Writes the block of an enabled word and returns the NC program lines written.
    std::vector<std::string> Block(const std::string& word) {
        output.Clear();
        if (!interpreter.ReservedWordEnabled(word)) return {"<disabled>"};
        interpreter.OutputReservedWord();
        return output.On(OutputChannel::Program);
    }

    // Second pass over a first-pass program: numbered as the finished program.
    std::vector<std::string> Format(const std::vector<std::string>& firstPass) {
        std::vector<std::string> text{"PROGRAM_FORMAT=TRUE"};
        text.insert(text.end(), firstPass.begin(), firstPass.end());
        text.push_back("******");
        interpreter.SetDefinition(std::make_unique<MemoryDefinition>(
            DefinitionText::FromLines("/prog/Progmain.tmp", std::move(text)), "/prog/Progmain.tmp"));
        interpreter.numberingPass = true;
        return Block("PROGRAM_FORMAT");
    }

    PostRun run;  // its registers are the language's; the tool layouts read the rest
    RegisterBanks& banks = run.Banks;
    RecordingOutput output;
    PostInterpreter interpreter{banks, output};
    std::shared_ptr<const DefinitionText> definition;
};

}  // namespace tarnivex::test
