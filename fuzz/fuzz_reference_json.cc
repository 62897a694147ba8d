// A reference file read back, whatever its bytes: either a reference whose
// limits hold and which writes out and reads back as itself, or a
// ReferenceError; nothing else may leave the reader (no exception of the
// JSON library, no crash).

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string_view>

#include "station/reference_json.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  try {
    const pelm::station::Reference reference = pelm::station::reference_from_json(text);
    pelm::station::check_limits(reference.limits);
    if (!pelm::station::is_reference_name(reference.name)) {
      std::fprintf(stderr, "a reference of no valid name was read\n");
      std::abort();
    }
    if (pelm::station::reference_from_json(pelm::station::reference_json(reference)) != reference) {
      std::fprintf(stderr, "a reference read did not read back as itself\n");
      std::abort();
    }
  } catch (const pelm::station::ReferenceError&) {
  } catch (const std::exception& e) {
    std::fprintf(stderr, "the reader let out another error: %s\n", e.what());
    std::abort();
  }
  return 0;
}
