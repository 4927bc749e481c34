// The one reading of the suite's program header: what a send writes is read back by the framer
// as one program and by the store under its name; a header is the lines among a program's first
// that hold its codes in their order, any of them missing.
#include <chrono>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "fixtures/span_names.h"
#include "frontend/serial/framer.h"
#include "frontend/serial/received_data.h"
#include "frontend/serial/transfer_header.h"

namespace tarnivex {
namespace {

struct Values {
    std::string machine, directory, name;  // "-": the header has no such line
    bool operator==(const Values&) const = default;
};

Values Read(const ReceivedProgram& p) {
    const auto v = [](const TransferValue& t) { return t.Found ? t.Value : std::string("-"); };
    return {v(p.Machine), v(p.Directory), v(p.Name)};
}

std::ostream& operator<<(std::ostream& out, const Values& v) {
    return out << "{" << test::Visible(v.machine) << ", " << test::Visible(v.directory) << ", " << test::Visible(v.name) << "}";
}

// The send's three forms, each end of block a control may take: the framer frames the whole as
// one program, and the store reads it back under its name, the body with CR LF line ends.
TEST(TransferHeaderTest, EveryHeaderASendWritesIsReadBackUnderItsName) {
    struct Form {
        const char* what;
        std::string stem;  // "": the two-line header
        bool header;
        Values values;
    };
    const Form forms[] = {{"three lines", "PUNCH1", true, {"PUNCH1", "JOB1", "PART7"}},
                          {"two lines", "", true, {"-", "JOB1", "PART7"}},
                          {"none", "", false, {"-", "-", "-"}}};
    for (const Form& form : forms) {
        for (const std::string eob : {"\r\n", "\r", "\n", "\r\r\n"}) {
            SCOPED_TRACE(std::string(form.what) + ", end of block " + test::Visible(eob));
            const std::string header = form.header ? HeaderLines(form.stem, "JOB1", "PART7", eob) : std::string();
            const std::string wire = header + "%" + eob + "N10 X5" + eob + "N20 M30" + eob + "%";
            FramerSettings settings;
            settings.EndMark = "%";
            settings.TimeOutMs = 5000;
            Framer framer(settings);
            framer.Put(wire, Framer::time_point{});
            const std::vector<Span> spans = framer.TakeSpans();
            ASSERT_EQ(spans.size(), 1u);
            EXPECT_EQ(spans[0].Kind, SpanKind::Program);
            EXPECT_EQ(spans[0].Size(), wire.size());
            const ReceivedProgram p = MakeReceivedProgram(wire, true);
            EXPECT_EQ(p.Header, form.header);
            EXPECT_EQ(Read(p), form.values);
            EXPECT_EQ(p.Text, "%\r\nN10 X5\r\nN20 M30\r\n%\r\n");
        }
    }
}

TEST(TransferHeaderTest, AHeaderIsTheLinesThatHoldItsCodesInOrder) {
    struct Case {
        const char* what;
        std::string received;
        Values values;
        std::string text;  // as stored
    };
    const Case cases[] = {
        {"text before a code is ignored, the value trimmed", "\x17 M1 \r\nx\x18 JOBS \r\n\x19P7\r\nN1\r\n%",
         {"M1", "JOBS", "P7"}, "N1\r\n%\r\n"},
        {"the name's line alone", "\x19P8\r\nN1\r\n%", {"-", "-", "P8"}, "N1\r\n%\r\n"},
        {"blank lines and tape control bytes before it and between its lines",
         "\r\n\x12\r\n\x18JOBS\r\n\r\n\x14\r\n\x19P9\r\nN1\r\n%", {"-", "JOBS", "P9"}, "N1\r\n%\r\n"},
        {"after the tape's opening mark", "%\r\n\x18JOBS\r\n\x19P9\r\nN1\r\n%", {"-", "JOBS", "P9"}, "%\r\nN1\r\n%\r\n"},
        {"a code with nothing after it still makes a header", "\x17\r\nN2\r\n%", {"", "-", "-"}, "N2\r\n%\r\n"},
        // A code after the header is a byte of the program, kept where it came.
        {"a code out of order ends the header: its line is the program's",
         "\x19X\r\n\x17Y\r\nN4\r\n%", {"-", "-", "X"}, "\x17Y\r\nN4\r\n%\r\n"},
        {"a second line of the same code is no part of it", "\x18" "A\r\n\x18" "B\r\nN4\r\n%", {"-", "A", "-"},
         "\x18" "B\r\nN4\r\n%\r\n"},
        {"a code in a comment of a named program", "\x19P5\r\nN1 (SEE \x17 NOTE)\r\n\x18N2 X1\r\n%", {"-", "-", "P5"},
         "N1 (SEE \x17 NOTE)\r\n\x18N2 X1\r\n%\r\n"},
        {"a second code on a line is its value's text", "\x18" "A\x19" "B\r\nN4\r\n%", {"-", "A\x19" "B", "-"}, "N4\r\n%\r\n"},
        {"codes after the first block are no header", "N1\r\n\x19X\r\n%", {"-", "-", "-"}, "N1\r\n\x19X\r\n%\r\n"},
        {"a code after a letter on the first line is that line's text", "N1 (SEE \x18X)\r\n\x19Y\r\n%", {"-", "-", "-"},
         "N1 (SEE \x18X)\r\n\x19Y\r\n%\r\n"},
        {"a line of a letter before the codes is a block", "O1\r\n\x18JOBS\r\n%", {"-", "-", "-"}, "O1\r\n\x18JOBS\r\n%\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ReceivedProgram p = MakeReceivedProgram(c.received, true);
        EXPECT_EQ(Read(p), c.values);
        EXPECT_EQ(p.Header, (c.values != Values{"-", "-", "-"}));
        EXPECT_EQ(test::Visible(p.Text), test::Visible(c.text));
    }
}

}  // namespace
}  // namespace tarnivex
