#include "frontend/receive/receive_text.h"

#include "frontend/receive/background_receive.h"
#include "platform/files.h"
#include "platform/ui.h"

namespace tarnivex {

namespace {

// How long the window waits for the port's news between two passes of its events.
constexpr int kPassMs = 10;

}  // namespace

Status TextReceive::ReceiveProgram(const std::string& name, const std::string& /*target*/) {
    s_.ExecutiveMode = false;
    if (!Begin(name, false)) return Finish();
    PortEngine& engine = lease_.Engine();
    ClaimRequest request;
    request.Name = name;
    request.WorkFile = s_.CommsTempPath;
    request.Framing = FramingOf(*c_);
    if (s_.ModeThreeHeader) UseModeThreeHeader(request.Framing);
    request.Options = ReceivePortOptions(*c_, false).Options;
    request.StartCharacter = c_->StartCharacter;
    const std::uint64_t claim = engine.Claim(request);

    ClaimStatus status;
    bool abortSent = false;
    ClaimStatus::Stage shownStage = ClaimStatus::Stage::Waiting;
    std::int64_t shownCount = -1;
    for (;;) {
        ui_.ProcessEvents();
        if (s_.View.AbortPressed()) s_.Aborted = true;
        if (s_.Aborted && !abortSent) {
            abortSent = true;
            engine.AbortClaim(claim);
        }
        // The port's clock and line are looked at once more before the window looks.
        engine.Sync();
        status = engine.Progress(claim);
        if (status.stage != shownStage) {
            shownStage = status.stage;
            if (status.stage == ClaimStatus::Stage::Behind)
                s_.View.SetStatusText("Waiting To Receive\n\n" + name +
                                      "\nA Program Coming In Now Goes To Its Own Name First");
            else if (status.stage == ClaimStatus::Stage::Waiting)
                SetStatusText("Waiting To Receive", name);
        }
        const bool receiving = status.stage == ClaimStatus::Stage::Receiving ||
                               (status.stage != ClaimStatus::Stage::Behind && status.DataCame);
        if (receiving) {
            if (s_.Waiting) {
                // Shown from the first data on.
                SetStatusText("Receiving", name);
                s_.Waiting = false;
                ShowCount(0);
                shownCount = 0;
            }
            if (status.Count != shownCount) {
                shownCount = status.Count;
                ShowCount(status.Count);
            }
        }
        if (status.stage == ClaimStatus::Stage::Done) break;
        engine.WaitForNews(kPassMs);
    }
    engine.EndClaim(claim);
    s_.TimedOut = status.TimedOut;

    // The program, with the noise that came before it kept aside; or what came of it, which
    // is no whole program, kept aside and told; or nothing.
    std::vector<std::string> told;
    bool program = false;
    for (const PortUnit& unit : status.Units) {
        s_.PortErrors.ParityErrors += unit.portErrors.ParityErrors;
        s_.PortErrors.FramingErrors += unit.portErrors.FramingErrors;
        s_.PortErrors.Overruns += unit.portErrors.Overruns;
        if (unit.span.Kind == SpanKind::Program) {
            program = true;
            s_.EndedAtMark = unit.span.End == SpanEnd::Mark;
            continue;
        }
        told.push_back(KeepClaimedUnit(s_, unit, name_));
    }
    lease_.Complete(true);
    lease_.Release();
    if (program) {
        // An Abort the window got to only after the program's end had come cut nothing: the
        // program came whole and is stored, not thrown away.
        s_.Aborted = false;
        if (!told.empty()) s_.NoiseText = told.front();
        return Status::Success();
    }
    s_.Aborted = true;
    if (FileExists(s_.CommsTempPath)) RemoveFile(s_.CommsTempPath);
    if (!told.empty()) {
        for (const std::string& text : told) Tell(ui_, text, true);
        return Status::Failure(s_.KeepDirectory, told.back()).MarkShown();
    }
    if (!status.LineFailure.empty()) {
        const std::string text = "Port " + Port() + " Failed During The Transfer !\n\n" + status.LineFailure;
        Tell(ui_, text, true);
        return Status::Failure(s_.Devices.PortDevice(c_->Port), text).MarkShown();
    }
    return Status::Success();
}

}  // namespace tarnivex
