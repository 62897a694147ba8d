#include "terminal/setup.h"

#include <langinfo.h>
#include <unistd.h>

#include <cctype>
#include <chrono>
#include <clocale>
#include <cstdlib>
#include <string>
#include <string_view>

#include "terminal/check.h"
#include "terminal/query.h"

namespace pelm {
namespace {

// How long a terminal may take to say what it can do, at start.
constexpr std::chrono::milliseconds kQueryLimit{200};

// Whether the environment asks for UTF-8 characters, whether or not this
// system has its locale installed.
bool environment_names_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0') continue;
    std::string text(value);
    for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text.find("utf-8") != std::string::npos || text.find("utf8") != std::string::npos;
  }
  return false;
}

}  // namespace

bool use_locale_characters() {
  if (std::setlocale(LC_CTYPE, "") == nullptr && environment_names_utf8()) std::setlocale(LC_CTYPE, "C.UTF-8");
  return std::string_view(nl_langinfo(CODESET)) == "UTF-8";
}

// A description with 256 colours and a palette to set needs no question.
TypeToDrive type_to_drive(SignalWatch& signals) {
  const char* term = std::getenv("TERM");
  if (term == nullptr || !std::string_view(term).starts_with("xterm")) return {};
  const std::optional<TerminalEntry> entry = terminal_entry(term);
  if (!entry || (entry->colors >= 256 && entry->can_change_colors)) return {};
  ColourQuery query = ask_terminal_colors(signals, STDIN_FILENO, STDOUT_FILENO, kQueryLimit);
  TypeToDrive drive;
  drive.typed = std::move(query.received);
  drive.answers_late = query.asked && !query.answers.complete;
  if (query.answers.colors && *query.answers.colors > entry->colors) {
    drive.type = richer_type(term, *query.answers.colors);
  } else if (query.answers.palette && !entry->can_change_colors) {
    drive.type = type_with_palette(term);
  }
  return drive;
}

}  // namespace pelm
