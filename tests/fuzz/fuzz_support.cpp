/*
 * Keeps one temporary folder per process and builds the other helpers on it. The first call that
 * needs the folder makes it, and an exit handler removes it. FreshSample wipes and rebuilds the
 * same tree at each call, so paths from an earlier call then lead to the new copy, while
 * StartedSample starts its suite once and hands out that same object afterwards.
 */
#include "fuzz_support.h"

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>

#include "common/suite.h"
#include "common/suite_config.h"

namespace fs = std::filesystem;

namespace tarnivex::fuzz {

namespace {

std::string MakeWorkDir() {
    // mkdtemp overwrites the six X's in place, so the pattern must be a writable string and holds
    // the real name afterwards.
    std::string pattern = (fs::temp_directory_path() / "tarnivex-fuzz-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot make the fuzz work folder");
    return pattern + "/";
}

void RemoveWorkDir();

// Never destroyed, so that the exit handler that removes it can still read it.
const std::string& Dir() {
    static const std::string* const dir = [] {
        auto* d = new std::string(MakeWorkDir());
        std::atexit(RemoveWorkDir);
        return d;
    }();
    return *dir;
}

void RemoveWorkDir() {
    // The error_code overload reports a failed removal here instead of throwing out of an exit
    // handler, which would terminate the process.
    std::error_code ignored;
    fs::remove_all(Dir(), ignored);
}

}  // namespace

const std::string& WorkDir() { return Dir(); }

void WriteFile(const std::string& path, std::string_view bytes) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out) throw std::runtime_error("cannot write " + path);
}

std::vector<std::string> SplitInput(std::string_view input, std::size_t count) {
    static constexpr std::string_view kSeparator = "\n#####\n";
    std::vector<std::string> parts;
    // Stops one short of count, so the last part keeps any further separators: with count 2, "a",
    // "b" and "c" joined by separators give "a" and "b\n#####\nc".
    while (parts.size() + 1 < count) {
        const std::size_t at = input.find(kSeparator);
        if (at == std::string_view::npos) break;
        parts.emplace_back(input.substr(0, at));
        input.remove_prefix(at + kSeparator.size());
    }
    parts.emplace_back(input);
    parts.resize(count);
    return parts;
}

SampleTree FreshSample() {
    SampleTree tree;
    tree.Root = WorkDir() + "sample/";
    tree.Program = tree.Root + "program/";
    tree.Data = tree.Root + "data/";
    tree.Jobs = tree.Root + "jobs/";
    // Must come before the copies: fs::copy without an overwrite option fails on files that
    // already exist.
    fs::remove_all(tree.Root);
    fs::create_directories(tree.Jobs);
    const fs::path sample = TARNIVEX_SAMPLE_DIR;
    fs::copy(sample / "program", tree.Program, fs::copy_options::recursive);
    fs::copy(sample / "data", tree.Data, fs::copy_options::recursive);
    // The drawing package's marker, as the sample installer leaves it.
    WriteFile(tree.Program + "Tarnidrw", "#!/bin/sh\nexit 1\n");
    fs::permissions(tree.Program + "Tarnidrw", fs::perms::owner_all);
    WriteFile(tree.Program + "Tarnivex.cfg",
              tree.Program + "\r\n" + tree.Data + "\r\n" + tree.Jobs + "\r\n 1 \r\nTarnivex\r\n******\r\n");
    return tree;
}

const Suite& StartedSample() {
    static const Suite suite = [] {
        const SampleTree tree = FreshSample();
        Suite s;
        s.StartDirectory = tree.Program;
        if (!StartSuite(s)) std::abort();
        return s;
    }();
    return suite;
}

}  // namespace tarnivex::fuzz
