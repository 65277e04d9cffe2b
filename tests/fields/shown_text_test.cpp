// The one escaping and shortening of shown input, which every message of the
// library and of the tools above it uses.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>
#include <zelk/zelk.hpp>

namespace {

using testing::HasSubstr;

TEST(ShownText, EscapesWhatATerminalWouldActOnAndKeepsTheRest) {
  struct Case {
    std::string text;
    std::string quoted;
    std::string shown;
  };
  const std::vector<Case> cases = {
      {"plain name", "\"plain name\"", "plain name"},
      {std::string("a\0b", 3), "\"a\\u0000b\"", "a\\u0000b"},
      {"\x1b[31m\x07\x7f\n\t", "\"\\u001b[31m\\u0007\\u007f\\n\\t\"", "\\u001b[31m\\u0007\\u007f\\n\\t"},
      {"q\"\\C:\\x", "\"q\\\"\\\\C:\\\\x\"", "q\"\\C:\\x"},  // a Windows path keeps its backslashes
      {"\xC2\x9B"
       "2J",
       "\"\\u009b2J\"", "\\u009b2J"},  // C1 CSI
      {"\xE2\x80\xAE"
       "txt.exe",
       "\"\\u202etxt.exe\"", "\\u202etxt.exe"},
      {"\xE2\x80\xA8", "\"\\u2028\"", "\\u2028"},
      {"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80", "\"caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80\"",
       "caf\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80"},
      // Bytes that are no UTF-8 text: a stray byte, a cut sequence, an
      // overlong form and a surrogate, each byte as its code point.
      {"\xFF", "\"\\u00ff\"", "\\u00ff"},
      {"a\xE2\x82", "\"a\\u00e2\\u0082\"", "a\\u00e2\\u0082"},
      {"\xC0\x80", "\"\\u00c0\\u0080\"", "\\u00c0\\u0080"},
      {"\xED\xA0\x80", "\"\\u00ed\\u00a0\\u0080\"", "\\u00ed\\u00a0\\u0080"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(zelk::quoted_text(c.text), c.quoted) << c.quoted;
    EXPECT_EQ(zelk::shown_text(c.text), c.shown) << c.quoted;
    std::string appended = "<";
    zelk::append_shown_text(appended, c.text);
    EXPECT_EQ(appended, "<" + c.shown);
  }
}

TEST(ShownText, ALongTextShowsItsEndsAndItsLength) {
  const std::string limit(zelk::kShownTextLength, 'a');
  EXPECT_EQ(zelk::shown_text(limit), limit);
  std::string huge;
  huge.resize(24000000, 'a');
  EXPECT_EQ(zelk::quoted_text(huge),
            "\"" + std::string(32, 'a') + "\xE2\x80\xA6" + std::string(32, 'a') + "\" (24000000 bytes)");
  // Cut between characters, never inside one: 2-byte characters on both sides.
  std::string wide;
  for (int i = 0; i < 60; ++i) wide += "\xC3\xA9";
  const std::string shown = zelk::shown_text(wide);
  EXPECT_EQ(shown, std::string(wide, 0, 32) + "\xE2\x80\xA6" + std::string(wide, 88) + " (120 bytes)");
  // The ends are escaped as the whole would be; the length counts the input.
  const std::string controls(100, '\x1b');
  std::string ends;
  for (int i = 0; i < 32; ++i) ends += "\\u001b";
  EXPECT_EQ(zelk::shown_text(controls), ends + "\xE2\x80\xA6" + ends + " (100 bytes)");
  EXPECT_EQ(zelk::counted(1, "trajectory", "trajectories"), "1 trajectory");
  EXPECT_EQ(zelk::counted(2, "trajectory", "trajectories"), "2 trajectories");
  EXPECT_EQ(zelk::counted(0, "entry", "entries"), "0 entries");
}

// The library's own messages show a caller's name through it.
TEST(ShownText, TheLibrarysMessagesShowACallersNameThroughIt) {
  try {
    (void)zelk::find_field(zelk::ImageKind::user,
                           std::string("glidon\x1b[2J\0count", 15) + std::string(1000, 'x'));
    FAIL() << "find_field found no field";
  } catch (const zelk::out_of_range& e) {
    const std::string message = e.what();
    EXPECT_THAT(message, HasSubstr("find_field: \"glidon\\u001b[2J\\u0000coun" + std::string(17, 'x') +
                                   "\xE2\x80\xA6"));
    EXPECT_THAT(message, HasSubstr("\" (1015 bytes) names no field of the user image"));
    EXPECT_LT(message.size(), 300U);
  }
  try {
    (void)zelk::find_field(zelk::ImageKind::user, "tavel_link[0].\x07");
    FAIL() << "find_field found no field";
  } catch (const zelk::out_of_range& e) {
    EXPECT_THAT(std::string(e.what()), HasSubstr("has no member \"\\u0007\""));
  }
}

}  // namespace
