#include "screen/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <set>

namespace pelm {
namespace {

TEST(Cp437, KnownGlyphs) {
  const std::pair<int, char32_t> cases[] = {
      {0, U' '},      {1, U'☺'},    {3, U'♥'},    {29, U'↔'},   {31, U'▼'},   {32, U' '},
      {65, U'A'},     {126, U'~'},  {127, U'⌂'},  {128, U'Ç'},  {176, U'░'},  {179, U'│'},
      {191, U'┐'},    {192, U'└'},  {196, U'─'},  {217, U'┘'},  {218, U'┌'},  {219, U'█'},
      {224, U'α'},    {254, U'■'},  {255, U'\u00A0'},
  };
  for (const auto& [byte, glyph] : cases) {
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(byte)), glyph) << "byte " << byte;
  }
}

// Every byte but 0 (which doubles the space) has a glyph of its own, so a
// slip in the table that repeats or drops a character shows here.
TEST(Cp437, GlyphsAreDistinct) {
  std::set<char32_t> seen;
  for (int byte = 1; byte < 256; ++byte) {
    EXPECT_TRUE(seen.insert(cp437_to_unicode(static_cast<std::uint8_t>(byte))).second) << "byte " << byte;
  }
}

// The C library's own code page 437 converter agrees on the upper half.
TEST(Cp437, UpperHalfMatchesTheSystemConverter) {
  iconv_t cd = iconv_open("UTF-32LE", "CP437");
  if (cd == reinterpret_cast<iconv_t>(-1)) GTEST_SKIP() << "no CP437 converter here";
  for (int byte = 128; byte < 256; ++byte) {
    char in = static_cast<char>(byte);
    unsigned char out[4] = {};
    char* in_ptr = &in;
    char* out_ptr = reinterpret_cast<char*>(out);
    std::size_t in_left = 1;
    std::size_t out_left = sizeof out;
    ASSERT_NE(iconv(cd, &in_ptr, &in_left, &out_ptr, &out_left), static_cast<std::size_t>(-1));
    const char32_t expected = out[0] | (out[1] << 8) | (out[2] << 16) | (static_cast<char32_t>(out[3]) << 24);
    EXPECT_EQ(cp437_to_unicode(static_cast<std::uint8_t>(byte)), expected) << "byte " << byte;
  }
  iconv_close(cd);
}

TEST(Cp437, TypedCharactersFindTheirByte) {
  EXPECT_EQ(unicode_to_cp437_high(U'é'), 130);
  EXPECT_EQ(unicode_to_cp437_high(U'█'), 219);
  EXPECT_EQ(unicode_to_cp437_high(U'A'), std::nullopt);  // ASCII is not looked up here
  EXPECT_EQ(unicode_to_cp437_high(U'€'), std::nullopt);
}

}  // namespace
}  // namespace pelm
