// One large picture rendered in row bands on several machines, and the bands
// joined into the picture one render makes, pixel for pixel.
//
// POV-Ray 3.7 traces a picture in square blocks of 32 x 32 pixels, counted
// from the first row and column of its render window, and its anti-aliasing
// and jitter depend on where the blocks lie: a band whose first row is not on
// the whole picture's grid of blocks comes out different along the block
// edges (a row of overlap does not help, the edges inside the band move too).
// Bands that begin on that grid are traced in the very blocks of the whole
// render, and POV-Ray writes a picture of the full size in which only the
// band's rows are drawn; taking each band's own rows gives the whole render.
#pragma once

#include <string>
#include <vector>

namespace host {

// POV-Ray 3.7's render block size (Render_Block_Size; VEXDRAL's renders never
// change it).
constexpr int kPovBlockRows = 32;

// The rows [first, end) of a picture, counted from 0.
struct RowBand {
  int first = 0;
  int end = 0;
  bool operator==(const RowBand& o) const { return first == o.first && end == o.end; }
};

// The rows [first, end) of a render window split into at most `bands` bands
// whose edges lie on first + 32 k, as even as the blocks allow (fewer bands
// than asked when there are fewer blocks). Empty for an empty window.
std::vector<RowBand> split_rows(int first, int end, int bands);

// Whether pictures of a POV-Ray 3.7 file type letter (T Targa, C compressed
// Targa, N PNG, P PPM, J JPEG, E OpenEXR, H Radiance) can be joined from
// bands: "" when they can, else why not (said when such a picture is
// rendered whole on one machine instead).
std::string band_join_refusal(char type);

// A picture of a file type that can be joined, read into its pixel rows, top
// row first, each row the bytes of its pixels as the file holds them.
struct PictureRows {
  int width = 0;
  int height = 0;
  std::vector<std::string> rows;
};

// Reads a Targa (uncompressed or run-length), PNG (not interlaced) or binary
// PPM/PGM file of those bytes; the kind is told by its content. false with a
// readable reason in *error.
bool read_picture_rows(const std::string& bytes, PictureRows* picture, std::string* error);

// Joins the pictures of bands (files[i] drew the rows of bands[i]) into one
// picture of the same kind written whole at `out`: each band's own rows,
// and the rows outside every band (outside the render window) as the first
// band's picture has them; every other part of the file (header, comments,
// ancillary chunks) as the first band's picture has it. false with a
// readable reason in *error; nothing is written then.
bool join_band_pictures(const std::vector<std::string>& files, const std::vector<RowBand>& bands,
                        const std::string& out, std::string* error);

// The bytes of the joined picture (what join_band_pictures writes).
bool join_band_bytes(const std::vector<std::string>& pictures, const std::vector<RowBand>& bands,
                     std::string* joined, std::string* error);

}  // namespace host
