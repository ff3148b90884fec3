#include "screen/backends/png_write.h"

#include <png.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// What must outlive libpng's longjmp lives here, outside the jumping frame.
struct MemoryWriter {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~MemoryWriter() {
    if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
  }
};

void append(png_structp png, png_bytep data, png_size_t n) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + n);
}
void no_flush(png_structp) {}

// libpng reports its errors by longjmp; only plain data is touched after setjmp.
bool encode_rows(MemoryWriter& w, std::vector<uint8_t>* out, int width, int height, int bit_depth,
                 const png_color* plte, int colours, const uint8_t* alpha, int alphas, bool srgb,
                 const std::function<void(int, uint8_t*)>& row, uint8_t* buffer) {
  if (setjmp(png_jmpbuf(w.png))) return false;
  png_set_write_fn(w.png, out, append, no_flush);
  png_set_IHDR(w.png, w.info, png_uint_32(width), png_uint_32(height), bit_depth, PNG_COLOR_TYPE_PALETTE,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  if (srgb) png_set_sRGB(w.png, w.info, PNG_sRGB_INTENT_PERCEPTUAL);
  png_set_PLTE(w.png, w.info, plte, colours);
  if (alphas > 0) png_set_tRNS(w.png, w.info, alpha, alphas, nullptr);
  png_write_info(w.png, w.info);
  for (int y = 0; y < height; y++) {
    row(y, buffer);
    png_write_row(w.png, buffer);
  }
  png_write_end(w.png, w.info);
  return true;
}

}  // namespace

std::vector<uint8_t> px_encode_png_rows(int width, int height, int bit_depth,
                                        std::span<const std::array<uint8_t, 3>> palette,
                                        std::span<const uint8_t> alpha, bool srgb,
                                        const std::function<void(int y, uint8_t* row)>& row) {
  std::vector<uint8_t> out;
  if (width <= 0 || height <= 0 || palette.empty() || palette.size() > 256 || alpha.size() > palette.size() ||
      (bit_depth != 1 && bit_depth != 2 && bit_depth != 4 && bit_depth != 8) || palette.size() > (size_t(1) << bit_depth))
    return out;
  std::vector<png_color> plte(palette.size());
  for (size_t i = 0; i < palette.size(); i++) plte[i] = {palette[i][0], palette[i][1], palette[i][2]};
  // The transparency goes as far as the last entry that is not opaque.
  size_t alphas = alpha.size();
  while (alphas > 0 && alpha[alphas - 1] == 255) alphas--;
  std::vector<uint8_t> buffer((size_t(width) * size_t(bit_depth) + 7) / 8);
  MemoryWriter w;
  w.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  if (w.png) w.info = png_create_info_struct(w.png);
  if (!w.png || !w.info ||
      !encode_rows(w, &out, width, height, bit_depth, plte.data(), int(plte.size()), alpha.data(), int(alphas), srgb,
                   row, buffer.data()))
    out.clear();
  return out;
}

std::vector<uint8_t> px_encode_png(std::span<const uint8_t> indices, int width, int height,
                                   std::span<const std::array<uint8_t, 3>> palette) {
  if (width <= 0 || height <= 0 || indices.size() < size_t(width) * size_t(height)) return {};
  return px_encode_png_rows(width, height, 8, palette, {}, false, [&](int y, uint8_t* row) {
    std::copy_n(indices.data() + size_t(y) * size_t(width), size_t(width), row);
  });
}

int px_write_png(const char* path, std::span<const uint8_t> indices, int width, int height,
                 std::span<const std::array<uint8_t, 3>> palette) {
  if (!path) return -1;
  const std::vector<uint8_t> bytes = px_encode_png(indices, width, height, palette);
  if (bytes.empty()) return -1;
  // Opened without blocking, so a pipe that nobody reads fails at once instead
  // of hanging the run; one that is read is then written as before.
  const int fd = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return -1;
  struct stat st {};
  const bool regular = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) & ~O_NONBLOCK);
  size_t done = 0;
  while (done < bytes.size()) {
    // A megabyte at a time: one huge write runs many times slower.
    const ssize_t n = write(fd, bytes.data() + done, std::min(bytes.size() - done, size_t(1) << 20));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += size_t(n);
  }
  const int write_errno = done == bytes.size() ? 0 : errno;
  bool ok = done == bytes.size();
  ok = close(fd) == 0 && ok;
  // A half-written picture is removed; a device or a pipe never is.
  if (!ok && regular) unlink(path);
  if (write_errno != 0) errno = write_errno;
  return ok ? 0 : -1;
}
