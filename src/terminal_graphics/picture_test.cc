/*
 * Checks which protocol and size are chosen from an option and a terminal's answers, and then
 * which bytes a picture sends as the screen model changes. The drawing tests paint one
 * TerminalPicture several times, so what a step expects depends on the steps before it. Expected
 * bytes come from the same rendering and encoding functions the picture uses: the tests pin down
 * the framing, the order and the moment of sending, not the encoding itself.
 */
#include "terminal_graphics/picture.h"

#include <gtest/gtest.h>

#include "picture/screen_renderer.h"
#include "terminal_graphics/image.h"

namespace pelm {
namespace {

// 256 glyphs of eight rows, each row with its low eight bits set, so no font file is needed.
BitmapFont blocks8x8() { return BitmapFont(8, 8, std::vector<std::uint32_t>(256 * 8, 0xFF)); }

// A terminal that has answered. `asked` keeps its default, since an answer already rules out
// `answers_late`.
TerminalGraphics said(bool sixel, bool kitty, std::optional<PixelSize> cell) {
  TerminalGraphics t;
  t.answered = true;
  t.sixel = sixel;
  t.kitty = kitty;
  t.cell = cell;
  return t;
}

TEST(ChoosePicture, ProtocolFromTheOptionAndTheTerminal) {
  using P = PictureProtocol;
  struct Case {
    const char* option;
    TerminalGraphics terminal;
    P protocol;
  };
  // Under "auto" kitty goes before sixel when the terminal has both; a protocol asked for by name
  // wins even where the terminal reported only the other one.
  const Case cases[] = {
      {"auto", said(true, true, {}), P::kKitty},     {"auto", said(true, false, {}), P::kSixel},
      {"auto", said(false, false, {}), P::kBraille}, {"auto", TerminalGraphics{}, P::kBraille},
      {"sixel", said(false, true, {}), P::kSixel},   {"kitty", said(true, false, {}), P::kKitty},
      {"braille", said(true, true, {}), P::kBraille},
  };
  for (const Case& c : cases) EXPECT_EQ(choose_picture(c.option, c.terminal).protocol, c.protocol) << c.option;
  // 80 x 10 by 25 x 20 pixels: 400,000 in all, under the sixel budget, so nothing is scaled.
  EXPECT_EQ(choose_picture("auto", said(true, false, PixelSize{10, 20})).size, (PixelSize{800, 500}));
  EXPECT_EQ(choose_picture("auto", said(true, false, {})).size, (PixelSize{640, 400})) << "no size told";
  TerminalGraphics silent;
  silent.asked = true;
  EXPECT_TRUE(choose_picture("auto", silent).answers_late);
  EXPECT_FALSE(choose_picture("auto", said(true, false, {})).answers_late) << "it answered";
  EXPECT_FALSE(choose_picture("auto", TerminalGraphics{}).answers_late) << "never asked";
}

// Whatever the terminal says, the picture stays one a screen can show and
// the program can make.
TEST(ChoosePicture, ThePictureIsBoundedWhateverTheTerminalSays) {
  constexpr long kBudget = 1600L * 1000L;
  // For the 64 x 128 cell the full picture is 5120 x 3200, or 16,384,000 pixels. The shrink factor
  // is sqrt(1,600,000 / 16,384,000) = 0.3125, which gives 1600 x 1000. A text area instead cuts
  // each side on its own: 800 x 500 in 640 x 480 becomes 640 x 480.
  struct Case {
    const char* name;
    PixelSize cell;
    std::optional<PixelSize> area;
    PixelSize expected;
  } cases[] = {
      {"a common cell", {10, 20}, {}, {800, 500}},
      {"a text area smaller than 80 x 25 of its cells", {10, 20}, PixelSize{640, 480}, {640, 480}},
      {"a larger text area", {10, 20}, PixelSize{1920, 1080}, {800, 500}},
      {"the largest cell there is: within the budget, shaped alike", {64, 128}, {}, {1600, 1000}},
      {"cells beyond any screen", {2000, 2000}, {}, {1600, 1000}},
      {"cells below any screen", {0, -5}, {}, {320, 200}},
      {"beyond int, as a terminal may say", {2147483647, 2147483647}, PixelSize{2147483647, 2147483647},
       {1600, 1000}},
  };
  for (const Case& c : cases) {
    const PixelSize size = picture_size(c.cell, c.area, kBudget);
    EXPECT_EQ(size, c.expected) << c.name;
    // Widened before multiplying, so that a size far too large fails the check instead of
    // overflowing int.
    EXPECT_LE(static_cast<long>(size.width) * size.height, kBudget) << c.name;
  }
  TerminalGraphics hostile = said(true, false, PixelSize{2000, 2000});
  hostile.window = PixelSize{16384, 16384};
  EXPECT_EQ(choose_picture("auto", hostile).size, (PixelSize{1600, 1000}));
  // Kitty scales the picture to the cells: its budget is the smaller.
  EXPECT_LT(most_picture_pixels(PictureProtocol::kKitty), most_picture_pixels(PictureProtocol::kSixel));
  // 5120 x 3200 shrinks to 1131 x 707 here, 799,617 pixels: both sides are rounded down, which
  // keeps the product within 800,000.
  const PixelSize kitty = choose_picture("kitty", hostile).size;
  EXPECT_LE(static_cast<long>(kitty.width) * kitty.height, most_picture_pixels(PictureProtocol::kKitty));
}

Screen relief_screen() {
  Screen screen;
  screen.mode = ScreenMode::kGraphics;
  for (int x = 0; x < 640; ++x) screen.bitmap.set(x, 100);
  screen.overlay.at(1, 1).ch = 'P';
  return screen;
}

struct PictureSteps {
  bool repaint_cells = false;
  std::string after;
};

// One paint in the order TerminalPicture needs. A repaint asked for by before_paint counts as
// repainted cells in after_paint, along with one the caller reports. All 25 rows are free for the
// picture.
PictureSteps present(TerminalPicture& picture, const Screen& screen, bool repainted = false, bool visible = true) {
  PictureSteps steps;
  steps.repaint_cells = picture.before_paint(screen);
  steps.after = picture.after_paint(repainted || steps.repaint_cells, visible);
  return steps;
}

// The picture goes out when the page first shows, when it changes and when
// the terminal was painted anew, never for the same page again; going back
// to text has every cell under a sixel picture painted again.
TEST(TerminalPicture, SixelIsDrawnWhenThePageChangesAndItsCellsPaintedAgainOnTheWayOut) {
  TerminalPicture picture({PictureProtocol::kSixel, {480, 325}, false, {}}, blocks8x8());
  Screen screen = relief_screen();
  const PictureSteps first = present(picture, screen);
  EXPECT_FALSE(first.repaint_cells);
  const Image expected = fit_image(render_graphics_page(screen.bitmap, screen.overlay, blocks8x8()), 480, 325);
  EXPECT_EQ(first.after, "\0337\033[1;1H\033[?80h" + sixel_image(expected) + "\033[?80l\0338");

  EXPECT_EQ(present(picture, screen).after, "") << "the same page";
  // The page is unchanged, so the encoding already made is sent again.
  EXPECT_EQ(present(picture, screen, true).after, first.after) << "after the terminal was cleared";
  // Sixel has no delete command, so hiding it sends nothing; the picture only notes that it is no
  // longer shown.
  EXPECT_EQ(present(picture, screen, false, false).after, "") << "too small: nothing shown";
  EXPECT_EQ(present(picture, screen).after, first.after) << "shown again once it fits";
  screen.bitmap.set(3, 3);
  EXPECT_NE(present(picture, screen).after, "") << "a pixel more";
  screen.overlay.at(2, 2).ch = 'X';
  EXPECT_NE(present(picture, screen).after, "") << "text over the page";

  Screen text;
  // before_paint itself marks the sixel picture as gone, so the request to repaint comes once and
  // the next text screen gets none.
  const PictureSteps out = present(picture, text);
  EXPECT_TRUE(out.repaint_cells);
  EXPECT_EQ(out.after, "");
  EXPECT_FALSE(present(picture, text).repaint_cells) << "nothing left under text";
}

// A message line over the last rows keeps the picture off them, and the
// whole picture comes back when it goes.
TEST(TerminalPicture, AMessageOverTheLastRowsCutsThePictureShort) {
  TerminalPicture picture({PictureProtocol::kKitty, {800, 500}, false, {}}, blocks8x8());
  const Screen screen = relief_screen();
  const std::string whole = present(picture, screen).after;
  // Called directly from here on, because present() leaves the row count at its default.
  picture.before_paint(screen);
  const std::string cut = picture.after_paint(true, true, 23);
  const Image full = fit_image(render_graphics_page(screen.bitmap, screen.overlay, blocks8x8()), 800, 500);
  // 500 pixels over 25 rows are 20 a row, so 23 rows keep the top 460 lines, at three bytes a
  // pixel.
  const Image top(800, 460, std::vector<std::uint8_t>(full.rgb().begin(), full.rgb().begin() + 800 * 460 * 3));
  // Searched for, not compared whole, because cursor and delete sequences surround the image.
  EXPECT_NE(cut.find(kitty_image(top, 8025, 80, 23)), std::string::npos);
  picture.before_paint(screen);
  EXPECT_EQ(picture.after_paint(false, true, 23), "") << "the same rows again";
  picture.before_paint(screen);
  EXPECT_EQ(picture.after_paint(true, true, 25), whole);
  picture.before_paint(screen);
  EXPECT_EQ(picture.after_paint(false, true, 0), "\033_Ga=d,d=I,i=8025,q=2\033\\") << "no row left";
}

TEST(TerminalPicture, KittyIsReplacedAndDeleted) {
  TerminalPicture picture({PictureProtocol::kKitty, {640, 400}, false, {}}, blocks8x8());
  const Screen screen = relief_screen();
  const std::string shown = present(picture, screen).after;
  const Image expected = render_graphics_page(screen.bitmap, screen.overlay, blocks8x8());
  const std::string remove = "\033_Ga=d,d=I,i=8025,q=2\033\\";
  // The delete goes out before every kitty image, even the first, when there is nothing to remove.
  EXPECT_EQ(shown, "\0337\033[1;1H" + remove + kitty_image(expected, 8025, 80, 25) + "\0338");
  EXPECT_EQ(present(picture, screen).after, "");

  Screen text;
  // before_paint leaves the kitty picture marked as shown; that mark is what makes after_paint
  // send the delete, and clearing it there keeps a second one from following.
  const PictureSteps out = present(picture, text);
  EXPECT_FALSE(out.repaint_cells) << "kitty takes its picture down itself";
  EXPECT_EQ(out.after, remove);
  EXPECT_EQ(present(picture, text).after, "");
  EXPECT_EQ(present(picture, screen).after, shown) << "the same page comes back";
  EXPECT_EQ(present(picture, screen, false, false).after, remove) << "too small";
}

}  // namespace
}  // namespace pelm
