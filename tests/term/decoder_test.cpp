/*
 * Feeds raw terminal bytes to term::Decoder and compares the events it gives back, turned into
 * short texts by describe. A table of byte sequences runs under several terminal types and must
 * give the same events under each. The tests after it cover sequences split between Feed calls, an
 * ESC that may stand alone, large bursts and random bytes. Take returns what is already certain,
 * while Flush also settles what is still held back, so the choice between them matters.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/printers.hpp"
#include "term/decoder.hpp"

namespace {

using term::MouseAction;
using term::MouseButton;

// Events as short texts, so a table row can state what a byte sequence must give.
std::string describe(const term::Event& e) {
  if (auto* k = std::get_if<term::KeyMsg>(&e)) return "key:" + k->Name;
  if (auto* p = std::get_if<term::PasteMsg>(&e)) return "paste:" + p->Text;
  if (auto* s = std::get_if<term::SizeMsg>(&e)) return "size:" + std::to_string(s->Width) + "x" + std::to_string(s->Height);
  // What is left must be a mouse event; std::get throws std::bad_variant_access for any other
  // kind, so a new event type needs its own branch above.
  const auto& m = std::get<term::MouseMsg>(e);
  // Both tables are indexed by the numeric value of the enum, so their order has to follow the
  // enumerators.
  static const char* buttons[] = {"none", "left", "middle", "right", "wheelup", "wheeldown"};
  static const char* actions[] = {"press", "release", "motion"};
  std::string out = std::string("mouse:") + actions[static_cast<int>(m.Action)] + " " +
                    buttons[static_cast<int>(m.Button)] + " " + std::to_string(m.X) + "," + std::to_string(m.Y);
  if (m.Alt) out += " alt";
  if (m.Ctrl) out += " ctrl";
  if (m.Shift) out += " shift";
  return out;
}

std::vector<std::string> decode(const std::string& term, const std::string& bytes) {
  term::Decoder d(term);
  d.Feed(bytes);
  std::vector<std::string> out;
  // Flush rather than Take, so that an ESC at the end of the bytes comes out as a key instead of
  // waiting for more.
  for (const auto& e : d.Flush()) out.push_back(describe(e));
  return out;
}

struct DecodeCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> want;
};

class DecodeTest : public testing::TestWithParam<std::tuple<const char*, DecodeCase>> {};

TEST_P(DecodeTest, NamesKeysAndMouse) {
  const auto& [termType, c] = GetParam();
  EXPECT_EQ(decode(termType, c.bytes), c.want);
}

// Mouse reports count from 1 and events from 0: 10;5 in an SGR report becomes 9,4. The older X10
// form adds 32 to each value, so ! (33) is column 1, given as 0, and a (97) is button code 65, the
// wheel down. Many dropped sequences are followed by a plain q or z, which shows that dropping
// stops at the right byte.
const DecodeCase kCases[] = {
    {"letters", "aZ?", {"key:a", "key:Z", "key:?"}},
    {"utf8_text", "é电", {"key:é", "key:电"}},
    {"space", " ", {"key:space"}},
    {"enter", "\r", {"key:enter"}},
    {"ctrl_j", "\n", {"key:ctrl+j"}},
    {"tab", "\t", {"key:tab"}},
    {"shift_tab", "\x1b[Z", {"key:shift+tab"}},
    {"backspace_del", "\x7f", {"key:backspace"}},
    {"ctrl_h", "\x08", {"key:ctrl+h"}},
    {"alt_backspace", "\x1b\x7f", {"key:alt+backspace"}},
    {"ctrl_c", "\x03", {"key:ctrl+c"}},
    {"ctrl_f_t_s_d", "\x06\x14\x13\x04", {"key:ctrl+f", "key:ctrl+t", "key:ctrl+s", "key:ctrl+d"}},
    {"ctrl_at", std::string(1, '\0'), {"key:ctrl+@"}},
    {"alt_letter", "\x1bx", {"key:alt+x"}},
    {"arrows_csi", "\x1b[A\x1b[B\x1b[C\x1b[D", {"key:up", "key:down", "key:right", "key:left"}},
    {"arrows_ss3", "\x1bOA\x1bOD", {"key:up", "key:left"}},
    {"ctrl_up", "\x1b[1;5A", {"key:ctrl+up"}},
    {"shift_up", "\x1b[1;2A", {"key:shift+up"}},
    {"alt_right", "\x1b[1;3C", {"key:alt+right"}},
    {"home_end_csi", "\x1b[H\x1b[F", {"key:home", "key:end"}},
    {"home_end_ss3", "\x1bOH\x1bOF", {"key:home", "key:end"}},
    {"home_end_vt220_find_select", "\x1b[1~\x1b[4~", {"key:home", "key:end"}},
    {"home_end_rxvt", "\x1b[7~\x1b[8~", {"key:home", "key:end"}},
    {"pages", "\x1b[5~\x1b[6~", {"key:pgup", "key:pgdown"}},
    {"insert_delete", "\x1b[2~\x1b[3~", {"key:insert", "key:delete"}},
    {"ctrl_delete", "\x1b[3;5~", {"key:ctrl+delete"}},
    {"function_keys", "\x1bOP\x1b[15~\x1b[24~", {"key:f1", "key:f5", "key:f12"}},
    {"keypad_enter", "\x1bOM", {"key:enter"}},
    {"lone_esc", "\x1b", {"key:esc"}},
    {"sgr_press_release", "\x1b[<0;10;5M\x1b[<0;10;5m", {"mouse:press left 9,4", "mouse:release left 9,4"}},
    {"sgr_right_middle", "\x1b[<2;1;1M\x1b[<1;2;1M", {"mouse:press right 0,0", "mouse:press middle 1,0"}},
    {"sgr_drag", "\x1b[<32;7;8M", {"mouse:motion left 6,7"}},
    {"sgr_wheel", "\x1b[<64;3;4M\x1b[<65;3;4M", {"mouse:press wheelup 2,3", "mouse:press wheeldown 2,3"}},
    {"sgr_modifiers", "\x1b[<4;1;1M\x1b[<8;1;1M\x1b[<16;1;1M",
     {"mouse:press left 0,0 shift", "mouse:press left 0,0 alt", "mouse:press left 0,0 ctrl"}},
    {"sgr_wide_coordinates", "\x1b[<0;300;120M", {"mouse:press left 299,119"}},
    {"sgr_horizontal_wheel_dropped", "\x1b[<66;3;4Mz", {"key:z"}},
    {"x10_press_release", "\x1b[M !!\x1b[M#!!", {"mouse:press left 0,0", "mouse:release none 0,0"}},
    {"x10_wheel", "\x1b[Ma!!", {"mouse:press wheeldown 0,0"}},
    {"bracketed_paste", "\x1b[200~hi there\r2\x1b[201~x", {"paste:hi there\n2", "key:x"}},
    {"mode_report_ignored", "\x1b[?1002;1$yq", {"key:q"}},
    {"unknown_csi_ignored", "\x1b[99zq", {"key:q"}},
    // Sequences that crash libtermkey 0.22 when they reach it.
    {"csi_intermediate_dropped", "\x1b[$Dq", {"key:q"}},
    {"csi_private_intermediate_dropped", "\x1b[?$A\x1b[ F\x1b[/Hq", {"key:q"}},
    {"stray_c1_csi_byte_dropped", "\x9b\x15$Dq", {"key:ctrl+u", "key:$", "key:D", "key:q"}},
    {"esc_before_dropped_bytes_dropped_too", "\x1b\x8b[$Dq", {"key:[", "key:$", "key:D", "key:q"}},
    {"utf8_continuation_0x9b_kept", "\xe2\xa0\x9b", {"key:\xe2\xa0\x9b"}},
};

// Combine pairs every terminal type with every case, including a made-up type and an empty one, so
// the wanted events may not depend on the terminal's description.
INSTANTIATE_TEST_SUITE_P(Sequences, DecodeTest,
                         testing::Combine(testing::Values("xterm-256color", "xterm", "screen-256color", "linux",
                                                          "nosuchterm", ""),
                                          testing::ValuesIn(kCases)),
                         [](const auto& info) {
                           // GoogleTest wants unique names of letters, digits and underscores:
                           // xterm-256color with the case letters becomes xterm_256color_letters,
                           // and the empty type becomes noterm.
                           std::string t = std::get<0>(info.param);
                           for (char& c : t)
                             if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return (t.empty() ? std::string("noterm") : t) + "_" + std::get<1>(info.param).name;
                         });

TEST(Decoder, SequencesSplitAcrossReads) {
  term::Decoder d("xterm-256color");
  // The cut falls inside the column number: 1 and 2 must join to 12, reported as 11.
  d.Feed("\x1b[<0;1");
  EXPECT_TRUE(d.Take().empty());
  EXPECT_TRUE(d.Pending());
  d.Feed("2;3M\x1b");
  auto events = d.Take();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(describe(events[0]), "mouse:press left 11,2");
  EXPECT_TRUE(d.Pending());  // the ESC might start a sequence
  EXPECT_GT(d.WaitTime().count(), 0);
  // The held ESC and these bytes form one down arrow; had the ESC been given out already, they
  // would read as plain text.
  d.Feed("[B");
  EXPECT_EQ(describe(d.Take().at(0)), "key:down");
  EXPECT_FALSE(d.Pending());
}

TEST(Decoder, LoneEscNeedsFlush) {
  term::Decoder d("xterm-256color");
  d.Feed("\x1b");
  EXPECT_TRUE(d.Take().empty());
  auto events = d.Flush();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(describe(events[0]), "key:esc");
}

TEST(Decoder, LargeBurstsAreNotTruncated) {
  // More than libtermkey's default 256-byte buffer in one read.
  std::string burst;
  // Columns cycle through 1 to 200; the last i is 1999, and 1999 % 200 + 1 = 200 gives the 199
  // expected below.
  for (int i = 0; i < 2000; ++i) burst += "\x1b[<32;" + std::to_string(i % 200 + 1) + ";5M";
  term::Decoder d("xterm-256color");
  d.Feed(burst);
  auto events = d.Flush();
  ASSERT_EQ(events.size(), 2000u);
  EXPECT_EQ(describe(events.back()), "mouse:motion left 199,4");
}

TEST(Decoder, KeyTextForTextFields) {
  term::Decoder d("xterm-256color");
  d.Feed("a \x03\x1bx");
  auto events = d.Flush();
  ASSERT_EQ(events.size(), 4u);
  // The second field is the text the key stands for: empty for the ctrl and alt keys here, and a
  // blank for the key named space.
  EXPECT_EQ(std::get<term::KeyMsg>(events[0]), (term::KeyMsg{"a", "a"}));
  EXPECT_EQ(std::get<term::KeyMsg>(events[1]), (term::KeyMsg{"space", " "}));
  EXPECT_EQ(std::get<term::KeyMsg>(events[2]), (term::KeyMsg{"ctrl+c", ""}));
  EXPECT_EQ(std::get<term::KeyMsg>(events[3]), (term::KeyMsg{"alt+x", ""}));
}

TEST(Decoder, UnsafeSequenceSplitAcrossReadsIsDropped) {
  term::Decoder d("xterm-256color");
  d.Feed("\x1b");
  d.Feed("[");
  d.Feed("$");
  EXPECT_TRUE(d.Pending());
  d.Feed("Dq");
  auto events = d.Flush();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(describe(events[0]), "key:q");
}

TEST(Decoder, GarbageNeverCrashes) {
  // Random bytes rich in escape introducers, fed in random pieces; the decoder must survive and
  // still decode a key afterwards.
  unsigned x = 12345;
  // The fixed seed gives the same bytes on each run, so a failure can be repeated. Unsigned
  // overflow wraps by definition, and the result is 0 to 32767.
  auto next = [&] {
    x = x * 1103515245 + 12345;
    return (x >> 16) & 0x7fff;
  };
  const char introducers[] = {'\x1b', '[', '\x9b', ';', '<', 'M', 'O', '~'};
  for (int round = 0; round < 40; ++round) {
    term::Decoder d("xterm-256color");
    std::string junk;
    for (int i = 0; i < 4000; ++i) {
      unsigned r = next();
      // About one byte in three is an introducer. The array is no string literal, so sizeof is 8
      // and counts no closing zero byte.
      junk += r % 3 == 0 ? introducers[r % sizeof introducers] : static_cast<char>(next() & 0xff);
    }
    for (size_t pos = 0; pos < junk.size();) {
      size_t len = 1 + next() % 64;
      d.Feed(std::string_view(junk).substr(pos, len));
      d.Take();
      pos += len;
    }
    // Ends whatever sequence the junk left open, which could otherwise swallow the q.
    d.Flush();
    d.Feed("q");
    auto events = d.Flush();
    ASSERT_FALSE(events.empty());
    EXPECT_EQ(describe(events.back()), "key:q");
  }
}

}  // namespace
