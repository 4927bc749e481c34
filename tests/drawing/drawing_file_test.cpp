/*
 * Checks how drawings are stored on disk and brought to another direction option. The first tests
 * take one file record by record: records are numbered from 1, the header comes first and counts
 * itself, and out-of-range, damaged or read-only access must fail with a message. Next come whole
 * drawings through SaveDrawing and LoadDrawing. The last group saves an older-form or current
 * drawing, runs MatchDirectionOption on it and compares the result with the bytes or entities held
 * beforehand. Each test, or each pass of a loop over options, works in its own temporary
 * directory, so listing it also reveals leftover files.
 */
#include "drawing/drawing_file.h"

#include <gtest/gtest.h>
#include <bit>
#include <sys/stat.h>
#include <unistd.h>

#include "drawing/bind.h"
#include "fixtures/drawing_builder.h"
#include "fixtures/file_size_limit.h"
#include "fixtures/temp_dir.h"
#include "platform/files.h"
#include "fixtures/status_check.h"

namespace tarnivex {
namespace {

// Code and x together make each record recognisable, so a record read from the wrong place fails
// the equality checks.
DrawingEntity Numbered(std::int16_t code, float x) {
    DrawingEntity e;
    e.EntityCode = code;
    e.Points(4) = {x, -x};
    return e;
}

// The count is stored as given and includes the header itself: Header(3) goes with two entities.
// Some tests pass a count that disagrees with the file on purpose. Tag 1000 marks the current
// form.
DrawingHeader Header(std::int32_t recordCount) {
    DrawingHeader h;
    h.Text = "MILD STEEL";
    h.RecordCount = recordCount;
    h.Tag = 1000;
    h.Params(kHeaderSheetX) = 2500;
    return h;
}

TEST(DrawingFile, WritesAndReadsRecordByRecord) {
    test::TempDir dir;
    const std::string path = dir / "Part.drw";
    DrawingFile out;
    ASSERT_TRUE(out.Open(path, DrawingFile::Mode::Create)) << out.Error();
    ASSERT_TRUE(out.Write(1, Header(3)));
    ASSERT_TRUE(out.Write(2, Numbered(210, 1)));
    ASSERT_TRUE(out.Write(3, Numbered(110, 2)));
    EXPECT_EQ(out.RecordsOnFile(), 3);
    out.Close();
    EXPECT_EQ(dir.Read("Part.drw").size(), 3u * 518u);

    // Found whatever the letter case; a record rewritten in place.
    DrawingFile io;
    ASSERT_TRUE(io.Open(dir / "PART.DRW", DrawingFile::Mode::ReadWrite)) << io.Error();
    DrawingHeader h;
    ASSERT_TRUE(io.ReadHeader(h));
    EXPECT_EQ(io.LastRecord(), 3);
    EXPECT_EQ(h.Params(kHeaderSheetX), 2500);
    // Record 3 is read back before record 2, so a rewrite that spilled into the following record
    // would show.
    ASSERT_TRUE(io.Write(2, Numbered(321, 9)));
    DrawingEntity e;
    ASSERT_TRUE(io.Read(3, e));
    EXPECT_EQ(e, Numbered(110, 2));
    ASSERT_TRUE(io.Read(2, e));
    EXPECT_EQ(e, Numbered(321, 9));
    // With three records on the file, 4 is the first number past the end and 0 lies below the
    // first record.
    EXPECT_FALSE(io.Read(4, e));
    EXPECT_NE(io.Error().find("record 4"), std::string::npos) << io.Error();
    EXPECT_FALSE(io.Read(0, e));
    EXPECT_EQ(e, Numbered(321, 9));  // a refused read leaves the record alone
}

TEST(DrawingFile, RecordBytesAreCopiedAsTheyStand) {
    // Passes copy the records they leave alone as bytes: the copy is the file, byte for byte,
    // whatever order the records are taken in.
    test::TempDir dir;
    DrawingEntity odd = Numbered(210, 3);
    odd.Text = std::string(DrawingEntity::kTextWidth, '\xFF');
    odd.Params(5) = std::bit_cast<float>(0x7FC12345u);  // a NaN with a payload
    // The count 4 is the header plus three entities, which puts the odd one at record 3.
    ASSERT_TRUE(Succeeded(SaveDrawing(dir / "in.drw", Drawing{Header(4), {Numbered(110, 1), odd, Numbered(321, 2)}})));
    DrawingFile in, out;
    ASSERT_TRUE(in.Open(dir / "in.drw", DrawingFile::Mode::Read)) << in.Error();
    ASSERT_TRUE(out.Open(dir / "out.drw", DrawingFile::Mode::Create)) << out.Error();
    for (std::int32_t n : {1, 2, 3, 4}) {
        const char* bytes = in.ReadBytes(n);
        ASSERT_NE(bytes, nullptr) << in.Error();
        ASSERT_TRUE(out.WriteBytes(n, bytes)) << out.Error();
    }
    const char* last = in.ReadBytes(3);  // back again: the stream is placed anew
    ASSERT_NE(last, nullptr);
    DrawingEntity decoded;
    DecodeEntity(last, decoded);
    // Compared as bytes because a NaN is unequal even to itself, so comparing field values could
    // not succeed here.
    EXPECT_EQ(EntityBytes(decoded), std::string(last, DrawingEntity::kSize));
    EXPECT_EQ(in.ReadBytes(5), nullptr);
    EXPECT_NE(in.Error().find("record 5"), std::string::npos) << in.Error();
    EXPECT_FALSE(in.WriteBytes(2, last));  // opened for reading only
    // Closing comes before the comparison, and its result is asserted, so output that could not be
    // finished is reported here and not as a puzzling difference in bytes.
    ASSERT_TRUE(out.Close());
    EXPECT_EQ(dir.Read("out.drw"), dir.Read("in.drw"));
}

TEST(DrawingFile, ReadOnlyRefusesWrites) {
    test::TempDir dir;
    const std::string path = dir.Write("a.drw", EntityBytes(Header(1)));
    DrawingFile f;
    ASSERT_TRUE(f.Open(path, DrawingFile::Mode::Read));
    EXPECT_FALSE(f.Write(1, Header(1)));
    EXPECT_EQ(dir.Read("a.drw"), EntityBytes(Header(1)));
}

// Damage is caught at two stages: Open rejects a size that is not a multiple of 518, and
// ReadHeader rejects a count larger than the file holds.
TEST(DrawingFile, DamagedDrawingsAreReportedNotReadPast) {
    test::TempDir dir;
    const std::string whole = EntityBytes(Header(2)) + EntityBytes(Numbered(210, 1));
    // The opens column tells the stages apart: false means Open itself fails, true means the file
    // stays open and reading the header fails.
    struct Case {
        const char* name;
        std::string bytes;
        bool opens;
        const char* cause;
    };
    // The whole drawing is 2 * 518 = 1036 bytes, so 1039 and 1035 are both refused. An empty file
    // is zero whole records, hence it opens and fails only when record 1 is asked for.
    const Case cases[] = {
        {"size not whole records", whole + "xyz", false, "not a whole number"},
        {"one byte short", whole.substr(0, whole.size() - 1), false, "not a whole number"},
        {"count beyond the file", EntityBytes(Header(5)) + EntityBytes(Numbered(210, 1)), true,
         "counts 5 records, the file holds 2"},
        {"empty file", "", true, "record 1: is not on the file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = dir.Write("d.drw", c.bytes);
        DrawingFile f;
        DrawingHeader h;
        const bool ok = f.Open(path, DrawingFile::Mode::Read) && f.ReadHeader(h);
        EXPECT_FALSE(ok);
        EXPECT_EQ(f.IsOpen(), c.opens);
        EXPECT_NE(f.Error().find(c.cause), std::string::npos) << f.Error();
        EXPECT_NE(f.Error().find("d.drw"), std::string::npos) << f.Error();
        // A header that was refused must not leave its count behind: the case counting 5 records
        // still reports 0.
        EXPECT_EQ(f.LastRecord(), 0);

        Drawing d;
        const Status loaded = LoadDrawing(path, d);
        EXPECT_FALSE(loaded.Ok);
        EXPECT_NE(loaded.Text().find(c.cause), std::string::npos) << loaded.Text();
    }
    DrawingFile missing;
    EXPECT_FALSE(missing.Open(dir / "none.drw", DrawingFile::Mode::Read));
    EXPECT_NE(missing.Error().find("not found"), std::string::npos);
}

TEST(DrawingFile, WholeDrawingRoundTrip) {
    test::TempDir dir;
    Drawing d;
    d.Header = Header(0);  // the saved count is worked out
    d.Entities = {Numbered(210, 1), Numbered(120, 2), Numbered(500, 3)};
    ASSERT_TRUE(Succeeded(SaveDrawing(dir / "w.drw", d)));
    EXPECT_EQ(dir.Read("w.drw").size(), 4u * 518u);

    Drawing back;
    ASSERT_TRUE(Succeeded(LoadDrawing(dir / "w.drw", back)));
    EXPECT_EQ(back.Header.RecordCount, 4);
    EXPECT_EQ(back.Entities, d.Entities);

    // Records after the header's count are not entities of the drawing.
    d.Header.RecordCount = 2;
    // The header is rewritten through DrawingFile because SaveDrawing works out the count itself
    // and would put 4 back. A count of 2 covers the header and one entity; records 3 and 4 stay on
    // the file, which is accepted, unlike a count beyond the file.
    DrawingFile f;
    ASSERT_TRUE(f.Open(dir / "w.drw", DrawingFile::Mode::ReadWrite));
    ASSERT_TRUE(f.Write(1, d.Header));
    f.Close();
    ASSERT_TRUE(Succeeded(LoadDrawing(dir / "w.drw", back)));
    ASSERT_EQ(back.Entities.size(), 1u);
    EXPECT_EQ(back.Entities[0], Numbered(210, 1));
}

TEST(DrawingHeader, RecordedDirectionOption) {
    struct Case {
        std::int16_t tag, endsInside, side, expected;
    };
    // With a Tag below 1000, a nonzero EndsInside is taken first and Side is consulted only when
    // it is 0. From 1000 on, Side has no say, so {1000, 0, 1} gives 0 where {999, 0, 1} gives 1.
    const Case cases[] = {
        {999, 0, 1, 1},    // older form: Side 1 stands for option 1
        {999, 0, 0, 0},
        {999, 2, 1, 2},    // an option stored in EndsInside wins
        {1000, 0, 1, 0},   // current form: EndsInside whatever Side holds
        {1200, 1, 0, 1},
        {1000, 3, -1, 3},
    };
    for (const Case& c : cases) {
        DrawingHeader h;
        h.Tag = c.tag;
        h.EndsInside = c.endsInside;
        h.Side = c.side;
        EXPECT_EQ(RecordedDirectionOption(h), c.expected)
            << c.tag << " " << c.endsInside << " " << c.side;
    }
}

// An older-form drawing: Tag below 1000, EndsInside 0, Side 1 (recorded under option 1).
Drawing OlderForm() {
    test::DrawingBuilder b(BindContext{1, 0});
    DrawingEntity profile = test::MakeLine(kCodeLineProfile, 0, 0, 100, 0,
                                           test::MakeTool("A", 10, 0, 12));
    // The sides differ so that a flip can be told from a fixed value: the two profiles go from 1
    // to -1 and from -1 to 1, while the move carries a side that must survive.
    profile.Side = 1;
    DrawingEntity profile521 = test::MakeLine(kCodeProfile521, 0, 10, 50, 10);
    profile521.Side = -1;
    DrawingEntity move = test::MakeLine(kCodeMove, 0, 0, 5, 5);
    move.Side = 1;
    b.Kind(999).AddRaw(profile).AddRaw(test::MakePunch(5, 5)).AddRaw(profile521).AddRaw(move);
    Drawing d = b.Build();
    // Set after Build, so these values stand whatever the builder put in the header.
    d.Header.EndsInside = 0;
    d.Header.Side = 1;
    return d;
}

TEST(DirectionOption, OlderFormIsConvertedOnlyForAnotherOption) {
    for (std::int16_t option : {0, 1, 2}) {
        SCOPED_TRACE(option);
        test::TempDir dir;
        const Drawing original = OlderForm();
        Status error;
        ASSERT_TRUE(Succeeded(SaveDrawing(dir / "old.drw", original)));
        const std::string before = dir.Read("old.drw");
        const BindContext context{option, 0};

        // Asked for in capitals although stored in lower case. The result is read back as old.drw
        // and the directory must still hold one entry, so the conversion has to replace the stored
        // file and not add a second one.
        const DirectionMatch result = MatchDirectionOption(dir / "OLD.DRW", context, error);
        // The drawing already stands for option 1 through its Side, so it is left untouched,
        // without even being brought to the current form.
        if (option == 1) {
            EXPECT_EQ(result, DirectionMatch::Unchanged);
            EXPECT_EQ(dir.Read("old.drw"), before);
            continue;
        }
        ASSERT_EQ(result, DirectionMatch::Converted) << error.Text();
        Drawing after;
        ASSERT_TRUE(Succeeded(LoadDrawing(dir / "old.drw", after)));
        EXPECT_EQ(RecordedDirectionOption(after.Header), option);
        EXPECT_EQ(after.Header.EndsInside, option);
        ASSERT_EQ(after.Entities.size(), original.Entities.size());
        for (std::size_t i = 0; i < original.Entities.size(); ++i) {
            DrawingEntity expected = original.Entities[i];
            // Only the two profile lines are turned and bound again under the new context; the
            // punch and the move must come back equal to the originals.
            if (expected.EntityCode == kCodeLineProfile || expected.EntityCode == kCodeProfile521) {
                expected.Side = static_cast<std::int16_t>(-expected.Side);
                BindEntity(expected, context);
            }
            EXPECT_EQ(after.Entities[i], expected) << "entity " << i;
        }
        // Converted once: a second load leaves it alone.
        const std::string converted = dir.Read("old.drw");
        // Repeating the conversion would turn the sides back, so the header written the first time
        // has to record the new option.
        EXPECT_EQ(MatchDirectionOption(dir / "old.drw", context, error), DirectionMatch::Unchanged);
        EXPECT_EQ(dir.Read("old.drw"), converted);
        EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);  // no temporary left
    }
}

TEST(DirectionOption, CurrentFormGoesByEndsInside) {
    test::TempDir dir;
    Drawing d = OlderForm();
    d.Header.Tag = 1000;
    d.Header.EndsInside = 2;
    d.Header.Side = 1;
    Status error;
    ASSERT_TRUE(Succeeded(SaveDrawing(dir / "new.drw", d)));
    const std::string before = dir.Read("new.drw");
    EXPECT_EQ(MatchDirectionOption(dir / "new.drw", BindContext{2, 0}, error),
              DirectionMatch::Unchanged);
    EXPECT_EQ(dir.Read("new.drw"), before);
    // Side 1 would mean option 1 in the older form. Here EndsInside 2 decides, so asking for
    // option 1 does convert.
    EXPECT_EQ(MatchDirectionOption(dir / "new.drw", BindContext{1, 0}, error),
              DirectionMatch::Converted);
    Drawing after;
    ASSERT_TRUE(Succeeded(LoadDrawing(dir / "new.drw", after)));
    EXPECT_EQ(after.Entities[0].Side, -1);
    EXPECT_EQ(after.Entities[3].Side, 1);  // a move keeps its side
}

TEST(DirectionOption, FailedRewriteLeavesTheDrawingByteForByte) {
    test::TempDir dir;
    Status error;
    ASSERT_TRUE(Succeeded(SaveDrawing(dir / "old.drw", OlderForm())));
    const std::string before = dir.Read("old.drw");
    DirectionMatch result = DirectionMatch::Converted;
    {
        // Room for the header record but not for the drawing.
        const test::FileSizeLimit limit(1000);
        result = MatchDirectionOption(dir / "old.drw", BindContext{2, 0}, error);
    }
    EXPECT_EQ(result, DirectionMatch::Failed);
    // The error has to name the drawing the caller asked for, not a temporary file.
    EXPECT_EQ(error.File, dir / "old.drw") << error.Text();
    EXPECT_EQ(error.SystemCause, "File too large") << error.Text();
    EXPECT_EQ(dir.Read("old.drw"), before);
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u) << "no temporary left";
}

TEST(DirectionOption, ConversionKeepsModeAndSymbolicLink) {
    test::TempDir dir;
    Status error;
    const std::string real = JoinPath(dir.Path(), "store/Part.drw");
    ASSERT_TRUE(MakeDirectory(dir / "store"));
    ASSERT_TRUE(Succeeded(SaveDrawing(real, OlderForm())));
    ::chmod(real.c_str(), 0640);
    // The link target is relative and resolves against the directory holding the link, not the
    // working directory.
    ASSERT_EQ(::symlink("store/Part.drw", (dir / "Part.drw").c_str()), 0);

    ASSERT_EQ(MatchDirectionOption(dir / "Part.drw", BindContext{2, 0}, error),
              DirectionMatch::Converted) << error.Text();
    struct stat st {};
    // lstat looks at the link itself, while stat below looks at the file behind it. A conversion
    // that replaced the link with a plain file would fail here.
    ASSERT_EQ(::lstat((dir / "Part.drw").c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);
    Drawing after;
    ASSERT_TRUE(Succeeded(LoadDrawing(dir / "Part.drw", after)));
    EXPECT_EQ(RecordedDirectionOption(after.Header), 2);
    EXPECT_EQ(ListDirectory(dir / "store").size(), 1u) << "no temporary left";
}

TEST(DirectionOption, DamagedDrawingIsLeftAsItWas) {
    test::TempDir dir;
    // Two records with a header counting 9, so the drawing is refused before anything is
    // rewritten.
    const std::string bytes = EntityBytes(Header(9)) + EntityBytes(Numbered(120, 1));
    dir.Write("bad.drw", bytes);
    Status error;
    EXPECT_EQ(MatchDirectionOption(dir / "bad.drw", BindContext{2, 0}, error),
              DirectionMatch::Failed);
    EXPECT_NE(error.Text().find("damaged"), std::string::npos) << error.Text();
    EXPECT_EQ(dir.Read("bad.drw"), bytes);
    EXPECT_EQ(ListDirectory(dir.Path()).size(), 1u);
}

}  // namespace
}  // namespace tarnivex
