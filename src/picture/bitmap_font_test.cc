/*
 * Builds PSF files byte by byte, parses them and checks which glyph each code page 437 byte
 * received. psf1() and psf2() write glyphs that carry their own number in their first rows, and
 * glyph_number() reads it back from the parsed font, which tells a glyph found through the Unicode
 * table from one taken by position. The loading tests pass such files through FakeFiles or a
 * temporary folder. The last two tests use the installed console fonts and are skipped where these
 * are missing.
 */
#include "picture/bitmap_font.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "common/error.h"
#include "files/binary_file.h"
#include "screen/cp437.h"
#include "support/gzip_fixture.h"

namespace pelm {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Synthetic glyphs that tell which glyph of the file they are: row 0 holds
// the low byte of its number, row 1 the high byte, the rest a fixed mark.
std::uint8_t glyph_row(int glyph, int y) {
  if (y == 0) return static_cast<std::uint8_t>(glyph & 0xFF);
  if (y == 1) return static_cast<std::uint8_t>(glyph >> 8);
  return 0x81;
}

// Undoes glyph_row(): glyph 300 is stored as rows 0x2C and 0x01 and comes back as 0x2C | 0x01 << 8
// = 300. This holds for fonts 8 pixels wide with at least two rows; in a wider font the row value
// has more pixels below the first byte.
int glyph_number(const BitmapFont& font, int byte) {
  const auto b = static_cast<std::uint8_t>(byte);
  return static_cast<int>(font.row(b, 0) | font.row(b, 1) << 8);
}

// Low byte first, the order in which the parser puts its 32-bit numbers together.
void append_u32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

// Table entries by glyph; glyphs not listed get an empty entry.
using Psf1Table = std::map<int, std::vector<std::uint16_t>>;
using Psf2Table = std::map<int, std::string>;

// `count` has to be 256 or 512, since the format has just one bit for it: the mode byte's bit 0
// stands for 512 glyphs and bit 1 for a table. A null `table` leaves the table out.
Bytes psf1(int count, int height, const Psf1Table* table) {
  Bytes out = {0x36, 0x04, static_cast<std::uint8_t>((count == 512 ? 1 : 0) | (table ? 2 : 0)),
               static_cast<std::uint8_t>(height)};
  for (int g = 0; g < count; ++g) {
    for (int y = 0; y < height; ++y) out.push_back(glyph_row(g, y));
  }
  if (table == nullptr) return out;
  for (int g = 0; g < count; ++g) {
    const auto entry = table->find(g);
    if (entry != table->end()) {
      for (const std::uint16_t unit : entry->second) {
        out.insert(out.end(), {static_cast<std::uint8_t>(unit), static_cast<std::uint8_t>(unit >> 8)});
      }
    }
    // Glyphs without an entry get the end mark too. The reader counts glyphs by these marks, so a
    // missing one would move the later entries to the wrong glyphs.
    out.insert(out.end(), {0xFF, 0xFF});
  }
  return out;
}

// header_size must be at least 32, the magic and seven fields of 4 bytes; with less, the resize()
// in psf2() would cut fields off.
struct Psf2Layout {
  int count = 256;
  int width = 8;
  int height = 8;
  std::uint32_t header_size = 32;
};

// Glyph rows of a wide font carry glyph_row() in their first byte.
Bytes psf2(const Psf2Layout& layout, const Psf2Table* table) {
  const int row_bytes = (layout.width + 7) / 8;
  Bytes out = {0x72, 0xB5, 0x4A, 0x86};
  const auto u32 = [](int v) { return static_cast<std::uint32_t>(v); };
  // The order is that in which the parser reads them; the test of a wrong glyph size relies on the
  // fifth field starting at byte 4 + 4 * 4 = 20.
  const std::uint32_t fields[] = {0,  // version
                                  layout.header_size,
                                  table ? 1U : 0U,
                                  u32(layout.count),
                                  u32(layout.height * row_bytes),
                                  u32(layout.height),
                                  u32(layout.width)};
  for (const std::uint32_t field : fields) append_u32(out, field);
  // A header longer than 32 bytes is filled up with zeros, which the parser skips by going
  // straight to header_size.
  out.resize(layout.header_size, 0);
  for (int g = 0; g < layout.count; ++g) {
    for (int y = 0; y < layout.height; ++y) {
      out.push_back(glyph_row(g, y));
      // All ones, including the padding bits at the end of a row, so that padding left in by the
      // parser would show in the row's value.
      for (int i = 1; i < row_bytes; ++i) out.push_back(0xFF);
    }
  }
  if (table == nullptr) return out;
  for (int g = 0; g < layout.count; ++g) {
    const auto entry = table->find(g);
    if (entry != table->end()) out.insert(out.end(), entry->second.begin(), entry->second.end());
    // 0xFF never occurs in UTF-8, so it can end an entry of any length.
    out.push_back(0xFF);
  }
  return out;
}

TEST(ParsePsf, WithoutTableEveryByteTakesTheGlyphAtItsPosition) {
  for (const Bytes& file : {psf1(256, 16, nullptr), psf2({}, nullptr)}) {
    const BitmapFont font = parse_psf(file);
    EXPECT_EQ(font.width(), 8);
    for (int byte = 0; byte < 256; ++byte) EXPECT_EQ(glyph_number(font, byte), byte);
    EXPECT_TRUE(font.by_position().all());
  }
  EXPECT_EQ(parse_psf(psf1(256, 16, nullptr)).height(), 16);
}

// In both table formats: a character finds its glyph wherever it is, the
// first glyph named wins, a character named only inside a sequence (a
// composition of several) does not count, and a byte whose character is
// missing falls back to its position and is noted.
TEST(ParsePsf, TableMapsEachByteToTheGlyphOfItsCharacter) {
  // █ (byte DB); A and É (byte 90); B twice, where the first glyph wins;
  // ╔ (byte C9) only in a sequence.
  const Psf1Table table1 = {
      {300, {0x2588}}, {5, {'A', 0x00C9}}, {10, {'B'}}, {11, {'B'}}, {7, {0xFFFE, 0x2554, 0x0301}},
  };
  // The same entries in UTF-8, where E2 96 88 is U+2588. The block sits at glyph 200 instead of
  // 300 because this font has 300 glyphs, numbered 0 to 299.
  const Psf2Table table2 = {
      {200, "\xE2\x96\x88"}, {5, "A\xC3\x89"}, {10, "B"}, {11, "B"}, {7, "\xFE\xE2\x95\x94\xCC\x81"},
  };
  for (const Bytes& file : {psf1(512, 8, &table1), psf2({.count = 300}, &table2)}) {
    const BitmapFont font = parse_psf(file);
    // The first byte tells the formats apart: 0x36 opens a version 1 file. Both numbers differ
    // from the block's own position, 0xDB = 219, so a fallback to position would be noticed.
    EXPECT_EQ(glyph_number(font, 0xDB), file[0] == 0x36 ? 300 : 200);
    EXPECT_EQ(glyph_number(font, 'A'), 5);
    EXPECT_EQ(glyph_number(font, 0x90), 5);
    EXPECT_EQ(glyph_number(font, 'B'), 10);
    EXPECT_EQ(glyph_number(font, 0xC9), 0xC9);
    EXPECT_EQ(glyph_number(font, 'C'), 'C');
    EXPECT_FALSE(font.by_position()[0xDB] || font.by_position()['A'] || font.by_position()[0x90]);
    EXPECT_TRUE(font.by_position()[0xC9] && font.by_position()['C']);
    // Four bytes are found through the table: DB, 'A', 90 and 'B'. The other 252 fall back to
    // their position.
    EXPECT_EQ(font.by_position().count(), 256U - 4);
  }
}

TEST(ParsePsf, WideGlyphsLongHeaderAndShortFont) {
  // At 12 pixels a row takes two bytes with 4 bits of padding: row 0 of glyph 0x41 is stored as 41
  // FF, and 0x41FF >> 4 gives 0x41F. The 40-byte header puts the glyphs 8 bytes later than usual.
  const BitmapFont font = parse_psf(psf2({.count = 200, .width = 12, .height = 4, .header_size = 40}, nullptr));
  EXPECT_EQ(font.width(), 12);
  EXPECT_EQ(font.height(), 4);
  // The first byte of a row is pixels 0..7, the top four bits of the second
  // pixels 8..11; the padding bits are dropped.
  EXPECT_EQ(font.row(0x41, 0), 0x41U << 4 | 0xF);
  EXPECT_EQ(font.row(0x41, 2), 0x81U << 4 | 0xF);
  // 0x41F is 0100 0001 1111 in binary. Pixel 0 is the top bit and dark, pixel 1 is lit, and pixel
  // 11 is the lowest bit, which comes from the second byte.
  EXPECT_TRUE(font.lit(0x41, 1, 0));
  EXPECT_FALSE(font.lit(0x41, 0, 0));
  EXPECT_TRUE(font.lit(0x41, 11, 0));
  // The font's glyphs are 0 to 199, so byte 200 is the first one without a glyph.
  for (int y = 0; y < 4; ++y) EXPECT_EQ(font.row(200, y), 0U) << "a byte past the font's glyphs is blank";
}

TEST(ParsePsf, GzipCompressedFontReadsLikeThePlainOne) {
  const Psf2Table table = {{9, "\xE2\x96\x88"}};
  const Bytes plain = psf2({}, &table);
  // The comparison covers the size, all rows and the by_position() flags, so the table has to
  // survive the packing as well.
  EXPECT_EQ(parse_psf(gzip_bytes(plain)), parse_psf(plain));
}

// Works on its own copy, so one sound font can serve many cases. The size must not exceed the
// original's, or resize() would add zeros instead of cutting.
Bytes cut(Bytes bytes, std::size_t size) {
  bytes.resize(size);
  return bytes;
}

TEST(ParsePsf, DamagedFilesRaiseErrors) {
  const Psf1Table table1 = {{0, {'A'}}};
  const Psf2Table table2 = {{0, "A"}};
  const Bytes font1 = psf1(256, 8, &table1);
  const Bytes font2 = psf2({}, &table2);
  // Where the glyphs stop and the table starts: 4 + 2048 = 2052 for version 1 and 32 + 2048 = 2080
  // for version 2.
  const std::size_t glyphs1_end = 4 + 256 * 8, glyphs2_end = 32 + 256 * 8;
  Bytes wrong_size = font2;
  // Byte 20 is the low byte of the size of one glyph, which must be 8 rows of 1 byte = 8.
  wrong_size[20] = 9;  // bytes per glyph for 8 rows of 8
  Bytes bad_utf8 = font2;
  // It replaces the 'A' of glyph 0. The lead byte promises one more byte of the form 10xxxxxx, and
  // the 0xFF that follows is not one.
  bad_utf8[glyphs2_end] = 0xC3;  // a lead byte followed by the entry's end
  Bytes no_rows = font1;
  no_rows[3] = 0;
  // A file that stops too soon gives kInputPastEnd, one whose contents contradict the format
  // kPathFileAccessError. Taking one byte off a table damages the last glyph's end mark, so the
  // reader runs out of input looking for it. The file without a signature is 600 bytes long
  // because one under 4 bytes would count as ending early.
  const struct {
    const char* name;
    Bytes bytes;
    int code;
  } cases[] = {
      {"empty", {}, kInputPastEnd},
      {"psf1 header cut", cut(font1, 3), kInputPastEnd},
      {"psf1 glyphs cut", cut(font1, glyphs1_end - 1), kInputPastEnd},
      {"psf1 table cut", cut(font1, font1.size() - 1), kInputPastEnd},
      {"psf2 header cut", cut(font2, 20), kInputPastEnd},
      {"psf2 glyphs cut", cut(font2, glyphs2_end - 1), kInputPastEnd},
      {"psf2 table cut", cut(font2, font2.size() - 1), kInputPastEnd},
      {"gzip cut", cut(gzip_bytes(font2), gzip_bytes(font2).size() / 2), kInputPastEnd},
      {"no signature", Bytes(600, 0x20), kPathFileAccessError},
      {"psf2 glyph size", wrong_size, kPathFileAccessError},
      {"psf2 bad UTF-8", bad_utf8, kPathFileAccessError},
      {"psf1 no rows", no_rows, kPathFileAccessError},
  };
  for (const auto& c : cases) {
    try {
      parse_psf(c.bytes);
      // Does not leave the test, so the remaining cases still run.
      ADD_FAILURE() << c.name << ": no error";
    } catch (const Error& e) {
      EXPECT_EQ(e.code(), c.code) << c.name << ": " << e.what();
    }
  }
}

class FakeFiles {
 public:
  void put(const std::string& path, Bytes bytes) { files_[path] = std::move(bytes); }
  FileReader reader() const {
    return [this](const std::string& path) -> std::optional<Bytes> {
      const auto found = files_.find(path);
      if (found == files_.end()) return std::nullopt;
      return found->second;
    };
  }

