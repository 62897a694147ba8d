#pragma once

#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pelm {

class FileSystem;
class InputFile;

// A configuration file holds lines of `key = value`. Blanks around the key
// and the value do not count; a line that is blank, or whose first other
// character is #, says nothing, and a # after a blank ends the line's
// value. Lines end at LF or CR LF. Each key is set once a file.

// One key a configuration may set: its name, what its value must be (for
// the error that names a wrong one), and `take`, which checks a value and
// keeps it, false for one it refuses. A later feature adds its keys as
// rows of its own.
struct ConfigKey {
  std::string_view name;
  std::string_view needs;  // as in "timeout needs a number of seconds, 0 or more"
  std::function<bool(const std::string& value)> take;
};

// A configuration that cannot be used, in words that name the file (or the
// variable) and the line, as in "/etc/pelm.conf line 3: unknown key 'prot'".
struct ConfigError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// The bounds of what is read: a configuration is a few short lines.
inline constexpr std::size_t kLongestConfigLine = 1024;
inline constexpr std::size_t kLargestConfigFile = 64 * 1024;

// Reads the configuration `name` (as the errors name it) from `input`,
// giving each value to its key. Raises ConfigError.
void read_config(InputFile& input, const std::string& name, const std::vector<ConfigKey>& keys);

// What became of a configuration file.
enum class ConfigFound {
  kRead,
  kNotThere,
  // It, or a folder on its way, may not be read (a $HOME of another user):
  // passed over, for the caller to say so.
  kNotReadable,
};

// Reads the file at `path` through `files` where there is one. `passed_over`
// gets the words of why a file that may not be read was passed over. One
// that cannot be read otherwise (no regular file, a failed read) is a
// ConfigError as a wrong line is.
ConfigFound read_config_file(FileSystem& files, const std::string& path, const std::vector<ConfigKey>& keys,
                             std::string* passed_over = nullptr);

// One value from elsewhere, as the environment variable `origin` gives it,
// checked as a file's would be. Raises ConfigError.
void take_config_value(const std::vector<ConfigKey>& keys, std::string_view key, const std::string& value,
                       const std::string& origin);

// Outside text as an error may show it: printable ASCII as it is, every
// other byte as '?'.
std::string shown_plainly(std::string_view text);

}  // namespace pelm
