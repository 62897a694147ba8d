/*
 * Writes a sample reference to JSON and reads it back, then damages the document one field at a
 * time and expects each damaged copy to be refused. The cases start from a document that reads
 * back correctly, so a refusal comes from the one change made.
 */
#include "station/reference_json.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <chrono>

namespace pelm::station {
namespace {

// The two parts differ in every cell from 10 to 79, so those elements have spreads above 0. The
// limits, the milliseconds and the hour's offset are set away from their defaults so that a lost
// field would show.
Reference sample_reference() {
  RawFrame a{}, b{};
  for (std::size_t i = 10; i < 80; ++i) {
    a[i] = static_cast<std::uint8_t>(i % 30 + 1);
    b[i] = static_cast<std::uint8_t>(i % 29 + 2);
  }
  Limits limits;
  limits.area_tolerance_percent = 7.5F;
  limits.max_outside = 9;
  const LocalTime created{std::chrono::sys_time<std::chrono::milliseconds>(std::chrono::milliseconds(1798000000123)),
                          std::chrono::minutes(60)};
  Reference reference = build_reference("bracket", {a, b}, limits, created);
  // Set by hand, as no store is involved and the reader refuses version 0.
  reference.version = 4;
  return reference;
}

TEST(ReferenceJson, ReadsBackWhatItWrote) {
  const Reference reference = sample_reference();
  // Compares the doubles exactly, so the text must keep enough digits to restore each one.
  EXPECT_EQ(reference_from_json(reference_json(reference)), reference);
}

TEST(ReferenceJson, RefusesEveryFieldThatIsWrong) {
  const nlohmann::json good = nlohmann::json::parse(reference_json(sample_reference()));
  struct Case {
    const char* what;
    void (*change)(nlohmann::json&);
  } cases[] = {
      {"another format", [](nlohmann::json& j) { j["format"] = "something"; }},
      {"a newer format version", [](nlohmann::json& j) { j["format_version"] = 2; }},
      {"no name", [](nlohmann::json& j) { j.erase("name"); }},
      {"a name with control characters", [](nlohmann::json& j) { j["name"] = "a\x1b[2Jb"; }},
      {"a version of 0", [](nlohmann::json& j) { j["version"] = 0; }},
      {"a version that is not whole", [](nlohmann::json& j) { j["version"] = 1.5; }},
      {"a time without its offset", [](nlohmann::json& j) { j["created"] = "2026-12-22T14:03:07"; }},
      {"one part", [](nlohmann::json& j) { j["part_count"] = 1; }},
      {"a tolerance of 0", [](nlohmann::json& j) { j["limits"]["area_tolerance_percent"] = 0; }},
      {"a string for a number", [](nlohmann::json& j) { j["limits"]["spreads"] = "3"; }},
      {"too many elements allowed out", [](nlohmann::json& j) { j["limits"]["max_outside"] = 1000; }},
      {"an area spread below 0", [](nlohmann::json& j) { j["area"]["spread"] = -1; }},
      {"an angle beyond a right angle", [](nlohmann::json& j) { j["angle"]["mean"] = 91; }},
      {"15 rows", [](nlohmann::json& j) { j["elements"]["mean"].erase(0); }},
      {"a row of 11", [](nlohmann::json& j) { j["elements"]["spread"][3].push_back(1); }},
      {"a value above 255", [](nlohmann::json& j) { j["elements"]["mean"][2][2] = 256; }},
      {"a software version with a line end", [](nlohmann::json& j) { j["software_version"] = "1\n2"; }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    nlohmann::json changed = good;
    c.change(changed);
    // The type matters: an exception of the JSON library's own escaping from the reader would fail
    // the test.
    EXPECT_THROW(reference_from_json(changed.dump()), ReferenceError);
  }
  // The first two do not parse; the others are valid JSON but either no object or an object of the
  // wrong format.
  for (const char* text : {"", "{", "[]", "null", "{\"format\": 1}", "\"pelm-reference\""}) {
    EXPECT_THROW(reference_from_json(text), ReferenceError) << text;
  }
}

}  // namespace
}  // namespace pelm::station
