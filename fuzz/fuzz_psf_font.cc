// The PSF font parser on any bytes: the font it gives, glyph row by glyph
// row, and the error it raises, against a model of the PC Screen Font rules
// written plainly over the whole file.
//
// Rules of the model: PSF1 (36 04, mode, height; 256 or 512 glyphs of 8
// pixels across; a table of 16-bit units per glyph up to FFFF, FFFE
// starting its sequences) and PSF2 (72 B5 4A 86; a header of eight 32-bit
// fields, at most 65536 glyphs of at most 32 x 64, the glyph size matching
// its rows; a table of UTF-8 characters per glyph up to FF, FE starting its
// sequences). Each code page 437 byte gets the first glyph the table names
// for its character outside sequences, else the glyph at its own position,
// blank past the font's end. Running out of bytes is error 62; a bad
// signature, header or UTF-8 lead or continuation byte is 75. A gzip
// stream is unpacked here with zlib itself: whatever unpacks to at most
// 1 MiB must read as its unpacked bytes do, anything else fail with 62 or
// 75.
//
// Input: the first byte's low bit asks for the rest to be packed with gzip
// first, so that streams zlib reads reach the font rules; the rest is the
// file as it is (a table needs its FF bytes as they are).

#include <zlib.h>

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <optional>
#include <vector>

#include "common/error.h"
#include "fuzz_input.h"
#include "picture/bitmap_font.h"
#include "screen/cp437.h"

