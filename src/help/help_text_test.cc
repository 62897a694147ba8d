// The help file as shipped: plain ASCII lines ended by CR LF, laid out for
// the pager's pages, with an error table that matches the program's codes.
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

#include "common/error.h"
#include "help/pager.h"

namespace pelm {
namespace {

std::string source_file(const std::string& name) {
  std::ifstream in(std::string(PELM_SOURCE_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::string> help_lines() {
  const std::string text = source_file("pelminfo.doc");
  std::vector<std::string> lines;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = text.find("\r\n", at);
    if (end == std::string::npos) {
      ADD_FAILURE() << "the last line has no CR LF: " << text.substr(at);
      break;
    }
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

const std::regex kSectionHeading(R"(\d+\. [A-Z][A-Z ,'-]*)");
const std::regex kContentsEntry(R"(  (\d+\. .*))");

TEST(HelpText, PlainAsciiLinesThatFitARow) {
  const std::vector<std::string> lines = help_lines();
  ASSERT_FALSE(lines.empty());
  for (std::size_t n = 0; n < lines.size(); ++n) {
    EXPECT_LE(lines[n].size(), 79U) << "line " << n + 1;
    for (char c : lines[n]) EXPECT_TRUE(c >= 32 && c <= 126) << "line " << n + 1 << ": byte " << int(c);
  }
}

// A heading always has text after it on its own page: none is left alone
// at the foot of a page, the text it heads on the next.
TEST(HelpText, NoHeadingIsLeftAloneAtTheFootOfAPage) {
  const std::vector<std::string> lines = help_lines();
  std::vector<std::string> headings;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const bool heading = std::regex_match(lines[n], kSectionHeading) || lines[n] == "Contents" ||
                         lines[n] == "Code  Meaning" || lines[n] == "Steps that fail most often";
    if (!heading) continue;
    if (std::regex_match(lines[n], kSectionHeading)) headings.push_back(lines[n]);
    std::size_t next = n + 1;
    while (next < lines.size() && lines[next].empty()) ++next;
    ASSERT_LT(next, lines.size()) << lines[n];
    EXPECT_EQ(next / kHelpLinesPerPage, n / kHelpLinesPerPage)
        << "\"" << lines[n] << "\" ends page " << n / kHelpLinesPerPage + 1;
  }
  // The contents name every section, in order.
  std::vector<std::string> contents;
  for (const std::string& line : lines) {
    std::smatch entry;
    if (std::regex_match(line, entry, kContentsEntry)) {
      std::string title = entry[1];
      for (char& c : title) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      contents.push_back(title);
    }
  }
  EXPECT_EQ(contents, headings);
}

// Both error tables name every code as the program's own words do.
TEST(HelpText, ErrorTablesNameEveryCode) {
  const std::string help = source_file("pelminfo.doc");
  const std::string readme = source_file("README.md");
  for (int code : {5, 6, 24, 52, 53, 57, 61, 62, 68, 70, 75}) {
    const std::string meaning(error_meaning(code));
    std::string number = std::to_string(code);
    const std::string help_row = std::string(3 - number.size(), ' ') + number + "   " + meaning;
    EXPECT_NE(help.find("\r\n" + help_row), std::string::npos) << help_row;
    EXPECT_NE(readme.find("| " + number + " | " + meaning), std::string::npos) << number;
  }
}

}  // namespace
}  // namespace pelm
