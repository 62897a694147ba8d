#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pelm::sparkplug {

enum class MessageType { kNBirth, kNDeath, kNData, kNCmd, kDBirth, kDDeath, kDData, kDCmd };

// spBv1.0/GROUP/TYPE/EDGE[/DEVICE]: a node's messages have no device, a
// device's always have one.
struct Topic {
  std::string group;
  MessageType type = MessageType::kNBirth;
  std::string edge_node;
  std::string device;
  bool operator==(const Topic&) const = default;
};

inline constexpr std::string_view kNamespace = "spBv1.0";

bool is_device_message(MessageType type);
// A group, node or device id: not empty, at most 128 bytes, none of the
// characters that separate or match topic levels (/ + #), no control
// characters.
bool valid_id(std::string_view id);

// Throws an Error (illegal function call) for an id that is not valid or a
// device missing where the type needs one.
std::string topic_name(const Topic& topic);
// Every message of the group: what a collector subscribes to.
std::string group_filter(std::string_view group);
// Empty for a topic that is not one of the group's Sparkplug B messages.
std::optional<Topic> parse_topic(std::string_view name);

}  // namespace pelm::sparkplug
