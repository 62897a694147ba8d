#pragma once

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "services/line_reader.h"

namespace pelm {

// A file's bytes from a string, read in blocks of a chosen size so that
// line ends can fall on every block boundary.
class StringLines : public LineReader {
 public:
  StringLines(std::string content, std::size_t block_size) : LineReader(block_size), content_(std::move(content)) {}

 private:
  std::size_t read_block(char* out, std::size_t size) override {
    const std::size_t n = content_.copy(out, size, pos_);
    pos_ += n;
    return n;
  }

  std::string content_;
  std::size_t pos_ = 0;
};

// The line rules written out plainly, on the whole text at once: lines end
// at LF, a CR just before the LF (or just before the end) belongs to the
// line end, and a last line without a line end is still a line.
inline std::vector<std::string> model_lines(const std::string& content) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < content.size()) {
    const std::size_t lf = content.find('\n', pos);
    const std::size_t end = lf == std::string::npos ? content.size() : lf;
    std::string line = content.substr(pos, end - pos);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(std::move(line));
    pos = lf == std::string::npos ? content.size() : lf + 1;
  }
  return lines;
}

}  // namespace pelm
