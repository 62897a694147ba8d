#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelm {

// Where the configuration lies, as the environment says: each empty where
// its variable is unset.
struct ConfigPlaces {
  std::string xdg_config_home;  // $XDG_CONFIG_HOME
  std::string home;             // $HOME
};

inline constexpr std::string_view kSystemConfigFile = "/etc/pelm.conf";

// The files read, in the order they are read, each over the one before:
// the system's, then the user's ($XDG_CONFIG_HOME/pelm/pelm.conf, or where
// that variable is unset or no absolute path, ~/.config/pelm/pelm.conf;
// none without a home).
std::vector<std::string> config_files(const ConfigPlaces& places);

}  // namespace pelm
