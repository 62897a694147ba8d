#include "picture/bitmap_font.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "common/error.h"
#include "files/binary_file.h"
#include "screen/cp437.h"
#include "picture/gunzip.h"

namespace pelm {
namespace {

// The biggest console font is a few tens of kilobytes, and even 512 glyphs
// of 32 x 64 with a table fit in well under this, packed or not; more is no
// font, and is never read or unpacked past it.
constexpr std::size_t kMaxFontBytes = 1U << 20;
constexpr int kMaxGlyphs = 65536;
constexpr int kMaxGlyphHeight = 64;
constexpr int kMaxGlyphWidth = 32;

constexpr std::uint8_t kPsf1Magic0 = 0x36, kPsf1Magic1 = 0x04;
constexpr std::uint8_t kPsf1Has512 = 0x01, kPsf1HasTable = 0x02, kPsf1HasSequences = 0x04;
constexpr std::uint16_t kPsf1Sequence = 0xFFFE, kPsf1EndOfGlyph = 0xFFFF;

constexpr std::uint32_t kPsf2Magic = 0x864AB572;
constexpr std::uint32_t kPsf2HasTable = 0x01;
constexpr std::uint32_t kPsf2HeaderSize = 32;
// Where cp865-8x8 leaves code page 437, and the font that has those
// characters of the same design.
constexpr std::uint8_t kCp865OwnGlyphs[] = {0x9B, 0x9D, 0xAF};
constexpr const char* kCp437SymbolDonor = "cp857-8x8.psf.gz";

constexpr std::uint8_t kPsf2Sequence = 0xFE, kPsf2EndOfGlyph = 0xFF;

[[noreturn]] void not_a_font(const std::string& why) {
  throw Error(kPathFileAccessError, "not a console font: " + why);
}

class ByteReader {
 public:
  explicit ByteReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  std::span<const std::uint8_t> take(std::size_t n) {
    if (n > bytes_.size() - pos_) throw Error(kInputPastEnd, "font file ends early");
    const auto part = bytes_.subspan(pos_, n);
    pos_ += n;
    return part;
  }
  std::uint8_t u8() { return take(1)[0]; }
  std::uint16_t u16() {
    const auto b = take(2);
    return static_cast<std::uint16_t>(b[0] | b[1] << 8);
  }
  std::uint32_t u32() {
    const auto b = take(4);
    return b[0] | b[1] << 8 | b[2] << 16 | static_cast<std::uint32_t>(b[3]) << 24;
  }
  void skip_to(std::size_t pos) {
    if (pos > bytes_.size()) throw Error(kInputPastEnd, "font file ends early");
    pos_ = pos;
  }
  std::size_t left() const { return bytes_.size() - pos_; }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t pos_ = 0;
};

// The glyphs as the file lays them out, and the glyph its table gives each
// code page 437 byte's character (the first glyph named for it). Only
// those 256 characters are kept, so a table of any length takes no memory.
struct PsfGlyphs {
  int width = 8;
  int height = 0;
  int count = 0;
  std::vector<std::uint32_t> rows;
  std::array<int, 256> position_of_byte = no_positions();

