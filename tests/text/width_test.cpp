/*
 * Checks how many terminal cells a text takes, and how it is divided into clusters, the units that
 * must not be split. A cluster carries its byte range and width along with flags for controls and
 * invalid bytes.
 */
#include <gtest/gtest.h>

#include "text/width.hpp"

namespace {

struct WidthCase {
  const char* name;
  std::string text;
  int width;
};

class WidthTest : public testing::TestWithParam<WidthCase> {};

TEST_P(WidthTest, MeasuresCells) { EXPECT_EQ(text::Width(GetParam().text), GetParam().width); }

// Joined emoji, a flag pair and a base with its marks each count as one glyph. The cut-off
// sequence e2 94 counts one cell per byte, so "ab" plus two gives 4.
INSTANTIATE_TEST_SUITE_P(
    Text, WidthTest,
    testing::Values(WidthCase{"empty", "", 0}, WidthCase{"ascii", "C12 100n", 8},
                    WidthCase{"ui_glyphs", "╭─╮│✓✗⚠█░…→·⠋", 13},
                    WidthCase{"cjk", "电阻器", 6},
                    WidthCase{"hangul_mixed", "a한b", 4},
                    WidthCase{"combining_acute", "e\u0301te\u0301", 3},
                    WidthCase{"combining_stack", "a\u0301\u0323\u0308", 1},
                    WidthCase{"lone_combining_mark", "\u0301", 0},
                    WidthCase{"emoji", "😀", 2},
                    WidthCase{"emoji_zwj_family", "👨\u200d👩\u200d👧", 2},
                    WidthCase{"emoji_skin_tone", "👍🏽", 2},
                    WidthCase{"flag_pair", "🇩🇪", 2},
                    WidthCase{"text_with_vs16", "❤\ufe0f", 2},
                    WidthCase{"controls_take_a_cell_for_their_sign", "a\tb\x1b" "c\x7f", 6},
                    WidthCase{"invalid_utf8_counts_as_replacement", "a\xff\xfe" "b", 4},
                    WidthCase{"truncated_sequence_byte_by_byte", "ab\xe2\x94", 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cluster, KeepsMarksWithTheirBase) {
  std::string s = "xe\u0301y";
  std::vector<std::string> parts;
  text::ForEachCluster(s, [&](const text::Cluster& c) {
    // Begin and End are byte offsets with End left out, so their difference is the length for
    // substr.
    parts.push_back(s.substr(c.Begin, c.End - c.Begin));
    return true;
  });
  EXPECT_EQ(parts, (std::vector<std::string>{"x", "e\u0301", "y"}));
}

TEST(Cluster, FlagsInvalidBytesAndControls) {
  std::string s = "\xff\x01";
  text::Cluster a = text::NextCluster(s, 0);
  EXPECT_TRUE(a.Invalid);
  EXPECT_EQ(a.Width, 1);
  // Scanning resumes at End of the previous cluster, so the invalid byte must use up exactly one
  // byte for the control to be found.
  text::Cluster b = text::NextCluster(s, a.End);
  EXPECT_TRUE(b.Control);
  EXPECT_EQ(b.Width, 1);
}

}  // namespace