namespace pelm {
namespace {

constexpr const char* kTarget = "psf font";
constexpr std::size_t kUnpackLimit = 1 << 20;

using Bytes = std::vector<std::uint8_t>;

struct ModelFont {
  int width = 8, height = 0, count = 0;
  std::vector<std::uint32_t> rows;  // of the file's glyphs, in its order
  std::array<int, 256> named{};     // the glyph the table names for each byte; -1 for none
};

struct Outcome {
  std::optional<ModelFont> font;
  int error = 0;
};

Outcome failed(int code) { return {std::nullopt, code}; }

std::uint32_t u32_at(const Bytes& b, std::size_t at) {
  return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | static_cast<std::uint32_t>(b[at + 3]) << 24;
}

void name(ModelFont& font, char32_t ch, int glyph) {
  static const std::multimap<char32_t, int> bytes_of = [] {
    std::multimap<char32_t, int> of;
    for (int byte = 0; byte < 256; ++byte) of.emplace(cp437_to_unicode(static_cast<std::uint8_t>(byte)), byte);
    return of;
  }();
  const auto [first, last] = bytes_of.equal_range(ch);
  for (auto it = first; it != last; ++it) {
    if (font.named[static_cast<std::size_t>(it->second)] < 0) font.named[static_cast<std::size_t>(it->second)] = glyph;
  }
}

Outcome psf1(const Bytes& b) {
  if (b.size() < 4) return failed(kInputPastEnd);
  ModelFont font;
  font.height = b[3];
  font.count = (b[2] & 1) ? 512 : 256;
  if (font.height == 0) return failed(kPathFileAccessError);
  std::size_t pos = 4 + static_cast<std::size_t>(font.count * font.height);
  if (pos > b.size()) return failed(kInputPastEnd);
  for (std::size_t i = 4; i < pos; ++i) font.rows.push_back(b[i]);
  font.named.fill(-1);
  if ((b[2] & 6) == 0) return {font, 0};
  for (int glyph = 0; glyph < font.count; ++glyph) {
    bool sequences = false;
    for (;;) {
      if (pos + 2 > b.size()) return failed(kInputPastEnd);
      const unsigned unit = b[pos] | b[pos + 1] << 8;
      pos += 2;
      if (unit == 0xFFFF) break;
      if (unit == 0xFFFE) sequences = true;
      if (!sequences) name(font, unit, glyph);
    }
  }
  return {font, 0};
}

Outcome psf2(const Bytes& b) {
  if (b.size() < 32) return failed(kInputPastEnd);
  const std::uint32_t header = u32_at(b, 8), flags = u32_at(b, 12), count = u32_at(b, 16);
  const std::uint32_t glyph_bytes = u32_at(b, 20), height = u32_at(b, 24), width = u32_at(b, 28);
  if (header < 32 || count == 0 || count > 65536 || width == 0 || width > 32 || height == 0 || height > 64) {
    return failed(kPathFileAccessError);
  }
  const std::uint32_t row_bytes = (width + 7) / 8;
  if (glyph_bytes != height * row_bytes) return failed(kPathFileAccessError);
  if (header > b.size() || header + std::uint64_t{count} * glyph_bytes > b.size()) return failed(kInputPastEnd);
  ModelFont font{static_cast<int>(width), static_cast<int>(height), static_cast<int>(count), {}, {}};
  std::size_t pos = header;
  for (std::uint32_t r = 0; r < count * height; ++r) {
    std::uint64_t bits = 0;
    for (std::uint32_t i = 0; i < row_bytes; ++i) bits = bits << 8 | b[pos++];
    font.rows.push_back(static_cast<std::uint32_t>(bits >> (row_bytes * 8 - width)));
  }
  font.named.fill(-1);
  if ((flags & 1) == 0) return {font, 0};
  for (std::uint32_t glyph = 0; glyph < count; ++glyph) {
    bool sequences = false;
    for (;;) {
      if (pos >= b.size()) return failed(kInputPastEnd);
      const std::uint8_t lead = b[pos++];
      if (lead == 0xFF) break;
      if (lead == 0xFE) {
        sequences = true;
        continue;
      }
      const int length = lead < 0x80 ? 1 : lead >> 5 == 6 ? 2 : lead >> 4 == 14 ? 3 : lead >> 3 == 30 ? 4 : 0;
      if (length == 0) return failed(kPathFileAccessError);
      static constexpr std::uint8_t kLeadBits[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
      char32_t ch = lead & kLeadBits[length];
      for (int i = 1; i < length; ++i) {
        if (pos >= b.size()) return failed(kInputPastEnd);
        const std::uint8_t next = b[pos++];
        if ((next & 0xC0) != 0x80) return failed(kPathFileAccessError);
        ch = ch << 6 | (next & 0x3F);
      }
      if (!sequences) name(font, ch, static_cast<int>(glyph));
    }
  }
  return {font, 0};
}

Outcome model_plain(const Bytes& b) {
  if (b.size() >= 2 && b[0] == 0x36 && b[1] == 0x04) return psf1(b);
  if (b.size() >= 4 && u32_at(b, 0) == 0x864AB572) return psf2(b);
  return failed(b.size() < 4 ? kInputPastEnd : kPathFileAccessError);
}

// zlib's own reading of a gzip stream, up to one byte past the limit.
std::optional<Bytes> unpacked(const Bytes& packed) {
  z_stream zs{};
  if (inflateInit2(&zs, 15 + 16) != Z_OK) return std::nullopt;
  Bytes out(kUnpackLimit + 1);
  zs.next_in = const_cast<Bytef*>(packed.data());
  zs.avail_in = static_cast<uInt>(packed.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  int status = Z_OK;
  while (status == Z_OK) status = inflate(&zs, Z_NO_FLUSH);
  out.resize(zs.total_out);
  inflateEnd(&zs);
  if (status != Z_STREAM_END || out.size() > kUnpackLimit) return std::nullopt;
  return out;
}

Bytes gzip(const Bytes& data) {
  z_stream zs{};
  deflateInit2(&zs, Z_DEFAULT_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&zs, data.size()));
  zs.next_in = const_cast<Bytef*>(data.data());
  zs.avail_in = static_cast<uInt>(data.size());
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(out.size());
  deflate(&zs, Z_FINISH);
  out.resize(zs.total_out);
  deflateEnd(&zs);
  return out;
}

void check_font(const BitmapFont& font, const ModelFont& want) {
  fuzz::require(font.width() == want.width && font.height() == want.height, kTarget, "the glyph size");
  for (int byte = 0; byte < 256; ++byte) {
    const int named = want.named[static_cast<std::size_t>(byte)];
    fuzz::require(font.by_position()[static_cast<std::size_t>(byte)] == (named < 0), kTarget, "by position or not");
    const int glyph = named >= 0 ? named : byte;
    for (int y = 0; y < want.height; ++y) {
      const std::uint32_t row =
          glyph < want.count ? want.rows[static_cast<std::size_t>(glyph * want.height + y)] : 0;
      fuzz::require(font.row(static_cast<std::uint8_t>(byte), y) == row, kTarget, "a glyph row");
    }
  }
}

}  // namespace
}  // namespace pelm

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace pelm;
  Bytes file(size > 0 ? data + 1 : data, data + size);
  if (size > 0 && (data[0] & 1)) file = gzip(file);

  std::optional<BitmapFont> font;
  int error = 0;
  try {
    font = parse_psf(file);
  } catch (const Error& e) {
    error = e.code();
  }

  const bool packed = file.size() >= 2 && file[0] == 0x1F && file[1] == 0x8B;
  std::optional<Bytes> plain = packed ? unpacked(file) : std::optional<Bytes>(file);
  if (!plain) {
    fuzz::require(!font && (error == kInputPastEnd || error == kPathFileAccessError), kTarget,
                  "a stream zlib cannot unpack within the limit is an error 62 or 75");
    return 0;
  }
  const Outcome want = model_plain(*plain);
  fuzz::require(font.has_value() == want.font.has_value(), kTarget, "read or not against the rules");
  if (!font) {
    fuzz::require(error == want.error, kTarget, "the error code");
    return 0;
  }
  check_font(*font, *want.font);
  return 0;
}
