// gzip streams through zlib.
#include "formats/gzip.h"

#include <zlib.h>

// The size test comes first, so an empty or one-byte input is never indexed.
bool GZ_IS(std::span<const unsigned char> bytes) {
  return bytes.size() >= 2 && bytes[0] == 0x1f && bytes[1] == 0x8b;
}

int GZ_INFLATE(std::span<const unsigned char> bytes, size_t limit, std::vector<unsigned char>* out,
               std::string* error) {
  z_stream z{};
  if (inflateInit2(&z, 15 + 32) != Z_OK) {  // 32: gzip or zlib header, detected
    *error = "cannot start decompressing";
    return -1;
  }
  out->clear();
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(std::min<size_t>(bytes.size(), 1u << 30));
  unsigned char chunk[64 * 1024];
  int rv = Z_OK;
  for (;;) {
    z.next_out = chunk;
    z.avail_out = sizeof chunk;
    rv = inflate(&z, Z_NO_FLUSH);
    const size_t got = sizeof chunk - z.avail_out;
    // Tested before the append, so *out never exceeds limit, however far a small input expands;
    // the sum runs over all members.
    if (out->size() + got > limit) {
      inflateEnd(&z);
      *error = "decompresses to more than " + std::to_string(limit >> 20) + " MiB";
      return -1;
    }
    out->insert(out->end(), chunk, chunk + got);
    if (rv == Z_STREAM_END) {
      // Concatenated members are one stream to gzip(1); anything else after the end is ignored.
      if (z.avail_in >= 2 && z.next_in[0] == 0x1f && z.next_in[1] == 0x8b) {
        // The reset leaves next_in and avail_in alone, so the next round decodes the following
        // member and appends it to the same *out.
        inflateReset(&z);
        continue;
      }
      break;
    }
    // Z_OK with output means more may follow. A round that gives nothing with no input left would
    // repeat forever, so it ends as truncated.
    if (rv != Z_OK || (got == 0 && z.avail_in == 0)) {
      inflateEnd(&z);
      *error = rv == Z_OK || rv == Z_BUF_ERROR ? "the compressed data is truncated" : "the compressed data is damaged";
      return -1;
    }
  }
  inflateEnd(&z);
  return 0;
}

std::vector<unsigned char> GZ_DEFLATE(std::span<const unsigned char> bytes) {
  z_stream z{};
  std::vector<unsigned char> out;
  if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 9, Z_DEFAULT_STRATEGY) != Z_OK) return out;
  // deflateBound gives the worst case, which lets a single Z_FINISH call complete without an
  // output loop.
  out.resize(deflateBound(&z, static_cast<uLong>(bytes.size())) + 32);
  z.next_in = const_cast<Bytef*>(bytes.data());
  z.avail_in = static_cast<uInt>(bytes.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int rv = deflate(&z, Z_FINISH);
  // An empty result means failure: even empty input yields a gzip header and trailer.
  out.resize(rv == Z_STREAM_END ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}
