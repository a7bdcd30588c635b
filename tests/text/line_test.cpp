/*
 * Checks styled text from the bottom up: hex colours and styles, lines built from spans, cutting
 * and padding by screen column, removal of escape sequences, and the layout of blocks. Widths are
 * counted in cells rather than bytes, so wide glyphs and combining marks appear throughout. Most
 * expectations compare whole Lines, which checks text and style together.
 */
#include <gtest/gtest.h>

#include "support/printers.hpp"
#include "text/cut.hpp"
#include "text/layout.hpp"
#include "text/line.hpp"

namespace {

const text::Style kBold = text::Style{}.Foreground("#a7c957").WithBold();
const text::Style kDim = text::Style{}.Foreground("#7c8a73");

TEST(Style, ParsesHexColours) {
  // The extra parentheses keep the macro from splitting the braced colour at its commas. The
  // leading # is optional, as the next check shows.
  EXPECT_EQ(text::ParseHex("#a7c957"), (text::RGB{0xa7, 0xc9, 0x57}));
  EXPECT_EQ(text::ParseHex("D5E4CC"), (text::RGB{0xd5, 0xe4, 0xcc}));
  EXPECT_FALSE(text::ParseHex("#a7c95"));
  EXPECT_FALSE(text::ParseHex("#a7c9zz"));
  // Being constexpr, this shows that hex colours can be parsed at compile time.
  constexpr auto s = text::Style{}.Foreground("#12180f").Background("#a7c957").WithBold();
  static_assert(s.Bold && s.Fg && s.Bg && s.Bg->G == 0xc9);
  EXPECT_TRUE(text::Style{}.IsPlain());
  EXPECT_FALSE(kDim.IsPlain());
}

TEST(Line, AppendMergesRunsOfOneStyle) {
  text::Line l("ab", kBold);
  // "cd" joins the run before it because the styles match, "ef" starts a new one, and the empty
  // text adds no span.
  l.Append("cd", kBold).Append("ef", kDim).Append("");
  ASSERT_EQ(l.Spans().size(), 2u);
  EXPECT_EQ(l.Spans()[0].Text, "abcd");
  EXPECT_EQ(l.Plain(), "abcdef");
  EXPECT_EQ(l.Width(), 6);
  // Because runs are merged, lines built in different steps still compare equal. The next check
  // shows that style counts in the comparison.
  EXPECT_EQ(text::Line("abcd", kBold) + text::Line("ef", kDim), l);
  EXPECT_NE(text::Line("abcdef"), l);
}

TEST(Line, LinesSplitsRows) {
  text::Block b = text::Lines("one\n\nthree", kDim);
  ASSERT_EQ(b.size(), 3u);
  EXPECT_EQ(b[1].Plain(), "");
  EXPECT_EQ(b[2], text::Line("three", kDim));
  // Empty text is still one row, just as the empty row between two newlines is kept above.
  EXPECT_EQ(text::Lines("").size(), 1u);
  EXPECT_EQ(text::Plain(b), "one\n\nthree");
  EXPECT_EQ(text::Width(b), 5);
}

// The range is in screen columns, with from included and to left out.
struct CutCase {
  const char* name;
  text::Line line;
  int from, to;
  text::Line want;
};

class CutTest : public testing::TestWithParam<CutCase> {};

TEST_P(CutTest, KeepsStylesAndExactWidth) {
  const CutCase& c = GetParam();
  EXPECT_EQ(text::Cut(c.line, c.from, c.to), c.want) << text::Cut(c.line, c.from, c.to).Plain();
}

// In "a电b" the wide glyph covers columns 1 and 2, so a cut at 2 keeps half of it, which becomes
// one blank in the glyph's style. The same happens at the left edge when "电阻" is cut from column
// 1. A range past the end is not padded, and a negative start counts as 0.
INSTANTIATE_TEST_SUITE_P(
    Lines, CutTest,
    testing::Values(
        CutCase{"across_spans", text::Line("abc", kBold) + text::Line("def", kDim), 2, 5,
                text::Line("c", kBold) + text::Line("de", kDim)},
        CutCase{"from_start", text::Line("hello"), 0, 3, text::Line("hel")},
        CutCase{"beyond_end", text::Line("hi"), 1, 10, text::Line("i")},
        CutCase{"empty_range", text::Line("hi"), 1, 1, text::Line()},
        CutCase{"negative_from", text::Line("hi"), -3, 1, text::Line("h")},
        CutCase{"wide_glyph_split_at_end", text::Line("a电b", kBold), 0, 2, text::Line("a ", kBold)},
        CutCase{"wide_glyph_split_at_start", text::Line("电阻", kDim), 1, 4, text::Line(" 阻", kDim)},
        CutCase{"wide_glyph_whole", text::Line("电阻"), 2, 4, text::Line("阻")},
        CutCase{"combining_mark_stays", text::Line("e\u0301x"), 0, 1, text::Line("e\u0301")},
        CutCase{"emoji_zwj_is_one_glyph", text::Line("👨\u200d👩\u200d👧z"), 0, 2,
                text::Line("👨\u200d👩\u200d👧")}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Cut, TruncatePadAndFit) {
  text::Line l = text::Line("abc", kBold) + text::Line("电", kDim);
  EXPECT_EQ(text::Truncate(l, 10), l);
  // The line is 3 + 2 = 5 cells wide, so column 4 falls inside the wide glyph.
  EXPECT_EQ(text::Truncate(l, 4), text::Line("abc", kBold) + text::Line(" ", kDim));
  // Padding is added without a style. Pad never shortens a line, as the next check shows, whereas
  // Fit does both.
  EXPECT_EQ(text::Pad(l, 7), l + text::Line("  "));
  EXPECT_EQ(text::Pad(l, 3), l);
  EXPECT_EQ(text::Fit(l, 2).Width(), 2);
  EXPECT_EQ(text::Fit(l, 9).Width(), 9);
}

struct StripCase {
  const char* name;
  std::string in, want;
};

class StripTest : public testing::TestWithParam<StripCase> {};

TEST_P(StripTest, RemovesSequences) { EXPECT_EQ(text::StripEscapes(GetParam().in), GetParam().want); }

// An OSC string may end with BEL or with ESC and a backslash; if neither comes, everything after
// its start is dropped. A lone ESC at the end is removed too. The two bytes c2 9b are the
// single-character form of ESC [ and are treated the same way.
INSTANTIATE_TEST_SUITE_P(
    Escapes, StripTest,
    testing::Values(StripCase{"plain", "100nF ±10%", "100nF ±10%"},
                    StripCase{"sgr", "\x1b[1;38;2;1;2;3mbold\x1b[0m text", "bold text"},
                    StripCase{"private_mode", "a\x1b[?1049hb", "ab"},
                    StripCase{"osc_bel", "x\x1b]0;title\ay", "xy"},
                    StripCase{"osc_st", "x\x1b]8;;http://e\x1b\\link\x1b]8;;\x1b\\y", "xlinky"},
                    StripCase{"dcs", "a\x1bPq#0;2;0;0;0\x1b\\b", "ab"},
                    StripCase{"two_byte", "a\x1b" "7b\x1b(Bc", "abc"},
                    StripCase{"c1_csi", "a\xc2\x9b" "31mb", "ab"},
                    StripCase{"lone_esc_at_end", "abc\x1b", "abc"},
                    StripCase{"unterminated_osc", "ab\x1b]0;never ends", "ab"},
                    StripCase{"utf8_kept", "\xc2\xb5" "F", "\xc2\xb5" "F"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Layout, AlignAndCentre) {
  EXPECT_EQ(text::Aligned("ab", 6, text::Align::Center).Plain(), "  ab  ");
  // With three spare cells the odd one goes to the right: one before the text, two after.
  EXPECT_EQ(text::Aligned("ab", 5, text::Align::Center).Plain(), " ab  ");
  EXPECT_EQ(text::Aligned("ab", 5, text::Align::Right).Plain(), "   ab");
  // Text wider than the field is kept whole rather than cut.
  EXPECT_EQ(text::Aligned("abcdef", 3, text::Align::Right).Plain(), "abcdef");
  // Centre pads on the left alone: five spare cells give two in front and none behind. With one
  // spare cell, 1/2 rounds down to no padding.
  EXPECT_EQ(text::Centre("ab", 7).Plain(), "  ab");
  EXPECT_EQ(text::Centre("ab", 3).Plain(), "ab");
}

TEST(Layout, JoinBlocks) {
  text::Block left{text::Line("a", kBold), text::Line("bbb")};
  text::Block right{text::Line("电")};
  text::Block h = text::JoinHorizontal({left, right}, text::VAlign::Bottom);
  ASSERT_EQ(h.size(), 2u);
  // The right block is one row shorter and sits at the bottom, so its missing top row becomes two
  // blanks. The "a" is first padded to the left block's three cells.
  EXPECT_EQ(h[0].Plain(), "a    ");
  EXPECT_EQ(h[1].Plain(), "bbb电");
  EXPECT_EQ(h[0].Spans()[0], (text::Span{"a", kBold}));

  text::Block v = text::JoinVertical({left, right}, text::Align::Right);
  // The widest row has three cells and the glyph takes two, so it gets one blank in front.
  EXPECT_EQ(text::Plain(v), "  a\nbbb\n 电");
}

TEST(Layout, PlaceAndBox) {
  text::Block placed = text::Place({text::Line("x")}, 5, 3, text::Align::Center, text::VAlign::Middle);
  EXPECT_EQ(text::Plain(placed), "     \n  x  \n     ");
  // The 3 is the width inside the border, so the box is five cells wide.
  text::Block box = text::RoundedBox({text::Line("ab"), text::Line("c")}, kDim, 3);
  EXPECT_EQ(text::Plain(box), "╭───╮\n│ab │\n│c  │\n╰───╯");
  EXPECT_EQ(box[1].Spans().front(), (text::Span{"│", kDim}));
}

}  // namespace
