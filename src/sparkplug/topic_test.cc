/*
 * Checks topic names in both directions: a table of topics is written and read back, a list of
 * malformed names has to parse to nothing, and bad ids have to throw when a name or a filter is
 * built from them.
 */
#include "sparkplug/topic.h"

#include <gtest/gtest.h>

#include <string>

#include "common/error.h"

namespace pelm::sparkplug {
namespace {

TEST(SparkplugTopic, NamesAndReadsBackEveryMessageOfAStation) {
  const struct {
    Topic topic;
    const char* name;
  } cases[] = {
      {{"pelm", MessageType::kNBirth, "line-3", ""}, "spBv1.0/pelm/NBIRTH/line-3"},
      {{"pelm", MessageType::kNDeath, "line-3", ""}, "spBv1.0/pelm/NDEATH/line-3"},
      {{"plant A", MessageType::kDBirth, "line-3", "pad"}, "spBv1.0/plant A/DBIRTH/line-3/pad"},
      {{"pelm", MessageType::kDData, "line-3", "pad"}, "spBv1.0/pelm/DDATA/line-3/pad"},
      {{"pelm", MessageType::kDDeath, "line-3", "pad"}, "spBv1.0/pelm/DDEATH/line-3/pad"},
      {{"pelm", MessageType::kNCmd, "line-3", ""}, "spBv1.0/pelm/NCMD/line-3"},
  };
  // The one literal serves both ways, so an error made alike in writing and reading would still
  // show.
  for (const auto& c : cases) {
    EXPECT_EQ(topic_name(c.topic), c.name);
    EXPECT_EQ(parse_topic(c.name), c.topic) << c.name;
  }
  EXPECT_EQ(group_filter("pelm"), "spBv1.0/pelm/#");
}

TEST(SparkplugTopic, IgnoresTopicsThatAreNotAStationsMessage) {
  // These cover a device message without its device, a node message with one, an unknown type,
  // another namespace, six levels, empty ids and an escape character inside an id.
  for (const char* name : {"spBv1.0/pelm/DDATA/line-3", "spBv1.0/pelm/NBIRTH/line-3/pad", "spBv1.0/pelm/STATE/x",
                           "spAv1.0/pelm/NBIRTH/x", "spBv1.0/pelm/DDATA/a/b/c", "spBv1.0//NBIRTH/x",
                           "spBv1.0/pelm/NBIRTH/", "spBv1.0/pelm/NBIRTH/a\x1b[2J", "", "spBv1.0"}) {
    EXPECT_FALSE(parse_topic(name).has_value()) << name;
  }
}

TEST(SparkplugTopic, RefusesAnIdThatWouldBreakTheTopic) {
  // The last id is one byte over the limit of 128.
  const std::string ids[] = {"", "a/b", "a+", "#", "tab\there", std::string(129, 'x')};
  for (const std::string& id : ids) {
    // The id stands as the edge node here and as the group in the next check, so both places are
    // covered.
    EXPECT_THROW(topic_name({"pelm", MessageType::kNBirth, id, ""}), Error) << id;
    EXPECT_THROW(group_filter(id), Error) << id;
  }
  EXPECT_THROW(topic_name({"pelm", MessageType::kDData, "line-3", ""}), Error);
}

}  // namespace
}  // namespace pelm::sparkplug
