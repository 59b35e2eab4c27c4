// Row bands: splitting a render window, joining the bands' pictures.
#include "host/bands.h"

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "common/wholefile.h"

namespace host {

namespace {

// Every picture kind is read into rows and written back around the rows of
// another picture with the rest of its own file as it was.
class Framed {
 public:
  // Virtual because the readers are owned and destroyed through a pointer to Framed.
  virtual ~Framed() = default;
  // Reads the file's rows; false with *error.
  virtual bool read(const std::string& bytes, std::string* error) = 0;
  // This file with its rows replaced by `rows` (of the same count and size).
  virtual bool write(const std::vector<std::string>& rows, std::string* out,
                     std::string* error) const = 0;
  // The rows run from the top of the picture to its bottom whatever the order in the file. read
  // fills it, and the writers rely on what read stored, so write needs a successful read first.
  PictureRows picture;
};

// Neither this nor the other readers of numbers check the length: the caller makes sure the bytes
// exist. The casts to unsigned keep bytes from 0x80 up from being sign-extended.
uint32_t le16(const std::string& b, std::size_t at) {
  return static_cast<uint8_t>(b[at]) | static_cast<uint32_t>(static_cast<uint8_t>(b[at + 1])) << 8;
}
uint32_t le32(const std::string& b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}
// Overwrites four bytes in place, lowest first; the string keeps its length.
void put_le32(std::string* b, std::size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) (*b)[at + i] = static_cast<char>((v >> (8 * i)) & 0xff);
}
uint32_t be32(const std::string& b, std::size_t at) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}
void append_be32(std::string* b, uint32_t v) {
  for (int i = 3; i >= 0; --i) b->push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

// Pictures larger than this are not read (a band of a 16384 x 16384 picture
// with four 16-bit channels stays below it).
constexpr uint64_t kMostPixelBytes = 1ull << 31;

// Band files larger than this are not read: run-length packets of single
// one-byte pixels take twice the pixel bytes, and a header, chunks and a
// trailer some more.
constexpr std::size_t kMostPictureFileBytes = 2 * kMostPixelBytes + (16u << 20);

bool refuse(std::string* error, const std::string& what) {
  *error = what;
  return false;
}

// The `height` rows of `row` bytes that follow `at` in `data`; the first of
// them is the picture's bottom row when `bottom_up`.
std::vector<std::string> rows_of(const std::string& data, std::size_t at, std::size_t row,
                                 int height, bool bottom_up) {
  std::vector<std::string> rows(height);
  for (int y = 0; y < height; ++y) {
    const int file_row = bottom_up ? height - 1 - y : y;
    rows[y] = data.substr(at + static_cast<std::size_t>(file_row) * row, row);
  }
  return rows;
}

// --- Targa: uncompressed (type 2, 3) or run-length (10, 11) true-colour or
// grey, no colour map; the footer's and the extension area's offsets follow
// the image data when its length changes. ---
class Targa : public Framed {
 public:
  bool read(const std::string& b, std::string* error) override {
    if (!read_header(b, error)) return false;
    const std::size_t row = static_cast<std::size_t>(picture.width) * pixel_;
    const uint64_t total = static_cast<uint64_t>(row) * picture.height;
    if (total > kMostPixelBytes) return refuse(error, "a Targa picture too large to join");
    std::string data;
    if (!(run_length() ? decode_data(b, total, &data, error) : copy_data(b, total, &data, error))) {
      return false;
    }
    head_bytes_ = b.substr(0, head_);
    trailer_ = b.substr(data_end_);
    picture.rows = rows_of(data, 0, row, picture.height, !top_down_);
    return true;
  }

  bool write(const std::vector<std::string>& rows, std::string* out,
             std::string*) const override {
    *out = head_bytes_;
    for (int i = 0; i < picture.height; ++i) {
      const std::string& r = rows[top_down_ ? i : picture.height - 1 - i];
      if (run_length()) {
        encode_row(r, out);
      } else {
        *out += r;
      }
    }
    std::string trailer = trailer_;
    fix_offsets(&trailer, static_cast<int64_t>(out->size()) - static_cast<int64_t>(data_end_));
    *out += trailer;
    return true;
  }

 private:
  bool run_length() const { return type_ == 10 || type_ == 11; }

  // The header: the kind, the size and the order of the rows.
  bool read_header(const std::string& b, std::string* error) {
    if (b.size() < 18) return refuse(error, "a Targa picture too short for its header");
    const int idlen = static_cast<uint8_t>(b[0]);
    const int maptype = static_cast<uint8_t>(b[1]);
    type_ = static_cast<uint8_t>(b[2]);
    const int depth = static_cast<uint8_t>(b[16]);
    if (maptype != 0 || (type_ != 2 && type_ != 3 && !run_length())) {
      return refuse(error, "a Targa picture of a kind that cannot be joined (type " +
                               std::to_string(type_) + ")");
    }
    if (depth == 0 || depth % 8 != 0 || depth > 32) {
      return refuse(error, "a Targa picture of " + std::to_string(depth) + " bits a pixel");
    }
    picture.width = static_cast<int>(le16(b, 12));
    picture.height = static_cast<int>(le16(b, 14));
    pixel_ = depth / 8;
    top_down_ = (static_cast<uint8_t>(b[17]) & 0x20) != 0;
    head_ = 18 + idlen;
    if (b.size() < head_) return refuse(error, "a Targa picture cut short in its header");
    return true;
  }

  // The `total` bytes of uncompressed pixel data after the header.
  bool copy_data(const std::string& b, uint64_t total, std::string* data, std::string* error) {
    if (b.size() - head_ < total) return refuse(error, "a Targa picture cut short");
    *data = b.substr(head_, total);
    data_end_ = head_ + total;
    return true;
  }

  // The pixel data of run-length packets after the header, decoded up to
  // `total` bytes; a packet may not run past them.
  bool decode_data(const std::string& b, uint64_t total, std::string* data, std::string* error) {
    std::size_t at = head_;
    while (data->size() < total) {
      if (at >= b.size()) return refuse(error, "a run-length Targa picture cut short");
      const int packet = static_cast<uint8_t>(b[at++]);
      const std::size_t count = static_cast<std::size_t>(packet & 0x7f) + 1;
      const std::size_t bytes = (packet & 0x80) ? pixel_ : count * pixel_;
      if (b.size() - at < bytes) return refuse(error, "a run-length Targa picture cut short");
      if (data->size() + count * pixel_ > total) {
        return refuse(error, "a run-length Targa picture with more pixels than its size");
      }
      if (packet & 0x80) {
        for (std::size_t i = 0; i < count; ++i) data->append(b, at, pixel_);
      } else {
        data->append(b, at, bytes);
      }
      at += bytes;
    }
    data_end_ = at;
    return true;
  }

  // Run-length packets of one row (none runs past the row's end): runs of
  // two or more equal pixels as run packets, the rest as raw packets.
  void encode_row(const std::string& r, std::string* out) const {
    // For the one-byte pixels A A A B C D D the packets are 0x82 A, 0x01 B C, 0x81 D.
    const std::size_t n = r.size() / pixel_;
    auto same = [&](std::size_t a, std::size_t b) {
      return r.compare(a * pixel_, pixel_, r, b * pixel_, pixel_) == 0;
    };
    std::size_t i = 0;
    while (i < n) {
      // A run stops at 128 pixels, the most that the seven count bits can hold.
      std::size_t run = 1;
      while (i + run < n && run < 128 && same(i, i + run)) ++run;
      if (run >= 2) {
        out->push_back(static_cast<char>(0x80 | (run - 1)));
        out->append(r, i * pixel_, pixel_);
        i += run;
        continue;
      }
      // A raw packet grows until the next pixel starts an equal pair, which is left for a run
      // packet of its own.
      std::size_t raw = 1;
      while (i + raw < n && raw < 128 && !(i + raw + 1 < n && same(i + raw, i + raw + 1))) ++raw;
      out->push_back(static_cast<char>(raw - 1));
      out->append(r, i * pixel_, raw * pixel_);
      i += raw;
    }
  }

  // The file offsets that point past the image data move with its end.
  void fix_offsets(std::string* trailer, int64_t delta) const {
    static const char kSignature[] = "TRUEVISION-XFILE.";
    const std::size_t n = trailer->size();
    // The footer is the last 26 bytes: two offsets of four bytes, then the signature of 18 with
    // its closing zero. Without it, or when the data end where they did, nothing is changed.
    if (delta == 0 || n < 26 || trailer->compare(n - 18, 18, kSignature, 18) != 0) return;
    auto shift = [&](std::size_t at_in_trailer) {
      const uint32_t v = le32(*trailer, at_in_trailer);
      // Zero means there is no such area, and an offset before the old end of the data has not
      // moved. With an old end of 1000 and a delta of -200, 1000 becomes 800.
      if (v != 0 && v >= data_end_) put_le32(trailer, at_in_trailer, static_cast<uint32_t>(v + delta));
    };
    // Read before the shifts below: finding the area in the trailer takes its old offset.
    const uint32_t extension = le32(*trailer, n - 26);
    shift(n - 26);
    shift(n - 22);
    // The extension area's own offsets: colour correction table, postage
    // stamp; a scan line table indexes the old rows and is dropped.
    if (extension >= data_end_ && extension - data_end_ + 495 <= n &&
        le16(*trailer, extension - data_end_) >= 495) {
      // Position of the extension area within the trailer, whose first byte was at data_end_ in
      // the old file.
      const std::size_t ext = extension - data_end_;
      shift(ext + 482);
      shift(ext + 486);
      put_le32(trailer, ext + 490, 0);
    }
  }

  // These fields are set by read; write depends on them to produce the same form, pixel size and
  // row order.
  int type_ = 2;
  std::size_t pixel_ = 3;
  bool top_down_ = true;
  std::size_t head_ = 18;
  std::size_t data_end_ = 0;
  std::string head_bytes_;
  std::string trailer_;
};

// --- Binary PPM and PGM: the header (with POV-Ray's comments) as it was. ---
class Netpbm : public Framed {
 public:
  bool read(const std::string& b, std::string* error) override {
    if (b.size() < 2 || b[0] != 'P' || (b[1] != '5' && b[1] != '6')) {
      return refuse(error, "not a binary PPM or PGM picture");
    }
    std::size_t at = 2;
    long values[3];
    for (long& v : values) {
      if (!header_number(b, &at, &v)) return refuse(error, "a PPM picture with a broken header");
    }
    if (at >= b.size() || !header_blank(b[at]) || values[2] > 65535) {
      return refuse(error, "a PPM picture with a broken header");
    }
    ++at;
    picture.width = static_cast<int>(values[0]);
    picture.height = static_cast<int>(values[1]);
    const std::size_t row = static_cast<std::size_t>(picture.width) * (b[1] == '6' ? 3 : 1) *
                            (values[2] > 255 ? 2 : 1);
    const uint64_t total = static_cast<uint64_t>(row) * picture.height;
    if (total > kMostPixelBytes || b.size() - at < total) {
      return refuse(error, "a PPM picture cut short");
    }
    head_ = b.substr(0, at);
    trailer_ = b.substr(at + total);
    picture.rows = rows_of(b, at, row, picture.height, false);
    return true;
  }

  bool write(const std::vector<std::string>& rows, std::string* out, std::string*) const override {
    *out = head_;
    // The format stores rows from the top, as picture does, so they are written straight through.
    for (const std::string& r : rows) *out += r;
    *out += trailer_;
    return true;
  }

 private:
  // A NUL byte counts as a blank too, as it always has here.
  static bool header_blank(char c) { return std::strchr(" \t\r\n\v\f", c) != nullptr; }

  // The number of the header at *at, after blanks and comments (of at most
  // nine digits); false when none is there, or it is 0.
  static bool header_number(const std::string& b, std::size_t* at, long* v) {
    std::size_t i = *at;
    for (;;) {
      while (i < b.size() && header_blank(b[i])) ++i;
      if (i >= b.size() || b[i] != '#') break;
      while (i < b.size() && b[i] != '\n') ++i;
    }
    const std::size_t start = i;
    *v = 0;
    while (i < b.size() && b[i] >= '0' && b[i] <= '9' && i - start < 9) {
      *v = *v * 10 + (b[i++] - '0');
    }
    *at = i;
    return i != start && *v > 0;
  }

  // head_ ends with the blank after the largest value; trailer_ is whatever followed the pixels,
  // often nothing.
  std::string head_, trailer_;
};

// --- PNG, not interlaced: the chunks before and after the image data as
// they were, the image data filtered and compressed anew. ---
class Png : public Framed {
 public:
  static constexpr char kSignature[] = "\x89PNG\r\n\x1a\n";

  bool read(const std::string& b, std::string* error) override {
    if (b.compare(0, 8, kSignature, 8) != 0) return refuse(error, "not a PNG picture");
    Header header;
    std::string compressed;
    if (!read_chunks(b, &header, &compressed, error)) return false;
    const int channels = channels_of(header.colour);
    if (channels == 0) return refuse(error, "a PNG picture of an unknown colour type");
    const int depth = header.depth;
    if (depth != 1 && depth != 2 && depth != 4 && depth != 8 && depth != 16) {
      return refuse(error, "a PNG picture of an unknown bit depth");
    }
    const uint64_t bits = static_cast<uint64_t>(picture.width) * channels * depth;
    row_ = static_cast<std::size_t>((bits + 7) / 8);
    step_ = std::max<std::size_t>(1, channels * depth / 8);
    plain_ = header.colour == 3 || depth < 8;
    const uint64_t total = static_cast<uint64_t>(row_ + 1) * picture.height;
    if (total > kMostPixelBytes) return refuse(error, "a PNG picture too large to join");
    if (picture.width == 0 || picture.height == 0) {
      return refuse(error, "a PNG picture of no pixels");
    }
    std::string raw;
    if (!inflate_all(compressed, total, &raw)) {
      return refuse(error, "a PNG picture whose image data is broken");
    }
    return unfilter_rows(raw, error);
  }

  bool write(const std::vector<std::string>& rows, std::string* out,
             std::string* error) const override {
    std::string filtered;
    filtered.reserve((row_ + 1) * rows.size());
    const std::string zero(row_, '\0');
    // Each row is filtered against the one now above it. At a band's edge that row comes from
    // another picture, so the old compressed rows could not simply be copied.
    for (std::size_t y = 0; y < rows.size(); ++y) filter(rows[y], y ? rows[y - 1] : zero, &filtered);
    // The most that compression can need. compress2 then puts the real length in room, and packed
    // is cut to it.
    uLongf room = compressBound(static_cast<uLong>(filtered.size()));
    std::string packed(room, '\0');
    if (compress2(reinterpret_cast<Bytef*>(packed.data()), &room,
                  reinterpret_cast<const Bytef*>(filtered.data()),
                  static_cast<uLong>(filtered.size()), 6) != Z_OK) {
      *error = "the joined picture cannot be compressed";
      return false;
    }
    packed.resize(room);
    *out = std::string(kSignature, 8) + before_;
    constexpr std::size_t kChunk = 1 << 20;
    // Chunks hold at most 1 MiB of data: 2.5 MiB make two full chunks and one of half a MiB.
    for (std::size_t at = 0; at < packed.size(); at += kChunk) {
      const std::string body = "IDAT" + packed.substr(at, kChunk);
      // The length counts the data alone, so the four type letters come off; the checksum below
      // covers type and data together.
      append_be32(out, static_cast<uint32_t>(body.size() - 4));
      *out += body;
      append_be32(out, static_cast<uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size())));
    }
    *out += after_;
    return true;
  }

 private:
  // What the header chunk (IHDR) says besides the size.
  struct Header {
    bool seen = false;
    int depth = 0, colour = 0;
  };

  // The chunks after the signature: the header, the image data (its
  // chunks' data one after another) and the chunks before and after it,
  // kept as they are.
  bool read_chunks(const std::string& b, Header* header, std::string* compressed,
                   std::string* error) {
    bool image = false, after = false;
    for (std::size_t at = 8; at < b.size();) {
      if (b.size() - at < 12) return refuse(error, "a PNG picture cut short");
      const uint32_t length = be32(b, at);
      if (length > b.size() - at - 12) return refuse(error, "a PNG picture cut short");
      const std::string type = b.substr(at + 4, 4);
      const std::size_t whole = 12 + static_cast<std::size_t>(length);
      if (type == "IHDR" && !read_header(b, at, length, header, error)) return false;
      if (type == "IDAT") {
        if (after) return refuse(error, "a PNG picture whose image data is split by other chunks");
        image = true;
        compressed->append(b, at + 8, length);
      } else if (!image) {
        before_.append(b, at, whole);
      } else {
        after = true;
        after_.append(b, at, whole);
      }
      at += whole;
    }
    if (!header->seen || !image) {
      return refuse(error, "a PNG picture without a header or image data");
    }
    return true;
  }

  // The header chunk at `at`, the only one of the picture.
  bool read_header(const std::string& b, std::size_t at, uint32_t length, Header* header,
                   std::string* error) {
    if (length != 13 || header->seen) return refuse(error, "a PNG picture with a broken header");
    header->seen = true;
    picture.width = static_cast<int>(std::min<uint32_t>(be32(b, at + 8), 1u << 30));
    picture.height = static_cast<int>(std::min<uint32_t>(be32(b, at + 12), 1u << 30));
    header->depth = static_cast<uint8_t>(b[at + 16]);
    header->colour = static_cast<uint8_t>(b[at + 17]);
    if (b[at + 20] != 0) return refuse(error, "an interlaced PNG picture cannot be joined");
    return true;
  }

  // The channels of a pixel of a colour type; 0 for a type PNG has not.
  static int channels_of(int colour) {
    switch (colour) {
      case 0:
        return 1;
      case 2:
        return 3;
      case 3:
        return 1;
      case 4:
        return 2;
      case 6:
        return 4;
      default:
        return 0;
    }
  }

  // The picture's rows from the inflated image data: a filter byte and the
  // row's filtered bytes each.
  bool unfilter_rows(const std::string& raw, std::string* error) {
    picture.rows.assign(picture.height, std::string());
    std::string previous(row_, '\0');
    for (int y = 0; y < picture.height; ++y) {
      const std::size_t base = static_cast<std::size_t>(y) * (row_ + 1);
      std::string line = raw.substr(base + 1, row_);
      if (!unfilter(static_cast<uint8_t>(raw[base]), &line, previous)) {
        return refuse(error, "a PNG picture with an unknown row filter");
      }
      picture.rows[y] = line;
      previous = std::move(line);
    }
    return true;
  }

  // Inflates `size` bytes (what follows them is not looked at), growing the
  // result only as the data come, so that a few bytes cannot ask for much.
  static bool inflate_all(const std::string& in, uint64_t size, std::string* raw) {
    z_stream z{};
    if (inflateInit(&z) != Z_OK) return false;
    // The field of z_stream is not const, but inflate does not write to its input.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = static_cast<uInt>(in.size());
    raw->clear();
    int rc = Z_OK;
    // Ends once the wanted size is there, or when inflate reports the end of the stream or an
    // error.
    while (raw->size() < size && rc == Z_OK) {
      const std::size_t have = raw->size();
      const std::size_t more = static_cast<std::size_t>(std::min<uint64_t>(size - have, 1 << 20));
      raw->resize(have + more);
      z.next_out = reinterpret_cast<Bytef*>(raw->data() + have);
      z.avail_out = static_cast<uInt>(more);
      rc = inflate(&z, Z_NO_FLUSH);
      // Cut back to the bytes really produced, so the next round continues directly after them.
      raw->resize(have + more - z.avail_out);
      if (rc == Z_BUF_ERROR && z.avail_in == 0) break;
    }
    inflateEnd(&z);
    // A stream that ended or broke early leaves raw too short, and this makes it a failure.
    return raw->size() == size;
  }

  // Takes the neighbour nearest to a + b - c, with ties going to a, then b. For a = 10, b = 20, c
  // = 10 the estimate is 20, so b is chosen.
  static int paeth(int a, int b, int c) {
    const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
    return pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
  }

  // The byte filter `type` predicts from the one to its left (a), the one
  // above (b) and the one above and left (c).
  static int predicted(int type, int a, int b, int c) {
    switch (type) {
      case 1: return a;
      case 2: return b;
      // Added as ints, so the sum does not wrap at a byte: 200 and 100 give 150.
      case 3: return (a + b) / 2;
      case 4: return paeth(a, b, c);
      default: return 0;
    }
  }

  // The neighbours of byte x of a row: left, above, above and left.
  void neighbours(const std::string& l, const std::string& up, std::size_t x, int* a, int* b,
                  int* c) const {
    *a = x >= step_ ? static_cast<uint8_t>(l[x - step_]) : 0;
    *b = static_cast<uint8_t>(up[x]);
    *c = x >= step_ ? static_cast<uint8_t>(up[x - step_]) : 0;
  }

  // Restores a row in place. `up` must be the restored row above, with row_ bytes.
  bool unfilter(int type, std::string* line, const std::string& up) const {
    if (type < 0 || type > 4) return false;
    std::string& l = *line;
    int a, b, c;
    for (std::size_t x = 0; x < row_; ++x) {
      // Going from left to right means that the left neighbour is already restored when it is
      // read.
      neighbours(l, up, x, &a, &b, &c);
      // The cast back to a byte wraps the sum modulo 256: 250 plus a prediction of 10 gives 4.
      l[x] = static_cast<char>(static_cast<uint8_t>(l[x]) + predicted(type, a, b, c));
    }
    return true;
  }

  // One row filtered as libpng does by default: none for palette pictures and
  // those of fewer than 8 bits, otherwise the filter whose bytes, read as
  // signed, sum to the least.
  void filter(const std::string& l, const std::string& up, std::string* out) const {
    std::string best;
    uint64_t best_sum = UINT64_MAX;
    int a, b, c;
    for (int type = 0; type <= (plain_ ? 0 : 4); ++type) {
      std::string f(1, static_cast<char>(type));
      f.resize(row_ + 1);
      uint64_t sum = 0;
      for (std::size_t x = 0; x < row_; ++x) {
        neighbours(l, up, x, &a, &b, &c);
        // Wraps modulo 256, the reverse of unfilter: 4 less a prediction of 10 is stored as 250.
        const auto v = static_cast<uint8_t>(static_cast<uint8_t>(l[x]) - predicted(type, a, b, c));
        f[x + 1] = static_cast<char>(v);
        // The size of the byte read as signed: 3 counts 3, and 255, which stands for -1, counts 1.
        sum += v < 128 ? v : 256 - v;
      }
      // Strictly less, so that on equal sums the lower filter number is kept.
      if (sum < best_sum) {
        best_sum = sum;
        best = std::move(f);
      }
    }
    *out += best;
  }

  // Whole chunks from either side of the image data, in file order.
  std::string before_, after_;
  std::size_t row_ = 0;
  // At least 1, so that neighbours always looks at an earlier byte.
  std::size_t step_ = 1;
  bool plain_ = false;
};

