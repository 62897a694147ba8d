#pragma once

#include <array>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/frame.h"
#include "common/raw_frame.h"
#include "services/wall_clock.h"

namespace pelm::station {

// What an inspection allows, fixed when the reference is made.
struct Limits {
  float area_tolerance_percent = 5.0F;  // the comparison's band, in percent of the reference's area
  float spreads = 3.0F;                 // k: an element lies outside beyond k spreads of its mean
  int max_outside = 4;                  // elements allowed outside before the part fails
  // No element's spread is taken as less than this (raw units), so that an
  // element every good part left at 0 does not fail a part for a speck.
  float spread_floor = 2.0F;
  float angle_limit_degrees = 3.0F;  // either side of the reference's mean angle
  float offset_limit_inches = 0.15F;  // either side of the reference's mean offset
  bool operator==(const Limits&) const = default;
};

// The mean of a figure over the good parts and its spread (the sample
// standard deviation, 0 for one part).
struct MeanSpread {
  double mean = 0.0;
  double spread = 0.0;
  bool operator==(const MeanSpread&) const = default;
};

// A reference as a name and a version: "bracket@3".
struct ReferenceKey {
  std::string name;
  int version = 0;  // 0: the newest
  bool operator==(const ReferenceKey&) const = default;
};

// What the good parts look like and what an inspection allows. Immutable
// once stored: a new limit or more parts make a new version.
struct Reference {
  std::string name;
  int version = 0;  // given by the store
  LocalTime created;
  std::string software_version;
  int part_count = 0;
  Limits limits;
  std::array<MeanSpread, Frame::kDataCells> elements{};  // in the order the sensor sends them
  MeanSpread area;    // square inches, as the comparison counts it
  MeanSpread angle;   // degrees, as the edge measurement gives it
  MeanSpread offset;  // inches, likewise
  bool operator==(const Reference&) const = default;

  ReferenceKey key() const { return {name, version}; }
};

// A reference that cannot be made, or a name that cannot be one, in words
// for the operator.
struct ReferenceError : std::invalid_argument {
  using std::invalid_argument::invalid_argument;
};

// Letters, digits, '-', '_' and '.', 1 to 64 of them, so a name fits a file
// name, a command line and a database key alike.
bool is_reference_name(const std::string& name);
// "NAME" or "NAME@VERSION"; raises ReferenceError.
ReferenceKey parse_reference_key(const std::string& text);
std::string key_text(const ReferenceKey& key);

// Limits that make sense: a positive tolerance, k and floor, no negative
// counts or angle; raises ReferenceError naming the one that does not.
void check_limits(const Limits& limits);

// The reference of these good parts under `limits`. Raises ReferenceError
// for fewer than two parts, or parts with no contact at all.
Reference build_reference(const std::string& name, const std::vector<RawFrame>& parts, const Limits& limits,
                          const LocalTime& created);

// The next version of `reference`: the same parts under other limits, or
// `more` good parts pooled with those it was made from (their means and
// spreads combine exactly, so the first parts' frames are not needed).
Reference with_limits(Reference reference, const Limits& limits, const LocalTime& created);
Reference with_parts(Reference reference, const std::vector<RawFrame>& more, const LocalTime& created);

}  // namespace pelm::station
