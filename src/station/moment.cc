/*
 * Parses a date, with or without a time, into milliseconds since 1970 UTC. parse_moment goes left
 * to right through one Reader, whose cursor moves only past what it accepted, and returns nothing
 * at the first piece that does not fit. An offset in the text replaces the caller's local one, and
 * anything left over after it refuses the whole text.
 */
#include "station/moment.h"

#include <cctype>

namespace pelm::station {
namespace {

using namespace std::chrono;

// Reads what a cursor points at, one piece at a time.
class Reader {
 public:
  explicit Reader(std::string_view text) : text_(text) {}
  bool done() const { return at_ == text_.size(); }
  bool take(char c) {
    if (at_ < text_.size() && text_[at_] == c) {
      ++at_;
      return true;
    }
    return false;
  }
  std::optional<int> digits(std::size_t count) {
    // The cursor never passes the end, so this subtraction cannot wrap. On failure the cursor
    // stays where it was.
    if (text_.size() - at_ < count) return std::nullopt;
    int value = 0;
    for (std::size_t i = 0; i < count; ++i) {
      const char c = text_[at_ + i];
      // isdigit is undefined for a negative char, hence the cast.
      if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
      value = value * 10 + (c - '0');
    }
    at_ += count;
    return value;
  }
  // A fraction of a second after its point: 1 to 3 digits, as milliseconds.
  std::optional<int> milliseconds() {
    int value = 0, count = 0;
    while (count < 3 && at_ < text_.size() && std::isdigit(static_cast<unsigned char>(text_[at_]))) {
      value = value * 10 + (text_[at_++] - '0');
      ++count;
    }
    if (count == 0) return std::nullopt;
    // Pads to three digits, so ".5" is 500 ms and ".25" is 250. A fourth digit stays unread and
    // makes the text fail later, when an offset is looked for.
    for (; count < 3; ++count) value *= 10;
    return value;
  }

 private:
  std::string_view text_;
  std::size_t at_ = 0;
};

// The sign is required and the colon optional: "+05:30" and "+0530" both give 330 minutes. Minutes
// must be there, so "+05" alone is refused.
std::optional<minutes> offset_of(Reader& r) {
  if (r.take('Z') || r.take('z')) return minutes(0);
  const bool ahead = r.take('+');
  if (!ahead && !r.take('-')) return std::nullopt;
  const std::optional<int> h = r.digits(2);
  r.take(':');
  const std::optional<int> m = r.digits(2);
  if (!h || !m || *h > 23 || *m > 59) return std::nullopt;
  // The sign covers hours and minutes together: "-03:30" is -210 minutes, not -150.
  return (ahead ? 1 : -1) * (hours(*h) + minutes(*m));
}

}  // namespace

std::optional<std::int64_t> parse_moment(std::string_view text, minutes local) {
  Reader r(text);
  const std::optional<int> y = r.digits(4);
  if (!y || !r.take('-')) return std::nullopt;
  const std::optional<int> mo = r.digits(2);
  if (!mo || !r.take('-')) return std::nullopt;
  const std::optional<int> d = r.digits(2);
  if (!d) return std::nullopt;
  const year_month_day date{year(*y), month(static_cast<unsigned>(*mo)), day(static_cast<unsigned>(*d))};
  // digits lets through any two digits; this check refuses a month 13 or a 30 February.
  if (!date.ok()) return std::nullopt;
  sys_time<std::chrono::milliseconds> moment = sys_days(date);
  // A date alone means its midnight. An offset may follow it directly, as in "2026-01-01+02:00".
  if (r.take('T') || r.take('t') || r.take(' ')) {
    const std::optional<int> h = r.digits(2);
    if (!h || *h > 23 || !r.take(':')) return std::nullopt;
    const std::optional<int> mi = r.digits(2);
    if (!mi || *mi > 59) return std::nullopt;
    moment += hours(*h) + minutes(*mi);
    if (r.take(':')) {
      const std::optional<int> s = r.digits(2);
      // A leap second written as 60 is refused.
      if (!s || *s > 59) return std::nullopt;
      moment += seconds(*s);
      if (r.take('.')) {
        const std::optional<int> ms = r.milliseconds();
        if (!ms) return std::nullopt;
        moment += std::chrono::milliseconds(*ms);
      }
    }
  }
  minutes offset = local;
  if (!r.done()) {
    const std::optional<minutes> given = offset_of(r);
    if (!given || !r.done()) return std::nullopt;
    offset = *given;
  }
  // The text gives the time at the offset, which is ahead of UTC by that much, so it is
  // subtracted: 2026-01-01T02:00+02:00 is midnight UTC, 1767225600000.
  return (moment - offset).time_since_epoch().count();
}

}  // namespace pelm::station
