#include "config/config_places.h"

#include <gtest/gtest.h>

namespace pelm {
namespace {

TEST(ConfigPlaces, TheSystemsFileThenTheUsersOverIt) {
  const struct {
    ConfigPlaces places;
    std::vector<std::string> files;
  } cases[] = {
      {{"/home/ann/.cfg", "/home/ann"}, {"/etc/pelm.conf", "/home/ann/.cfg/pelm/pelm.conf"}},
      {{"", "/home/ann"}, {"/etc/pelm.conf", "/home/ann/.config/pelm/pelm.conf"}},
      // A relative XDG_CONFIG_HOME counts as unset, so that the folder a run
      // starts in never decides.
      {{"cfg", "/home/ann"}, {"/etc/pelm.conf", "/home/ann/.config/pelm/pelm.conf"}},
      {{"", ""}, {"/etc/pelm.conf"}},
  };
  for (const auto& c : cases) EXPECT_EQ(config_files(c.places), c.files) << c.places.xdg_config_home;
}

}  // namespace
}  // namespace pelm
