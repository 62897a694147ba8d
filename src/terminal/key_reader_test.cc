/*
 * Feeds a KeyReader the bytes a terminal might send and checks which keys come out. Two tests go
 * through keys_of, which builds a new reader over a small table of known keys, hands it the pieces
 * one by one and collects the keys after each. The other two drive a reader directly, since they
 * look at its state between bytes: how much it holds, how long it would wait and whether answers
 * are still expected.
 */
#include "terminal/key_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pelm {
namespace {

constexpr Key kUp = 256 + 3;
constexpr Key kF1 = 256 + 265;
const std::string kQuiet = "<quiet>";  // the input falls quiet here

// Keys as xterm's description has them, and one of the console's that is
// no CSI sequence of its own.
std::vector<KeySequence> xterm_keys() {
  // ESC [ [ A goes through kKeyTail: the second '[' is a final byte, but a longer known key goes
  // on from it, so A is still awaited. ESC [ 2 $ has no final byte and is matched on its
  // intermediate.
  return {{"\033[24~", kKeyF12}, {"\033OA", kUp}, {"\033OM", kKeyEnter}, {"\033[[A", kF1}, {"\033[2$", 300}};
}

// The keys of `pieces`, taken one after another; the input falls quiet
// where a piece is kQuiet, and at the end.
std::vector<Key> keys_of(const std::vector<std::string>& pieces, bool utf8 = true) {
  KeyReader reader(xterm_keys(), utf8);
  std::vector<Key> keys;
  const auto drain = [&] {
    while (const std::optional<Key> key = reader.next()) keys.push_back(*key);
  };
  for (const std::string& piece : pieces) {
    if (piece == kQuiet) {
      reader.quiet();
    } else {
      reader.take(piece);
    }
    drain();
  }
  // Decides what is still open at the end: a lone Escape becomes key 27 here and not before.
  reader.quiet();
  drain();
  return keys;
}

std::vector<Key> keys(std::string_view text) { return std::vector<Key>(text.begin(), text.end()); }

// In the longer-form case C0 is refused as a first byte and the 9B after it begins an 8-bit CSI.
// E0 cuts that short and begins a three-byte character, which decodes to 1B, below the 0x800 that
// three bytes must reach, so 'a' alone is left.
TEST(KeyReader, AnswersAndSequencesThatAreNoKeyAreDroppedWhole) {
  struct Case {
    const char* name;
    // Some literals are split, as in "\x9c" "a", because a hex escape would otherwise take the
    // following hex digits into itself.
    std::vector<std::string> pieces;
    std::vector<Key> expected;
    // False where a bare 9C must end a string: in UTF-8 mode that takes C2 9C.
    bool utf8 = true;
  } cases[] = {
      {"typing", {"ab1 \r\x7f"}, {'a', 'b', '1', ' ', kKeyEnter, kKeyBackspace}},
      {"device attributes among keys", {"q\033[?62;4;22cx"}, keys("qx")},
      {"sizes", {"\033[6;16;8t\033[4;400;640t"}, {}},
      {"kitty's answer, and a refusal", {"\033_Gi=31;OK\033\\a\033_Gi=31;EINVAL:bad data\033\\"}, keys("a")},
      {"a colours answer", {"\033P1+r636f6c6f7273=323536\033\\k"}, keys("k")},
      {"a palette answer ended by BEL", {"\033]4;3;rgb:cdcd/cdcd/0000\007z"}, keys("z")},
      {"a palette answer ended by ST", {"\033]4;3;rgb:cdcd/cdcd/0000\033\\z"}, keys("z")},
      {"privacy and start of string", {"\033^secret\033\\\033Xtext\033\\y"}, keys("y")},
      {"a DCS cut by a CSI: both dropped", {"\033P+q\033[?62c."}, keys(".")},
      {"8-bit controls", {"\x9b?62c\x90" "1+r\x9c" "a"}, keys("a"), false},
      {"8-bit controls in UTF-8", {"\xc2\x9b?62c\xc2\x9d" "4;3;?\xc2\x9c" "a"}, keys("a")},
      {"another C1 is no key", {"\xc2\x85x"}, keys("x")},
      {"an unknown key", {"\033[99~\033[1;5X\033Oz!"}, keys("!")},
      {"known keys", {"\033[24~\033OA\033OM"}, {kKeyF12, kUp, kKeyEnter}},
      {"a key that is no CSI of its own", {"\033[[A"}, {kF1}},
      {"a key ending on an intermediate", {"\033[2$"}, {300}},
      {"8-bit CSI of a known key", {"\xc2\x9b" "24~"}, {kKeyF12}},
      {"Escape and a letter", {"\033y"}, {27, 'y'}},
      {"Escape alone", {"\033"}, {27}},
      {"Escape twice", {"\033\033"}, {27, 27}},
      {"Escape, then an answer", {"\033\033[?62c"}, {27}},
      {"a string's end alone", {"\033\\x"}, keys("x")},
      {"an answer in pieces", {"\033[", "?62;", "4c", "k"}, keys("k")},
      {"an answer cut short by quiet", {"\033[?62;4", kQuiet, "x"}, keys("x")},
      {"a string cut short by quiet", {"\033_Gi=31;OK", kQuiet, "[?62c"}, keys("[?62c")},
      {"a cancel ends a sequence", {"\033[12\030x"}, keys("x")},
      {"a control cuts a sequence short and counts", {"\033[12\rx"}, {kKeyEnter, 'x'}},
      {"UTF-8", {"\xc3\xa9\xe2\x96\x88"}, {130, 219}},
      {"UTF-8 in pieces", {"\xe2", "\x96", "\x88"}, {219}},
      {"a character cut short", {"\xe2\x96", kQuiet, "a"}, keys("a")},
      {"a longer form of Escape is none", {"\xc0\x9b\xe0\x80\x9b" "a"}, keys("a")},
      {"beyond ASCII without UTF-8", {"\xe9" "a"}, keys("a"), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(keys_of(c.pieces, c.utf8), c.expected);
  }
}

// However long an answer is, it is dropped to its end and no part of it is
// typed; one that never ends is dropped once the input falls quiet.
TEST(KeyReader, AnAnswerOfAnyLengthIsDroppedWhole) {
  std::string attributes;
  // 40000 bytes, far past the 32 kept: length_ then exceeds the kept size, so finish_sequence
  // tries no match and drops the whole.
  for (int i = 0; i < 20000; ++i) attributes += ";4";
  EXPECT_EQ(keys_of({"\033[?62" + attributes + "c", "k"}), keys("k"));
  const std::string payload(100000, 'A');
  EXPECT_EQ(keys_of({"\033_Gi=31;" + payload, payload + "\033\\k"}), keys("k"));
  EXPECT_EQ(keys_of({"\033_Gi=31;" + payload, "more", kQuiet, "k"}), keys("k"));
}

TEST(KeyReader, KeepsAtMostTheStartOfASequenceWhateverComes) {
  KeyReader reader(xterm_keys(), true);
  std::size_t most = 0;
  for (const std::string_view introducer : {"\033[", "\033P", "\033]", "\xc2\x9b"}) {
    reader.take(introducer);
    for (int i = 0; i < 100000; ++i) {
      reader.take(i % 7 == 0 ? "9" : ";");
      // Measured after each byte, so that a passing peak counts too.
      most = std::max(most, reader.bytes_held());
    }
    // Back to the ground state; otherwise the next introducer would be read as part of the
    // unfinished sequence.
    reader.quiet();
  }
  EXPECT_LE(most, KeyReader::kLongestKey);
  EXPECT_EQ(reader.next(), std::nullopt);
}

// The rest of a sequence is waited for briefly; a lone Escape more
// briefly still, unless answers may still come.
TEST(KeyReader, HowLongTheRestIsWaitedFor) {
  KeyReader reader(xterm_keys(), true);
  EXPECT_EQ(reader.rest_wait(), std::nullopt);
  reader.take("\033");
  EXPECT_EQ(reader.rest_wait(), KeyReader::kEscapeWait);
  reader.take("[6;");
  EXPECT_EQ(reader.rest_wait(), KeyReader::kAnswerWait);
  reader.take("16;8t");
  EXPECT_EQ(reader.rest_wait(), std::nullopt);

  reader.expect_answers();
  reader.take("\033");
  EXPECT_EQ(reader.rest_wait(), KeyReader::kAnswerWait) << "the answers asked for may be on their way";
  reader.take("[6;16;8t");
  EXPECT_TRUE(reader.answers_expected()) << "the device attributes come last";
  // 67 bytes, so the final 'c' is not among those kept. The answer is still recognised, because
  // the '?' was noted as the third byte came and the final byte is passed on by itself.
  reader.take("\033[?62;" + std::string(60, '1') + "c");
  EXPECT_FALSE(reader.answers_expected());
  reader.take("\033");
  EXPECT_EQ(reader.rest_wait(), KeyReader::kEscapeWait);
}

}  // namespace
}  // namespace pelm
