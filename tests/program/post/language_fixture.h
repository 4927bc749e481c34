// A post-definition language set up in memory: reserved-word and word file lines, registers,
// and a recorder of every NC line.
#pragma once

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "program/post/post_language.h"

namespace tarnivex::test {

class RecordingOutput : public NcOutput {
public:
    void WriteLine(OutputChannel channel, const std::string& line) override { lines.emplace_back(channel, line); }
    std::vector<std::string> On(OutputChannel channel) const {
        std::vector<std::string> out;
        for (const auto& [c, l] : lines)
            if (c == channel) out.push_back(l);
        return out;
    }
    std::vector<std::pair<OutputChannel, std::string>> lines;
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
        output.lines.clear();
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

    RegisterBanks banks;
    RecordingOutput output;
    PostInterpreter interpreter{banks, output};
    std::shared_ptr<const DefinitionText> definition;
};

}  // namespace tarnivex::test
