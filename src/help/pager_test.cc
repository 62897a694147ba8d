/*
 * Runs the help pager on a TestProgram with files held in memory and typed keys, and checks the
 * screen as it stood at each key wait. Most tests put a help file in place, type the keys, call
 * show_help and compare rows. BrokenFiles stands in as the file system where a read has to fail
 * midway, and the last test calls open_help_file directly to see its errors.
 */
#include "help/pager.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "common/error.h"
#include "fakes/fake_file_system.h"
#include "support/test_program.h"
#include "support/test_support.h"

namespace pelm {
namespace {

// The pager writes these prompts out itself, so a change of wording there has to be made here too.
constexpr const char* kCont = "press any key to cont";
constexpr const char* kBack = "press any key to return to menu";

std::string numbered_lines(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

// The rows of a page down to its last non-blank one.
std::vector<std::string> rows_of(const TextGrid& page) {
  std::vector<std::string> rows;
  for (int row = 1; row <= kTextRows; ++row) rows.push_back(row_text(page, row));
  while (!rows.empty() && rows.back().empty()) rows.pop_back();
  // Only blank rows at the foot are dropped. Those above a prompt stay, which is why the expected
  // pages list an empty string there.
  return rows;
}

std::vector<std::string> lines_then(int first, int last, std::vector<std::string> tail) {
  std::vector<std::string> rows;
  for (int i = first; i <= last; ++i) rows.push_back("line " + std::to_string(i));
  rows.insert(rows.end(), tail.begin(), tail.end());
  return rows;
}

struct PagingCase {
  const char* name;
  std::string file;
  std::vector<std::vector<std::string>> pages;  // as shown at each key wait
};

TEST(HelpPager, PagesTwentyOneLinesAtATime) {
  const std::string long_line(200, 'x');
  // The blank row before each prompt comes from the line show_help ends after a page. A page is
  // full after its 21st line, before the end of the file is tested again, so a file of exactly 21
  // lines gets a second page with the prompt alone. The line of 200 characters fills rows of 80,
  // 80 and 40 but counts as one line.
  const std::vector<PagingCase> cases = {
      {"empty file", "", {{"", kBack}}},
      {"one line", "only\r\n", {{"only", "", kBack}}},
      {"21 lines", numbered_lines(21), {lines_then(1, 21, {"", kCont}), {"", kBack}}},
      {"22 lines", numbered_lines(22), {lines_then(1, 21, {"", kCont}), lines_then(22, 22, {"", kBack})}},
      {"43 lines", numbered_lines(43),
       {lines_then(1, 21, {"", kCont}), lines_then(22, 42, {"", kCont}), lines_then(43, 43, {"", kBack})}},
      {"last line without its line end", "a\r\nb", {{"a", "b", "", kBack}}},
      {"a line longer than a row", long_line + "\r\nnext\r\n",
       {{std::string(80, 'x'), std::string(80, 'x'), std::string(40, 'x'), "next", "", kBack}}},
  };
  for (const PagingCase& c : cases) {
    SCOPED_TRACE(c.name);
    TestProgram t;
    t.files.files["pelminfo.doc"] = c.file;
    // One key for each expected page, so a wait that is not made shows up below as a key left
    // over.
    t.keys.type(std::string(c.pages.size(), ' '));
    show_help(t.program.console, t.program.files, t.program.trap);
    // Has to stop the test on a mismatch, because the loop after it indexes both lists by the
    // expected count.
    ASSERT_EQ(t.keys.pages_at_waits.size(), c.pages.size());
    for (std::size_t i = 0; i < c.pages.size(); ++i) EXPECT_EQ(rows_of(t.keys.pages_at_waits[i]), c.pages[i]) << "page " << i + 1;
    EXPECT_EQ(t.keys.keys_left(), 0U);
    EXPECT_EQ(t.trap.reports(), 0);
  }
}

TEST(HelpPager, ShowsPagesInTheColourInForce) {
  TestProgram t;
  t.files.files["pelminfo.doc"] = "brown text\r\n";
  // show_help sets no colour of its own, so the text and the cleared cells both have to come out
  // in this one.
  t.console.set_color(6, 1, 0);
  t.keys.type(" ");
  show_help(t.program.console, t.program.files, t.program.trap);
  const TextGrid& page = t.keys.pages_at_waits.at(0);
  EXPECT_EQ(page.at(1, 1), (Cell{'b', 6, 1, false}));
  EXPECT_EQ(page.at(25, 80), (Cell{' ', 6, 1, false}));  // the clear too
}

// Neither the current folder nor the installed place holds the file here, so the open fails and
// show_help returns before any page clears the screen. The menu text drawn beforehand proves that.
TEST(HelpPager, MissingFileIsReportedAndLeadsBackAfterOneKey) {
  TestProgram t;
  t.console.print_at(5, 20, "menu text");
  // The report starts at the cursor's row, so it is looked for in row 10 and the prompt in row 11.
  t.console.set_cursor(10, 1);
  t.keys.type("x");
  show_help(t.program.console, t.program.files, t.program.trap);
  ASSERT_EQ(t.keys.pages_at_waits.size(), 1U);
  const TextGrid& page = t.keys.pages_at_waits[0];
  EXPECT_EQ(row_text(page, 5), std::string(19, ' ') + "menu text");  // no clear
  // The error code, then the number of the step that failed: file not found while opening the help
  // file.
  EXPECT_EQ(row_text(page, 10), " 53  2860");
  EXPECT_EQ(row_text(page, 11), kBack);
  EXPECT_EQ(t.screen.beeps, 1U);
  // The parts come from different places: open_help_file gives the subject and the two places
  // searched, and with_advice in show_help adds the last sentence.
  EXPECT_EQ(t.screen.message, "cannot open pelminfo.doc: neither in the current folder nor installed as " +
                                  installed_help_file() +
                                  ". Start pelm in the folder that holds pelminfo.doc, or copy it there.");
}

// A file whose reads fail from the given one on.
class BrokenFile : public InputFile {
 public:
  explicit BrokenFile(int failing_read) : failing_read_(failing_read) {}
  // The end is never reported, so only the failing read can stop the paging.
  bool at_end() override { return false; }
  bool read_piece(std::string& piece, std::size_t) override {
    // Counts from 1: with 3 given, reads 1 and 2 each bring "fine" and the third throws, as does
    // each one after it.
    if (++reads_ >= failing_read_) throw Error(kDeviceIoError);
    piece = "fine";
    // True says the line is complete, so each successful read makes one line on the page.
    return true;
  }
  void skip_line() override {}
  bool line_end_seen() const override { return true; }

 private:
  int failing_read_;
  int reads_ = 0;
};

// Opening succeeds for whatever name is asked, so the failure comes from a read and not from the
// open. The calls that would write throw, as paging has no use for them.
class BrokenFiles : public FileSystem {
 public:
  std::unique_ptr<InputFile> open_for_reading(const std::string&) override { return std::make_unique<BrokenFile>(3); }
  std::unique_ptr<OutputFile> create_replacing(const std::string&) override { throw Error(kPermissionDenied); }
  std::unique_ptr<OutputFile> create_new(const NewFileNames&) override { throw Error(kPermissionDenied); }
  std::unique_ptr<AppendingFile> create_appending(const std::string&, Existing) override {
    throw Error(kPermissionDenied);
  }
};

TEST(HelpPager, FailingReadEndsThePaging) {
  TestProgram t;
  BrokenFiles broken;
  // Shares the screen, keys and trap of `t` but takes the failing file system, so the results are
  // still read from `t`.
  Program program{t.state, t.console, t.graphics, t.sensor, broken, t.trap, t.log};
  t.keys.type("x");
  show_help(program.console, program.files, program.trap);
  ASSERT_EQ(t.keys.pages_at_waits.size(), 1U);
  // The prompt follows the report without a blank row: after a failed read show_help skips the
  // line it ends after other pages. One wait in all shows that no further page was tried.
  EXPECT_EQ(rows_of(t.keys.pages_at_waits[0]), (std::vector<std::string>{"fine", "fine", " 57  2910", kBack}));
  EXPECT_EQ(t.trap.reports(), 1);
}

TEST(HelpPager, HugeLineAndBinaryBytesPageWithoutTrouble) {
  std::string binary;
  for (int b = 0; b < 256; ++b) {
    // CR is left out here as well as LF, so that the bytes stay one line of the file.
    if (b != '\n' && b != '\r' && b != Console::kCursorLeft) binary += static_cast<char>(b);
  }
  TestProgram t;
  // A million characters reach the pager in 245 pieces of up to 4096 bytes. Pages count lines of
  // the file and not rows of the screen, so these two lines make one page and one wait.
  t.files.files["pelminfo.doc"] = binary + "\r\n" + std::string(1'000'000, 'x') + "\r\n";
  t.keys.type(" ");
  show_help(t.program.console, t.program.files, t.program.trap);
  ASSERT_EQ(t.keys.pages_at_waits.size(), 1U);
  // 12 500 full rows scrolled the page; it ends with the prompt.
  const TextGrid& page = t.keys.pages_at_waits[0];
  EXPECT_EQ(row_text(page, 22), std::string(80, 'x'));
  EXPECT_EQ(row_text(page, 23), "");
  EXPECT_EQ(row_text(page, 24), kBack);
}

TEST(HelpPager, BinaryBytesArePrintedUnchanged) {
  std::string binary;
  for (int b = 0; b < 256; ++b) {
    // CR stays in this time: a lone one inside a line has to come through as a byte like the
    // others.
    if (b != '\n' && b != Console::kCursorLeft) binary += static_cast<char>(b);
  }
  TestProgram t;
  t.files.files["pelminfo.doc"] = binary + "\n";
  t.keys.type(" ");
  show_help(t.program.console, t.program.files, t.program.trap);
  const TextGrid& page = t.keys.pages_at_waits.at(0);
  std::string shown;
  // At most 255 bytes were put in the line, and four rows of 80 hold 320, so the whole of it lies
  // in these rows.
  for (int row = 1; row <= 4; ++row) shown += page.row_bytes(row);
  EXPECT_EQ(shown.substr(0, binary.size()), binary);
}

TEST(HelpPager, TheInstalledCopyServesWhereTheCurrentFolderHasNone) {
  TestProgram t;
  t.files.files[installed_help_file()] = "installed\r\n";
  t.keys.type(" ");
  show_help(t.program.console, t.program.files, t.program.trap);
  EXPECT_EQ(rows_of(t.keys.pages_at_waits.at(0)), (std::vector<std::string>{"installed", "", kBack}));

  // The current folder's comes first.
  TestProgram both;
  // The two copies differ in text, so the first row tells which one was opened.
  both.files.files[installed_help_file()] = "installed\r\n";
  both.files.files["pelminfo.doc"] = "here\r\n";
  both.keys.type(" ");
  show_help(both.program.console, both.program.files, both.program.trap);
  EXPECT_EQ(rows_of(both.keys.pages_at_waits.at(0)).at(0), "here");
}

TEST(HelpPager, WithoutEitherTheReportSaysWhereItLooked) {
  FakeFileSystem none;
  try {
    open_help_file(none);
    // Reached only if the open returns without throwing, which has to count as a failure.
    ADD_FAILURE();
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    const std::string what = e.what();
    EXPECT_NE(what.find("pelminfo.doc"), std::string::npos) << what;
    EXPECT_NE(what.find("current folder"), std::string::npos) << what;
    EXPECT_NE(what.find(PELM_DATADIR), std::string::npos) << what;
  }
  // A help file that is there but cannot be read is not passed over.
  FakeFileSystem locked;
  // An error other than file not found has to be passed on at once, without a try at the installed
  // copy.
  locked.fail_open = kPermissionDenied;
  locked.files["pelminfo.doc"] = "x\r\n";
  EXPECT_EQ(error_code([&] { open_help_file(locked); }), kPermissionDenied);
}

}  // namespace
}  // namespace pelm
