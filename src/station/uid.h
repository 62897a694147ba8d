#pragma once

#include <cstdint>
#include <random>
#include <string>

namespace pelm::station {

// Inspection uids in the form of a random UUID (version 4): 36 characters,
// 122 random bits, so stations that never talk to each other still never
// make the same one.
class UidMaker {
 public:
  UidMaker();                                   // seeded from the system's entropy
  explicit UidMaker(std::uint64_t seed) : random_(seed) {}  // the same uids again, for tests
  std::string next();

 private:
  std::mt19937_64 random_;
};

bool is_uid(const std::string& text);

}  // namespace pelm::station
