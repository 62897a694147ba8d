// The configuration reader on any file: it takes exactly the values the
// rules say, and stops with the words the rules give at the line they name.
//
// Rules of the model, on the file's lines (see model_lines), in turn: a line
// of more than kLongestConfigLine bytes is an error; so is the line at
// which the lines with one byte for each line end pass kLargestConfigFile;
// so is a control character (below 0x20 but tab, or 0x7F); the line loses
// what follows a # at its start or after a blank, then its blanks at both
// ends; an empty line says nothing; else the key is what lies before the
// first = (blanks trimmed; none, or no =, is an error), the value what lies
// after; a key set before in the file, an unknown key and a value its key
// refuses are errors. Keys of the harness: "name" takes any value, "count"
// one of digits only, "flag" only yes or no. Every value is taken in file
// order until the first error.
//
// Input: see file_input (a block size byte, then the file).

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "fakes/fake_file_system.h"
#include "fuzz_input.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "config file";
constexpr const char* kName = "/pelm.conf";

using Values = std::vector<std::pair<std::string, std::string>>;

bool accepts(const std::string& key, const std::string& value) {
  if (value.empty()) return false;
  if (key == "count") return value.find_first_not_of("0123456789") == std::string::npos;
  if (key == "flag") return value == "yes" || value == "no";
  return true;
}

std::vector<ConfigKey> harness_keys(Values& taken) {
  std::vector<ConfigKey> keys;
  for (const char* name : {"name", "count", "flag"}) {
    keys.push_back({name, "what the harness takes", [&taken, name](const std::string& value) {
                      if (!accepts(name, value)) return false;
                      taken.emplace_back(name, value);
                      return true;
                    }});
  }
  return keys;
}

struct Expected {
  Values values;
  std::optional<std::string> error;
};

std::string trim(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

Expected model(const std::string& content) {
  Expected expected;
  std::map<std::string, std::size_t> seen;
  std::size_t bytes = 0;
  const std::vector<std::string> lines = fuzz::model_lines(content);
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string at = std::string(kName) + " line " + std::to_string(n + 1) + ": ";
    std::string line = lines[n];
    if (line.size() > kLongestConfigLine) {
      expected.error = at + "longer than 1024 bytes";
      return expected;
    }
    bytes += line.size() + 1;
    if (bytes > kLargestConfigFile) {
      expected.error = at + "the file is larger than 64 KiB";
      return expected;
    }
    for (const char c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
        expected.error = at + "a control character (" + std::to_string(byte) + ")";
        return expected;
      }
    }
    for (std::size_t i = 0; i < line.size(); ++i) {
      if (line[i] == '#' && (i == 0 || line[i - 1] == ' ' || line[i - 1] == '\t')) {
        line.resize(i);
        break;
      }
    }
    line = trim(line);
    if (line.empty()) continue;
    const std::size_t equals = line.find('=');
    const std::string key = equals == std::string::npos ? "" : trim(line.substr(0, equals));
    if (key.empty()) {
      expected.error = at + "not a line of key = value: '" + shown_plainly(line) + "'";
      return expected;
    }
    const std::string value = trim(line.substr(equals + 1));
    if (seen.contains(key)) {
      expected.error = at + key + " is set already on line " + std::to_string(seen[key]);
      return expected;
    }
    if (key != "name" && key != "count" && key != "flag") {
      expected.error = at + "unknown key '" + shown_plainly(key) + "' (the keys are name, count, flag)";
      return expected;
    }
    if (!accepts(key, value)) {
      expected.error = at + key + " needs what the harness takes, not '" + shown_plainly(value) + "'";
      return expected;
    }
    seen[key] = n + 1;
    expected.values.emplace_back(key, value);
  }
  return expected;
}

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  const fuzz::FileInput input = fuzz::file_input(data, size);
  FakeFileSystem files;
  files.block_size = input.block_size;
  files.files[kName] = input.content;
  Values taken;
  std::optional<std::string> error;
  try {
    fuzz::require(read_config_file(files, kName, harness_keys(taken)) == ConfigFound::kRead, kTarget,
                  "the file was not read");
  } catch (const ConfigError& problem) {
    error = problem.what();
  }
  const Expected expected = model(input.content);
  fuzz::require(error == expected.error, kTarget, "the error against the rules");
  fuzz::require(taken == expected.values, kTarget, "the values taken against the rules");
  return 0;
}
