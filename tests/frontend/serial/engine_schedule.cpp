// The helpers the files of the seeded schedules share.
#include "engine_schedule_run.h"

namespace tarnivex::engine_schedule {

// The end mark "%" counts as leader here, so StripLeader also runs past a tape's opening "%", and
// CheckTiling accepts a lone "%" that lies between two units.
bool IsLeaderByte(char c) {
    const auto u = static_cast<unsigned char>(c);
    // Blanks, line ends, tape control bytes (NUL, DC1-DC4, SUB, DEL), the end mark.
    return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '%' || u == 0 || (u >= 0x11 && u <= 0x14) ||
           u == 0x1a || u == 0x7f;
}

bool EndsWithMark(const std::string& bytes) {
    std::size_t end = bytes.size();
    // Walks back over what may trail the mark: "O1\r\n%\r\n" has 7 bytes, end stops at 5 and byte
    // 4 is the "%". Empty or all-blank bytes bring end to 0, which the test below turns into false
    // before it indexes.
    while (end > 0 && (bytes[end - 1] == '\r' || bytes[end - 1] == '\n' || bytes[end - 1] == ' ' || bytes[end - 1] == '\t' ||
                       bytes[end - 1] == '\x7f'))
        --end;
    return end > 0 && bytes[end - 1] == '%';
}

std::string StripLeader(const std::string& bytes) {
    std::size_t at = 0;
    while (at < bytes.size() && IsLeaderByte(bytes[at])) ++at;
    // With nothing but leader, at equals the size and substr gives an empty string.
    return bytes.substr(at);
}

std::string KeptBaseOf(const std::string& bytes, const FramerSettings& framing) {
    const ReceivedProgram header = MakeReceivedProgram(bytes, false, framing.Dropped, framing.ModeThreeHeader);
    return AcceptableReceivedName(header.Name.Value) ? header.Name.Value : std::string("Received");
}

bool Takes(const GoAheadRule& rule, char c) {
    const auto u = static_cast<unsigned char>(c);
    // Comes before the kind is looked at: under XON/XOFF a DC3 starts no send, even where it is
    // the rule's own character.
    if (rule.XonXoff && c == '\x13') return false;
    if (rule.Kind == GoAheadKind::Character) return c == rule.Character;
    if (rule.Kind != GoAheadKind::AnyControl || u >= 32) return false;
    return c != '\r' && c != '\n' && c != '\t' && c != '\0' && !IsHeaderCode(c);
}

const char* ActName(Act a) {
    switch (a) {
        case Act::Claim: return "claim";
        case Act::AbortClaim: return "abort claim";
        case Act::EndClaimEarly: return "drop claim";
        case Act::StartSend: return "start send";
        case Act::AbortSend: return "abort send";
        case Act::DiskRoom: return "disk room";
        case Act::Close: return "close";
        case Act::Linger: return "close when idle";
        case Act::SetMode: return "set mode";
        case Act::SelectMachine: return "select machine";
        case Act::SaveSettings: return "save settings at";
        case Act::Kill: return "kill";
        case Act::Restart: return "restart";
        case Act::KillInDialog: return "kill in dialog";
        case Act::AbortInDialog: return "abort in dialog";
        case Act::CloseInDialog: return "close in dialog";
    }
    return "?";
}

std::string OnTheWire(const std::string& program) {
    std::string out;
    for (std::size_t i = 0; i < program.size(); ++i) {
        // The CR of a CR LF is skipped and its LF writes the pair, so "A\r\nB\nC" becomes
        // "A\r\nB\r\nC" with no line end doubled. A lone CR, also as the last byte, becomes CR LF
        // too.
        if (program[i] == '\r' && i + 1 < program.size() && program[i + 1] == '\n') continue;
        if (program[i] == '\n' || program[i] == '\r') out += "\r\n";
        else out += program[i];
    }
    return out;
}

std::vector<test::SimConversation::Step> Conversation(const std::vector<test::ControlScript::Step>& steps) {
    std::vector<test::SimConversation::Step> out;
    for (const auto& step : steps) out.push_back({step.send, step.expect, step.pauseMs});
    return out;
}

std::string WestinghouseStream(const std::string& program) {
    // The length is given because the second byte is NUL: without it the string would stop after
    // the first.
    std::string s("\xAA\0", 2);
    for (const char c : program) {
        const WestinghouseBytes e = EncodeWestinghouse(static_cast<unsigned char>(c));
        for (int i = 0; i < e.count; ++i) s += static_cast<char>(e.bytes[static_cast<std::size_t>(i)]);
    }
    // The end mark goes on before the fill and counts toward the block: 253 encoded bytes make 2 +
    // 253 + 1 = 256 and need no fill, 254 make 257 and are filled to 512.
    s += '\xA5';
    while (s.size() % 256 != 0) s += '\xA0';
    return s;
}

std::map<std::string, int>& Tally() {
    // One map for the whole process, so counts add up over the schedules; a case never met has no
    // entry.
    static std::map<std::string, int> tally;
    return tally;
}

void Count(const std::string& what) { ++Tally()[what]; }

std::vector<std::string> BackgroundCms(int timeOutMs) {
    // The order matters: ScheduleRun::Change puts a new rate at index 2, where "9600" stands.
    return {"Protocol : Standard RS232", "Port : 1", "9600", "E", "7", "2", "Handshake : none", "Start : AUTO",
            "Start Character :", "Leader :", "End Of Block : 1,13,1,10", "End : 1,37", "Fourth :", "Never Send :",
            "Drop : 127", "Time Out : " + std::to_string(timeOutMs)};
}

bool NumberedName(const std::string& file, const std::string& stem, const std::string& extension, bool numbered) {
    // The length test comes first: it keeps stem and extension from overlapping and the
    // subtractions below from wrapping. The plain name fails it too and is settled by the return
    // inside.
    if (file.size() <= stem.size() + extension.size() || file.compare(0, stem.size(), stem) != 0 ||
        file.compare(file.size() - extension.size(), extension.size(), extension) != 0) {
        return !numbered && file == stem + extension;
    }
    const std::string middle = file.substr(stem.size(), file.size() - stem.size() - extension.size());
    // For "Part 12.nc" with stem "Part" the middle is " 12", which passes; " 0", " 02" and "12"
    // without the blank do not.
    return middle.size() >= 2 && middle[0] == ' ' && middle[1] != '0' &&
           middle.find_first_not_of("0123456789", 1) == std::string::npos;
}

}  // namespace tarnivex::engine_schedule