 private:
  std::map<std::string, Bytes> files_;
};

TEST(LoadFirstFont, TakesTheFirstReadableFontOfTheAskedSize) {
  FakeFiles files;
  files.put("/fonts/small.psf", psf1(256, 8, nullptr));
  files.put("/fonts/broken.psf", cut(psf1(256, 16, nullptr), 100));
  files.put("/fonts/good.psf", psf2({.height = 16}, nullptr));
  files.put("/fonts/later.psf", psf1(256, 16, nullptr));
  // The first three are passed over for different reasons: missing.psf reads as nothing, small.psf
  // has 8 rows instead of 16, and broken.psf raises an error, as its 100 bytes hold 96 of the 4096
  // glyph bytes its header promises.
  const BitmapFont font = load_first_font("/fonts", {"missing.psf", "small.psf", "broken.psf", "good.psf", "later.psf"},
                                          16, files.reader());
  EXPECT_EQ(font, parse_psf(psf2({.height = 16}, nullptr)));
}

TEST(LoadFirstFont, NoFontNamesTheFolderThePackageAndWhatWasWrong) {
  FakeFiles files;
  files.put("/fonts/small.psf", psf1(256, 8, nullptr));
  try {
    // The missing file leaves no trace in the message; small.psf is read and parsed, so its size
    // is reported.
    load_first_font("/fonts", {"missing.psf", "small.psf"}, 16, files.reader());
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(e.code(), kFileNotFound);
    const std::string what = e.what();
    EXPECT_NE(what.find("no code page 437 font"), std::string::npos) << what;
    EXPECT_NE(what.find("/fonts"), std::string::npos) << what;
    EXPECT_NE(what.find("install the console-data package"), std::string::npos) << what;
    EXPECT_NE(what.find("/fonts/small.psf has glyphs 8 x 8"), std::string::npos) << what;
  }
  // Heights other than 8 and 16 have no candidates, so loading one ends in the same kFileNotFound
  // error.
  EXPECT_TRUE(console_font_names(12).empty());
}

// Fonts as load_console_font reads them from a folder: what is no font
// file, or would take the memory, is passed over and named, never waited
// on or read whole.
TEST(LoadFirstFont, FilesThatAreNoFontsOrTooBigArePassedOverAndNamed) {
  namespace fs = std::filesystem;
  // mkdtemp() writes the name it chose over the six X's, so the string must be writable and is the
  // folder's path only after the call.
  std::string pattern = (fs::temp_directory_path() / "pelm-fonts-XXXXXX").string();
  ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
  const fs::path folder = pattern;
  const auto put = [&](const std::string& name, const Bytes& bytes) {
    std::ofstream(folder / name, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                         static_cast<std::streamsize>(bytes.size()));
  };
  // A plain open of a pipe without a writer would block, and the test would hang here instead of
  // failing.
  ASSERT_EQ(::mkfifo((folder / "fifo.psf").c_str(), 0600), 0);
  // A link to a device that never ends: reading it until the end of the file would not finish.
  fs::create_symlink("/dev/zero", folder / "zero.psf");
  Bytes huge = psf1(256, 16, nullptr);
  // 2 MiB is over the 1 MiB a font file may have. The start is a sound font, so its length alone
  // is the reason to refuse it.
  huge.resize(std::size_t{2} << 20, 0);  // a font, and then far too much
  put("huge.psf", huge);
  Bytes bomb = psf1(256, 16, nullptr);
  bomb.resize(std::size_t{64} << 20, 0);
  put("bomb.psf.gz", gzip_bytes(bomb));  // small packed, 64 MiB unpacked
  put("good.psf", psf2({.height = 16}, nullptr));
  const std::vector<std::string> names = {"fifo.psf", "zero.psf", "huge.psf", "bomb.psf.gz", "good.psf"};
  EXPECT_EQ(load_first_font(folder.string(), names, 16, read_font_file), parse_psf(psf2({.height = 16}, nullptr)));
  try {
    // Without good.psf nothing fits, so the error has to list what was wrong with the other four.
    load_first_font(folder.string(), {names.begin(), names.end() - 1}, 16, read_font_file);
    ADD_FAILURE() << "no error";
  } catch (const Error& e) {
    const std::string what = e.what();
    // The colon and space belong to the search: load_first_font() writes them between a path and
    // the text of a caught Error, so a match shows that the file was refused with an error and not
    // for its glyph size.
    for (const char* name : {"fifo.psf: ", "zero.psf: ", "huge.psf: ", "bomb.psf.gz: "}) {
      EXPECT_NE(what.find((folder / name).string()), std::string::npos) << name << " in " << what;
    }
    EXPECT_NE(what.find("not a regular file"), std::string::npos) << what;
    EXPECT_NE(what.find("unpacks to more than"), std::string::npos) << what;
  }
  // Removes the link to /dev/zero itself and does not follow it.
  fs::remove_all(folder);
}

// A base laid out by position and a donor whose table has ¢ at glyph 189
// and ¥ at 190 but no »: ¢ and ¥ come over, » and the bytes not asked for
// stay the base's.
TEST(WithGlyphsFrom, TakesTheDonorsGlyphsOfTheNamedCharactersOnly) {
  // Glyphs 189 and 190 lie away from the positions of the bytes that ask for them, 0x9B = 155 and
  // 0x9D = 157, so the numbers show whose glyph was taken.
  const Psf1Table donor_table = {{189, {0x00A2}}, {190, {0x00A5}}, {'A', {'A'}}};
  const BitmapFont base = parse_psf(psf1(256, 8, nullptr));
  const BitmapFont donor = parse_psf(psf1(256, 8, &donor_table));
  const std::uint8_t bytes[] = {0x9B, 0x9D, 0xAF};
  const BitmapFont font = with_glyphs_from(base, donor, bytes);
  EXPECT_EQ(glyph_number(font, 0x9B), 189);
  EXPECT_EQ(glyph_number(font, 0x9D), 190);
  EXPECT_EQ(glyph_number(font, 0xAF), 0xAF) << "the donor has no », so the base's glyph stays";
  EXPECT_EQ(glyph_number(font, 'A'), 'A');
  // A glyph taken over was found by its character, so its flag is cleared although the base had
  // all 256 set.
  EXPECT_FALSE(font.by_position()[0x9B] || font.by_position()[0x9D]);
  EXPECT_TRUE(font.by_position()[0xAF] && font.by_position()['A']);
  // Sizes that differ, here 8 and 16 rows, are the caller's mistake and raise
  // std::invalid_argument, not the Error kept for bad files.
  EXPECT_THROW(with_glyphs_from(base, parse_psf(psf1(256, 16, nullptr)), bytes), std::invalid_argument);
}

TEST(LoadConsoleFont, The8x8FontTakesItsThreeSymbolsFromTheDonorWhereItIsThere) {
  const Psf1Table donor_table = {{189, {0x00A2}}, {190, {0x00A5}}, {175, {0x00BB}}};
  const Bytes base = psf1(256, 8, nullptr);
  FakeFiles files;
  // Plain bytes under a .gz name will do, because parse_psf() looks at the contents and not at the
  // name.
  files.put("/fonts/cp865-8x8.psf.gz", base);
  EXPECT_EQ(load_console_font("/fonts", 8, files.reader()), parse_psf(base)) << "no donor";
  // Cut inside its glyphs, the donor raises an Error while it is parsed; load_console_font()
  // catches it and returns the base font unchanged.
  files.put("/fonts/cp857-8x8.psf.gz", cut(psf1(256, 8, &donor_table), 100));
  EXPECT_EQ(load_console_font("/fonts", 8, files.reader()), parse_psf(base)) << "a damaged donor";
  files.put("/fonts/cp857-8x8.psf.gz", psf1(256, 8, &donor_table));
  const BitmapFont font = load_console_font("/fonts", 8, files.reader());
  EXPECT_EQ(glyph_number(font, 0x9B), 189);
  EXPECT_EQ(glyph_number(font, 0x9D), 190);
  EXPECT_EQ(glyph_number(font, 0xAF), 175);
  for (int byte = 0; byte < 256; ++byte) {
    if (byte == 0x9B || byte == 0x9D || byte == 0xAF) continue;
    EXPECT_EQ(glyph_number(font, byte), byte) << byte;
  }
}

// The font just as its file has it, without the symbols load_console_font() takes from the donor,
// so the two can be compared. Nothing means the file could not be read; a damaged one raises an
// Error.
std::optional<BitmapFont> installed_font(const std::string& name) {
  const auto bytes = read_font_file(std::string(kConsoleFontFolder) + "/" + name);
  if (!bytes) return std::nullopt;
  return parse_psf(*bytes);
}

// On the installed fonts: ¢ ¥ » are the other font's glyphs for those
// characters, found through its table, where cp865 has ø Ø ¤ of its own.
TEST(ConsoleFont, Installed8x8FontShowsCentYenAndGuillemet) {
  const std::optional<BitmapFont> own = installed_font("cp865-8x8.psf.gz");
  const std::optional<BitmapFont> donor = installed_font("cp857-8x8.psf.gz");
  if (!own || !donor) GTEST_SKIP() << "console-data fonts not installed";
  const BitmapFont font = load_console_font(8);
  // with_glyphs_from() leaves out a donor glyph that was found by position, so without this the
  // comparison below would have no ground.
  ASSERT_FALSE(donor->by_position()[0x9B]) << "the donor's table names U+00A2";
  const struct {
    std::uint8_t byte;
    char32_t ch;
  } symbols[] = {{0x9B, 0x00A2}, {0x9D, 0x00A5}, {0xAF, 0x00BB}};
  for (const auto& symbol : symbols) {
    // The donor's table is searched by this character, so a wrong mapping would fetch another
    // symbol.
    ASSERT_EQ(cp437_to_unicode(symbol.byte), symbol.ch);
    // One differing row is enough. Without this check the test would also pass if both fonts drew
    // the symbol alike and nothing had been replaced.
    bool differs_from_own = false;
    for (int y = 0; y < 8; ++y) {
      EXPECT_EQ(font.row(symbol.byte, y), donor->row(symbol.byte, y)) << std::hex << int{symbol.byte} << " row " << y;
      differs_from_own = differs_from_own || font.row(symbol.byte, y) != own->row(symbol.byte, y);
    }
    EXPECT_TRUE(differs_from_own) << std::hex << int{symbol.byte};
  }
  // 9C lies between two replaced bytes and B0 right after the third, where a slip by one would
  // show.
  for (const std::uint8_t byte : {std::uint8_t{'A'}, std::uint8_t{0x9C}, std::uint8_t{0xB0}}) {
    for (int y = 0; y < 8; ++y) EXPECT_EQ(font.row(byte, y), own->row(byte, y)) << std::hex << int{byte};
  }
}

// The installed console-data fonts, where there are any: the block, the
// space and the single lines land on the glyphs they should.
TEST(ConsoleFont, InstalledFontsHoldTheCodePage437Shapes) {
  for (const int height : {16, 8}) {
    std::optional<BitmapFont> loaded;
    try {
      loaded = load_console_font(height);
    } catch (const Error& e) {
      // Leaves the whole test, so a missing font of one height also ends the check of the other.
      GTEST_SKIP() << e.what();
    }
    const BitmapFont& font = *loaded;
    ASSERT_EQ(font.width(), 8);
    ASSERT_EQ(font.height(), height);
    bool horizontal_line = false;
    // Starts with all eight columns and keeps those lit in each row so far. A bar two pixels wide,
    // 0x18 in all rows, leaves 0x18; a single dark row leaves 0.
    std::uint32_t all_rows_of_vertical = 0xFF;
    for (int y = 0; y < height; ++y) {
      EXPECT_EQ(font.row(0xDB, y), 0xFFU) << "full block, row " << y;
      EXPECT_EQ(font.row(0x20, y), 0U) << "space, row " << y;
      all_rows_of_vertical &= font.row(0xB3, y);
      // One row with all eight pixels lit is enough, as the height of the line differs between
      // fonts.
      horizontal_line = horizontal_line || font.row(0xC4, y) == 0xFF;
    }
    EXPECT_NE(all_rows_of_vertical, 0U) << "B3 is a line from top to bottom, height " << height;
    EXPECT_TRUE(horizontal_line) << "C4 is a line from side to side, height " << height;
  }
}

}  // namespace
}  // namespace pelm
