#include "terminal/key_reader.h"

#include <cstdint>

#include "terminal/keys.h"

namespace pelm {
namespace {

constexpr std::uint8_t kEscape = 0x1B;
constexpr std::uint8_t kBell = 0x07;
constexpr std::uint8_t kCancel = 0x18;      // CAN: ends a sequence, taking nothing
constexpr std::uint8_t kSubstitute = 0x1A;  // SUB: the same
constexpr std::uint8_t kStringEndC1 = 0x9C;
constexpr std::uint8_t kUtf8LeadOfC1 = 0xC2;  // C1 controls in UTF-8 are C2 80 to C2 9F

constexpr Key kEscapeKey = kEscape;

bool parameter_or_intermediate(std::uint8_t b) { return b >= 0x20 && b <= 0x3F; }
bool final_byte(std::uint8_t b) { return b >= 0x40 && b <= 0x7E; }

}  // namespace

KeyReader::KeyReader(std::vector<KeySequence> known, bool utf8) : utf8_mode_(utf8) {
  for (KeySequence& sequence : known) {
    const bool usable = sequence.bytes.size() >= 2 && sequence.bytes.size() <= kLongestKey &&
                        static_cast<std::uint8_t>(sequence.bytes[0]) == kEscape;
    if (usable) known_.push_back(std::move(sequence));
  }
}

void KeyReader::take(std::string_view bytes) {
  for (char c : bytes) byte(static_cast<std::uint8_t>(c));
}

std::optional<Key> KeyReader::next() {
  if (keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<std::chrono::milliseconds> KeyReader::rest_wait() const {
  if (state_ == State::kGround) {
    if (utf8_.empty()) return std::nullopt;
    return kAnswerWait;
  }
  if (state_ == State::kEscape && !answers_expected_) return kEscapeWait;
  return kAnswerWait;
}

void KeyReader::quiet() {
  switch (state_) {
    case State::kEscape:
      emit(kEscapeKey);
      break;
    case State::kCsi:
    case State::kSs3:
    case State::kKeyTail:
      // A known key that a longer one begins with, and nothing came after.
      if (const Match m = match(sequence_); m.exact != nullptr && length_ == sequence_.size()) emit(m.exact->key);
      break;
    default:
      break;  // a string or character cut short: dropped
  }
  reset();
}

void KeyReader::reset() {
  state_ = State::kGround;
  sequence_.clear();
  length_ = 0;
  private_mark_ = false;
  osc_ = false;
  last_ = 0;
  utf8_.clear();
  utf8_length_ = 0;
}

KeyReader::Match KeyReader::match(std::string_view bytes) const {
  Match m;
  for (const KeySequence& sequence : known_) {
    if (sequence.bytes == bytes) {
      m.exact = &sequence;
    } else if (sequence.bytes.size() > bytes.size() && std::string_view(sequence.bytes).starts_with(bytes)) {
      m.longer = true;
    }
  }
  return m;
}

void KeyReader::byte(std::uint8_t b) {
  switch (state_) {
    case State::kGround:
      ground(b);
      return;
    case State::kEscape:
      escape(b);
      return;
    case State::kCsi:
    case State::kSs3:
      csi_or_ss3(b);
      return;
    case State::kKeyTail:
      key_tail(b);
      return;
    case State::kString:
      string(b);
      return;
    case State::kStringEscape:
      string_escape(b);
      return;
  }
}

void KeyReader::ground(std::uint8_t b) {
  if (!utf8_.empty() || (utf8_mode_ && b >= 0xC0)) {
    utf8_byte(b);
    return;
  }
  if (b == kEscape) {
    begin(State::kEscape, "\033");
  } else if (b >= 0x80 && b <= 0x9F) {
    control_c1(b);  // an 8-bit control, in either mode
  } else if (b < 0x80) {
    character(b);
  }
  // Other bytes beyond ASCII are no character here: a stray UTF-8
  // continuation, or an 8-bit character where the locale has no UTF-8.
}

void KeyReader::character(char32_t code) {
  if (code >= 0x80 && code <= 0x9F) {
    control_c1(static_cast<std::uint8_t>(code));
    return;
  }
  if (const std::optional<Key> key = key_of_character(code)) emit(*key);
}

// The 8-bit forms of the introducers begin the same sequences as their
// 7-bit ones; the other C1 controls are no key.
void KeyReader::control_c1(std::uint8_t c1) {
  switch (c1) {
    case 0x9B:
      begin(State::kCsi, "\033[");
      return;
    case 0x8F:
      begin(State::kSs3, "\033O");
      return;
    case 0x90:  // DCS
    case 0x98:  // SOS
    case 0x9D:  // OSC
    case 0x9E:  // PM
    case 0x9F:  // APC
      begin(State::kString, "");
      osc_ = c1 == 0x9D;
      return;
    default:
      return;
  }
}

// UTF-8 of two to four bytes, the shortest form only: a longer form of an
// ASCII byte (Escape among them) is no character.
void KeyReader::utf8_byte(std::uint8_t b) {
  const bool continuation = (b & 0xC0) == 0x80;
  if (utf8_.empty()) {
    utf8_length_ = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (b < 0xC2 || b > 0xF4) return;  // never the start of a character
    utf8_ += static_cast<char>(b);
    return;
  }
  if (!continuation) {
    utf8_.clear();  // a character cut short: the new byte starts afresh
    ground(b);
    return;
  }
  utf8_ += static_cast<char>(b);
  if (utf8_.size() < utf8_length_) return;
  char32_t code = static_cast<std::uint8_t>(utf8_[0]) & (0xFF >> (utf8_length_ + 1));
  for (std::size_t i = 1; i < utf8_.size(); ++i) code = code << 6 | (static_cast<std::uint8_t>(utf8_[i]) & 0x3F);
  const char32_t shortest[] = {0, 0, 0x80, 0x800, 0x10000};
  const bool valid = code >= shortest[utf8_length_] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
  utf8_.clear();
  if (valid) character(code);
}

void KeyReader::begin(State state, std::string_view introducer) {
  reset();
  state_ = state;
  sequence_ = introducer;
  length_ = introducer.size();
}

void KeyReader::grow(std::uint8_t b) {
  if (sequence_.size() < kLongestKey && sequence_.size() == length_) sequence_ += static_cast<char>(b);
  ++length_;
}

void KeyReader::escape(std::uint8_t b) {
  switch (b) {
    case '[':
      state_ = State::kCsi;
      grow(b);
      return;
    case 'O':
      state_ = State::kSs3;
      grow(b);
      return;
    case 'P':  // DCS
    case 'X':  // SOS
    case ']':  // OSC
    case '^':  // PM
    case '_':  // APC
      begin(State::kString, "");
      osc_ = b == ']';
      return;
    case '\\':
      reset();  // a string's end without its string
      return;
    default:
      break;
  }
  if (const Match m = match(sequence_ + static_cast<char>(b)); m.exact != nullptr && !m.longer) {
    reset();
    emit(m.exact->key);
    return;
  }
  // A quick Escape and a key, or a second Escape.
  reset();
  emit(kEscapeKey);
  byte(b);
}

void KeyReader::csi_or_ss3(std::uint8_t b) {
  if (parameter_or_intermediate(b)) {
    if (state_ == State::kCsi && length_ == 2 && b == '?') private_mark_ = true;
    grow(b);
    if (length_ != sequence_.size()) return;  // past any key
    // Some terminals end a key on an intermediate byte.
    if (const Match m = match(sequence_); m.exact != nullptr && !m.longer) {
      reset();
      emit(m.exact->key);
    }
    return;
  }
  if (final_byte(b)) {
    grow(b);
    finish_sequence(b);
    return;
  }
  // Any other byte cuts the sequence short: it is dropped, and the byte
  // counts on its own, as a terminal would take it, unless it cancels.
  reset();
  if (b != kCancel && b != kSubstitute) byte(b);
}

// A sequence is whole: a known key, the start of a longer one, or dropped.
void KeyReader::finish_sequence(std::uint8_t final) {
  const bool kept_whole = length_ == sequence_.size();
  const Match m = kept_whole ? match(sequence_) : Match{};
  if (m.exact != nullptr && !m.longer) {
    reset();
    emit(m.exact->key);
    return;
  }
  if (m.longer) {
    state_ = State::kKeyTail;
    return;
  }
  // The device attributes: the last answer to the start-up questions.
  if (state_ == State::kCsi && private_mark_ && final == 'c') answers_expected_ = false;
  reset();
}

void KeyReader::key_tail(std::uint8_t b) {
  const std::string longer = sequence_ + static_cast<char>(b);
  const Match m = match(longer);
  if (m.exact == nullptr && !m.longer) {
    reset();  // the whole sequence before it was no key
    byte(b);
    return;
  }
  grow(b);
  if (m.exact != nullptr && !m.longer) {
    reset();
    emit(m.exact->key);
  }
}

void KeyReader::string(std::uint8_t b) {
  const bool c1_end = utf8_mode_ ? last_ == kUtf8LeadOfC1 && b == kStringEndC1 : b == kStringEndC1;
  if (c1_end || (osc_ && b == kBell) || b == kCancel || b == kSubstitute) {
    reset();
    return;
  }
  if (b == kEscape) {
    state_ = State::kStringEscape;
    return;
  }
  last_ = b;
  grow(b);
}

// ST ends the string; any other sequence ends it too and begins anew.
void KeyReader::string_escape(std::uint8_t b) {
  if (b == '\\') {
    reset();
    return;
  }
  begin(State::kEscape, "\033");
  escape(b);
}

}  // namespace pelm
