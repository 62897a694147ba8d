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

// Reads the file at `path` through `files` where there is one; false where
// there is none. A file that is there and cannot be read (no regular file,
// no permission) is a ConfigError as a wrong line is.
bool read_config_file(FileSystem& files, const std::string& path, const std::vector<ConfigKey>& keys);

// One value from elsewhere, as the environment variable `origin` gives it,
// checked as a file's would be. Raises ConfigError.
void take_config_value(const std::vector<ConfigKey>& keys, std::string_view key, const std::string& value,
                       const std::string& origin);

// Outside text as an error may show it: printable ASCII as it is, every
// other byte as '?'.
std::string shown_plainly(std::string_view text);

}  // namespace pelm
