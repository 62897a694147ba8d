/*
 * Checks that a report survives the trip to metrics and back, that the expected names and types
 * are used, that the birth covers the data metrics and that spoilt inspections are refused. The
 * round trips use encode and decode, so they test the wire format along with both conversions.
 */
#include "sparkplug/inspection_metrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>

#include "common/error.h"
#include "fakes/inspection_reports.h"

namespace pelm::sparkplug {
namespace {

// Real encoding and decoding shows what a consumer gets, including integers narrowed for the wire
// and the historical mark.
std::vector<Metric> through_the_wire(const std::vector<Metric>& metrics) {
  Payload payload;
  payload.metrics = metrics;
  return decode(encode(payload)).metrics;
}

// Whole reports are compared with ==, so a field lost or altered on the way fails the test. The
// pass case covers an empty reason list and figures that must come back absent, not as zeros.
TEST(InspectionMetrics, AnInspectionArrivesAsTheStationDecidedIt) {
  for (bool historical : {false, true}) {
    InspectionReport sent = sample_report(7);
    const auto metrics = through_the_wire(inspection_metrics(sent, historical));
    EXPECT_EQ(inspection_of(metrics), sent);
    EXPECT_EQ(is_historical(metrics), historical);
    EXPECT_TRUE(carries_inspection(metrics));
  }
  InspectionReport pass = sample_report(8);
  pass.pass = true;
  pass.reasons.clear();
  pass.edge_angle.reset();
  pass.centre_offset.reset();
  EXPECT_EQ(inspection_of(through_the_wire(inspection_metrics(pass, false))), pass);
  const InspectionReport calibrated = calibrated_report(9);
  EXPECT_EQ(inspection_of(through_the_wire(inspection_metrics(calibrated, false))), calibrated);
}

TEST(InspectionMetrics, TheVerdictAndFrameUseThePlantsNamesAndTypes) {
  const auto metrics = inspection_metrics(sample_report(1), false);
  // Gives a copy and dereferences the search result unchecked, so the name must be present.
  const auto named = [&](std::string_view name) {
    return *std::find_if(metrics.begin(), metrics.end(), [&](const Metric& m) { return m.name == name; });
  };
  EXPECT_EQ(std::get<std::string>(named("Inspection/Verdict").value), "FAIL");
  EXPECT_EQ(named("Inspection/Contact Area").type, DataType::kFloat);
  EXPECT_EQ(std::get<std::string>(named("Inspection/Reference").value), "bracket@3");
  const Metric raw = named("Frame/Raw");
  EXPECT_EQ(raw.type, DataType::kBytes);
  ASSERT_EQ(std::get<Bytes>(raw.value).size(), 160U);
  // Element 159 should hold 159 + 1 = 160, which shows that the frame's far end was kept.
  EXPECT_EQ(std::get<Bytes>(raw.value)[159], (159 + 1) % 256);
  EXPECT_EQ(named("Inspection/Id").timestamp, 1767225600000ULL);
}

// The pad's birth certificate announces every metric its data messages
// carry, with the same type: a consumer that learned the pad from its
// DBIRTH knows what each DDATA holds.
TEST(InspectionMetrics, TheBirthAnnouncesEveryMetricADataMessageCarries) {
  const auto birth = pad_birth_metrics();
  for (const Metric& m : inspection_metrics(calibrated_report(1), false)) {
    const auto it = std::find_if(birth.begin(), birth.end(), [&](const Metric& b) { return b.name == m.name; });
    // ASSERT ends the test when the name is not found, as the lines below dereference the
    // iterator.
    ASSERT_NE(it, birth.end()) << m.name;
    EXPECT_EQ(it->type, m.type) << m.name;
    EXPECT_TRUE(std::holds_alternative<std::monostate>(it->value)) << m.name;
  }
  EXPECT_FALSE(carries_inspection(frame_metrics(RawFrame{}, 5)));
}

Metric& named(std::vector<Metric>& metrics, std::string_view name) {
  return *std::find_if(metrics.begin(), metrics.end(), [&](const Metric& m) { return m.name == name; });
}

// Each case spoils one thing. The indexes follow the order in inspection_metrics: 0 is the id, 2
// the verdict, 4 the contact area and the last one the raw frame, so a new order there breaks
// them. The 65 newlines make 65 empty reasons, one over the limit.
TEST(InspectionMetrics, RefusesAnInspectionItCannotStore) {
  const struct {
    const char* why;
    std::function<void(std::vector<Metric>&)> spoil;
  } cases[] = {
      {"no id", [](auto& m) { m.erase(m.begin()); }},
      {"an empty id", [](auto& m) { m[0].value = std::string(); }},
      {"no time", [](auto& m) { m[0].timestamp.reset(); }},
      {"a verdict of MAYBE", [](auto& m) { m[2].value = std::string("MAYBE"); }},
      {"a missing contact area", [](auto& m) { m[4].value = std::monostate{}; }},
      {"a contact area that is no number", [](auto& m) { m[4].value = std::nanf(""); }},
      {"a contact area below zero", [](auto& m) { m[4].value = -0.1F; }},
      {"a frame of 159 values", [](auto& m) { std::get<Bytes>(m.back().value).pop_back(); }},
      {"65 reasons", [](auto& m) { named(m, "Inspection/Reasons").value = std::string(65, '\n'); }},
      {"161 elements outside", [](auto& m) { named(m, "Inspection/Outside Elements").value = std::uint64_t{161}; }},
      {"a force below zero", [](auto& m) { named(m, "Inspection/Force").value = -1.0F; }},
      {"a peak pressure that is no number", [](auto& m) { named(m, "Inspection/Peak Pressure").value = std::nanf(""); }},
      {"a centre of force below the pad", [](auto& m) { named(m, "Inspection/Centre Of Force Row").value = 16.5F; }},
      {"a centre of force beside it", [](auto& m) { named(m, "Inspection/Centre Of Force Column").value = 0.5F; }},
      {"a centre with one coordinate",
       [](auto& m) { named(m, "Inspection/Centre Of Force Column").value = std::monostate{}; }},
      {"a calibration id of 65 characters", [](auto& m) { named(m, "Inspection/Calibration").value = std::string(65, 'a'); }},
  };
  for (const auto& c : cases) {
    // Built anew so that one case cannot cause the next one's throw. It takes a calibrated report
    // because named needs the force metrics to exist, and they are left out when the report has
    // none.
    auto metrics = inspection_metrics(calibrated_report(1), false);
    c.spoil(metrics);
    EXPECT_THROW(inspection_of(metrics), Error) << c.why;
  }
}

}  // namespace
}  // namespace pelm::sparkplug
