// The history's moments (--since, --until) against a model: a text is taken
// exactly when it has the form of a date, with a time of day to the minute,
// second or millisecond and an offset from UTC as it may, and every field
// lies in range; then its moment is the model's.

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>

#include "station/moment.h"

namespace {

using namespace std::chrono;

constexpr minutes kLocal{-330};

int number(const std::ssub_match& match, int fallback = 0) { return match.matched ? std::stoi(match.str()) : fallback; }

std::optional<std::int64_t> model(const std::string& text) {
  static const std::regex form(
      R"(^(\d{4})-(\d{2})-(\d{2})(?:[Tt ](\d{2}):(\d{2})(?::(\d{2})(?:\.(\d{1,3}))?)?)?(?:([Zz])|([+-])(\d{2}):?(\d{2}))?$)");
  std::smatch m;
  if (!std::regex_match(text, m, form)) return std::nullopt;
  const year_month_day date{year(number(m[1])), month(static_cast<unsigned>(number(m[2]))),
                            day(static_cast<unsigned>(number(m[3])))};
  const int h = number(m[4]), mi = number(m[5]), s = number(m[6]);
  std::string fraction = m[7].matched ? m[7].str() : "0";
  fraction.resize(3, '0');
  const int oh = number(m[10]), om = number(m[11]);
  if (!date.ok() || h > 23 || mi > 59 || s > 59 || oh > 23 || om > 59) return std::nullopt;
  minutes offset = kLocal;
  if (m[8].matched) offset = minutes(0);
  if (m[9].matched) offset = (m[9].str() == "+" ? 1 : -1) * (hours(oh) + minutes(om));
  const auto local = sys_days(date) + hours(h) + minutes(mi) + seconds(s) + milliseconds(std::stoi(fraction));
  return duration_cast<milliseconds>((local - offset).time_since_epoch()).count();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > 64) return 0;  // a moment is short; the model's regex need not be timed on long texts
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::optional<std::int64_t> found = pelm::station::parse_moment(text, kLocal);
  const std::optional<std::int64_t> expected = model(text);
  if (found != expected) {
    std::fprintf(stderr, "'%s': the parser says %lld, the model %lld\n", text.c_str(),
                 found ? static_cast<long long>(*found) : -1LL, expected ? static_cast<long long>(*expected) : -1LL);
    std::abort();
  }
  return 0;
}
