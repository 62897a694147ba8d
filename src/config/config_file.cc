/*
 * Reads lines of key = value and hands each value to the ConfigKey of that name. ConfigReader
 * enforces the size limits, refuses control characters and repeated keys, and strips comments;
 * refusal then looks up the key and offers it the value, as it also does for values from outside a
 * file. The first problem ends the reading with a ConfigError, but values from earlier lines have
 * already been handed to their keys by then.
 */
#include "config/config_file.h"

#include <algorithm>
#include <map>
#include <optional>

#include "common/error.h"
#include "services/file_system.h"

namespace pelm {
namespace {

constexpr std::string_view kBlanks = " \t";

std::string_view trimmed(std::string_view text) {
  const std::size_t first = text.find_first_not_of(kBlanks);
  if (first == std::string_view::npos) return {};
  // A nonblank character exists at this point, so find_last_not_of cannot return npos.
  return text.substr(first, text.find_last_not_of(kBlanks) - first + 1);
}

// The line without its comment: from a # at its start or after a blank.
std::string_view without_comment(std::string_view line) {
  for (std::size_t at = 0; at < line.size(); ++at) {
    // A # inside a word belongs to the value: "a#b" stays whole, while "a #b" leaves "a " to be
    // trimmed.
    if (line[at] == '#' && (at == 0 || line[at - 1] == ' ' || line[at - 1] == '\t')) return line.substr(0, at);
  }
  return line;
}

bool is_control(char c) {
  // Without the cast, bytes from 0x80 up could be negative where char is signed and would pass for
  // controls.
  const auto byte = static_cast<unsigned char>(c);
  return (byte < 0x20 && c != '\t') || byte == 0x7F;
}

std::string key_list(const std::vector<ConfigKey>& keys) {
  std::string list;
  for (const ConfigKey& key : keys) list += (list.empty() ? "" : ", ") + std::string(key.name);
  return list;
}

// The result points into `keys`, so it holds only while that vector is unchanged.
const ConfigKey* find_key(const std::vector<ConfigKey>& keys, std::string_view name) {
  for (const ConfigKey& key : keys) {
    if (key.name == name) return &key;
  }
  return nullptr;
}

// Why `key` refuses `value`, or nothing when it takes it.
std::optional<std::string> refusal(const std::vector<ConfigKey>& keys, std::string_view name,
                                   const std::string& value) {
  const ConfigKey* key = find_key(keys, name);
  if (key == nullptr) {
    return "unknown key '" + shown_plainly(name) + "' (the keys are " + key_list(keys) + ")";
  }
  const bool plain = std::none_of(value.begin(), value.end(), is_control);
  // The order matters: take both checks and keeps the value, so it runs last and is not offered an
  // empty value or one with control characters. When nothing is returned, the value has already
  // been taken.
  if (value.empty() || !plain || !key->take(value)) {
    return std::string(key->name) + " needs " + std::string(key->needs) + ", not '" + shown_plainly(value) + "'";
  }
  return std::nullopt;
}

// The lines of one file, each checked and its value taken in turn.
class ConfigReader {
 public:
  // Only references are kept, so the name and the keys must outlive the reader.
  ConfigReader(const std::string& name, const std::vector<ConfigKey>& keys) : name_(name), keys_(keys) {}

  void read(InputFile& input) {
    std::string line;
    while (!input.at_end()) {
      ++line_number_;
      // Asking for one byte more than the limit tells a line of exactly 1024 bytes from a longer
      // one.
      const bool ended = input.read_piece(line, kLongestConfigLine + 1);
      if (!ended || line.size() > kLongestConfigLine) {
        fail("longer than " + std::to_string(kLongestConfigLine) + " bytes");
      }
      // The extra 1 stands for the line end, so even a file of empty lines reaches the size limit.
      bytes_ += line.size() + 1;
      if (bytes_ > kLargestConfigFile) fail("the file is larger than " + std::to_string(kLargestConfigFile / 1024) + " KiB");
      take(line);
    }
  }

 private:
  void take(std::string_view line) {
    for (const char c : line) {
      // This runs before the comment is removed, so a control character in a comment is refused
      // too.
      if (is_control(c)) fail("a control character (" + std::to_string(static_cast<unsigned char>(c)) + ")");
    }
    const std::string_view said = trimmed(without_comment(line));
    if (said.empty()) return;
    // Only the first = divides the line: "a = b=c" gives the key a the value "b=c".
    const std::size_t equals = said.find('=');
    const std::string_view name = equals == std::string_view::npos ? std::string_view{} : trimmed(said.substr(0, equals));
    // A line without = also ends here, because its name was left empty. As fail does not return,
    // equals is a real position below.
    if (name.empty()) fail("not a line of key = value: '" + shown_plainly(said) + "'");
    const std::string value(trimmed(said.substr(equals + 1)));
    // Repeats are looked for before refusal is called, so a second value never reaches the key.
    if (const auto first = set_on_.find(std::string(name)); first != set_on_.end()) {
      fail(std::string(name) + " is set already on line " + std::to_string(first->second));
    }
    if (const std::optional<std::string> problem = refusal(keys_, name, value)) fail(*problem);
    set_on_[std::string(name)] = line_number_;
  }

  [[noreturn]] void fail(const std::string& problem) const {
    throw ConfigError(name_ + " line " + std::to_string(line_number_) + ": " + problem);
  }

  const std::string& name_;
  const std::vector<ConfigKey>& keys_;
  int line_number_ = 0;
  std::size_t bytes_ = 0;
  std::map<std::string, int> set_on_;
};

}  // namespace

void read_config(InputFile& input, const std::string& name, const std::vector<ConfigKey>& keys) {
  ConfigReader(name, keys).read(input);
}

ConfigFound read_config_file(FileSystem& files, const std::string& path, const std::vector<ConfigKey>& keys,
                             std::string* passed_over) {
  std::unique_ptr<InputFile> input;
  try {
    input = files.open_for_reading(path);
  } catch (const Error& error) {
    if (error.code() == kFileNotFound) return ConfigFound::kNotThere;
    // Only a missing or forbidden file lets the caller go on; any other failure to open is an
    // error.
    if (error.code() != kPermissionDenied) throw ConfigError(naming(path, error.message()));
    if (passed_over != nullptr) *passed_over = naming(path, error.what()) + "; passed over";
    return ConfigFound::kNotReadable;
  }
  try {
    read_config(*input, path, keys);
    return ConfigFound::kRead;
  } catch (const Error& error) {
    throw ConfigError(naming(path, error.message()));
  }
}

void take_config_value(const std::vector<ConfigKey>& keys, std::string_view key, const std::string& value,
                       const std::string& origin) {
  if (const std::optional<std::string> problem = refusal(keys, key, value)) throw ConfigError(origin + ": " + *problem);
}

std::string shown_plainly(std::string_view text) {
  std::string shown;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    shown += byte >= 0x20 && byte < 0x7F ? c : '?';
  }
  return shown;
}

}  // namespace pelm
