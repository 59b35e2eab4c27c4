// fontgen: turns a console font (psf 1 or 2, optionally gzip-compressed) and a
// Hershey stroked font (.jhf) into the C++ tables of platform/fonts.h.
//
//   fontgen OUT.cpp FONT8.psf[.gz] FONT16.psf[.gz] HERSHEY.jhf
//
// A missing or unreadable input never fails the build: the matching tables are
// written blank (or marked unavailable) and a warning is printed.
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "tools/fontread.h"

namespace {

using namespace fontread;

void warn(const std::string& text) { std::fprintf(stderr, "fontgen: warning: %s\n", text.c_str()); }

bool read_file(const std::string& path, std::vector<uint8_t>* out) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  out->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Decompresses a gzip file by running "gzip -dc -- FILE" (argument vector, no
// shell) and reading its output through a pipe.
bool gunzip_file(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
  int fds[2];
  if (pipe(fds) != 0) {
    *why = std::string("pipe: ") + std::strerror(errno);
    return false;
  }
  pid_t pid = fork();
  if (pid < 0) {
    *why = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return false;
  }
  if (pid == 0) {
    dup2(fds[1], STDOUT_FILENO);
    close(fds[0]);
    close(fds[1]);
    char arg0[] = "gzip";
    char arg1[] = "-dc";
    char arg2[] = "--";
    std::vector<char> file(path.begin(), path.end());
    file.push_back('\0');
    char* argv[] = {arg0, arg1, arg2, file.data(), nullptr};
    execvp("gzip", argv);
    _exit(127);
  }
  close(fds[1]);
  out->clear();
  uint8_t buffer[8192];
  for (;;) {
    ssize_t n = read(fds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    out->insert(out->end(), buffer, buffer + n);
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    *why = "gzip could not decompress it";
    return false;
  }
  return true;
}

bool load_maybe_gzipped(const std::string& path, std::vector<uint8_t>* out, std::string* why) {
  if (!read_file(path, out)) {
    *why = "cannot read the file";
    return false;
  }
  if (out->size() >= 2 && (*out)[0] == 0x1f && (*out)[1] == 0x8b) return gunzip_file(path, out, why);
  return true;
}

// Builds the 256 CP437 glyphs of `rows` rows of 8 pixels from a font file.
std::vector<uint8_t> cp437_table(const std::string& path, int rows, bool* ok) {
  *ok = false;
  std::vector<uint8_t> data;
  std::string why;
  BitmapFont font;
  if (!load_maybe_gzipped(path, &data, &why) || !parse_psf(data, &font, &why)) {
    warn(path + ": " + why + "; the 8x" + std::to_string(rows) + " font will be blank");
    return std::vector<uint8_t>(static_cast<size_t>(256) * rows, 0);
  }
  if (font.height != rows || font.width != 8) {
    warn(path + ": glyphs are " + std::to_string(font.width) + "x" + std::to_string(font.height) +
         ", not 8x" + std::to_string(rows) + "; fitting them");
  }
  *ok = true;
  return cp437_glyphs(font, rows);
}

// Reads a Hershey .jhf file.
bool read_jhf(const std::string& path, std::vector<StrokedGlyph>* glyphs, std::string* why) {
  std::vector<uint8_t> raw;
  if (!read_file(path, &raw)) {
    *why = "cannot read the file";
    return false;
  }
  return parse_jhf(std::string(raw.begin(), raw.end()), glyphs, why);
}

void write_bitmap(std::ostringstream& out, const char* name, const char* flag, bool ok,
                  const std::vector<uint8_t>& table, int rows) {
  out << "const bool " << flag << " = " << (ok ? "true" : "false") << ";\n";
  out << "const uint8_t " << name << "[256][" << rows << "] = {\n";
  for (int code = 0; code < 256; ++code) {
    out << "    {";
    for (int row = 0; row < rows; ++row) {
      char hex[8];
      std::snprintf(hex, sizeof hex, "0x%02X", table[static_cast<size_t>(code) * rows + row]);
      out << hex << (row + 1 < rows ? ", " : "");
    }
    out << "},  // " << code << "\n";
  }
  out << "};\n\n";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::fprintf(stderr, "usage: fontgen OUT.cpp FONT8.psf[.gz] FONT16.psf[.gz] HERSHEY.jhf\n");
    return 2;
  }
  const std::string out_path = argv[1];

  bool ok8 = false;
  bool ok16 = false;
  const std::vector<uint8_t> font8 = cp437_table(argv[2], 8, &ok8);
  const std::vector<uint8_t> font16 = cp437_table(argv[3], 16, &ok16);

  std::vector<StrokedGlyph> stroked;
  std::string why;
  bool has_stroked = read_jhf(argv[4], &stroked, &why);
  if (!has_stroked) {
    warn(std::string(argv[4]) + ": " + why + "; the stroked font will not be available");
    stroked.clear();
  }

  std::ostringstream out;
  out << "// Generated by tools/fontgen from " << argv[2] << ", " << argv[3] << " and " << argv[4]
      << ". Do not edit.\n";
  out << "#include \"platform/fonts.h\"\n\nnamespace platform::fonts {\n\n";
  write_bitmap(out, "kFont8x8", "kHasFont8x8", ok8, font8, 8);
  write_bitmap(out, "kFont8x16", "kHasFont8x16", ok16, font16, 16);

  out << "const bool kHasStrokedFont = " << (has_stroked ? "true" : "false") << ";\n\n";
  std::vector<std::pair<int, int>> points;
  out << "const StrokedGlyph kStrokedGlyphs[kStrokedCount] = {\n";
  for (int i = 0; i < 95; ++i) {
    if (has_stroked) {
      const StrokedGlyph& g = stroked[i];
      out << "    {" << g.left << ", " << g.right << ", " << points.size() << ", " << g.points.size()
          << "},  // " << i + 32 << "\n";
      points.insert(points.end(), g.points.begin(), g.points.end());
    } else {
      out << "    {0, 0, 0, 0},\n";
    }
  }
  out << "};\n\n";
  out << "const StrokePoint kStrokedPoints[] = {\n";
  if (points.empty()) out << "    {0, 0},\n";
  for (size_t i = 0; i < points.size(); ++i) {
    out << (i % 8 == 0 ? "    " : " ") << "{" << points[i].first << ", " << points[i].second << "},";
    if (i % 8 == 7 || i + 1 == points.size()) out << "\n";
  }
  out << "};\n";
  out << "const int kStrokedPointCount = " << points.size() << ";\n\n";
  out << "const uint16_t kCp437Unicode[256] = {\n";
  for (int i = 0; i < 256; ++i) {
    char hex[16];
    std::snprintf(hex, sizeof hex, "0x%04X,", kCp437[i]);
    out << (i % 8 == 0 ? "    " : " ") << hex;
    if (i % 8 == 7) out << "\n";
  }
  out << "};\n\n";
  out << "}  // namespace platform::fonts\n";

  // Write to a temporary file and rename, so an interrupted run leaves no half file.
  const std::string tmp = out_path + ".tmp";
  {
    std::ofstream file(tmp, std::ios::binary | std::ios::trunc);
    file << out.str();
    if (!file) {
      std::fprintf(stderr, "fontgen: cannot write %s\n", tmp.c_str());
      return 1;
    }
  }
  if (std::rename(tmp.c_str(), out_path.c_str()) != 0) {
    std::fprintf(stderr, "fontgen: cannot rename %s to %s: %s\n", tmp.c_str(), out_path.c_str(),
                 std::strerror(errno));
    return 1;
  }
  return 0;
}
