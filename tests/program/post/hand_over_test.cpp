#include <gtest/gtest.h>

#include "program/post/language/hand_over.h"

namespace tarnivex {
namespace {

// Every character comes back from the hand-over, and an escaped outside text holds no
// character that the formatting pass reads as language but the escapes' own.
TEST(HandOver, EveryCharacterComesBackAndAnEscapedTextHoldsNoMark) {
    std::string all;
    for (int c = 0; c < 256; ++c) all += static_cast<char>(c);

    std::string text;
    AppendHandOverText(text, all);
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == kHandOverEscape) i += 2;
        else EXPECT_FALSE(IsHandOverMark(text[i])) << static_cast<int>(static_cast<unsigned char>(text[i]));
    }
    EXPECT_EQ(HandOverWidth(text), all.size());
    UnescapeHandOver(text);
    EXPECT_EQ(text, all);

    // The definition's own text keeps every character but the escape character as it is.
    std::string definition;
    AppendHandOverDefinition(definition, all);
    EXPECT_EQ(definition.size(), all.size() + 2);
    UnescapeHandOver(definition);
    EXPECT_EQ(definition, all);
}

TEST(HandOver, AnEscapeWithoutItsTwoDigitsStandsForItself) {
    std::string line = "A\x10" "G1\x10" "5";
    EXPECT_EQ(HandOverWidth(line), line.size());
    const std::string before = line;
    UnescapeHandOver(line);
    EXPECT_EQ(line, before);
}

}  // namespace
}  // namespace tarnivex
