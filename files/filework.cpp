#include "files/filework.h"

#include <climits>
#include <cstdlib>
#include <cstring>

#include "files/tfileman.h"
#include "platform/dos.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace filework {

bool GoTo(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  setdisk(FileMan.ReturnDriveNumber(path[0]) - 1);
  return dos_chdir(path) == 0;
}

void ReadCurrentDir(char* buf, int limit) {
  if (dos_getcwd(buf, limit) == nullptr) buf[0] = '\0';
}

SavedDir::SavedDir() : path_(static_cast<char*>(std::calloc(100, 1))), drive_(getdisk()) {
  if (path_ == nullptr) FileMan.MallocError();
  ReadCurrentDir(path_, 80);
}

SavedDir::~SavedDir() {
  Restore();
  std::free(path_);
}

void SavedDir::Restore() {
  if (restored_) return;
  restored_ = true;
  setdisk(drive_);
  if (path_[0] != '\0') dos_chdir(path_);
}

WorkBuffer::WorkBuffer(std::size_t size) : buf_(static_cast<char*>(std::calloc(size, 1))), size_(size) {
  if (buf_ == nullptr) FileMan.MallocError();
}

WorkBuffer::~WorkBuffer() { std::free(buf_); }

bool ReadLine(std::FILE* f, std::string* line) {
  line->clear();
  int c = std::fgetc(f);
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line->push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  if (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

int32_t ParseNumber(const char* text) {
  const char* p = text;
  while (*p == ' ' || *p == '\t') ++p;
  bool negative = false;
  if (*p == '-' || *p == '+') negative = *p++ == '-';
  int64_t value = 0;
  while (*p >= '0' && *p <= '9') {
    if (value <= INT64_C(1) << 40) value = value * 10 + (*p - '0');
    ++p;
  }
  if (negative) value = -value;
  if (value > INT32_MAX) return INT32_MAX;
  if (value < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(value);
}

void CannotSaveBox(const char* Name) {
  const int c = Display.MColor1;
  MessageBox({220, 217, 243, 68}, {{223, 237, 459}},
             {{328, 224, "SAVE", c}, {225, 245, "COULD NOT SAVE:", c}, {353, 245, Name, c}},
             {320, 260, 50, 20, "O.K."}, kRightCancels);
}

}  // namespace filework
