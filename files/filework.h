// Small pieces that the operations of the system share: changing to a DOS
// directory and back, work buffers, reading lines of a text file, saving a
// file and the message of a file that could not be saved, the characters of
// a DOS file name.
#pragma once

#include <cstdio>
#include <cstdint>
#include <functional>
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

// The fatal end of a failed allocation: the MallocError of the class whose
// operation takes the buffer (FileMan's by default).
using AllocationFailed = void (*)();
void FileManMallocError();

// A zeroed buffer of `size` characters from the heap, which its owner gives
// back with std::free; a failed allocation ends the system through `Fail`.
char* TakeBuffer(std::size_t size, AllocationFailed Fail = FileManMallocError);

// A work buffer from TakeBuffer, given back at the end of its scope.
class WorkBuffer {
 public:
  explicit WorkBuffer(std::size_t size, AllocationFailed Fail = FileManMallocError);
  ~WorkBuffer();
  WorkBuffer(const WorkBuffer&) = delete;
  WorkBuffer& operator=(const WorkBuffer&) = delete;
  char* get() { return buf_; }
  std::size_t size() const { return size_; }

 private:
  char* buf_;
  std::size_t size_;
};

// Remembers a drive and directory and goes back to them when it ends (or at
// Restore): the current ones (the directory read with a limit of 80
// characters), or the full DOS path `Back` when one is given (the file
// window's directory, say). A directory that cannot be entered again leaves
// the remembered drive current. The path is kept in a 100-character work
// buffer.
class SavedDir {
 public:
  explicit SavedDir(AllocationFailed Fail = FileManMallocError, const char* Back = nullptr);
  ~SavedDir();
  SavedDir(const SavedDir&) = delete;
  SavedDir& operator=(const SavedDir&) = delete;
  void Restore();

 private:
  WorkBuffer path_;
  int drive_;
  bool restored_ = false;
};

// Reads one whole line of a text stream, however long, without its line end
// (every carriage return before it is dropped as well). false at the end of the
// file when nothing was read.
bool ReadLine(std::FILE* f, std::string* line);

// A message box over the screen with two lines ("COULD NOT SAVE:", the
// name) and an "O.K." button, with the arrow pointer; returns when it is
// closed.
void CannotSaveBox(const char* Name);

// A message box with a heading, a line of text and a name under it, each
// centred, and an "O.K." button; returns when it is closed.
void NoticeBox(const char* Heading, const char* Text, const char* Name);

// Saves the file `Name` in the DOS directory `Dir`: `Write` puts its text into
// the stream, and the drive and directory current before (or the full DOS
// path `Back`, when one is given) are current again afterwards. True when the
// whole file is in place. Otherwise the old file, if there was one, stays as
// it was, and CannotSaveBox has named the file: every save of the system
// ends here, so none fails without a word.
bool SaveFile(const char* Dir, const char* Name, const std::function<void(std::FILE*)>& Write,
              AllocationFailed Fail = FileManMallocError, const char* Back = nullptr);

// Saves `Bytes` as they are (no line ends changed) as the file `Name` in the
// DOS directory `Dir`, as SaveFile does.
bool SaveBytes(const char* Dir, const char* Name, const std::string& Bytes);

// Reads the whole file `Name` of the DOS directory `Dir` as it is on disk
// into *Bytes; the current drive and directory are the same afterwards.
// false when it cannot be read.
bool ReadBytes(const char* Dir, const char* Name, std::string* Bytes);

// Whether two DOS directories are one directory of the host: the same
// directory may be reached by two paths (C:\POV and c:\pov) or by two
// drives. false when either cannot be reached.
bool SameDirectory(const char* A, const char* B);

// Whether a character may stand in a DOS file name or its extension: the
// letters, the digits and ! # $ % & ' ( ) - @ ^ _ ` { } ~. A blank, a control
// character, a wildcard, a path separator or a point do not.
bool NameChar(char c);

}  // namespace filework
