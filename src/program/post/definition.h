// Definition texts of the post-definition language: the reserved-word file and its copies for
// nested calls (held in memory for the whole run), and texts read from disk line by line (the
// first-pass program and the subroutine file, whose size grows with the drawing).
#pragma once

#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

namespace tarnivex {

// Lines of a definition file, read once; lookups of a word's line are remembered.
struct DefinitionText {
    std::string name;  // full file name, for messages
    std::vector<std::string> lines;
    // word -> index of its line (-1: none), one table without and one with "CALL" lines skipped
    mutable std::unordered_map<std::string, long> found[2];

    // Reads a file (CR LF or LF). nullopt when it cannot be read.
    static std::shared_ptr<const DefinitionText> Load(const std::string& path);
    static std::shared_ptr<const DefinitionText> FromLines(std::string name, std::vector<std::string> lines);
};

// A definition being read from its top, line by line.
class DefinitionSource {
public:
    virtual ~DefinitionSource() = default;
    virtual const std::string& Name() const = 0;
    virtual void Rewind() = 0;
    virtual bool Next(std::string& line) = 0;  // false at the end of the file
    virtual void Close() {}
    // From the top: the first line that contains the word (with skipCalls, the first that
    // contains it and not "CALL"); the reading goes on after it. A word found only on the last
    // line cannot have a block and counts as missing.
    virtual std::optional<std::string> FindFromTop(const std::string& word, bool skipCalls) = 0;
};

class MemoryDefinition : public DefinitionSource {
public:
    MemoryDefinition(std::shared_ptr<const DefinitionText> text, std::string name)
        : text_(std::move(text)), name_(std::move(name)) {}
    const std::string& Name() const override { return name_; }
    void Rewind() override { pos_ = 0; }
    bool Next(std::string& line) override;
    std::optional<std::string> FindFromTop(const std::string& word, bool skipCalls) override;

private:
    std::shared_ptr<const DefinitionText> text_;
    std::string name_;
    std::size_t pos_ = 0;
};

class FileDefinition : public DefinitionSource {
public:
    explicit FileDefinition(std::string path) : path_(std::move(path)) {}
    const std::string& Name() const override { return path_; }
    void Rewind() override;
    bool Next(std::string& line) override;
    void Close() override { in_.close(); }
    std::optional<std::string> FindFromTop(const std::string& word, bool skipCalls) override;

private:
    std::string path_;
    std::ifstream in_;
};

}  // namespace tarnivex
