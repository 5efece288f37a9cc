#pragma once
// Text drawn with an 8 x 8 bitmap font: one pixel column or one pixel row of a text line.

#include <cstdint>

// 128 glyphs of 8 rows; bit 7 of a row is the leftmost pixel.
extern const uint8_t bitmap_font8x8[128][8];

// One pixel column of text at position x (characters, fraction = column), stretched to length
// pixels of value 0 or 1. Columns 8 and 9 of a character are the gap (all 0).
void get_col_from_string(const char* text, uint8_t* column, int length, float x);
// One pixel row (glyph row from y in 0..1) of text, each pixel repeated scale times, aligned left
// (-1), right (1) or centred (other); characters that would leave the row are clipped.
void get_row_from_string(const char* text, int scale, uint8_t* row, int row_length, float y, int align);
