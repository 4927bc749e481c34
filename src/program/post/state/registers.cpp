#include "program/post/state/registers.h"

#include "program/post/state/post_abort.h"

namespace tarnivex {

namespace {

[[noreturn]] void BadIndex(char bank, const std::string& index, const std::string& where) {
    AbortPost(RegisterStopText(where, bank, index));
}

int Checked(int index, int last, char bank, const std::string& where) {
    if (index < 0 || index > last) BadIndex(bank, std::to_string(index), where);
    return index;
}

}  // namespace

float& RegisterBanks::PAt(int i, const std::string& w) { return P[static_cast<std::size_t>(Checked(i, kLastP, 'P', w))]; }
float& RegisterBanks::MAt(int i, const std::string& w) { return M[static_cast<std::size_t>(Checked(i, kLastM, 'M', w))]; }
float& RegisterBanks::MMemoryAt(int i, const std::string& w) {
    return MMemory[static_cast<std::size_t>(Checked(i, kLastM, 'M', w))];
}
std::string& RegisterBanks::VTextAt(int i, const std::string& w) {
    return VText[static_cast<std::size_t>(Checked(i, kLastVText, 'V', w))];
}
float& RegisterBanks::VNumberAt(int i, const std::string& w) {
    return VNumber[static_cast<std::size_t>(Checked(i, kLastVNumber, 'V', w))];
}
std::string& RegisterBanks::SAt(int i, const std::string& w) { return S[static_cast<std::size_t>(Checked(i, kLastS, 'S', w))]; }

bool TryRegisterIndex(const std::string& text, int last, int& value) {
    std::size_t a = 0, b = text.size();
    while (a < b && text[a] == ' ') ++a;
    while (b > a && text[b - 1] == ' ') --b;
    if (a == b || b - a > 6) return false;
    int v = 0;
    for (std::size_t i = a; i < b; ++i) {
        const char c = text[i];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v > last) return false;
    value = v;
    return true;
}

std::string RegisterStopText(const std::string& where, char bank, const std::string& index) {
    return where + " : register " + std::string(1, bank) + index + " out of range";
}

int RegisterIndex(const std::string& text, char bank, int last, const std::string& where) {
    int value = 0;
    if (!TryRegisterIndex(text, last, value)) BadIndex(bank, text, where);
    return value;
}

}  // namespace tarnivex
