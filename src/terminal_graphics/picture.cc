#include "terminal_graphics/picture.h"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>

#include "picture/screen_renderer.h"
#include "terminal_graphics/image.h"

namespace pelm {
namespace {

// The terminal is asked before anything is drawn; a terminal that has not
// answered by then is taken to show no pictures.
constexpr std::chrono::milliseconds kQueryLimit{200};
constexpr unsigned kKittyImageId = 8025;  // one picture, 80 x 25 cells
// The cursor and the attributes stay as the presenter left them: the
// picture is drawn from the top left cell and DECRC brings both back. Sixel display mode (DECSDM) puts the
// picture at the top left without scrolling, even when it reaches the last
// row.
constexpr std::string_view kFromTopLeft = "\0337\033[1;1H";
constexpr std::string_view kBackToCursor = "\0338";
constexpr std::string_view kSixelDisplayMode = "\033[?80h";
constexpr std::string_view kSixelScrollingMode = "\033[?80l";

bool shows_no_pictures(const char* term) {
  if (term == nullptr) return true;
  const std::string_view name(term);
  return name.empty() || name == "dumb" || name.starts_with("linux");
}

Image top_rows(const Image& image, int height) {
  const auto first = image.rgb().begin();
  return Image(image.width(), height, std::vector<std::uint8_t>(first, first + 3L * image.width() * height));
}

}  // namespace

namespace {

// At least one pixel each way, and no more than `most_pixels`.
PixelSize within_budget(long width, long height, long most_pixels) {
  width = std::max(1L, width);
  height = std::max(1L, height);
  if (width * height > most_pixels) {
    const double shrink = std::sqrt(static_cast<double>(most_pixels) / static_cast<double>(width * height));
    width = std::max(1L, static_cast<long>(static_cast<double>(width) * shrink));
    height = std::max(1L, static_cast<long>(static_cast<double>(height) * shrink));
  }
  return {static_cast<int>(width), static_cast<int>(height)};
}

}  // namespace

long most_picture_pixels(PictureProtocol protocol) {
  return protocol == PictureProtocol::kKitty ? 800L * 1000L : 1600L * 1000L;
}

PixelSize picture_size(PixelSize cell, std::optional<PixelSize> text_area, long most_pixels) {
  // Each side in a width that no product of them can overflow.
  long width = static_cast<long>(std::clamp(cell.width, kSmallestCell.width, kLargestCell.width)) * kTextCols;
  long height = static_cast<long>(std::clamp(cell.height, kSmallestCell.height, kLargestCell.height)) * kTextRows;
  if (text_area && text_area->width > 0 && text_area->height > 0) {
    width = std::min(width, static_cast<long>(text_area->width));
    height = std::min(height, static_cast<long>(text_area->height));
  }
  return within_budget(width, height, most_pixels);
}

PictureSetup choose_picture(std::string_view option, const TerminalGraphics& terminal) {
  PictureSetup setup;
  setup.answers_late = terminal.asked && !terminal.answered;
  setup.typed = terminal.received;
  if (option == "kitty" || (option == "auto" && terminal.kitty)) {
    setup.protocol = PictureProtocol::kKitty;
  } else if (option == "sixel" || (option == "auto" && terminal.sixel)) {
    setup.protocol = PictureProtocol::kSixel;
  }
  if (const std::optional<PixelSize> cell = cell_pixels(terminal)) {
    setup.size = picture_size(*cell, terminal.window ? terminal.window : terminal.line_pixels,
                              most_picture_pixels(setup.protocol));
  }
  return setup;
}

PictureSetup ask_picture_setup(std::string_view option, SignalWatch& signals) {
  if (option == "braille" || shows_no_pictures(std::getenv("TERM"))) return {};
  return choose_picture(option, ask_terminal_graphics(signals, STDIN_FILENO, STDOUT_FILENO, kQueryLimit));
}

// A setup made elsewhere is held to the same budget.
TerminalPicture::TerminalPicture(const PictureSetup& setup, BitmapFont font8x8)
    : setup_(setup), font_(std::move(font8x8)) {
  setup_.size = within_budget(setup.size.width, setup.size.height, most_picture_pixels(setup.protocol));
}

bool TerminalPicture::before_paint(const Screen& screen) {
  wanted_ = screen.mode == ScreenMode::kGraphics;
  if (wanted_ && (screen.bitmap != bitmap_ || screen.overlay != overlay_ || encoded_.empty())) {
    bitmap_ = screen.bitmap;
    overlay_ = screen.overlay;
    encoded_.clear();
    changed_ = true;
  }
  if (wanted_ || !shown_ || setup_.protocol != PictureProtocol::kSixel) return false;
  shown_ = false;
  return true;
}

std::string TerminalPicture::after_paint(bool repainted, bool visible, int rows) {
  const bool kitty = setup_.protocol == PictureProtocol::kKitty;
  rows = std::clamp(rows, 0, kTextRows);
  if (!wanted_ || !visible || rows == 0) {
    const bool take_down = shown_ && kitty;
    shown_ = false;
    return take_down ? kitty_delete(kKittyImageId) : std::string();
  }
  if (rows != rows_) {
    rows_ = rows;
    encoded_.clear();
    changed_ = true;
  }
  if (shown_ && !changed_ && !repainted) return {};
  if (encoded_.empty()) encoded_ = encode();
  changed_ = false;
  shown_ = true;
  return std::string(kFromTopLeft) + (kitty ? kitty_delete(kKittyImageId) : std::string()) + encoded_ +
         std::string(kBackToCursor);
}

std::string TerminalPicture::encode() const {
  const Image page = render_graphics_page(bitmap_, overlay_, font_);
  Image picture = fit_image(page, setup_.size.width, setup_.size.height);
  if (rows_ < kTextRows) picture = top_rows(picture, picture.height() * rows_ / kTextRows);
  if (setup_.protocol == PictureProtocol::kKitty) return kitty_image(picture, kKittyImageId, kTextCols, rows_);
  return std::string(kSixelDisplayMode) + sixel_image(picture) + std::string(kSixelScrollingMode);
}

}  // namespace pelm
