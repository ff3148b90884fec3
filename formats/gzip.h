// gzip streams through zlib: fonts ship gzipped (.pcf.gz, .psf.gz, .bdf.gz).
#pragma once
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>
#include <vector>

// Whether the bytes start with the gzip signature.
bool GZ_IS(std::span<const unsigned char> bytes);
// Inflates a whole gzip stream (several members allowed) into *out, refusing to
// grow past limit bytes. 0, or -1 with the reason in *error.
int GZ_INFLATE(std::span<const unsigned char> bytes, size_t limit, std::vector<unsigned char>* out,
               std::string* error);
// One gzip member holding the bytes (best compression).
std::vector<unsigned char> GZ_DEFLATE(std::span<const unsigned char> bytes);