  static std::array<int, 256> no_positions() {
    std::array<int, 256> none{};
    none.fill(-1);
    return none;
  }
  // The code page 437 bytes of each character it has (0 and 32 are both a
  // space).
  static const std::unordered_multimap<char32_t, std::uint8_t>& cp437_bytes() {
    static const std::unordered_multimap<char32_t, std::uint8_t> bytes = [] {
      std::unordered_multimap<char32_t, std::uint8_t> of;
      for (int byte = 0; byte < 256; ++byte) of.emplace(cp437_to_unicode(static_cast<std::uint8_t>(byte)), byte);
      return of;
    }();
    return bytes;
  }
  void name(char32_t ch, int glyph) {
    const auto [first, last] = cp437_bytes().equal_range(ch);
    for (auto byte = first; byte != last; ++byte) {
      if (position_of_byte[byte->second] < 0) position_of_byte[byte->second] = glyph;
    }
  }
};

std::vector<std::uint32_t> read_rows(ByteReader& in, const PsfGlyphs& font) {
  const int row_bytes = (font.width + 7) / 8;
  const int padding = row_bytes * 8 - font.width;
  // Known short before the rows are made room for: a header may promise
  // 65536 glyphs of 32 x 64 that the file does not hold.
  const std::size_t rows_size = static_cast<std::size_t>(font.count) * static_cast<std::size_t>(font.height);
  if (rows_size * static_cast<std::size_t>(row_bytes) > in.left()) throw Error(kInputPastEnd, "font file ends early");
  std::vector<std::uint32_t> rows(rows_size);
  for (std::uint32_t& row : rows) {
    std::uint32_t bits = 0;
    for (const std::uint8_t b : in.take(static_cast<std::size_t>(row_bytes))) bits = bits << 8 | b;
    row = bits >> padding;
  }
  return rows;
}

void read_psf1_table(ByteReader& in, PsfGlyphs& font) {
  for (int glyph = 0; glyph < font.count; ++glyph) {
    bool in_sequences = false;  // sequences compose several characters; one glyph per character is kept
    for (std::uint16_t unit = in.u16(); unit != kPsf1EndOfGlyph; unit = in.u16()) {
      if (unit == kPsf1Sequence) in_sequences = true;
      if (!in_sequences) font.name(unit, glyph);
    }
  }
}

PsfGlyphs read_psf1(ByteReader& in) {
  in.skip_to(2);
  const std::uint8_t mode = in.u8();
  PsfGlyphs font;
  font.height = in.u8();
  font.count = (mode & kPsf1Has512) ? 512 : 256;
  if (font.height == 0) not_a_font("glyphs 0 rows high");
  font.rows = read_rows(in, font);
  if (mode & (kPsf1HasTable | kPsf1HasSequences)) read_psf1_table(in, font);
  return font;
}

int utf8_length(std::uint8_t lead) {
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  not_a_font("bad UTF-8 in the Unicode table");
}

char32_t read_utf8(ByteReader& in, std::uint8_t lead) {
  const int length = utf8_length(lead);
  char32_t ch = length == 1 ? lead : lead & (0x7F >> length);
  for (int i = 1; i < length; ++i) {
    const std::uint8_t next = in.u8();
    if ((next & 0xC0) != 0x80) not_a_font("bad UTF-8 in the Unicode table");
    ch = ch << 6 | (next & 0x3F);
  }
  return ch;
}

void read_psf2_table(ByteReader& in, PsfGlyphs& font) {
  for (int glyph = 0; glyph < font.count; ++glyph) {
    bool in_sequences = false;
    for (std::uint8_t b = in.u8(); b != kPsf2EndOfGlyph; b = in.u8()) {
      if (b == kPsf2Sequence) in_sequences = true;
      if (b == kPsf2Sequence) continue;
      const char32_t ch = read_utf8(in, b);
      if (!in_sequences) font.name(ch, glyph);
    }
  }
}

PsfGlyphs read_psf2(ByteReader& in) {
  in.skip_to(4);
  in.u32();  // version: 0 is the only one, and nothing later changed the layout
  const std::uint32_t header_size = in.u32();
  const std::uint32_t flags = in.u32();
  const std::uint32_t count = in.u32();
  const std::uint32_t glyph_bytes = in.u32();
  const std::uint32_t height = in.u32();
  const std::uint32_t width = in.u32();
  if (header_size < kPsf2HeaderSize) not_a_font("header too short");
  if (count == 0 || count > kMaxGlyphs) not_a_font("glyph count " + std::to_string(count));
  if (width == 0 || width > kMaxGlyphWidth || height == 0 || height > kMaxGlyphHeight) {
    not_a_font("glyphs " + std::to_string(width) + " x " + std::to_string(height));
  }
  if (glyph_bytes != height * ((width + 7) / 8)) not_a_font("glyph size does not match its rows");
  PsfGlyphs font;
  font.width = static_cast<int>(width);
  font.height = static_cast<int>(height);
  font.count = static_cast<int>(count);
  in.skip_to(header_size);
  font.rows = read_rows(in, font);
  if (flags & kPsf2HasTable) read_psf2_table(in, font);
  return font;
}

PsfGlyphs read_psf(std::span<const std::uint8_t> bytes) {
  ByteReader in(bytes);
  if (bytes.size() >= 2 && bytes[0] == kPsf1Magic0 && bytes[1] == kPsf1Magic1) return read_psf1(in);
  if (bytes.size() >= 4 && ByteReader(bytes).u32() == kPsf2Magic) return read_psf2(in);
  if (bytes.size() < 4) throw Error(kInputPastEnd, "font file ends early");
  not_a_font("no PSF signature");
}

BitmapFont in_cp437_order(const PsfGlyphs& psf) {
  std::vector<std::uint32_t> rows(256 * static_cast<std::size_t>(psf.height), 0);
  std::bitset<256> by_position;
  for (int byte = 0; byte < 256; ++byte) {
    const int found = psf.position_of_byte[static_cast<std::size_t>(byte)];
    const int position = found >= 0 ? found : byte;
    by_position[byte] = found < 0;
    if (position >= psf.count) continue;  // a short font without this glyph: blank
    const auto first = psf.rows.begin() + static_cast<std::ptrdiff_t>(position) * psf.height;
    std::copy(first, first + psf.height, rows.begin() + static_cast<std::ptrdiff_t>(byte) * psf.height);
  }
  return BitmapFont(psf.width, psf.height, std::move(rows), by_position);
}

}  // namespace

BitmapFont::BitmapFont(int width, int height, std::vector<std::uint32_t> rows, std::bitset<256> by_position)
    : width_(width), height_(height), rows_(std::move(rows)), by_position_(by_position) {
  if (width < 1 || width > kMaxGlyphWidth || height < 1) throw std::invalid_argument("bad glyph size");
  if (rows_.size() != 256 * static_cast<std::size_t>(height)) throw std::invalid_argument("need 256 glyphs");
}

BitmapFont parse_psf(std::span<const std::uint8_t> bytes) {
  if (!is_gzip(bytes)) return in_cp437_order(read_psf(bytes));
  const std::vector<std::uint8_t> unpacked = gunzip(bytes, kMaxFontBytes);
  return in_cp437_order(read_psf(unpacked));
}

std::vector<std::string> console_font_names(int height) {
  // default8x16 lists every code page 437 character in its table. No 8 x 8
  // font there does: cp865-8x8 is laid out in code page 437 order and
  // differs only at 9B, 9D and AF (ø Ø ¤ for ¢ ¥ »); load_console_font
  // puts those right.
  if (height == 16) return {"default8x16.psf.gz", "cp865-8x16.psf.gz"};
  if (height == 8) return {"cp865-8x8.psf.gz", "cp850-8x8.psf.gz"};
  return {};
}

BitmapFont load_first_font(const std::string& folder, const std::vector<std::string>& names, int height,
                           const FileReader& read) {
  std::string problems;
  for (const std::string& name : names) {
    const std::string path = folder + "/" + name;
    try {
      const std::optional<std::vector<std::uint8_t>> bytes = read(path);
      if (!bytes) continue;
      BitmapFont font = parse_psf(*bytes);
      if (font.width() == 8 && font.height() == height) return font;
      problems += "; " + path + " has glyphs " + std::to_string(font.width()) + " x " + std::to_string(font.height());
    } catch (const Error& e) {
      problems += "; " + path + ": " + e.what();
    }
  }
  throw Error(kFileNotFound, "no code page 437 font of 8 x " + std::to_string(height) + " found in " + folder +
                                 ": install the console-data package" + problems);
}

BitmapFont with_glyphs_from(const BitmapFont& base, const BitmapFont& donor, std::span<const std::uint8_t> bytes) {
  if (base.width() != donor.width() || base.height() != donor.height()) {
    throw std::invalid_argument("glyphs can only come from a font of the same size");
  }
  std::bitset<256> from_donor;
  for (const std::uint8_t byte : bytes) from_donor[byte] = !donor.by_position()[byte];
  std::vector<std::uint32_t> rows;
  rows.reserve(256 * static_cast<std::size_t>(base.height()));
  for (int byte = 0; byte < 256; ++byte) {
    const BitmapFont& source = from_donor[byte] ? donor : base;
    for (int y = 0; y < base.height(); ++y) rows.push_back(source.row(static_cast<std::uint8_t>(byte), y));
  }
  return BitmapFont(base.width(), base.height(), std::move(rows), base.by_position() & ~from_donor);
}

BitmapFont load_console_font(const std::string& folder, int height, const FileReader& read) {
  BitmapFont font = load_first_font(folder, console_font_names(height), height, read);
  if (height != 8) return font;
  // cp857-8x8 draws the same letters as cp865-8x8 and has a Unicode table,
  // which finds the three characters wherever that code page keeps them.
  try {
    const std::optional<std::vector<std::uint8_t>> donor = read(folder + "/" + kCp437SymbolDonor);
    if (!donor) return font;
    const BitmapFont symbols = parse_psf(*donor);
    if (symbols.width() != font.width() || symbols.height() != font.height()) return font;
    return with_glyphs_from(font, symbols, kCp865OwnGlyphs);
  } catch (const Error&) {
    return font;  // a damaged donor costs three glyphs, not the picture
  }
}

std::optional<std::vector<std::uint8_t>> read_font_file(const std::string& path) {
  return read_binary_file(path, kMaxFontBytes);
}

BitmapFont load_console_font(int height) { return load_console_font(kConsoleFontFolder, height, read_font_file); }

}  // namespace pelm
