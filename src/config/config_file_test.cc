/*
 * Checks how configuration text becomes keys and values, and the exact wording of the errors. Most
 * cases put a text into a fake file system, read it with the two keys of Taken, and compare the
 * map those keys filled or the message of the ConfigError. The others make the file missing or its
 * opening fail, or hand over a single value as if from an environment variable.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "common/error.h"
#include "fakes/fake_file_system.h"

namespace pelm {
namespace {

// Two keys of a made-up feature: any text, and a count of digits.
struct Taken {
  std::map<std::string, std::string> values;
  // The handlers capture this, so the list may be used only while this Taken is alive and in its
  // place. A handler that returns false has stored nothing, and the error is then worded with the
  // second string, as in "count needs a number".
  std::vector<ConfigKey> keys() {
    return {
        {"name", "a name",
         [this](const std::string& value) {
           values["name"] = value;
           return true;
         }},
        {"count", "a number",
         [this](const std::string& value) {
           // An empty value has no wrong character and would pass here. The cases below expect it
           // to be refused, so that check has to come before the handler is called.
           if (value.find_first_not_of("0123456789") != std::string::npos) return false;
           values["count"] = value;
           return true;
         }},
    };
  }
};

std::map<std::string, std::string> read_text(const std::string& text, std::size_t block_size = 64 * 1024) {
  FakeFileSystem files;
  files.block_size = block_size;
  files.files["/c.conf"] = text;
  Taken taken;
  EXPECT_EQ(read_config_file(files, "/c.conf", taken.keys()), ConfigFound::kRead);
  return taken.values;
}

std::string problem_of(const std::string& text) {
  try {
    read_text(text);
  } catch (const ConfigError& error) {
    return error.what();
  }
  // No error message reads like this, so a wrong text that was accepted shows up as a plain
  // mismatch.
  return "(read)";
}

TEST(ConfigFile, LinesOfKeyAndValueWithCommentsAndBlanks) {
  const std::string text =
      "# the pad at the bench\n"
      "\n"
      "  name =  the bench # the one by the window\r\n"
      "\tcount=12\n"
      "   # a comment after blanks\n"
      "  \t \n";
  // The result may not depend on the block size, even where a key, a value or a CR LF is split
  // between blocks.
  for (const std::size_t block : {1U, 3U, 64U * 1024U}) {
    const std::map<std::string, std::string> expected = {{"name", "the bench"}, {"count", "12"}};
    EXPECT_EQ(read_text(text, block), expected) << block;
  }
  // A # inside a value, with no blank before it, is part of the value; the
  // last line may lack its line end; an empty file sets nothing.
  EXPECT_EQ(read_text("name = a#1\ncount = 3").at("name"), "a#1");
  EXPECT_EQ(read_text("count = 3").at("count"), "3");
  EXPECT_TRUE(read_text("").empty());
}

TEST(ConfigFile, AWrongLineIsAnErrorNamingTheFileAndTheLine) {
  // With the 7 characters of "name = " the line is 7 bytes over the limit.
  const std::string long_line = "name = " + std::string(kLongestConfigLine, 'x') + "\n";
  std::string big;
  while (big.size() <= kLargestConfigFile) big += "# " + std::string(70, '.') + "\n";
  // Blank lines count, comments are checked for control characters too, and a letter of two bytes
  // outside ASCII is shown as two question marks.
  const struct {
    std::string text;
    std::string problem;
  } cases[] = {
      {"name = a\nnmae = b\n", "/c.conf line 2: unknown key 'nmae' (the keys are name, count)"},
      {"count = twelve\n", "/c.conf line 1: count needs a number, not 'twelve'"},
      {"count =\n", "/c.conf line 1: count needs a number, not ''"},
      {"name\n", "/c.conf line 1: not a line of key = value: 'name'"},
      {"= 5\n", "/c.conf line 1: not a line of key = value: '= 5'"},
      {"count = 1\n\ncount = 2\n", "/c.conf line 3: count is set already on line 1"},
      {"name = a\x1b[2Jb\n", "/c.conf line 1: a control character (27)"},
      {"# \x7f\n", "/c.conf line 1: a control character (127)"},
      {"na\xc3\xa9me = x\n", "/c.conf line 1: unknown key 'na??me' (the keys are name, count)"},
      {"\n" + long_line, "/c.conf line 2: longer than 1024 bytes"},
      {big, "/c.conf line " + std::to_string(kLargestConfigFile / 73 + 1) + ": the file is larger than 64 KiB"},
  };
  for (const auto& c : cases) EXPECT_EQ(problem_of(c.text), c.problem) << c.text.substr(0, 40);
  // A line of exactly the longest length is still read.
  EXPECT_EQ(read_text("name = " + std::string(kLongestConfigLine - 7, 'y')).at("name").size(), kLongestConfigLine - 7);
}

TEST(ConfigFile, AFileThatIsNotThereIsPassedOverAndOneThatCannotBeReadIsAnError) {
  FakeFileSystem files;
  Taken taken;
  EXPECT_EQ(read_config_file(files, "/none.conf", taken.keys()), ConfigFound::kNotThere);
  // One that may not be read, as under another user's $HOME, is passed over
  // with a note.
  files.fail_open = kPermissionDenied;
  std::string note;
  EXPECT_EQ(read_config_file(files, "/home/bob/.config/pelm/pelm.conf", taken.keys(), &note), ConfigFound::kNotReadable);
  // Searching backwards from position 0 can match only at the start, so this asks whether the note
  // begins with the path.
  EXPECT_EQ(note.rfind("/home/bob/.config/pelm/pelm.conf: ", 0), 0U) << note;
  EXPECT_TRUE(note.ends_with("; passed over")) << note;
  files.fail_open = kPathFileAccessError;  // as for a FIFO or a folder of that name
  try {
    read_config_file(files, "/etc/x.conf", taken.keys());
    ADD_FAILURE() << "read";
  } catch (const ConfigError& error) {
    EXPECT_EQ(std::string(error.what()).rfind("/etc/x.conf: ", 0), 0U) << error.what();
  }
}

TEST(ConfigFile, AValueFromTheEnvironmentIsCheckedAsAFilesIs) {
  Taken taken;
  take_config_value(taken.keys(), "count", "7", "PELM_COUNT");
  EXPECT_EQ(taken.values.at("count"), "7");
  for (const std::string bad : {"x", "7\x1b", ""}) {
    EXPECT_THROW(take_config_value(taken.keys(), "count", bad, "PELM_COUNT"), ConfigError) << bad;
  }
  // The loop above has shown that x throws; here only the wording counts, with the variable's name
  // where a file's path and line would stand.
  try {
    take_config_value(taken.keys(), "count", "x", "PELM_COUNT");
  } catch (const ConfigError& error) {
    EXPECT_STREQ(error.what(), "PELM_COUNT: count needs a number, not 'x'");
  }
}

}  // namespace
}  // namespace pelm
