#include "config/config_places.h"

namespace pelm {

std::vector<std::string> config_files(const ConfigPlaces& places) {
  std::vector<std::string> files = {std::string(kSystemConfigFile)};
  // A relative $XDG_CONFIG_HOME is to be ignored, as the base directory
  // rules say, so that the working folder never decides.
  if (places.xdg_config_home.starts_with('/')) {
    files.push_back(places.xdg_config_home + "/pelm/pelm.conf");
  } else if (places.home.starts_with('/')) {
    files.push_back(places.home + "/.config/pelm/pelm.conf");
  }
  return files;
}

}  // namespace pelm
