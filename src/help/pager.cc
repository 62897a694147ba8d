#include "help/pager.h"

#include <memory>
#include <string>
#include <string_view>

#include "common/error.h"
#include "common/step_runner.h"
#include "common/steps.h"
#include "screen/console.h"
#include "services/file_system.h"
#include "screen/key_wait.h"

namespace pelm {
namespace {

constexpr std::string_view kWhereHelpIs = "Start pelm in the folder that holds pelminfo.doc, or copy it there";

// A long line is read and shown a piece at a time, so that no line of the
// file is ever held whole; printed one after the other, the pieces wrap and
// scroll as the whole line would.
constexpr std::size_t kPieceBytes = 4096;

enum class Page { kFull, kLastOne, kReadFailed };
enum class Line { kShown, kNone, kReadFailed };

// 2900, 2910 for one line: the end-of-file test runs with the read of its
// first piece, and every piece is read as step 2910.
Line show_line(Console& console, StepRunner& trap, InputFile& file, std::string& piece) {
  bool first = true, ended = false, none = false;
  while (!ended) {
    const StepResult read = trap.run(step::kReadHelpLine, [&] {
      if (first && file.at_end()) {
        none = true;
        return;
      }
      ended = file.read_piece(piece, kPieceBytes);
    });
    if (read != StepResult::kDone) return Line::kReadFailed;
    if (none) return Line::kNone;
    first = false;
    console.print(piece);
  }
  console.end_line();
  return Line::kShown;
}

// 2880 to 2940: one page of up to 21 lines. A failure of the end-of-file
// test or of a read ends the paging.
Page show_page(Console& console, StepRunner& trap, InputFile& file) {
  console.clear();
  std::string piece;
  for (int lines = 0; lines < kHelpLinesPerPage; ++lines) {
    switch (show_line(console, trap, file, piece)) {
      case Line::kShown:
        break;
      case Line::kNone:
        return Page::kLastOne;
      case Line::kReadFailed:
        return Page::kReadFailed;
    }
  }
  return Page::kFull;
}

}  // namespace

std::unique_ptr<InputFile> open_help_file(FileSystem& files) {
  std::string looked_here = kHelpFile;
  try {
    return files.open_for_reading(kHelpFile);
  } catch (const Error& here) {
    // Only a help file that is not there sends the reader to the installed
    // one; one that is there but cannot be read is reported as it is.
    if (here.code() != kFileNotFound) throw;
    if (!here.detail().subject.empty()) looked_here = here.detail().subject;
  }
  try {
    return files.open_for_reading(installed_help_file());
  } catch (const Error& installed) {
    if (installed.code() != kFileNotFound) throw;
  }
  // Both places the file was looked for are named.
  throw Error(kFileNotFound, ErrorDetail{"cannot open", looked_here, ErrorDetail::Subject::kFile,
                                         "neither in the current folder nor installed as " + installed_help_file(), {}});
}

void show_help(Console& console, FileSystem& files, StepRunner& trap) {
  std::unique_ptr<InputFile> file;
  // 2860: without the file there is nothing to page; the report stays on
  // screen above the prompt.
  const StepResult opened = trap.run(step::kOpenHelp, [&] {
    with_advice(kWhereHelpIs, [&] { file = open_help_file(files); });
  });
  if (opened != StepResult::kDone || !file) {
    prompt_and_wait(console, "press any key to return to menu");
    return;
  }
  for (;;) {
    const Page page = show_page(console, trap, *file);
    if (page == Page::kReadFailed) {
      prompt_and_wait(console, "press any key to return to menu");
      break;
    }
    console.end_line();
    if (page == Page::kLastOne) {
      prompt_and_wait(console, "press any key to return to menu");
      break;
    }
    prompt_and_wait(console, "press any key to cont");  // 2960, 2970
  }
  file.reset();  // 3010
}

}  // namespace pelm
