// PPR run records. The decoder fills rows from the bottom of the picture up,
// each left to right, and carries a run over the right edge into the next row,
// so runs follow that pixel order and ignore row ends. A run holds at most 255.
#include "tools/pxr/pxr_tool.h"

namespace pxr {

namespace {

struct Run {
  uint8_t colour;
  uint8_t length;
};

std::vector<Run> runs_of(const Picture& pic) {
  std::vector<Run> runs;
  for (int y = pic.height - 1; y >= 0; y--) {
    for (int x = 0; x < pic.width; x++) {
      uint8_t c = uint8_t(pic.at(x, y) & 15);
      if (!runs.empty() && runs.back().colour == c && runs.back().length < 255) runs.back().length++;
      else runs.push_back({c, 1});
    }
  }
  return runs;
}

}  // namespace

Bytes encode_ppr2(const Picture& pic) {
  Bytes out;
  for (const Run& r : runs_of(pic)) {
    out.push_back(r.colour);
    out.push_back(r.length);
  }
  return out;
}

Bytes encode_ppr3(const Picture& pic) {
  std::vector<Run> runs = runs_of(pic);
  Bytes out;
  size_t i = 0;
  for (; i + 1 < runs.size(); i += 2) {
    out.push_back(uint8_t(runs[i].colour << 4 | runs[i + 1].colour));
    out.push_back(runs[i].length);
    out.push_back(runs[i + 1].length);
  }
  if (i < runs.size()) {   // an odd run out: the short 2-byte group
    out.push_back(uint8_t(runs[i].colour << 4));
    out.push_back(runs[i].length);
  }
  return out;
}

}  // namespace pxr
