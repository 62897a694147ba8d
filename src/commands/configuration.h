#pragma once

#include <string>
#include <vector>

#include "config/config_file.h"
#include "config/config_places.h"
#include "control/options.h"

namespace pelm {

class FileSystem;

// The keys of pelm.conf, each a row: its name, what it takes and where in
// the run's defaults it goes. A later feature's key is one more row.
std::vector<ConfigKey> option_keys(Options& into);

// A name as the plant sees it (a station's, a pad's): a Sparkplug id, and
// up to 64 printable characters without spaces as the station's history
// keeps it.
bool is_plant_name(const std::string& value);

// Where a run's defaults come from besides the program itself.
struct ConfigSources {
  ConfigPlaces places;
  std::string pelm_port;  // $PELM_PORT; empty where unset
};

// The defaults the command line starts from: the program's own, each
// configuration file of config_files() over them in turn (the user's over
// the system's), and PELM_PORT over those; and a note for each file passed
// over because it may not be read. Raises ConfigError.
struct Configured {
  Options options;
  std::vector<std::string> notes;
};
Configured configured_options(FileSystem& files, const ConfigSources& sources);

}  // namespace pelm
