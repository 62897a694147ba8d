#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "screen/console_device.h"

namespace pelm {

// A key that the terminal sends as an escape sequence, from its
// description.
struct KeySequence {
  std::string bytes;  // from Escape on
  Key key = 0;
};

// Keys from the bytes a terminal sends, and nothing else the terminal
// sends: its answers and reports (CSI ... c, CSI ... t), its control
// strings (DCS, OSC, APC, PM and SOS, up to their ST, an OSC also up to
// BEL) and any other escape sequence that is no key it knows are dropped
// whole, whenever they come, in 7-bit or 8-bit form; none of their bytes
// ever becomes a key.
//
// A terminal sends a sequence in one piece, so where the bytes stop inside
// one the rest is waited for only briefly: when the input falls quiet first
// (quiet()), a lone Escape is the Escape key and whatever else was begun
// is dropped. Escape followed by a byte that begins no sequence is the
// Escape key and that byte's key, as a quick Escape and letter are. A
// sequence is dropped to its end however long it is, so that no part of
// it is typed, yet of a sequence the reader keeps at most kLongestKey
// bytes (to match with the known keys), whatever comes.
//
// Typed characters are UTF-8 where `utf8`; otherwise only ASCII is a
// character, since the program shows nothing beyond it there.
class KeyReader {
 public:
  static constexpr std::size_t kLongestKey = 32;
  static constexpr std::chrono::milliseconds kEscapeWait{25};
  static constexpr std::chrono::milliseconds kAnswerWait{100};

  // Known sequences longer than kLongestKey, or that do not start with
  // Escape, are left out: the first are no key of a real terminal, the
  // second are read as characters.
  KeyReader(std::vector<KeySequence> known, bool utf8);

  // Bytes as they were read.
  void take(std::string_view bytes);
  // The next key the bytes taken hold, in order; nothing while none.
  std::optional<Key> next();
  // How long to wait for more bytes before calling quiet(): nothing when no
  // sequence or character is begun.
  std::optional<std::chrono::milliseconds> rest_wait() const;
  // No byte came within rest_wait().
  void quiet();

  // While the terminal may still answer questions asked at start, a lone
  // Escape may be the first byte of an answer: it is waited on as long as
  // the rest of one. The device attributes answer (CSI ? ... c), always
  // the last, ends that.
  void expect_answers() { answers_expected_ = true; }
  bool answers_expected() const { return answers_expected_; }

  // Bytes of a sequence or character begun and not yet decided.
  std::size_t bytes_held() const { return sequence_.size() + utf8_.size(); }

 private:
  enum class State {
    kGround,
    kEscape,        // Escape, alone so far
    kCsi,           // CSI: parameters, intermediates, then a final byte
    kSs3,           // SS3: parameters, then a final byte
    kKeyTail,       // a whole sequence, and the start of a longer known key
    kString,        // a control string, up to its ST
    kStringEscape,  // Escape inside a control string: ST, or a new sequence
  };
  struct Match {
    const KeySequence* exact = nullptr;
    bool longer = false;  // a known key goes on from here
  };

  void byte(std::uint8_t b);
  void ground(std::uint8_t b);
  void character(char32_t code);
  void control_c1(std::uint8_t c1);
  void utf8_byte(std::uint8_t b);
  void escape(std::uint8_t b);
  void csi_or_ss3(std::uint8_t b);
  void key_tail(std::uint8_t b);
  void string(std::uint8_t b);
  void string_escape(std::uint8_t b);
  // Takes `b` into the sequence, its first kLongestKey bytes kept.
  void grow(std::uint8_t b);
  Match match(std::string_view bytes) const;
  void begin(State state, std::string_view introducer);
  void finish_sequence(std::uint8_t final);
  void reset();
  void emit(Key key) { keys_.push_back(key); }

  std::vector<KeySequence> known_;
  bool utf8_mode_;
  bool answers_expected_ = false;
  std::deque<Key> keys_;
  State state_ = State::kGround;
  std::string sequence_;      // its first kLongestKey bytes, to match with known keys
  std::size_t length_ = 0;    // bytes of the sequence or string so far
  bool private_mark_ = false;  // a CSI whose parameters start with '?'
  bool osc_ = false;           // the string is an OSC, which BEL also ends
  std::uint8_t last_ = 0;      // the string's byte before this one
  std::string utf8_;           // the bytes of a character begun
  std::size_t utf8_length_ = 0;
};

}  // namespace pelm
