// What the FreeType readers tell beside the font: the faces and strikes a file
// holds, so `pxt info` can list them and --size can pick one.
#pragma once
#include <span>
#include <string>
#include <vector>

struct FONT_FACE {
  int index = 0;      // FreeType's face index (a Windows .fon holds one face a size)
  int strike = -1;    // the bitmap strike within the face; -1 for a scalable face without one
  int height_px = 0;  // the strike's height in pixels (what --size names)
  int ppem = 0;       // its nominal pixels per em
  std::string family, style;
};
// Every face and bitmap strike of a font file (BDF, PCF, Windows .fnt/.fon,
// TrueType/OpenType), in file order; a BDF has one. 0, or -1 with the reason.
int FONT_FACES(std::span<const unsigned char> bytes, std::vector<FONT_FACE>* faces, std::string* error);
