// The application's icon: one drawing for the installed icon files (make_icon)
// and the window's own icon, so the two always agree.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

// An n by n picture, 3 bytes (red, green, blue) a pixel, rows from the top: the
// glyph `ink` ('#' ink, '.' blank; rows top first, all of one length, cut to
// the inked rows and columns) as the editor shows a character, green dots on
// the grey grid inside a bevelled window frame. Empty when ink is empty or n < 16.
std::vector<uint8_t> ICON_PICTURE(const std::vector<std::string>& ink, int n);
