#include "services/line_reader.h"

#include <algorithm>
#include <cstring>

#include "common/error.h"

namespace pelm {

bool LineReader::refill() {
  if (source_done_) return false;
  begin_ = 0;
  end_ = read_block(block_.data(), block_.size());
  source_done_ = end_ == 0;
  return !source_done_;
}

bool LineReader::at_end() { return begin_ == end_ && !refill(); }

void LineReader::begin_line() {
  if (in_line_) return;
  if (at_end()) throw Error(kInputPastEnd);
  in_line_ = true;
}

// A CR still pending at the end of the file ends the last line with it, as
// a CR LF would.
bool LineReader::end_line(bool with_line_end) {
  line_end_seen_ = with_line_end || pending_cr_;
  in_line_ = false;
  pending_cr_ = false;
  return true;
}

bool LineReader::read_piece(std::string& piece, std::size_t max_bytes) {
  piece.clear();
  begin_line();
  for (;;) {
    if (begin_ == end_ && !refill()) return end_line(false);
    if (pending_cr_) {
      if (block_[begin_] == '\n') {
        ++begin_;
        return end_line(true);
      }
      if (piece.size() == max_bytes) return false;  // the CR opens the next piece
      piece.push_back('\r');
      pending_cr_ = false;
    }
    const char* start = block_.data() + begin_;
    const std::size_t span = std::min(end_ - begin_, max_bytes - piece.size());
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', span));
    if (lf != nullptr) {
      const std::size_t length = static_cast<std::size_t>(lf - start);
      piece.append(start, length > 0 && lf[-1] == '\r' ? length - 1 : length);
      begin_ += length + 1;
      return end_line(true);
    }
    // A CR at the end of what was taken may be the start of a CR LF: it
    // waits until the next byte tells.
    const bool ends_in_cr = span > 0 && start[span - 1] == '\r';
    piece.append(start, ends_in_cr ? span - 1 : span);
    pending_cr_ = ends_in_cr;
    begin_ += span;
    if (piece.size() == max_bytes) return false;
  }
}

void LineReader::skip_line() {
  begin_line();
  // A CR as the file's last byte ends the line, as read_piece counts it.
  bool last_was_cr = pending_cr_;
  pending_cr_ = false;
  line_end_seen_ = false;
  for (;;) {
    if (begin_ == end_ && !refill()) {
      line_end_seen_ = last_was_cr;
      break;
    }
    const char* start = block_.data() + begin_;
    const auto* lf = static_cast<const char*>(std::memchr(start, '\n', end_ - begin_));
    if (lf != nullptr) {
      begin_ += static_cast<std::size_t>(lf - start) + 1;
      line_end_seen_ = true;
      break;
    }
    last_was_cr = block_[end_ - 1] == '\r';
    begin_ = end_;
  }
  in_line_ = false;
}

}  // namespace pelm
