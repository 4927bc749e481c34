// The post-definition language: a reserved-word file and a word file, every reserved word of
// the input expanded, then the program numbered by the formatting pass.
// Input: reserved-word file, "\n#####\n", word file.
#include <memory>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/files.h"
#include "program/post/language/definition.h"
#include "program/post/language/post_language.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/registers.h"

using namespace tarnivex;

namespace {

class CollectingOutput : public NcOutput {
public:
    void WriteLine(OutputChannel channel, const std::string& line) override {
        // Lines for other channels are dropped, and the cap of 1000 bounds both memory and the
        // length of the second pass.
        if (channel == OutputChannel::Program && program.size() < 1000) program.push_back(line);
    }
    std::vector<std::string> program;
};

// Takes the text before the first '=' of each line, so "A=B=C" gives "A" and "=TRUE" gives
// nothing. Duplicates stay and are expanded again; at most 64 names are taken.
std::vector<std::string> ReservedWords(const std::vector<std::string>& lines) {
    std::vector<std::string> words;
    for (const std::string& line : lines) {
        const auto at = line.find('=');
        if (at != std::string::npos && at > 0 && words.size() < 64) words.push_back(line.substr(0, at));
    }
    return words;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto parts = fuzz::SplitInput(fuzz::Bytes(data, size), 2);
    const std::string dir = fuzz::WorkDir() + "post/";
    const std::vector<std::string> pst = SplitTextLines(parts[0]);
    const auto definition = DefinitionText::FromLines(dir + "FUZZ.pst", pst);

    RegisterBanks banks;
    CollectingOutput output;
    PostInterpreter interpreter(banks, output);
    interpreter.SetDefinition(std::make_unique<MemoryDefinition>(definition, dir + "FUZZ.pst"));
    const std::string names[3] = {dir + "Program.sb1", dir + "Program.sb2", dir + "Program.sb3"};
    interpreter.SetNestingCopies(definition, names);
    interpreter.SetSubroutineFile(dir + "Program.sub");
    interpreter.SetWordFile(WordFile::FromLines(dir + "FUZZ.wrd", SplitTextLines(parts[1])));

    // The try block is inside the loop so that a stop in one word still lets the following words
    // run, on the same interpreter and register banks.
    for (const std::string& word : ReservedWords(pst)) {
        try {
            interpreter.OutputIfEnabled(word);
        } catch (const PostAborted&) {
            // A stop of the run: the definition error is reported, nothing else happens.
        }
    }

    // Wraps the collected lines as the body of a single reserved word: an output of "G01" becomes
    // "PROGRAM_FORMAT=TRUE", "G01", "******". The text is a copy, so lines the second pass adds to
    // the collector cannot change what it is reading.
    std::vector<std::string> text{"PROGRAM_FORMAT=TRUE"};
    text.insert(text.end(), output.program.begin(), output.program.end());
    text.push_back("******");
    interpreter.SetDefinition(std::make_unique<MemoryDefinition>(
        DefinitionText::FromLines(dir + "Progmain.tmp", std::move(text)), dir + "Progmain.tmp"));
    // Set only now, since the words above had to be expanded with the flag still at its initial
    // value.
    interpreter.numberingPass = true;
    try {
        interpreter.OutputIfEnabled("PROGRAM_FORMAT");
    } catch (const PostAborted&) {
    }
    return 0;
}
