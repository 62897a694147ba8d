/*
 * Checks that the places where blocks and pieces split the input never show in the lines read.
 * Each test feeds strings through StringLines with a chosen block size and asks for pieces, cut
 * lines or skips. The reader carries its position, an unfinished line and a held-back CR from one
 * call to the next, so the tests call it repeatedly and vary the sizes.
 */
#include "services/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "fakes/string_lines.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// The explicit length 7 keeps the NUL, which would otherwise end the string early.
const std::vector<std::string> kContents = {
    "",
    "one\r\ntwo\n\nlast",
    "a\rb\n\r\n\r",
    "a\r\r\n\r\rb\r",
    "\n\n\r\n",
    std::string("x\0y\xff\x1a\r\n", 7) + std::string(300, 'z') + "\r\n" + std::string(299, 'w') + "\r",
};
// Blocks of 1 part the CR and LF of every line end, so the pending CR must outlive a refill; 64
// KiB takes each of kContents in one block.
const std::vector<std::size_t> kBlockSizes = {1, 2, 3, 5, 64 * 1024};

// Only a last line can end without a line end; whether it did tells a line
// that was cut short from a whole one.
TEST(LineReader, TellsALastLineWithoutItsLineEndApart) {
  const struct {
    std::string content;
    std::vector<bool> ended;  // line_end_seen after each line
  } cases[] = {
      {"one\r\ntwo", {true, false}},
      {"one\ntwo\n", {true, true}},
      {"one\ntwo\r", {true, true}},  // a CR at the very end is a line end
      {std::string(50, 'x') + "\n" + std::string(50, 'y'), {true, false}},
  };
  for (const auto& c : cases) {
    for (std::size_t block : kBlockSizes) {
      for (const bool skip : {false, true}) {
        StringLines lines(c.content, block);
        std::vector<bool> ended;
        std::string piece;
        while (!lines.at_end()) {
          if (skip) {
            lines.skip_line();
          } else {
            // With at most 7 bytes a piece, a 50-byte line takes eight calls, and line_end_seen()
            // tells about it only after the one that returns true.
            while (!lines.read_piece(piece, 7)) {
            }
          }
          ended.push_back(lines.line_end_seen());
        }
        EXPECT_EQ(ended, c.ended) << testing::PrintToString(c.content) << " block " << block << " skip " << skip;
      }
    }
  }
}

TEST(LineReader, PiecesOfAnySizeMakeUpTheLinesOfTheRules) {
  for (const std::string& content : kContents) {
    for (std::size_t block : kBlockSizes) {
      for (std::size_t max : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7}, std::size_t{1} << 20}) {
        SCOPED_TRACE(testing::Message() << "content " << testing::PrintToString(content) << " block " << block
                                        << " piece " << max);
        StringLines file(content, block);
        std::vector<std::string> lines;
        std::string piece;
        while (!file.at_end()) {
          std::string line;
          bool ended = false;
          // With max 3, "one" fills its piece before the line end is seen: that call returns
          // false, and the next returns true with an empty piece.
          while (!ended) {
            ended = file.read_piece(piece, max);
            ASSERT_LE(piece.size(), max);
            line += piece;
          }
          lines.push_back(line);
        }
        EXPECT_EQ(lines, model_lines(content));
        EXPECT_EQ(error_code([&] { file.read_piece(piece, max); }), kInputPastEnd);
      }
    }
  }
}

TEST(LineReader, ALineCutShortSkipsItsRestAndTheNextLineIsWhole) {
  for (std::size_t block : kBlockSizes) {
    SCOPED_TRACE(block);
    // The line of 100000 bytes is longer than the largest block, so skipping it needs a refill at
    // every size.
    StringLines file("abcdef\r\nxy\nab\rcd\n" + std::string(100000, 'q') + "\r\nlast\r", block);
    EXPECT_EQ(file.read_line(3), "abc");
    EXPECT_EQ(file.read_line(3), "xy");
    EXPECT_EQ(file.read_line(3), "ab\r");
    EXPECT_EQ(file.read_line(0), "");
    EXPECT_EQ(file.read_line(10), "last");
    EXPECT_TRUE(file.at_end());
    EXPECT_EQ(error_code([&] { file.read_line(10); }), kInputPastEnd);
    EXPECT_EQ(error_code([&] { file.skip_line(); }), kInputPastEnd);
  }
}

TEST(LineReader, SkippingFinishesTheLineBegunAndThenWholeLines) {
  StringLines file("abcdef\r\nsecond\nthird\n", 4);
  std::string piece;
  // False leaves the line open, so the first skip below stops after "abcdef" and does not take
  // "second" as well.
  EXPECT_FALSE(file.read_piece(piece, 2));
  EXPECT_EQ(piece, "ab");
  file.skip_line();  // the rest of "abcdef"
  file.skip_line();  // all of "second"
  EXPECT_EQ(file.read_line(100), "third");
}

}  // namespace
}  // namespace pelm
