#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "services/file_system.h"

namespace pelm {

// The line rules of InputFile over any source of bytes, holding one block of
// them at a time: memory stays the block and the piece asked for, whatever
// the length of a line, and every byte is looked at once.
class LineReader : public InputFile {
 public:
  explicit LineReader(std::size_t block_size) : block_(block_size) {}

  bool at_end() override;
  bool read_piece(std::string& piece, std::size_t max_bytes) override;
  void skip_line() override;
  bool line_end_seen() const override { return line_end_seen_; }

 protected:
  // Reads at most `size` bytes into `out`; 0 at the end of the source.
  virtual std::size_t read_block(char* out, std::size_t size) = 0;

 private:
  bool refill();
  void begin_line();
  bool end_line(bool with_line_end);

  std::vector<char> block_;
  std::size_t begin_ = 0, end_ = 0;  // the bytes of block_ not yet taken
  bool source_done_ = false;
  bool in_line_ = false;
  // A CR taken as the last byte seen: part of the line end if LF follows,
  // else a byte of the line still to be handed out.
  bool pending_cr_ = false;
  bool line_end_seen_ = true;
};

}  // namespace pelm
