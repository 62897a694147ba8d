#include "common/log_fields.h"

#include "common/outside_text.h"

namespace pelm {

// A value comes from anywhere (a device name given on the command line, a
// system's reason): its other controls are spelt out, as on a terminal.
std::string log_field(std::string_view key, std::string_view value) {
  const bool quoted = value.empty() || value.find_first_of(" \"\\=\n\r") != std::string_view::npos ||
                      escape_controls(value) != value;
  std::string field = " " + std::string(key) + "=";
  if (!quoted) return field + std::string(value);
  std::string inside;
  for (char c : value) {
    if (c == '"' || c == '\\') inside += '\\';
    // A line of the log stays one line whatever a reason holds.
    inside += (c == '\n' || c == '\r') ? ' ' : c;
  }
  return field + '"' + escape_controls(inside) + '"';
}

std::string error_event(std::string_view event, const Error& error) {
  const ErrorDetail& detail = error.detail();
  std::string line(event);
  line += log_field("code", std::to_string(error.code()));
  line += log_field("step", std::to_string(error.step()));
  if (detail.subject_kind == ErrorDetail::Subject::kDevice) line += log_field("device", detail.subject);
  if (detail.subject_kind == ErrorDetail::Subject::kFile) line += log_field("file", detail.subject);
  if (!detail.what.empty()) line += log_field("what", detail.what);
  line += log_field("reason", detail.reason.empty() ? error_meaning(error.code()) : std::string_view(detail.reason));
  return line;
}

}  // namespace pelm