// The kind of a picture, told by its content: 0 PNG, 1 PPM or PGM, 2 Targa.
int kind_of(const std::string& bytes) {
  if (bytes.compare(0, 8, Png::kSignature, 8) == 0) return 0;
  if (bytes.size() >= 2 && bytes[0] == 'P' && (bytes[1] == '5' || bytes[1] == '6')) return 1;
  // Targa has no signature at its start, so whatever is neither of the others is tried as one, and
  // Targa::read refuses what does not fit.
  return 2;
}

// Gives a fresh reader, owned by the caller, that has not read the bytes yet.
std::unique_ptr<Framed> framed_for(const std::string& bytes) {
  switch (kind_of(bytes)) {
    case 0:
      return std::make_unique<Png>();
    case 1:
      return std::make_unique<Netpbm>();
    default:
      return std::make_unique<Targa>();
  }
}

bool read_file(const std::string& path, std::string* bytes, std::string* error) {
  if (common::read_whole_file(path, bytes, nullptr, kMostPictureFileBytes)) return true;
  *error = path + ": " + std::strerror(errno);
  return false;
}

}  // namespace

// Cuts the rows from first up to, but not including, end into bands of whole blocks counted from
// first. An empty window or fewer than one band gives an empty list.
std::vector<RowBand> split_rows(int first, int end, int bands) {
  std::vector<RowBand> out;
  if (end <= first || bands < 1) return out;
  // Rounded up, so a part block at the end counts as one.
  const int blocks = (end - first + kPovBlockRows - 1) / kPovBlockRows;
  // No more bands than blocks, so that no band is empty.
  const int n = std::min(bands, blocks);
  for (int i = 0; i < n; ++i) {
    // One band's end is the next one's start by the same formula, so no row is left out or
    // doubled. 10 blocks in 4 bands are cut at 0, 2, 5, 7 and 10, giving 2, 3, 2 and 3 blocks. The
    // product is taken in 64 bits so that it cannot overflow an int.
    const int b0 = static_cast<int>(static_cast<int64_t>(blocks) * i / n);
    const int b1 = static_cast<int>(static_cast<int64_t>(blocks) * (i + 1) / n);
    // The last block may be a part one, so its band is cut at end.
    out.push_back({first + b0 * kPovBlockRows, std::min(end, first + b1 * kPovBlockRows)});
  }
  return out;
}

