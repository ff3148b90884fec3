// Pictures drawn through the screen library on the null display, written as
// 4-bit palette PNGs in the 16 standard colours.
#include "tools/pxt/pxt_tool.h"
#include "screen/backends/backend.h"
#include "screen/px.h"

#include <sys/stat.h>
#include <zlib.h>

namespace pxt_tool {

namespace {

// The 16 colours of mode 18 as the display shows them: 6-bit levels 0, 21, 42, 63.
constexpr std::array<std::array<uint8_t, 3>, 16> STANDARD = {{
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

void put32(std::vector<uint8_t>* out, uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8) out->push_back(uint8_t(v >> shift));
}

void chunk(std::vector<uint8_t>* out, const char* type, const std::vector<uint8_t>& data) {
  put32(out, uint32_t(data.size()));
  const size_t start = out->size();
  out->insert(out->end(), type, type + 4);
  out->insert(out->end(), data.begin(), data.end());
  put32(out, uint32_t(crc32(0, out->data() + start, uInt(out->size() - start))));
}

// The PNG of the picture, each pixel scale x scale, two pixels a byte: the rows
// are scaled, packed and compressed one at a time, so only the picture itself is
// held whole. Empty when zlib fails.
std::vector<uint8_t> encode_4bit(const Picture& p, int scale) {
  const uint32_t w = uint32_t(p.width * scale), h = uint32_t(p.height * scale);
  std::vector<uint8_t> png = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  std::vector<uint8_t> head;
  put32(&head, w);
  put32(&head, h);
  head.insert(head.end(), {4, 3, 0, 0, 0});  // 4 bits a pixel, palette, deflate, no filter, no interlace
  chunk(&png, "IHDR", head);
  std::vector<uint8_t> palette;
  for (const auto& rgb : STANDARD) palette.insert(palette.end(), rgb.begin(), rgb.end());
  chunk(&png, "PLTE", palette);

  z_stream z{};
  if (deflateInit(&z, Z_BEST_COMPRESSION) != Z_OK) return {};
  std::vector<uint8_t> row(1 + (w + 1) / 2), packed, buffer(1 << 16);
  bool ok = true;
  const auto feed = [&](const uint8_t* data, size_t n, int flush) {
    z.next_in = const_cast<Bytef*>(data);
    z.avail_in = uInt(n);
    do {  // as zlib's own example: until deflate leaves room in the buffer
      z.next_out = buffer.data();
      z.avail_out = uInt(buffer.size());
      if (deflate(&z, flush) == Z_STREAM_ERROR) ok = false;
      packed.insert(packed.end(), buffer.data(), buffer.data() + (buffer.size() - z.avail_out));
    } while (ok && z.avail_out == 0);
  };
  for (uint32_t y = 0; y < h && ok; y++) {
    std::fill(row.begin(), row.end(), 0);  // filter byte 0: none
    const uint8_t* source = p.index.data() + size_t(y / uint32_t(scale)) * size_t(p.width);
    for (uint32_t x = 0; x < w; x++)
      row[1 + x / 2] |= uint8_t((source[x / uint32_t(scale)] & 15) << (x % 2 ? 0 : 4));
    feed(row.data(), row.size(), Z_NO_FLUSH);
  }
  if (ok) feed(nullptr, 0, Z_FINISH);
  deflateEnd(&z);
  if (!ok) return {};
  chunk(&png, "IDAT", packed);
  chunk(&png, "IEND", {});
  return png;
}

}  // namespace

void copy_screen(Picture* p, int sx, int sy, int w, int h, int dx, int dy) {
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) p->set(dx + x, dy + y, PX_GETPIXEL(sx + x, sy + y));
}

int write_picture(const Picture& p, int scale, const std::string& path, const std::string& input) {
  struct stat st {};
  if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) return fail(path + ": exists and is not a regular file");
  if (same_file(path, input)) return fail(path + ": is the input file; the input is never written");
  const long big = long(p.width) * scale * long(p.height) * scale;
  if (p.width < 1 || p.height < 1 || big > (64L << 20))
    return fail(path + ": a picture of " + std::to_string(p.width * scale) + " x " + std::to_string(p.height * scale) +
                " pixels is not written");
  const std::vector<uint8_t> png = encode_4bit(p, scale);
  if (png.empty()) return fail(path + ": the picture cannot be encoded");
  if (PXT_WRITE_SAFELY(path.c_str(), png, false) != PXT_WRITE_OK) return fail(path + ": cannot be written: " + PXT_WRITE_REASON());
  return OK;
}

int define_font(const CELL_FONT& font, std::vector<unsigned char>* image, const std::string& path) {
  std::string warning;
  *image = FONT_TO_PXT(font, &warning);
  px_set_backend(&PX_NULL_BACKEND);
  PX_SETMODE(18);
  if (image->empty() || PXT_DEFINE(image->data(), image->size()) == 0)
    return fail(path + ": the renderer cannot take this font");
  return OK;
}

}  // namespace pxt_tool
