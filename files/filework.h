// Small pieces that the file operations of TFileMan share: changing to a DOS
// directory and back, work buffers, reading lines of a text file, numbers.
#pragma once

#include <cstdio>
#include <cstdint>
#include <string>

namespace filework {

// Makes the drive of a full DOS path (its first character) current and the
// path the current directory. false when the directory cannot be entered;
// the drive may then have changed, as DOS would leave it.
bool GoTo(const char* path);

// The current directory with its drive ("C:\POV"), read with a limit of
// `limit` characters (terminator included), into buf (at least `limit`
// bytes). An empty string when it does not fit.
void ReadCurrentDir(char* buf, int limit);

// Remembers the current drive and directory and goes back to them.
class SavedDir {
 public:
  SavedDir();
  ~SavedDir();
  SavedDir(const SavedDir&) = delete;
  SavedDir& operator=(const SavedDir&) = delete;
  void Restore();

 private:
  char* path_;  // a 100-character work buffer
  int drive_;
  bool restored_ = false;
};

// A work buffer of `size` characters from the heap, zeroed, freed at the end
// of its scope; a failed allocation ends the system (FileMan.MallocError).
class WorkBuffer {
 public:
  explicit WorkBuffer(std::size_t size);
  ~WorkBuffer();
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  char* get() { return buf_; }
  std::size_t size() const { return size_; }

 private:
  char* buf_;
  std::size_t size_;
};

// Reads one whole line of a text stream, however long, without its line end
// (a carriage return before it is dropped as well). false at the end of the
// file when nothing was read.
bool ReadLine(std::FILE* f, std::string* line);

// A decimal number as the C library's atol reads it: leading blanks skipped,
// an optional sign, digits up to the first other character; 0 when there are
// none. Values beyond 32 bits are held at the nearest limit.
int32_t ParseNumber(const char* text);

// A message box over the screen with two lines ("COULD NOT SAVE:", the
// name) and an "O.K." button; returns when it is closed.
void CannotSaveBox(const char* Name);

}  // namespace filework
