/*
 * Posts multipart layouts and their calls, writing a part's body as a subroutine at its first
 * call. MultipartLayout looks the part up by name and angle; MultipartCall then writes just the
 * call for a known part, or has MultipartPartPass prepare a copy of the part drawing and starts
 * the body. While subroutineOutput is set, the element loop asks BodyRecordBelongs which records
 * to post, and EndMultipartBody closes the body. The steps share run.Multiparts and the register
 * banks, so a layout must come before its call.
 */
#include "program/post/loop/multipart_subroutines.h"

#include <charconv>

#include "common/angles.h"
#include "common/nc_text.h"
#include "common/text_format.h"
#include "drawing/entity_fields.h"
#include "platform/files.h"
#include "platform/ui.h"
#include "program/hits/multipart_parts.h"
#include "program/hits/multiparts.h"
#include "program/hits/rotation.h"
#include "program/job/work_files.h"
#include "program/post/emitters/emitters.h"
#include "program/post/passes/preparation_passes.h"
#include "program/post/shapes/shape_drawing.h"
#include "program/post/state/post_abort.h"
#include "program/post/state/tool_lookup.h"

namespace tarnivex {

namespace {

// Both ends count: 10 and 39 pass, 9 and 40 do not.
bool PunchingMachine(const Suite& suite) { return suite.MachineTypeCode >= 10 && suite.MachineTypeCode <= 39; }

// The layout values of a layout record; a direction with one copy has no pitch.
void SetLayoutRegisters(RegisterBanks& r, const DrawingEntity& record) {
    const MultipartFields layout(record);
    r.M[89] = layout.Origin().X;
    r.M[90] = layout.Origin().Y;
    r.M[85] = layout.Pitch();
    r.M[86] = layout.RowPitch();
    r.M[87] = layout.CopiesPerRow();
    r.M[88] = layout.Rows();
    // Tested once the copies are in the registers: 1 per row in 3 rows clears M[85] and keeps the
    // row pitch in M[86].
    if (r.M[87] == 1.0f) r.M[85] = 0;
    if (r.M[88] == 1.0f) r.M[86] = 0;
}

// The placement values of a call record, and the next subroutine number.
void SetCallRegisters(RegisterBanks& r, const DrawingEntity& record) {
    const MultipartFields call(record);
    r.M[96] = call.Origin().X;
    r.M[97] = call.Origin().Y;
    r.M[94] = call.Pitch();
    r.M[95] = call.RowPitch();
    r.M[91] = call.CallCount();
    r.M[93] = call.ColumnsFirst();
    // A layout of one by one is called once, whatever the record says; M[87] and M[88] must still
    // hold that layout's values.
    if (r.M[87] == 1.0f && r.M[88] == 1.0f) r.M[91] = 1;
    // MultipartLayout leaves the part's number, counted from 0, in P[81]; the third part has 2
    // there and becomes subroutine 3.
    r.P[81] += 1;
}

bool SameBodyTool(const StationRecord& record, const StationRecord& current) {
    if (record.ShapeCode != current.ShapeCode || TrimBlanks(record.Description) != TrimBlanks(current.Description) ||
        record.Station.TypeNumber != current.Station.TypeNumber)
        return false;
    for (int d = 1; d <= 4; ++d)
        if (record.Dims(d) != current.Dims(d)) return false;
    // The angle offset counts only for type classes below 20; from 20 on, tools that differ in it
    // alone are the same.
    return record.Station.TypeClass >= 20 || record.AngleOffset == current.AngleOffset;
}

}  // namespace

// Without a precision, to_chars gives the fewest digits that read back as the same float, and the
// fixed form avoids exponents: 90 gives "90", 22.5 gives "22.5". The buffer holds any float in
// this form, so the error code is not consulted.
std::string ShortestDecimal(float value) {
    char text[64];
    const auto done = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    return std::string(text, done.ptr);
}

void MultipartLayout(PostContext& c, const DrawingEntity& layout) {
    RegisterBanks& r = c.run.Banks;
    MultipartPosting& m = c.run.Multiparts;
    SetLayoutRegisters(r, layout);
    const std::size_t slash = layout.Text.find('\\');
    const std::string name = slash == std::string::npos ? layout.Text : layout.Text.substr(slash + 1);
    // Parts are told apart by their names as the drawing has them; the program is given the
    // name as it can carry it.
    const std::string partName = TrimBlanks(name);
    // The angle is part of the key, so one part at two angles gets two subroutines: "PLATE" at 90
    // is "PLATEA90".
    const std::string key = partName + "A" + ShortestDecimal(MultipartFields(layout).Angle());
    r.S[31] = key;
    const bool replaced = MakeNcText(r.S[31]);
    m.PartDrawing.Close();

    m.LastFound = false;
    for (std::size_t i = 0; i < m.PartTable.size(); ++i) {
        if (m.PartTable[i].Key == key) {
            r.P[81] = m.PartTable[i].Number;
            r.P[82] = static_cast<float>(i + 1);
            m.LastFound = true;
            break;
        }
    }
    if (!m.LastFound) {
        // Taken before the entry is added: the first part gets number 0 and P[82] = 1, the same
        // pair the search above gives when it is found again.
        const auto number = static_cast<std::int16_t>(m.PartTable.size());
        r.P[81] = number;
        m.PartTable.push_back({key, number});
        if (replaced) c.run.Warnings.push_back(NcTextWarning(c.run.JobStem + ".drw", 0, "part name", partName));
        r.P[82] = static_cast<float>(m.PartTable.size());
    }
    m.Layout = layout;
    c.post.OutputIfEnabled(ReservedWord::MultipartLayout);
}

void MultipartCall(PostContext& c, const DrawingEntity& call) {
    RegisterBanks& r = c.run.Banks;
    MultipartPosting& m = c.run.Multiparts;
    m.PartDrawing.Close();
    // The part's entry existed before this layout, so the call needs no new body.
    if (m.LastFound) {
        SetCallRegisters(r, call);
        c.post.OutputIfEnabled(ReservedWord::MultipartCall);
        return;
    }
    std::string file;
    MultipartPartPass(c, m.Layout, file);
    if (!m.PartDrawing.Open(file, DrawingFile::Mode::Read)) AbortNotRead(file, m.PartDrawing.Failure());
    // On other machines the part is prepared but no body is started.
    if (!PunchingMachine(c.suite)) return;
    DrawingHeader header;
    if (!m.PartDrawing.Read(1, header)) AbortNotRead(file, m.PartDrawing.Failure());
    // Record 1 is the header, and the reader counts up before it reads, so the body begins at
    // record 2.
    m.BodyRecord = 1;
    m.BodyRecordCount = header.RecordCount;
    // A move or dwell ahead of the first record that belongs is thus left out.
    m.LastBelonged = false;
    c.post.subroutineOutput = true;
    // Comes after the part pass, which writes the layout registers again and puts another value in
    // M[93].
    SetCallRegisters(r, call);
    c.post.OutputIfEnabled(ReservedWord::MultipartStart);
}

// Judges one record against the element posted last. When P[9] is 10 the tool does not matter, and
// part records belong up to the header's count. Otherwise a record with a tool belongs while the
// tooling stream is open or if its tool matches.
bool BodyRecordBelongs(PostContext& c, const DrawingEntity& record, const DrawingEntity& current, bool fromPart) {
    const MultipartPosting& m = c.run.Multiparts;
    if (c.run.Banks.P[9] == 10.0f) return !fromPart || m.BodyRecord <= m.BodyRecordCount;
    if (record.Tool.Defined != 0) return c.run.ToolingStreamOpen || SameBodyTool(record.Tool, current.Tool);
    switch (record.EntityCode) {
        case kCodeMove:
        case kCodeDwell:
        case kCodePartChute:
        // These follow the record judged before them: after a punch that was left out, its move is
        // left out too.
        case kCodeStop: return m.LastBelonged;
        default: return false;
    }
}

void EndMultipartBody(PostContext& c) {
    RegisterBanks& r = c.run.Banks;
    MultipartPosting& m = c.run.Multiparts;
    c.post.OutputIfEnabled(ReservedWord::MultipartEnd);
    c.post.subroutineOutput = false;
    m.PartDrawing.Close();
    if (r.P[80] == 0.0f && m.CallLinePending) {
        c.post.WriteProgramLine("[CALL SUBROUTINES]");
        m.CallLinePending = false;
    }
    // 11 writes a single call word chosen by M[93], 10 writes nothing more, and other values
    // repeat the layout and call words.
    if (r.P[9] == 11.0f) {
        c.post.OutputIfEnabled(r.M[93] == 0.0f ? ReservedWord::MultipartCallX : ReservedWord::MultipartCallY);
    } else if (r.P[9] != 10.0f) {
        c.post.OutputIfEnabled(ReservedWord::MultipartLayout);
        c.post.OutputIfEnabled(ReservedWord::MultipartCall);
    }
}

void MultipartPartPass(PostContext& c, DrawingEntity& layout, std::string& file) {
    const Suite& suite = c.suite;
    PostRun& run = c.run;
    RegisterBanks& r = run.Banks;
    // Overwrites the remembered values of M[80] to M[90], both included, so that they no longer
    // reflect an earlier layout.
    for (int k = 80; k <= 90; ++k) r.MMemory[static_cast<std::size_t>(k)] = static_cast<float>(kNoValue);
    SetLayoutRegisters(r, layout);
    r.M[93] = MultipartFields(layout).ReverseOnReturn();

    const std::string name = TrimBlanks(layout.Text);
    layout.Text = name;
    const std::string partPath = PartPathOf(suite, name);
    if (partPath.empty()) AbortPost("Part name refused : \"" + name + "\" (" + c.Where(true) + ")");
    const std::string drawing = multipart::FindPartDrawing(suite, partPath);
    if (drawing.empty()) {
        // The finder takes only a plain file within the machine's folder.
        const std::string wanted = partPath + ".drw";
        AbortNotRead(wanted, Status::Failure(wanted, "is no drawing file within the machine's folder"));
    }
    file = WorkFiles(suite.ProgramDirectory).PartDrawing();
    // The passes below change this working copy, not the part drawing itself.
    if (Status copied = CopyFileBytes(drawing, file, Durability::WorkFile); !copied) {
        if (copied.File == drawing) AbortNotRead(drawing, copied);
        AbortNotWritten(file, copied);
    }

    const BindContext bind = PostBinding(suite);
    const bool turnedByControl = c.post.ReservedWordEnabled(ReservedWord::MultipartAngleSupport);
    const float angle = MultipartFields(layout).Angle();
    // The drawing is turned here only if the definition has no enabled word for angle support;
    // angle 0 needs no turning.
    if (!turnedByControl && angle != 0) {
        if (Status turned = RotatePartDrawing(suite, file, angle, bind, run.Warnings); !turned)
            AbortPost(turned);
    }

    // The passes run inside the element loop, under its progress window.
    SilentUi quiet;
    HitsRun hits(suite, quiet);
    hits.Bind = bind;
    CheckToolsAgainstSequence(hits, run);
    // A step that fails ends the post, so the next one finds the file as its predecessor completed
    // it.
    auto pass = [&](Status (*step)(HitsRun&, const std::string&)) {
        if (Status done = step(hits, file); !done) AbortPost(done);
    };
    if (PunchingMachine(suite)) {
        pass(AssociativeToolingPass);
        pass(ShapesPass);
        pass(TransposeGrids);
    }
    const Result<PartStart> start = ShapesPassOnCopy(hits, file);
    if (!start) AbortPost(start.Failure());
    run.Warnings.Append(std::move(hits.Warnings));
    r.P[89] = start->X;
    r.P[90] = start->Y;
    // P[87] and P[88] receive the start point turned about the origin: a start at (10, 0) has
    // length 10 and direction 0, so the layout's angle becomes its direction.
    double length = 0, direction = 0, x = 0, y = 0;
    CartesianToPolar(r.P[89], r.P[90], length, direction);
    PolarToCartesian(length, static_cast<double>(angle) + direction, x, y);
    r.P[87] = static_cast<float>(x);
    r.P[88] = static_cast<float>(y);
    r.MMemory[91] = -1;
}

}  // namespace tarnivex
