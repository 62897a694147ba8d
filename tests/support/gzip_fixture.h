/*
 * Compresses a byte vector in memory into a gzip stream with zlib, throwing when that fails.
 */
#pragma once

#include <zlib.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

namespace pelm {

// `data` as a gzip stream, as gzip(1) would write it.
inline std::vector<std::uint8_t> gzip_bytes(const std::vector<std::uint8_t>& data) {
  z_stream zs{};
  // 15 is the largest window (32 KiB); adding 16 makes zlib write a gzip header and trailer.
  if (deflateInit2(&zs, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
    throw std::runtime_error("deflateInit2");
  }
  std::vector<std::uint8_t> out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  const int status = deflate(&zs, Z_FINISH);
  // Both steps come before the status check, so a throw leaks no zlib state.
  out.resize(zs.total_out);
  deflateEnd(&zs);
  if (status != Z_STREAM_END) throw std::runtime_error("deflate");
  return out;
}

}  // namespace pelm
