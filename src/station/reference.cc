/*
 * Builds references from the frames of good parts, derives further versions from them, and checks
 * names, keys and limits. Each frame feeds a running pool for every element and one each for area,
 * angle and offset; the pools then become the means and spreads that a reference stores. Adding
 * parts later first turns the stored figures back into pools, merges the new parts' pools in and
 * writes the result back. References made here keep version 0 until the store gives them one.
 */
#include "station/reference.h"

#include <cmath>
#include <cstddef>

#include "station/figures.h"

namespace pelm::station {
namespace {

constexpr std::size_t kLongestName = 64;
// The sample spread divides by the count less one, so a single part would leave nothing to divide
// by.
constexpr int kFewestParts = 2;

// A mean and spread as the count and sums they pool from: the mean and the
// sum of squared deviations from it.
struct Pool {
  double count = 0.0;
  double mean = 0.0;
  double squares = 0.0;

  // Updates mean and squares without keeping the values: squares grows by the deviation from the
  // old mean times the deviation from the new one. For 10, 20, 30 the mean goes 10, 15, 20 and
  // squares 0, 50, 200, so result() gives a spread of sqrt(200 / 2) = 10.
  void add(double value) {
    count += 1.0;
    const double delta = value - mean;
    mean += delta / count;
    squares += delta * (value - mean);
  }
  void merge(const Pool& other) {
    const double total = count + other.count;
    // Two empty pools would otherwise divide 0 by 0 and leave a NaN mean.
    if (total == 0.0) return;
    const double delta = other.mean - mean;
    mean += delta * other.count / total;
    squares += other.squares + delta * delta * count * other.count / total;
    // Set last, because the lines above need the count from before the merge.
    count = total;
  }
  MeanSpread result() const { return {mean, count > 1.0 ? std::sqrt(squares / (count - 1.0)) : 0.0}; }
  // Undoes result(): a spread of 10 over 3 parts gives back squares of 10 * 10 * 2 = 200.
  static Pool of(const MeanSpread& figure, int count) {
    const double n = count;
    return {n, figure.mean, n > 1.0 ? figure.spread * figure.spread * (n - 1.0) : 0.0};
  }
};

struct Pools {
  std::array<Pool, Frame::kDataCells> elements{};
  Pool area, angle, offset;

  void add(const RawFrame& part) {
    for (std::size_t i = 0; i < part.size(); ++i) elements[i].add(part[i]);
    const Figures figures = measure(part);
    area.add(figures.contact_area);
    angle.add(figures.angle_degrees);
    offset.add(figures.offset_inches);
  }
  static Pools of(const Reference& reference) {
    Pools pools;
    for (std::size_t i = 0; i < pools.elements.size(); ++i) {
      pools.elements[i] = Pool::of(reference.elements[i], reference.part_count);
    }
    pools.area = Pool::of(reference.area, reference.part_count);
    pools.angle = Pool::of(reference.angle, reference.part_count);
    pools.offset = Pool::of(reference.offset, reference.part_count);
    return pools;
  }
  void merge(const Pools& other) {
    for (std::size_t i = 0; i < elements.size(); ++i) elements[i].merge(other.elements[i]);
    area.merge(other.area);
    angle.merge(other.angle);
    offset.merge(other.offset);
  }
  void put_into(Reference& reference) const {
    for (std::size_t i = 0; i < elements.size(); ++i) reference.elements[i] = elements[i].result();
    reference.area = area.result();
    reference.angle = angle.result();
    reference.offset = offset.result();
    // add() and merge() treat the pools alike, so the count of area holds for the others too.
    reference.part_count = static_cast<int>(area.count);
  }
};

bool name_character(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.';
}

Pools pools_of(const std::vector<RawFrame>& parts) {
  Pools pools;
  for (const RawFrame& part : parts) {
    if (measure(part).contact_area == 0.0F) throw ReferenceError("a good part shows no contact: the pad was empty");
    pools.add(part);
  }
  return pools;
}

}  // namespace

bool is_reference_name(const std::string& name) {
  if (name.empty() || name.size() > kLongestName) return false;
  for (const char c : name) {
    if (!name_character(c)) return false;
  }
  return true;
}

ReferenceKey parse_reference_key(const std::string& text) {
  const std::size_t at = text.find('@');
  // Without an '@', `at` is npos and substr() takes the whole text as the name.
  ReferenceKey key{text.substr(0, at), 0};
  if (!is_reference_name(key.name)) {
    throw ReferenceError("'" + key.name + "' is no reference name: use 1 to 64 letters, digits, '-', '_' or '.'");
  }
  if (at == std::string::npos) return key;
  const std::string version = text.substr(at + 1);
  int value = 0;
  for (const char c : version) {
    // The bound is tested before the next digit goes in: 999999999 still fits an int, and a tenth
    // digit after it is refused. A bad character sets value to 0, so it ends in the same error
    // below as "0" or an empty version.
    if (c < '0' || c > '9' || value > 99999999) {
      value = 0;
      break;
    }
    value = value * 10 + (c - '0');
  }
  if (value < 1) throw ReferenceError("'" + version + "' is no version: versions count 1, 2, 3 ...");
  key.version = value;
  return key;
}

std::string key_text(const ReferenceKey& key) {
  return key.version > 0 ? key.name + "@" + std::to_string(key.version) : key.name;
}

void check_limits(const Limits& limits) {
  const auto positive = [](float value, const char* what) {
    // Written as !(value > 0) so that NaN, for which the comparison is false, is refused as well.
    if (!(value > 0.0F) || !std::isfinite(value)) throw ReferenceError(std::string(what) + " must be above 0");
  };
  positive(limits.area_tolerance_percent, "the tolerance");
  positive(limits.spreads, "the number of spreads");
  positive(limits.spread_floor, "the floor on the spread");
  if (limits.max_outside < 0 || limits.max_outside > Frame::kDataCells) {
    throw ReferenceError("the elements allowed outside must lie between 0 and 160");
  }
  if (!(limits.angle_limit_degrees >= 0.0F) || !std::isfinite(limits.angle_limit_degrees)) {
    throw ReferenceError("the angle limit must not be below 0");
  }
  if (!(limits.offset_limit_inches >= 0.0F) || !std::isfinite(limits.offset_limit_inches)) {
    throw ReferenceError("the offset limit must not be below 0");
  }
}

Reference build_reference(const std::string& name, const std::vector<RawFrame>& parts, const Limits& limits,
                          const LocalTime& created) {
  if (!is_reference_name(name)) throw ReferenceError("'" + name + "' is no reference name");
  check_limits(limits);
  if (parts.size() < kFewestParts) throw ReferenceError("a reference needs at least 2 good parts");
  Reference reference;
  reference.name = name;
  reference.created = created;
  reference.software_version = PELM_VERSION;
  reference.limits = limits;
  pools_of(parts).put_into(reference);
  return reference;
}

Reference with_limits(Reference reference, const Limits& limits, const LocalTime& created) {
  check_limits(limits);
  reference.limits = limits;
  reference.version = 0;
  reference.created = created;
  reference.software_version = PELM_VERSION;
  return reference;
}

// Keeps the name and limits. `more` may be a single part, since the minimum of two applies to a
// reference built from nothing.
Reference with_parts(Reference reference, const std::vector<RawFrame>& more, const LocalTime& created) {
  Pools pools = Pools::of(reference);
  pools.merge(pools_of(more));
  pools.put_into(reference);
  reference.version = 0;
  reference.created = created;
  reference.software_version = PELM_VERSION;
  return reference;
}

}  // namespace pelm::station
