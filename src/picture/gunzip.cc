/*
 * Unpacks a gzip stream held in memory with zlib's inflate, growing the output a chunk at a time
 * up to the caller's limit. A guard object owns the zlib state, so a throw from the loop still
 * releases it. Failures become pelm::Error, whose code tells a stream cut short from a damaged or
 * oversized one.
 */
#include "picture/gunzip.h"

#include <zlib.h>

#include <algorithm>
#include <limits>
#include <string>

#include "common/error.h"

namespace pelm {
namespace {

constexpr std::size_t kChunk = 64 * 1024;
constexpr int kGzipOnlyWindow = 15 + 16;  // zlib's way to ask for a gzip header

// Ends the zlib stream on every way out of gunzip().
class Inflater {
 public:
  Inflater() {
    if (inflateInit2(&stream_, kGzipOnlyWindow) != Z_OK) throw Error(kIllegalFunctionCall, "zlib cannot start");
  }
  ~Inflater() { inflateEnd(&stream_); }
  Inflater(const Inflater&) = delete;
  Inflater& operator=(const Inflater&) = delete;
  z_stream& stream() { return stream_; }

 private:
  z_stream stream_{};
};

}  // namespace

bool is_gzip(std::span<const std::uint8_t> bytes) { return bytes.size() >= 2 && bytes[0] == 0x1F && bytes[1] == 0x8B; }

std::vector<std::uint8_t> gunzip(std::span<const std::uint8_t> bytes, std::size_t limit) {
  // avail_in is a uInt: the cast below would cut a greater size down and zlib would see only part
  // of the data.
  if (bytes.size() > std::numeric_limits<uInt>::max()) throw Error(kPathFileAccessError, "compressed data too big");
  Inflater inflater;
  z_stream& zs = inflater.stream();
  zs.next_in = const_cast<Bytef*>(bytes.data());  // zlib never writes through it
  zs.avail_in = static_cast<uInt>(bytes.size());
  std::vector<std::uint8_t> out;
  int status = Z_OK;
  while (status != Z_STREAM_END) {
    const std::size_t done = out.size();
    // With a limit of 200,000 a long stream gets room for 65,536, 131,072, 196,608 and at last
    // 200,001 bytes.
    out.resize(std::min(done + kChunk, limit + 1));  // one byte over shows a stream too long
    zs.next_out = out.data() + done;
    zs.avail_out = static_cast<uInt>(out.size() - done);
    status = inflate(&zs, Z_NO_FLUSH);
    // Drops the room inflate left unused, so that size() counts real bytes and the next turn
    // writes right after them.
    out.resize(out.size() - zs.avail_out);
    if (out.size() > limit) {
      throw Error(kPathFileAccessError, "compressed data unpacks to more than " + std::to_string(limit) + " bytes");
    }
    // The buffer has room for at least one byte here, so no progress with no input left means that
    // the stream's end is missing.
    if (status == Z_BUF_ERROR && zs.avail_in == 0) throw Error(kInputPastEnd, "compressed data ends early");
    if (status != Z_OK && status != Z_STREAM_END && status != Z_BUF_ERROR) {
      throw Error(kPathFileAccessError, std::string("damaged compressed data: ") + (zs.msg ? zs.msg : "zlib error"));
    }
  }
  return out;
}

}  // namespace pelm
