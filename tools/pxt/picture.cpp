// Pictures drawn through the screen library on the null display, written as
// 8-bit palette PNGs in the 16 standard colours.
#include "tools/pxt/pxt_tool.h"
#include "screen/backends/backend.h"
#include "screen/backends/png_write.h"
#include "screen/px.h"

#include <sys/stat.h>

namespace pxt_tool {

namespace {

// The 16 colours of mode 18 as the display shows them: 6-bit levels 0, 21, 42, 63.
constexpr std::array<std::array<uint8_t, 3>, 16> STANDARD = {{
    {0, 0, 0},     {0, 0, 170},    {0, 170, 0},    {0, 170, 170},  {170, 0, 0},    {170, 0, 170},
    {170, 85, 0},  {170, 170, 170}, {85, 85, 85},  {85, 85, 255},  {85, 255, 85},  {85, 255, 255},
    {255, 85, 85}, {255, 85, 255}, {255, 255, 85}, {255, 255, 255},
}};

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
  const int w = p.width * scale, h = p.height * scale;
  std::vector<uint8_t> scaled(size_t(w) * size_t(h));
  for (int y = 0; y < h; y++)
    for (int x = 0; x < w; x++) scaled[size_t(y) * w + x] = p.index[size_t(y / scale) * p.width + x / scale];
  const std::vector<uint8_t> png = px_encode_png(scaled, w, h, STANDARD);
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
