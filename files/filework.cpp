/*
 * Moves between DOS directories and does file input and output there, always through the
 * process-wide current drive and directory. SavedDir notes that state, GoTo changes it, and the
 * destructor puts it back on each way out of a scope. SaveFile and SaveBytes differ in stream mode
 * and both run through Save, which reports failure in a message box; ReadBytes reports it only by
 * its result.
 */
#include "files/filework.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "platform/dos.h"
#include "screen/dialogkit.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace filework {

bool GoTo(const char* path) {
  if (path == nullptr || path[0] == '\0') return false;
  // Drive numbers start at 1 but setdisk counts from 0: "C:\POV" gives 3, so setdisk(2). A first
  // character that names no drive gives setdisk(-1), which leaves the current drive.
  setdisk(FileMan.ReturnDriveNumber(path[0]) - 1);
  return dos_chdir(path) == 0;
}

void ReadCurrentDir(char* buf, int limit) {
  if (dos_getcwd(buf, limit) == nullptr) buf[0] = '\0';
}

void FileManMallocError() { FileMan.MallocError(); }

char* TakeBuffer(std::size_t size, AllocationFailed Fail) {
  char* buffer = static_cast<char*>(std::calloc(size, 1));
  // Fail must not return: the buffer's users do not test it for null.
  if (buffer == nullptr) Fail();
  return buffer;
}

WorkBuffer::WorkBuffer(std::size_t size, AllocationFailed Fail)
    : buf_(TakeBuffer(size, Fail)), size_(size) {}

WorkBuffer::~WorkBuffer() { std::free(buf_); }

SavedDir::SavedDir(AllocationFailed Fail, const char* Back) : path_(100, Fail), drive_(getdisk()) {
  if (Back != nullptr && Back[0] != '\0')
    std::snprintf(path_.get(), path_.size(), "%s", Back);
  else
    ReadCurrentDir(path_.get(), 80);
}

SavedDir::~SavedDir() { Restore(); }

void SavedDir::Restore() {
  if (restored_) return;
  // Set first, so that the destructor does nothing after an explicit Restore.
  restored_ = true;
  setdisk(drive_);
  // A failed GoTo may already have switched to the path's drive, hence the second setdisk.
  if (path_.get()[0] != '\0' && !GoTo(path_.get())) setdisk(drive_);
}

bool ReadLine(std::FILE* f, std::string* line) {
  line->clear();
  int c = std::fgetc(f);
  // Only an end of file before any character gives false; a blank line, or a last line without a
  // line feed, still counts as read.
  if (c == EOF) return false;
  while (c != EOF && c != '\n') {
    line->push_back(static_cast<char>(c));
    c = std::fgetc(f);
  }
  // A value ends at a NUL byte, and every CR before the line's end (or
  // before that NUL) belongs to the line end: a value never ends in one, so
  // that what is saved reads back the same ("X\r" would be written as
  // "X\r\r\n" and read as "X").
  const std::size_t nul = line->find('\0');
  if (nul != std::string::npos) line->resize(nul);
  while (!line->empty() && line->back() == '\r') line->pop_back();
  return true;
}

void CannotSaveBox(const char* Name) {
  mouse.SetGraphicsCursor(gdef);
  const int c = Display.MColor1;
  MessageBox({220, 217, 243, 68}, {{223, 237, 459}},
             {{328, 224, "SAVE", c}, {225, 245, "COULD NOT SAVE:", c}, {353, 245, Name, c}},
             {320, 260, 50, 20, "O.K."}, kRightCancels);
}

// Centring takes 8 pixels a character: "LIBRARY PATHS" (13) starts at 220 + (243 - 104) / 2 = 289.
// Up to 30 characters fit the width.
void NoticeBox(const char* Heading, const char* Text, const char* Name) {
  constexpr int kLeft = 220, kWidth = 243;
  auto centred = [](const char* s) {
    return kLeft + (kWidth - 8 * static_cast<int>(std::strlen(s))) / 2;
  };
  const int c = Display.MColor1;
  MessageBox({kLeft, 210, kWidth, 90}, {{223, 229, 459}},
             {{centred(Heading), 217, Heading, c}, {centred(Text), 238, Text, c},
              {centred(Name), 252, Name, c}},
             {316, 270, 50, 20, "O.K."}, kRightCancels);
}

namespace {

bool Save(const char* Dir, const char* Name, const char* Mode,
          const std::function<void(std::FILE*)>& Write, AllocationFailed Fail, const char* Back) {
  bool saved = false;
  {
    SavedDir back(Fail, Back);
    if (GoTo(Dir)) {
      // A DOS stream puts the new file in place of the old one only when it
      // is complete; fclose says whether it was.
      if (std::FILE* f = dos_fopen(Name, Mode)) {
        Write(f);
        // Read before fclose, which ends the stream's life.
        const bool written = std::ferror(f) == 0;
        saved = std::fclose(f) == 0 && written;
      }
    }
  }
  // The inner block has ended, so the old directory is current again while the box waits.
  if (!saved) CannotSaveBox(Name);
  return saved;
}

}  // namespace

bool SaveFile(const char* Dir, const char* Name, const std::function<void(std::FILE*)>& Write,
              AllocationFailed Fail, const char* Back) {
  return Save(Dir, Name, "w", Write, Fail, Back);
}

bool SaveBytes(const char* Dir, const char* Name, const std::string& Bytes) {
  // A short fwrite sets the stream's error flag, which Save checks.
  return Save(
      Dir, Name, "wb",
      [&Bytes](std::FILE* f) { std::fwrite(Bytes.data(), 1, Bytes.size(), f); },
      FileManMallocError, nullptr);
}

bool ReadBytes(const char* Dir, const char* Name, std::string* Bytes) {
  Bytes->clear();
  SavedDir back;
  if (!GoTo(Dir)) return false;
  return dos_read_file(Name, "rb", Bytes);
}

bool SameDirectory(const char* A, const char* B) { return dos_same_file(A, B); }

bool NameChar(char c) {
  if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) return true;
  // strchr also finds the terminator, so NUL is ruled out first.
  return c != '\0' && std::strchr("!#$%&'()-@^_`{}~", c) != nullptr;
}

}  // namespace filework
