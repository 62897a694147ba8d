/*
 * Builds topic names from their parts and reads them back, with one table giving the word for a
 * message type and the type for a word. Both directions share valid_id and is_device_message, so
 * they agree on which ids may appear and on when a device level belongs. They differ in how they
 * fail: building throws an Error, parsing returns nothing.
 */
#include "sparkplug/topic.h"

#include <array>
#include <utility>
#include <vector>

#include "common/error.h"

namespace pelm::sparkplug {
namespace {

constexpr std::array<std::pair<MessageType, std::string_view>, 8> kTypeNames{{
    {MessageType::kNBirth, "NBIRTH"},
    {MessageType::kNDeath, "NDEATH"},
    {MessageType::kNData, "NDATA"},
    {MessageType::kNCmd, "NCMD"},
    {MessageType::kDBirth, "DBIRTH"},
    {MessageType::kDDeath, "DDEATH"},
    {MessageType::kDData, "DDATA"},
    {MessageType::kDCmd, "DCMD"},
}};

constexpr std::size_t kMaxIdBytes = 128;

// The view points into the constant table, so it stays valid; a value outside the table gives an
// empty word.
std::string_view type_name(MessageType type) {
  for (const auto& [t, name] : kTypeNames) {
    if (t == type) return name;
  }
  return "";
}

std::optional<MessageType> type_named(std::string_view name) {
  for (const auto& [t, n] : kTypeNames) {
    if (n == name) return t;
  }
  return std::nullopt;
}

// The parts are views into the caller's text and must not outlive it. An empty name gives one
// empty part, and a trailing slash gives an empty last part, which valid_id later refuses.
std::vector<std::string_view> levels(std::string_view name) {
  std::vector<std::string_view> parts;
  // Stops at six parts, enough to tell a name of five levels from a longer one without splitting
  // all of it: "a/b/c/d/e/f/g" gives a to f.
  while (parts.size() <= 5) {
    const auto slash = name.find('/');
    parts.push_back(name.substr(0, slash));
    if (slash == std::string_view::npos) break;
    name.remove_prefix(slash + 1);
  }
  return parts;
}

void require_id(std::string_view id, std::string_view what) {
  if (valid_id(id)) return;
  ErrorDetail detail;
  detail.what = "cannot use " + std::string(what) + " \"" + std::string(id) + "\" in a topic";
  detail.advice = "Give a name of 1 to 128 characters without /, + or #";
  throw Error(kIllegalFunctionCall, detail);
}

}  // namespace

bool is_device_message(MessageType type) {
  return type == MessageType::kDBirth || type == MessageType::kDDeath || type == MessageType::kDData ||
         type == MessageType::kDCmd;
}

bool valid_id(std::string_view id) {
  if (id.empty() || id.size() > kMaxIdBytes) return false;
  for (const char c : id) {
    // Where char is signed, the bytes of a UTF-8 letter are negative and would count as below
    // 0x20; the cast lets them through.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '/' || c == '+' || c == '#' || byte < 0x20 || byte == 0x7F) return false;
  }
  return true;
}

std::string topic_name(const Topic& topic) {
  require_id(topic.group, "group");
  require_id(topic.edge_node, "station name");
  std::string name = std::string(kNamespace) + "/" + topic.group + "/" + std::string(type_name(topic.type)) + "/" +
                     topic.edge_node;
  // A device set on a node's message is neither checked nor written, so it does not come back from
  // parse_topic.
  if (is_device_message(topic.type)) {
    require_id(topic.device, "device");
    name += "/" + topic.device;
  }
  return name;
}

std::string group_filter(std::string_view group) {
  // Without this check a group of "+" would give a filter that matches other groups too.
  require_id(group, "group");
  return std::string(kNamespace) + "/" + std::string(group) + "/#";
}

std::optional<Topic> parse_topic(std::string_view name) {
  const std::vector<std::string_view> parts = levels(name);
  // The size test must come first, since the code below reads parts[0] to parts[3] without looking
  // again.
  if (parts.size() < 4 || parts.size() > 5 || parts[0] != kNamespace) return std::nullopt;
  const auto type = type_named(parts[2]);
  // The type fixes the number of levels: DDATA with four and NBIRTH with five are both refused.
  if (!type || is_device_message(*type) != (parts.size() == 5)) return std::nullopt;
  Topic topic{std::string(parts[1]), *type, std::string(parts[3]), parts.size() == 5 ? std::string(parts[4]) : ""};
  if (!valid_id(topic.group) || !valid_id(topic.edge_node)) return std::nullopt;
  if (is_device_message(*type) && !valid_id(topic.device)) return std::nullopt;
  return topic;
}

}  // namespace pelm::sparkplug
