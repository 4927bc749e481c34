// A disk that fills while the background receive takes a program in: what reached the disk is
// kept and the lack of space told with how much was written; nothing is filed under another
// program's bytes; once there is room again, the next program is filed whole. The disk is full
// where the test says, through the engine's write seam.
#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "windows_fixture.h"

namespace tarnivex {
namespace {

using namespace std::chrono_literals;
using test::Tape;
using test::WindowsFixture;

bool Holds(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// One scenario and its expected outcome. The expected bytes are given as functions of the two
// programs, because the table is built before the programs are and the loop passes them in.
struct DiskCase {
    const char* what;
    // Runs against a live fixture and must itself wait for the last effect it causes, since the
    // checks follow as soon as it returns.
    std::function<void(WindowsFixture&, const std::string& first, const std::string& second)> moves;
    std::map<std::string, std::function<std::string(const std::string&, const std::string&)>> filed;
    std::function<std::vector<std::string>(const std::string&, const std::string&)> kept;
    // Left empty, it means that no message at all may appear.
    std::vector<std::string> told;  // parts of the one message, when there is one
};

TEST(FullDiskTest, WhatADiskFullCutIsKeptAndToldAndTheNextProgramIsFiledWhole) {
    // Tests presence only; the bytes are compared after the moves. The name is appended as is, so
    // JobDirectory has to end in its own separator.
    const auto fileds = [](WindowsFixture& f, const std::string& name) {
        return FileExists(f.suite.JobDirectory + name);
    };
    const DiskCase cases[] = {
        {"the disk fills 48 KiB into a program, and has room again for the next",
         [&](WindowsFixture& f, const std::string& first, const std::string& second) {
             f.background->Engine().SetDiskRoom(48 * 1024);
             f.com1.Send(first);
             // Waits for both the kept file and the message before room is given back, so the cut
             // is over while the disk is still full.
             f.IdleUntil([&] { return !f.Kept().empty() && !f.ui.Texts().empty(); });
             f.background->Engine().SetDiskRoom(-1);
             f.com1.Send(second);
             // The cut program took no number: the second one is filed as New Program 1.
             f.IdleUntil([&] { return fileds(f, "New Program 1.prg"); });
         },
         {{"New Program 1.prg", [](const std::string&, const std::string& second) { return second; }}},
         [](const std::string& first, const std::string&) {
             // 48 * 1024 is 49152, the same count the message must name.
             return std::vector<std::string>{first.substr(0, 48 * 1024)};
         },
         {"Cannot Write The Data Received On COM1 !", "Only 49152 Of The ", "No space left on device", ".rcv"}},
        {"the disk is full as a program begins and has room again before its end",
         [&](WindowsFixture& f, const std::string& first, const std::string& second) {
             f.background->Engine().SetDiskRoom(0);
             f.com1.Send(first.substr(0, 30000));
             // Without this wait, room could return before any byte was read, and the case would
             // pass without ever meeting a full disk.
             f.IdleUntil([&] { return f.background->BytesRead() >= 30000; });
             f.background->Engine().SetDiskRoom(-1);
             // The rest of the first program and all of the second go out in one send, so the
             // boundary between them has to be found in the stream.
             f.com1.Send(first.substr(30000) + second);
             f.IdleUntil([&] { return fileds(f, "New Program 2.prg"); });
         },
         {{"New Program 1.prg", [](const std::string& first, const std::string&) { return first; }},
          {"New Program 2.prg", [](const std::string&, const std::string& second) { return second; }}},
         [](const std::string&, const std::string&) { return std::vector<std::string>{}; },
         {}},
        {"the disk fills at the next program's first byte, which may come with the end of the one before",
         [&](WindowsFixture& f, const std::string& first, const std::string& second) {
             // Room for exactly the first program: its last byte still fits and the next byte does
             // not. Hence "Only 0 Of The" in the message, and no kept file.
             f.background->Engine().SetDiskRoom(static_cast<std::int64_t>(first.size()));
             f.com1.Send(first + second);
             f.IdleUntil([&] { return fileds(f, "New Program 1.prg") && !f.ui.Texts().empty(); });
             f.background->Engine().SetDiskRoom(-1);
             f.com1.Send(second);
             f.IdleUntil([&] { return fileds(f, "New Program 2.prg"); });
         },
         {{"New Program 1.prg", [](const std::string& first, const std::string&) { return first; }},
          {"New Program 2.prg", [](const std::string&, const std::string& second) { return second; }}},
         [](const std::string&, const std::string&) { return std::vector<std::string>{}; },
         {"Cannot Write The Data Received On COM1 !", "Only 0 Of The ", "No space left on device"}},
    };
    // Has to be longer than 49152 bytes for the first case to cut it, and at least 30000 for the
    // split in the second, where substr would otherwise throw.
    const std::string first = Tape(100000, 3);
    const std::string second = Tape(3000, 7);
    for (const DiskCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh fixture for each case, so numbering restarts at New Program 1 and no message
        // carries over.
        WindowsFixture f;
        ASSERT_EQ(f.background->StatusText(), "Listening On COM1");
        // Set before the moves, because the message comes up while they run.
        if (!c.told.empty()) f.ui.Answer(MessageAnswer::Ok);
        c.moves(f, first, second);
        for (const auto& [name, bytes] : c.filed) EXPECT_EQ(f.Job(name), bytes(first, second)) << name;
        // Nothing else was filed as a program.
        EXPECT_EQ(test::FilesWith(f.suite.JobDirectory, ".prg").size(), c.filed.size());
        std::vector<std::string> kept;
        // An unreadable file still adds an entry, so it shows up as a mismatch below instead of
        // dropping out of the count.
        for (const std::string& file : f.Kept()) kept.push_back(ReadFileBytes(f.suite.JobDirectory + file).value_or("<unreadable>"));
        EXPECT_EQ(kept, c.kept(first, second));
        if (c.told.empty()) {
            // The streamed text is evaluated only on failure, when there is at least one message,
            // so index 0 is valid.
            EXPECT_TRUE(f.ui.Texts().empty()) << f.ui.Texts()[0];
        } else {
            // ASSERT rather than EXPECT, as the next line indexes the first message.
            ASSERT_EQ(f.ui.Texts().size(), 1u);
            for (const std::string& part : c.told) EXPECT_TRUE(Holds(f.ui.Texts()[0], part)) << f.ui.Texts()[0];
        }
    }
}

}  // namespace
}  // namespace tarnivex
