// The register banks of the post-definition language. Indices that come from definition or
// job files are checked here: a bad one stops the run with the line that named it.
#pragma once

#include <array>
#include <string>

namespace tarnivex {

// Stands for "nothing to write" everywhere in the post processor.
inline constexpr double kNoValue = -9999.0;

struct RegisterBanks {
    static constexpr int kLastP = 300;
    static constexpr int kLastM = 200;
    static constexpr int kLastVText = 201;
    static constexpr int kLastVNumber = 200;
    static constexpr int kLastS = 40;

    std::array<float, kLastP + 1> P{};
    std::array<float, kLastM + 1> M{};
    std::array<float, kLastM + 1> MMemory{};
    std::array<std::string, kLastVText + 1> VText{};
    std::array<float, kLastVNumber + 1> VNumber{};
    std::array<std::string, kLastS + 1> S{};

    // Checked access: `where` names the definition line or word for the stop message.
    float& PAt(int index, const std::string& where);
    float& MAt(int index, const std::string& where);
    float& MMemoryAt(int index, const std::string& where);
    std::string& VTextAt(int index, const std::string& where);
    float& VNumberAt(int index, const std::string& where);
    std::string& SAt(int index, const std::string& where);
};

// Index of a register named in a definition: the digits of `text` (blanks around them
// allowed). Anything else, or an index above `last`, stops the run naming `where`.
int RegisterIndex(const std::string& text, char bank, int last, const std::string& where);
// The same test without the stop: false where RegisterIndex would stop the run.
bool TryRegisterIndex(const std::string& text, int last, int& value);
// The text of that stop: `where`, then the register named.
std::string RegisterStopText(const std::string& where, char bank, const std::string& index);

}  // namespace tarnivex
