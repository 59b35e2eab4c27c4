// DOS file services over the host file system.
//
// Drive letters A to I map to host directories by the mount table of the
// VEXDRAL home. Each drive has its own current directory; one drive is
// current. DOS paths ("C:\POV\SCENES", "..\X", "\", "D:FILE.POV") are resolved
// case-insensitively against the host, shown as upper-case 8.3 names, and a
// host name that does not fit 8.3 gets a stable alias ("LONGNA~1.POV"). No DOS
// path ever reaches outside the mount of its drive: ".." at a root stays there.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace platform {

constexpr int kMaxDrives = 9;  // A to I

// File attributes.
constexpr int FA_RDONLY = 0x01;
constexpr int FA_HIDDEN = 0x02;
constexpr int FA_SYSTEM = 0x04;
constexpr int FA_LABEL = 0x08;
constexpr int FA_DIREC = 0x10;
constexpr int FA_ARCH = 0x20;

struct ffblk {
  char ff_reserved[21];
  char ff_attrib;
  uint16_t ff_ftime;
  uint16_t ff_fdate;
  int32_t ff_fsize;
  char ff_name[13];
  // Our own search state (the listing and where the search stands).
  int ff_handle;
};

// --- Mount table. ---
// Reads "<home>/mounts": lines "C: <host directory>", a relative host path
// being relative to the home; '#' starts a comment. A line whose directory is
// not there (or is no directory) mounts nothing; what it says is added to
// *refused (when given). Returns false (and leaves no drives) when the file
// cannot be read. The DOS names remembered across runs are kept in
// "<home>/names" from then on.
bool dos_mount_table(const std::string& home, std::vector<std::string>* refused = nullptr);
void dos_mount(char letter, const std::string& host_dir);  // tests and the launcher
// No drives, and DOS names remembered in memory only.
void dos_unmount_all();
std::string dos_mount_root(char letter);  // "" when not mounted
// The root of the drive a DOS path is on: the drive it names, or the current
// one ("" when that is not mounted).
std::string dos_mount_root_of(const char* path);

// --- Drives and directories. ---
int getdisk();            // current drive, 0 = A
int setdisk(int drive);   // select a drive (0 = A) if mounted; returns the count of logical drives
int dos_logical_drives();
// The longest current directory a drive can have, as DOS allows it (without
// its drive and the backslash of the root): it must fit getcurdir's 64 bytes
// with its terminator. A directory deeper than that cannot be entered.
constexpr std::size_t kMaxCurrentDirectory = 63;
// The current directory of a drive (0 = current, 1 = A) without drive letter
// and leading backslash, as "POV\SCENES"; "" at the root. 0 ok, -1 no such drive.
int getcurdir(int drive, char* directory /* 64 bytes */);
// The current directory of the current drive with its drive, "C:\POV".
// Returns buf, or nullptr when it does not fit in buflen.
char* dos_getcwd(char* buf, int buflen);
int dos_chdir(const char* path);  // 0 ok, -1 not found; a drive in the path does not change the current drive

// --- Directory search. ---
// DOS wildcard masks ("*.*", "*.POV", "A?C.*"): the mask and each name are
// compared as 8 + 3 character fields. Normal files always match; directories
// only when FA_DIREC is asked for; hidden entries only with FA_HIDDEN. A
// search in a subdirectory finds "." and ".." first, as DOS does. The rest come
// in the order of their host names, so a listing is the same on every run.
int dos_findfirst(const char* pathmask, ffblk* ff, int attrib);  // 0 found, -1 none
int dos_findnext(ffblk* ff);
bool dos_wildcard_match(const char* mask, const char* name83);
// The same search for names only: `each` gets, in the same order, the DOS
// name of every entry the search finds and whether it is a directory, until
// it answers false. The names come from the machine's listing of the
// directory, without asking the host about each entry (no size, time or
// attributes), so a listing of many files costs little more than reading
// the directory. False when the directory cannot be searched.
bool dos_find_names(const char* pathmask, int attrib,
                    const std::function<bool(const char* name, bool directory)>& each);