// An empty answer means that pictures of this type can be joined; otherwise it is the reason to
// show. The letters are compared as capitals.
std::string band_join_refusal(char type) {
  switch (type) {
    case 'T':
    case 'C':
    case 'N':
    case 'P':
      return "";
    case 'J':
      return "a JPEG picture is compressed in blocks across the bands' edges, so bands "
             "joined would not be the picture one render makes";
    case 'E':
      return "OpenEXR pictures are not joined from bands";
    case 'H':
      return "Radiance (HDR) pictures are not joined from bands";
    default:
      return std::string("pictures of type ") + type + " are not joined from bands";
  }
}

// On failure *picture is left as it was, because the rows are read into the reader's own copy and
// moved out after success.
bool read_picture_rows(const std::string& bytes, PictureRows* picture, std::string* error) {
  std::unique_ptr<Framed> f = framed_for(bytes);
  if (!f->read(bytes, error)) return false;
  *picture = std::move(f->picture);
  return true;
}

// Each picture has the full size of the result, and bands[i] says which of its rows to take,
// counted from 0 at the top with end excluded. With bands 0 to 64 and 64 to 100, rows 0 to 63 come
// from the first picture and 64 to 99 from the second.
bool join_band_bytes(const std::vector<std::string>& pictures, const std::vector<RowBand>& bands,
                     std::string* joined, std::string* error) {
  if (pictures.empty() || pictures.size() != bands.size()) {
    *error = "no bands to join";
    return false;
  }
  std::unique_ptr<Framed> first = framed_for(pictures[0]);
  std::string why;
  if (!first->read(pictures[0], &why)) {
    *error = "band 1: " + why;
    return false;
  }
  // Starts as a copy of the first picture, so a row that no band covers stays as that picture has
  // it. Where bands overlap, the later one wins.
  std::vector<std::string> rows = first->picture.rows;
  for (std::size_t i = 0; i < pictures.size(); ++i) {
    PictureRows band;
    if (i == 0) {
      // Copied, not moved, since first is still needed for the comparisons and for write.
      band = first->picture;
    } else {
      std::unique_ptr<Framed> f = framed_for(pictures[i]);
      if (!f->read(pictures[i], &why)) {
        *error = "band " + std::to_string(i + 1) + ": " + why;
        return false;
      }
      band = std::move(f->picture);
    }
    // Equal row lengths are asked for as well as equal sizes, since pictures of the same width can
    // differ in bytes a pixel. The height is compared first, so rows[0] exists when it is reached.
    if (band.width != first->picture.width || band.height != first->picture.height ||
        (band.height > 0 && band.rows[0].size() != rows[0].size()) ||
        kind_of(pictures[i]) != kind_of(pictures[0])) {
      *error = "band " + std::to_string(i + 1) + " is not a picture like the first band's";
      return false;
    }
    // Keeps the row indices below within both pictures; an empty or reversed band is refused too.
    if (bands[i].first < 0 || bands[i].end > band.height || bands[i].first >= bands[i].end) {
      *error = "band " + std::to_string(i + 1) + " lies outside its picture";
      return false;
    }
    for (int y = bands[i].first; y < bands[i].end; ++y) rows[y] = std::move(band.rows[y]);
  }
  // The first picture supplies everything around the rows: header, comments and whatever follows
  // the image data.
  return first->write(rows, joined, error);
}

bool join_band_pictures(const std::vector<std::string>& files, const std::vector<RowBand>& bands,
                        const std::string& out, std::string* error) {
  std::vector<std::string> pictures(files.size());
  for (std::size_t i = 0; i < files.size(); ++i) {
    // The pictures are held in memory together until the join is done.
    if (!read_file(files[i], &pictures[i], error)) return false;
  }
  std::string joined;
  // The output is opened after the join has succeeded, so a band that cannot be read or does not
  // match leaves an existing file alone.
  if (!join_band_bytes(pictures, bands, &joined, error)) return false;
  common::WholeFile f;
  if (!f.open(out) || !f.write(joined.data(), joined.size()) || !f.commit()) {
    *error = out + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

}  // namespace host
