// The terminal's key reader against a model of its rules. The fuzzer's
// bytes are a script (the first byte picks UTF-8 or not, and the mode):
//
// - In the script mode, each step adds typed keys, a whole answer or
//   control string of a terminal (device attributes of any length, sizes,
//   DCS, OSC by BEL or ST, APC, PM, SOS, 8-bit forms), a known key, a lone
//   Escape, an answer cut short, or a read boundary, all with bytes the
//   fuzzer chooses. The keys read must be exactly the keys typed, the
//   known keys and the Escapes: no byte of an answer ever comes out as a
//   key, however the answers are cut into reads.
// - In the raw mode the rest is read as it stands, once in one piece and
//   once in reads of 1 to 16 bytes: both give the same keys, each a
//   character or a known key.
//
// In both, the reader never holds more than the start of one sequence.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_input.h"
#include "terminal/key_reader.h"

namespace {

using pelm::Key;
using pelm::KeyReader;
using pelm::KeySequence;

constexpr const char* kTarget = "fuzz_key_reader";
constexpr Key kEscape = 27;

const std::vector<KeySequence>& known_keys() {
  static const std::vector<KeySequence> keys = {
      {"\033[24~", pelm::kKeyF12}, {"\033OA", 259}, {"\033OB", 258}, {"\033OM", pelm::kKeyEnter},
      {"\033[2~", 331},            {"\033[[A", 521}, {"\033[1;5C", 600},
  };
  return keys;
}

// The fuzzer's bytes, taken in turn; zeros once they run out.
class Bytes {
 public:
  Bytes(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  std::uint8_t next() { return at_ < size_ ? data_[at_++] : 0; }
  // A character in the range [low, high].
  char in(char low, char high) { return static_cast<char>(low + next() % (high - low + 1)); }
  // Text of up to 64 * `scale` bytes from [low, high].
  std::string text(char low, char high, std::size_t scale) {
    const std::size_t length = next() % 64 * scale;
    std::string out;
    while (out.size() < length) out += in(low, high);
    return out;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

// What a script feeds the reader: reads, and where the input falls quiet.
struct Piece {
  std::string bytes;
  bool quiet_after = false;
};

struct Script {
  std::vector<Piece> pieces{1};
  std::vector<Key> expected;

  void add(const std::string& bytes) { pieces.back().bytes += bytes; }
  void cut(bool quiet = false) {
    pieces.back().quiet_after = pieces.back().quiet_after || quiet;
    pieces.emplace_back();
  }
};

std::string parameters(Bytes& in) {
  std::string out;
  const std::size_t scale = 1 + in.next() % 64;  // up to 4 KiB of them
  for (const char c : in.text('0', ';' + 1, scale)) out += c == ';' + 1 ? ';' : c;
  return out;
}

void add_answer(Script& s, Bytes& in, bool utf8) {
  const std::string c1_csi = utf8 ? "\xc2\x9b" : "\x9b";
  const std::string c1_dcs = utf8 ? "\xc2\x90" : "\x90";
  const std::string c1_st = utf8 ? "\xc2\x9c" : "\x9c";
  switch (in.next() % 9) {
    case 0:
      s.add("\033[?" + parameters(in) + "c");
      return;
    case 1:
      s.add("\033[" + std::to_string(in.next() % 10) + ";" + parameters(in) + "t");
      return;
    case 2:
      s.add("\033P" + in.text(' ', '~', 1 + in.next() % 64) + "\033\\");
      return;
    case 3:
      s.add("\033]" + in.text(' ', '~', 1) + "\a");
      return;
    case 4:
      s.add("\033]" + in.text(' ', '~', 1) + "\033\\");
      return;
    case 5:
      s.add("\033_Gi=31;" + in.text(' ', '~', 1 + in.next() % 64) + "\033\\");
      return;
    case 6:
      s.add(std::string("\033") + (in.next() % 2 ? '^' : 'X') + in.text(' ', '~', 1) + "\033\\");
      return;
    case 7:
      s.add(c1_csi + "?" + parameters(in) + "c");
      return;
    default:
      s.add(c1_dcs + in.text(' ', '~', 1) + c1_st);
      return;
  }
}

Script script_of(Bytes& in, bool utf8) {
  Script s;
  while (in.more()) {
    switch (in.next() % 8) {
      case 0: {
        const std::string typed = in.text(' ', '~', 1);
        s.add(typed);
        s.expected.insert(s.expected.end(), typed.begin(), typed.end());
        break;
      }
      case 1:
      case 2:
        add_answer(s, in, utf8);
        break;
      case 3: {
        const KeySequence& key = known_keys()[in.next() % known_keys().size()];
        s.add(key.bytes);
        s.expected.push_back(key.key);
        break;
      }
      case 4:
        s.add("\033");
        s.cut(true);
        s.expected.push_back(kEscape);
        break;
      case 5: {
        // The start of an answer, the input quiet before its end.
        const std::string whole = "\033[?62;" + parameters(in) + "c";
        s.add(whole.substr(0, 2 + in.next() % (whole.size() - 2)));  // more than a lone Escape
        s.cut(true);
        break;
      }
      case 6:
        s.add("\r");
        s.expected.push_back(pelm::kKeyEnter);
        break;
      default:
        s.cut();
        break;
    }
  }
  return s;
}

std::vector<Key> read_keys(const std::vector<Piece>& pieces, bool utf8) {
  KeyReader reader(known_keys(), utf8);
  std::vector<Key> keys;
  const auto drain = [&] {
    while (const std::optional<Key> key = reader.next()) keys.push_back(*key);
  };
  for (const Piece& piece : pieces) {
    reader.take(piece.bytes);
    pelm::fuzz::require(reader.bytes_held() <= KeyReader::kLongestKey, kTarget, "holds more than a sequence's start");
    drain();
    if (piece.quiet_after) reader.quiet();
    drain();
  }
  reader.quiet();
  drain();
  return keys;
}

bool known_or_character(Key key) {
  if (key >= 0 && key < 256) return true;
  for (const KeySequence& known : known_keys()) {
    if (known.key == key) return true;
  }
  return false;
}

void check_raw(const std::uint8_t* data, std::size_t size, bool utf8) {
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  const std::vector<Key> whole = read_keys({{bytes, false}}, utf8);
  std::vector<Piece> pieces;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t length = 1 + static_cast<std::uint8_t>(bytes[at]) % 16;
    pieces.push_back({bytes.substr(at, length), false});
    at += length;
  }
  pelm::fuzz::require(read_keys(pieces, utf8) == whole, kTarget, "the keys depend on how the bytes were read");
  for (const Key key : whole) pelm::fuzz::require(known_or_character(key), kTarget, "a key that is no key");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool utf8 = (data[0] & 1) != 0;
  if ((data[0] & 2) != 0) {
    check_raw(data + 1, size - 1, utf8);
    return 0;
  }
  Bytes in(data + 1, size - 1);
  const Script script = script_of(in, utf8);
  pelm::fuzz::require(read_keys(script.pieces, utf8) == script.expected, kTarget,
                      "the keys read are not the keys typed");
  return 0;
}