// --- Names. ---
// The 8.3 names of the entries of a host directory, in host-name order: each
// entry's host name and DOS name. Unique in the directory; an alias, once
// given, names the same file as long as it is there, across runs (the rules
// are in dos_internal.h). A file we may execute whose name has no extension
// is a program, named NAME.EXE.
struct DosName {
  std::string host;
  std::string dos;
  bool directory;
};
std::vector<DosName> dos_names(const std::string& host_dir);
// The host path of a DOS path. For a path whose last part does not exist, that
// part is kept as given (to create a file). Empty when a middle part is missing
// or the drive is not mounted.
std::string dos_host_path(const char* path);
// The host path of a DOS path that names an existing file or directory and,
// links resolved, stays inside its drive's mount (a program given it may
// write there). "" when it names nothing, leads out of the mount through a
// link, or climbs with ".." above its drive's root (DOS would stop there, at
// a place the writer did not mean).
std::string dos_existing_host_path(const char* path);
// The DOS path of a host path inside one of the mounts ("" when outside).
std::string dos_path_of_host(const std::string& host);
// The host path that a write of a DOS path goes to. Reads follow links
// wherever they lead; a write never follows a link out of the mount of its
// drive: the directory it lands in must lie, links resolved, inside that
// mount ("" and errno EACCES otherwise), and a last part that is a link to a
// file outside it is replaced itself (the link's own path is returned; a
// link that stays inside gives its target, or "" and errno EISDIR when that
// is a directory). "" and errno ENOENT when the path cannot be reached.
std::string dos_write_path(const char* path);
// The directory a write of a DOS path lands in, as dos_write_path finds it,
// opened from its drive's root one component at a time without following a
// link (a link put in the way meanwhile is refused), and the file's name in it
// in *name. A directory descriptor (close-on-exec), or -1 with errno set.
int dos_open_write_dir(const char* path, std::string* name);

// --- Files. ---
// Text-mode streams: "\n" is written as CR LF, CR LF reads as "\n". A file
// opened for writing ("w", "wt") is written beside the old one and replaces it
// at fclose, so a failed or interrupted write never leaves a truncated file;
// fclose returns EOF when the new file could not be completed. "b" in the mode
// opens the file untranslated. Writes go where dos_write_path says: a file
// that is a link out of the drive's mount is replaced by the new file ("w")
// or refused ("a", "+"; EACCES).
FILE* dos_fopen(const char* path, const char* mode);
// The whole of a DOS file, read through dos_fopen in `mode` ("r": text, CR LF
// read as "\n"; "rb": as it is). false when it cannot be opened or read.
bool dos_read_file(const char* path, const char* mode, std::string* text);
int dos_remove(const char* path);
int dos_mkdir(const char* path);
// Removes what writes of whole files into a directory left behind when they
// were cut short (a kill, a crash): their temporary files beside the targets.
// Returns how many were removed; 0 also when the directory is not there.
int dos_remove_leftovers(const char* directory);
// Whether two DOS paths name the same existing host directory or file (one
// reached through another drive, an alias or a link is the same).
bool dos_same_file(const char* a, const char* b);
// Tells the DOS services that the host directory changed behind their back (a
// file put there by another program), so its next listing reads it anew.
void dos_host_changed(const std::string& host_directory);

// --- Clock and process. ---
struct dostime {
  unsigned char ti_min;
  unsigned char ti_hour;
  unsigned char ti_hund;
  unsigned char ti_sec;
};
void gettime(dostime* t);
void delay(unsigned milliseconds);
// Ends the running system with a status: unwinds back to the one who started it.
[[noreturn]] void dos_exit(int status);
struct ExitRequest {
  int status;
};

}  // namespace platform
