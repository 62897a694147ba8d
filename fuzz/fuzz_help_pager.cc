// The help pager on any help file: every page it shows, at every key wait,
// is the page the paging rules give, however long the lines and wherever
// the reads' blocks and pieces fall.
//
// Rules of the model: the file's lines (see model_lines), 21 to a page; a
// page is cleared, each of its lines is printed whole and ended, then a
// blank line and the prompt, "press any key to cont" after a full page,
// "press any key to return to menu" after the page that finds the end (an
// empty one when the file ends with a full page). The pager reads and
// prints a long line in pieces; the model prints it at once.
//
// Input: see file_input (a block size byte, then the file).

#include <cstdint>
#include <string>
#include <vector>

#include "fakes/scripted_console_device.h"
#include "fuzz_input.h"
#include "help/pager.h"
#include "screen/console.h"
#include "support/test_program.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "help pager";
constexpr std::size_t kLinesPerPage = 21;

std::vector<TextGrid> model_pages(const std::string& content) {
  const std::vector<std::string> lines = fuzz::model_lines(content);
  std::vector<TextGrid> pages;
  Screen screen;
  ScriptedConsoleDevice device;
  Console console(screen, device);
  for (std::size_t first = 0;; first += kLinesPerPage) {
    console.clear();
    const std::size_t end = std::min(first + kLinesPerPage, lines.size());
    for (std::size_t n = first; n < end; ++n) {
      console.print(lines[n]);
      console.end_line();
    }
    const bool last = end - first < kLinesPerPage;
    console.end_line();
    console.print(last ? "press any key to return to menu" : "press any key to cont");
    console.end_line();
    pages.push_back(screen.page());
    if (last) return pages;
  }
}

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  const fuzz::FileInput input = fuzz::file_input(data, size);
  const std::vector<TextGrid> expected = model_pages(input.content);

  TestProgram t;
  t.files.block_size = input.block_size;
  t.files.files["pelminfo.doc"] = input.content;
  t.keys.type(std::string(expected.size(), ' '));
  show_help(t.program.console, t.program.files, t.program.trap);

  fuzz::require(t.trap.reports() == 0, kTarget, "a report");
  fuzz::require(t.keys.keys_left() == 0, kTarget, "fewer pages than the rules give");
  fuzz::require(t.keys.pages_at_waits.size() == expected.size(), kTarget, "more pages than the rules give");
  for (std::size_t i = 0; i < expected.size(); ++i) {
    fuzz::require(t.keys.pages_at_waits[i] == expected[i], kTarget, "a page unlike the rules' page");
  }
  return 0;
}
