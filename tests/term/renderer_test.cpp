/*
 * Checks the bytes sent to the terminal. EncodeLine is tested one line at a time for styles,
 * control characters and width. Renderer is tested over runs of frames, because what it writes
 * depends on the frame it drew before. The random test plays that output into one VScreen and
 * compares the resulting screen with the frame, so it holds however the bytes are arranged. The
 * colour tests cover choosing a depth, mapping to the 256-colour palette, swapping colours by
 * theme and reading the terminal's background reply.
 */
#include <gtest/gtest.h>

#include <random>

#include "support/printers.hpp"
#include "term/renderer.hpp"
#include "text/cut.hpp"
#include "vscreen.hpp"

namespace {

// The expected strings below spell these colours in decimal: a7c957 is 167;201;87.
const text::Style kLime = text::Style{}.Foreground("#a7c957").WithBold();
// As decimals, d5e4cc is 213;228;204 and 2d3a2e is 45;58;46.
const text::Style kRow = text::Style{}.Foreground("#d5e4cc").Background("#2d3a2e").WithUnderline();

TEST(EncodeLine, UsesTwentyFourBitSGRAndEndsInDefault) {
  text::Line l = text::Line("ab", kLime) + text::Line("cd") + text::Line("ef", kRow);
  // A styled run opens with 0, so nothing carries over from the run before it. The unstyled "cd"
  // needs just that reset, and the last reset keeps the row's background from leaking into
  // whatever is written next.
  EXPECT_EQ(term::EncodeLine(l, 80),
            "\x1b[0;1;38;2;167;201;87mab\x1b[0mcd\x1b[0;4;38;2;213;228;204;48;2;45;58;46mef\x1b[0m");
  // A line without styles carries no escapes, not even a closing reset.
  EXPECT_EQ(term::EncodeLine(text::Line("plain"), 80), "plain");
}

struct EncodeCase {
  const char* name;
  text::Line line;
  int width;
  std::string want;
  int cells;
};

class EncodeTest : public testing::TestWithParam<EncodeCase> {};

TEST_P(EncodeTest, KeepsTheScreenSafe) {
  // Starting at -1 makes a call that never writes the count fail, even in the zero_width case,
  // where 0 is expected.
  int cells = -1;
  EXPECT_EQ(term::EncodeLine(GetParam().line, GetParam().width, &cells), GetParam().want);
  EXPECT_EQ(cells, GetParam().cells);
}

// The wide glyph in "abc电" needs two cells but only one of the four is left, so a blank fills it
// and the row keeps its width. A leading mark has no base in its own line to join. Literals such
// as "\x9b" "31mb" are split because a hex escape would otherwise swallow the digits after it.
// Case names become test names, so they must be unique and use only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Lines, EncodeTest,
    // Controls from outside text are shown as their signs, never sent to the terminal.
    testing::Values(EncodeCase{"controls_shown", text::Line("a\x1b[2Jb\r\n\x07\x7f"), 80,
                               "a\u241b[2Jb\u240d\u240a\u2407\u2421", 10},
                    EncodeCase{"c1_shown_as_replacement", text::Line("a\xc2\x9b" "31mb"), 80, "a\ufffd" "31mb", 6},
                    EncodeCase{"invalid_utf8_replaced", text::Line("a\xff"), 80, "a\xef\xbf\xbd", 2},
                    EncodeCase{"cut_to_width", text::Line("abcdef"), 4, "abcd", 4},
                    EncodeCase{"wide_glyph_at_edge_becomes_blank", text::Line("abc电"), 4, "abc ", 4},
                    EncodeCase{"combining_kept", text::Line("e\u0301"), 4, "e\u0301", 1},
                    EncodeCase{"leading_mark_dropped", text::Line("\u0301x"), 4, "x", 1},
                    EncodeCase{"zero_width", text::Line("abc"), 0, "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Renderer, WritesOnlyChangedRows) {
  // One renderer serves the whole test, so each expectation depends on the Render calls before it.
  term::Renderer r;
  text::Block frame{text::Line("one", kLime), text::Line("two"), text::Line("three")};
  std::string first = r.Render(frame, 10, 4);
  EXPECT_NE(first.find("\x1b[1;1H"), std::string::npos);
  EXPECT_NE(first.find("\x1b[4;1H\x1b[K"), std::string::npos);  // the row the frame leaves empty
  EXPECT_EQ(r.Render(frame, 10, 4), "");                       // nothing changed: nothing written

  frame[1] = text::Line("TWO");
  // Index 1 is addressed as row 2 because terminal positions count from 1. The erase clears what
  // is left of the ten columns after the new text.
  EXPECT_EQ(r.Render(frame, 10, 4), "\x1b[2;1HTWO\x1b[K");

  frame.pop_back();
  // Row 4 was already blank, so it is not written again.
  EXPECT_EQ(r.Render(frame, 10, 4), "\x1b[3;1H\x1b[K");  // a row the new frame no longer covers

  // The frame stays the same from here, so rows 1 and 2 can reappear only because the remembered
  // screen was dropped.
  r.Invalidate();
  std::string again = r.Render(frame, 10, 4);
  EXPECT_NE(again.find("\x1b[1;1H"), std::string::npos);
  EXPECT_NE(again.find("\x1b[2;1HTWO"), std::string::npos);

  std::string resized = r.Render(frame, 12, 4);  // a new size repaints everything
  EXPECT_NE(resized.find("\x1b[1;1H"), std::string::npos);
}

TEST(Renderer, FullWidthRowsGetNoErase) {
  term::Renderer r;
  std::string out = r.Render({text::Line("abcd"), text::Line("ab")}, 4, 2);
  // After a write to the last column many terminals leave the cursor on that column, so an erase
  // there would wipe the final "d". The shorter second row still needs its erase.
  EXPECT_EQ(out, "\x1b[1;1Habcd\x1b[2;1Hab\x1b[K");
}

TEST(Renderer, RowsBeyondTheHeightAreNotDrawn) {
  term::Renderer r;
  std::string out = r.Render({text::Line("a"), text::Line("b"), text::Line("c")}, 4, 2);
  // Searching for a bare "c" works because the cursor and erase sequences contain no such letter.
  EXPECT_EQ(out.find("c"), std::string::npos);
}

// Random frames drawn one after another must leave the terminal showing exactly the last one.
TEST(Renderer, TerminalShowsEveryFrameExactly) {
  const int W = 30, H = 8;
  // A fixed seed lets a failing frame number be reproduced by running the same build again.
  std::mt19937 rng(7);
  const std::vector<std::string> words = {"R1", "100n", "电阻", "e\u0301", "╭─╮", "✓", "█░", "x", "  ", "😀"};
  const std::vector<text::Style> styles = {{}, kLime, kRow, text::Style{}.Foreground("#e07a5f")};
  term::Renderer r;
  termtest::VScreen vs(W, H);
  for (int frameNo = 0; frameNo < 60; ++frameNo) {
    text::Block frame;
    // This gives 3 to 9 rows on a screen of 8, so frames both leave rows uncovered and overflow.
    int rows = 3 + static_cast<int>(rng() % 7);  // sometimes taller than the screen
    for (int i = 0; i < rows; ++i) {
      text::Line l;
      // Zero spans give a blank row. Seven spans of at most four cells make 28, so a row stays
      // within the 30 columns; longer words would bring cutting into play.
      int spans = static_cast<int>(rng() % 8);
      for (int s = 0; s < spans; ++s) l.Append(words[rng() % words.size()], styles[rng() % styles.size()]);
      frame.push_back(l);
    }
    // Renderer and screen both live through all the frames. A changed row that the renderer failed
    // to write would show up here as old text.
    vs.Write(r.Render(frame, W, H));
    for (int row = 0; row < H; ++row) {
      // Rows are compared at full width, since VScreen keeps trailing blanks. Rows below the frame
      // must be 30 blanks.
      text::Line want = row < static_cast<int>(frame.size()) ? text::Fit(frame[static_cast<size_t>(row)], W)
                                                             : text::Fit(text::Line(), W);
      // A fatal assertion stops at the first mismatch, because later frames are drawn over the
      // same screen and would only repeat the error.
      ASSERT_EQ(vs.Row(row), want.Plain()) << "frame " << frameNo << " row " << row;
      int col = 0;
      for (const text::Span& sp : want.Spans()) {
        int w = text::Line(sp.Text).Width();
        // Spans of blanks alone are not compared for style, but their width still moves col on, so
        // the next span is looked up in the right cell. A compared span is checked at its first
        // cell.
        if (w > 0 && sp.Text.find_first_not_of(' ') != std::string::npos) {
          ASSERT_EQ(vs.StyleAt(row, col), sp.Style) << "frame " << frameNo << " row " << row << " col " << col;
        }
        col += w;
      }
    }
  }
}

}  // namespace

namespace colours {

TEST(Colours, DepthFollowsNoColorAndColorTerm) {
  struct Case {
    const char* noColor;
    const char* colorTerm;
    term::ColourDepth want;
  };
  // A null pointer stands for an unset variable and is printed as "-" on failure. A non-empty
  // noColor wins over colorTerm, so "1" with "truecolor" gives None.
  for (Case c : {Case{nullptr, "truecolor", term::ColourDepth::TrueColour},
                 Case{nullptr, "24bit", term::ColourDepth::TrueColour},
                 Case{nullptr, nullptr, term::ColourDepth::Palette256},
                 Case{nullptr, "yes", term::ColourDepth::Palette256},
                 Case{"1", "truecolor", term::ColourDepth::None},
                 Case{"", "truecolor", term::ColourDepth::TrueColour}})  // an empty NO_COLOR is not set
    EXPECT_EQ(term::DepthFrom(c.noColor, c.colorTerm), c.want) << (c.noColor ? c.noColor : "-") << " "
                                                                << (c.colorTerm ? c.colorTerm : "-");
}

TEST(Colours, NearestOfThePaletteIsTheCubeOrTheGreyRamp) {
  // xterm's palette: cube levels 0, 95, 135, 175, 215, 255; greys 8, 18, … 238.
  EXPECT_EQ(term::Nearest256({0, 0, 0}), 16);
  // White is 16 + 36*5 + 6*5 + 5 = 231 rather than 15, and black above is 16 rather than 0,
  // because terminals commonly let users redefine the first sixteen entries.
  EXPECT_EQ(term::Nearest256({255, 255, 255}), 231);
  EXPECT_EQ(term::Nearest256({255, 0, 0}), 196);
  // The channels are 95, 135 and 175, which are cube levels 1, 2 and 3, so the index is 67.
  EXPECT_EQ(term::Nearest256({0x5f, 0x87, 0xaf}), 16 + 36 * 1 + 6 * 2 + 3);
  EXPECT_EQ(term::Nearest256({0x80, 0x80, 0x80}), 244);  // grey 128 lies on the ramp, not the cube
  // Grey 30 is closest to ramp step 2, which is 8 + 2*10 = 28, at index 232 + 2.
  EXPECT_EQ(term::Nearest256({0x1e, 0x1e, 0x1e}), 234);
}

TEST(Colours, EncodingFollowsTheDepthAndTheTheme) {
  text::Line l = text::Line("ab", kLime) + text::Line("ef", kRow);
  term::Colours palette{term::ColourDepth::Palette256, {}, {}};
  // For kLime the nearest levels are 175, 215 and 95, giving 16 + 36*3 + 6*4 + 1 = 149. The dark
  // background 45, 58, 46 is closer to grey 48 than to a cube colour, hence 236.
  EXPECT_EQ(term::EncodeLine(l, 80, nullptr, palette),
            "\x1b[0;1;38;5;149mab\x1b[0;4;38;5;188;48;5;236mef\x1b[0m");
  // Without colour weight and underline stay, and a lit background is drawn reversed.
  term::Colours none{term::ColourDepth::None, {}, {}};
  std::string plain = term::EncodeLine(l, 80, nullptr, none);
  EXPECT_EQ(plain, "\x1b[0;1mab\x1b[0;4;7mef\x1b[0m");
  // A theme swaps foregrounds and backgrounds apart.
  term::Colours light{term::ColourDepth::TrueColour, {{{167, 201, 87}, {69, 107, 18}}}, {{{45, 58, 46}, {221, 231, 211}}}};
  // The row's foreground has no entry in the foreground table, so 213;228;204 passes through
  // unchanged.
  EXPECT_EQ(term::EncodeLine(l, 80, nullptr, light),
            "\x1b[0;1;38;2;69;107;18mab\x1b[0;4;38;2;213;228;204;48;2;221;231;211mef\x1b[0m");
}

TEST(Colours, BackgroundRepliesAndLightness) {
  struct Case {
    const char* reply;
    std::optional<text::RGB> want;
  };
  // Channels are scaled by their number of digits: a single 8 is 8*255/15 = 136, while 80 is 128
  // and 1e1e is 30. A missing channel, a question mark or a digit that is not hex gives no colour
  // at all.
  for (Case c : {Case{"\x1b]11;rgb:ffff/ffff/ffff", text::RGB{255, 255, 255}},
                 Case{"\x1b]11;rgb:1e1e/1e1e/1e1e", text::RGB{30, 30, 30}},
                 Case{"\x1b]11;rgb:f/8/0", text::RGB{255, 136, 0}},
                 Case{"\x1b]11;rgb:ff/80/00", text::RGB{255, 128, 0}},
                 Case{"\x1b]11;rgb:ffff/ffff", std::nullopt},
                 Case{"\x1b]11;?", std::nullopt},
                 Case{"\x1b]11;rgb:zz/00/00", std::nullopt}})
    EXPECT_EQ(term::ParseBackgroundReply(c.reply), c.want) << testing::PrintToString(std::string(c.reply));
  EXPECT_TRUE(term::IsLight({255, 255, 255}));
  EXPECT_TRUE(term::IsLight({0xfd, 0xf6, 0xe3}));  // a solarized light
  EXPECT_FALSE(term::IsLight({0, 0, 0}));
  EXPECT_FALSE(term::IsLight({0x28, 0x2c, 0x34}));
  // Contrast is the ratio of the two luminances with 0.05 added to each, so white on black is 1.05
  // / 0.05 = 21.
  EXPECT_NEAR(term::Contrast({0, 0, 0}, {255, 255, 255}), 21.0, 1e-9);
  EXPECT_NEAR(term::Contrast({0x77, 0x77, 0x77}, {255, 255, 255}), 4.48, 0.01);
}

}  // namespace colours
