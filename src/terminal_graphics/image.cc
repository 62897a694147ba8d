/*
 * Turns a picture into the bytes a terminal draws, as sixel through libsixel or as kitty commands
 * around a PNG, and can scale it. For sixel the pixels become palette indices, and libsixel hands
 * its output piece by piece to append_to, which collects it in one string. For kitty the PNG is
 * coded in base64 and cut into commands. fit_image stands apart from both; as it takes the maximum
 * of each channel on its own, it can make colours the source lacks, which count against the sixel
 * limit of 256.
 */
#include "terminal_graphics/image.h"

#include <sixel.h>

#include <algorithm>
#include <map>
#include <stdexcept>
#include <vector>

#include "picture/png_file.h"

namespace pelm {
namespace {

constexpr std::size_t kKittyChunk = 4096;
constexpr int kMostSixelColors = 256;
constexpr int kSixelBand = 6;

std::string base64(const std::vector<std::uint8_t>& bytes) {
  static constexpr char kDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((bytes.size() + 2) / 3 * 4);
  // Three bytes make four digits, and a short last group is padded with =: the single byte 0x41
  // gives 010000 010000, that is QQ==.
  for (std::size_t i = 0; i < bytes.size(); i += 3) {
    const std::size_t left = bytes.size() - i;
    const std::uint32_t group = bytes[i] << 16 | (left > 1 ? bytes[i + 1] << 8 : 0) | (left > 2 ? bytes[i + 2] : 0);
    out += kDigits[group >> 18 & 63];
    out += kDigits[group >> 12 & 63];
    out += left > 1 ? kDigits[group >> 6 & 63] : '=';
    out += left > 2 ? kDigits[group & 63] : '=';
  }
  return out;
}

// The image as palette indices, and the palette as RGB bytes.
struct IndexedImage {
  std::vector<std::uint8_t> indices;
  std::vector<std::uint8_t> palette;
};

std::uint32_t packed(const std::uint8_t* rgb) { return static_cast<std::uint32_t>(rgb[0] << 16 | rgb[1] << 8 | rgb[2]); }

IndexedImage indexed(const Image& image) {
  IndexedImage out;
  out.indices.reserve(static_cast<std::size_t>(image.width()) * image.height());
  std::map<std::uint32_t, std::uint8_t> index_of;
  const std::vector<std::uint8_t>& rgb = image.rgb();
  for (std::size_t i = 0; i < rgb.size(); i += 3) {
    // size() is read before the insertion, so the first colour gets 0. For a 257th colour the cast
    // would wrap to 0, but the check below throws before the index is used.
    const auto [found, added] = index_of.try_emplace(packed(&rgb[i]), static_cast<std::uint8_t>(index_of.size()));
    if (added) {
      if (index_of.size() > kMostSixelColors) throw std::invalid_argument("more than 256 colours for sixel");
      out.palette.insert(out.palette.end(), &rgb[i], &rgb[i] + 3);
    }
    out.indices.push_back(found->second);
  }
  return out;
}

// libsixel's objects, released on every way out.
struct SixelParts {
  sixel_dither_t* dither = nullptr;
  sixel_output_t* output = nullptr;
  ~SixelParts() {
    if (output != nullptr) sixel_output_unref(output);
    if (dither != nullptr) sixel_dither_unref(dither);
  }
};

// Which pixels of a side `from` long each pixel of a side `to` long
// covers: from begin[i] up to (not including) end[i], at least one.
struct Spans {
  std::vector<int> begin;
  std::vector<int> end;
};

Spans spans(int from, int to) {
  Spans out{std::vector<int>(static_cast<std::size_t>(to)), std::vector<int>(static_cast<std::size_t>(to))};
  // Multiplied in long, because the product can be far larger than either side.
  const auto edge = [from, to](int i) { return static_cast<int>(static_cast<long>(i) * from / to); };
  for (int i = 0; i < to; ++i) {
    out.begin[i] = edge(i);
    // From 8 to 4 the spans are 0 to 2, 2 to 4 and so on. From 8 to 10, edge(0) and edge(1) are
    // both 0, and the + 1 keeps that span from being empty.
    out.end[i] = std::max(edge(i) + 1, edge(i + 1));
  }
  return out;
}

int append_to(char* data, int size, void* target) {
  static_cast<std::string*>(target)->append(data, static_cast<std::size_t>(size));
  return size;
}

}  // namespace

std::string sixel_image(const Image& image) {
  if (image.width() == 0 || image.height() < kSixelBand) throw std::invalid_argument("too few rows for sixel");
  IndexedImage pixels = indexed(image);
  const int colors = static_cast<int>(pixels.palette.size() / 3);
  // append_to gets a pointer to this string, so it must stay in place until the encoding is done.
  std::string out;
  SixelParts parts;
  if (SIXEL_FAILED(sixel_dither_new(&parts.dither, colors, nullptr)) ||
      SIXEL_FAILED(sixel_output_new(&parts.output, append_to, &out, nullptr))) {
    throw std::runtime_error("libsixel could not start");
  }
  sixel_dither_set_palette(parts.dither, pixels.palette.data());
  sixel_dither_set_pixelformat(parts.dither, SIXEL_PIXELFORMAT_PAL8);
  if (SIXEL_FAILED(sixel_encode(pixels.indices.data(), image.width(), image.height(), 8, parts.dither,
                                parts.output))) {
    throw std::runtime_error("libsixel could not encode the picture");
  }
  return out;
}

std::string kitty_image(const Image& image, unsigned id, int cols, int rows) {
  const std::string data = base64(encode_png(image));
  std::string out;
  for (std::size_t at = 0; at < data.size() || at == 0; at += kKittyChunk) {
    // Data of exactly 8192 characters makes two pieces, the second already the last, so no empty
    // piece follows. 4096 is a multiple of 4, which keeps base64 groups whole.
    const bool last = at + kKittyChunk >= data.size();
    out += "\033_G";
    if (at == 0) {
      out += "a=T,f=100,i=" + std::to_string(id) + ",C=1,c=" + std::to_string(cols) + ",r=" + std::to_string(rows) + ",";
    }
    out += "q=2,m=" + std::string(last ? "0" : "1") + ";";
    out += data.substr(at, kKittyChunk);
    out += "\033\\";
  }
  return out;
}

std::string kitty_delete(unsigned id) { return "\033_Ga=d,d=I,i=" + std::to_string(id) + ",q=2\033\\"; }

Image fit_image(const Image& image, int width, int height) {
  if (width < 1 || height < 1) throw std::invalid_argument("a picture needs at least one pixel");
  if (width == image.width() && height == image.height()) return image;
  Image out(width, height);
  const Spans columns = spans(image.width(), width);
  const Spans rows = spans(image.height(), height);
  for (int y = 0; y < height; ++y) {
    std::uint8_t* pixel = out.row(y);
    for (int x = 0; x < width; ++x, pixel += 3) {
      for (int sy = rows.begin[y]; sy < rows.end[y]; ++sy) {
        const std::uint8_t* in = image.row(sy) + columns.begin[x] * 3;
        for (int sx = columns.begin[x]; sx < columns.end[x]; ++sx, in += 3) {
          // Relies on a new Image being black, so that the maximum starts from 0.
          for (int c = 0; c < 3; ++c) pixel[c] = std::max(pixel[c], in[c]);
        }
      }
    }
  }
  return out;
}

}  // namespace pelm
