// Files, configuration and launching. One global object, `FileMan`.
#pragma once

#include <cstdint>

#include "common/fixedstring.h"

// One entry of the batch runner's queue.
struct BFL {
  FixedString<13> BatchFileName;
};
extern BFL (&BatchFileList)[50];
extern int16_t& NumOfBatchFiles;

// One entry of the file window's listing: a file's 8.3 name, or a directory
// written as "<", its name, "\" when the name holds a point, and ">". A
// directory with a point in a name of 12 characters takes 15 characters with
// its marks, so an entry holds 15.
struct FL {
  FixedString<16> FileName;
};
constexpr int kMaxListing = 500;  // entries of the listing
constexpr int kPageEntries = 48;  // entries of one page of the window
extern FL (&FileList)[kMaxListing];  // the whole listing of the current directory
extern FL (&WindowList)[kPageEntries];  // the page shown

class TFileMan {
 public:
  int16_t CFGVersion;
  FixedString<100> POVExePath;   // POV-Ray's directory, with its drive letter
  FixedString<100> VexdralPath;  // the system's own directory, with its drive letter
  int16_t DefaultOutput;
  FixedString<100> DefaultOutputPath;
  int16_t CurrentPage;
  int16_t NumOfPages;
  FixedString<13> Last1, Last2, Last3, Last4, Last5;
  char* CurrentPath;  // 100 characters, owned
  FixedString<19> User1, User2, User3, User4;
  FixedString<100> UserPath1, UserPath2, UserPath3, UserPath4;
  FixedString<29> UserParam1, UserParam2, UserParam3, UserParam4;
  FixedString<13> UserFileName1, UserFileName2, UserFileName3, UserFileName4;
  FixedString<13> FileMask, FileMask2, FileMask3;
  int16_t NumOfMasks;
  int16_t LastPageFiles;
  uint16_t CurrentDrive;
  uint16_t NDrives;
  uint16_t NumOfFiles;
  int16_t CurrentFile;
  char CurrentDriveStr[3];
  char BackSlashStr[2];
  FixedString<13> LibraryPathsFileName;

  TFileMan();
  ~TFileMan();
  TFileMan(const TFileMan&) = delete;
  TFileMan& operator=(const TFileMan&) = delete;

  // Configuration ("VEXDRAL.CFG").
  void LoadCFG();      // the start-up load: configuration, history, option file, screen
  void LoadCFG1();     // reads "VEXDRAL.CFG" in the current directory (or runs FirstUse)
  void OldLoadCFG1();  // reads the untagged layout
  // Writes layout "VER1.3" into VexdralPath. A file that cannot be saved is
  // named in a message box and ConfigChangesMade is left at 1.
  void SaveCFG();
  [[noreturn]] void MallocError();

  // Program locations and first use.
  void FirstUse();
  // 1 when directory SPath holds a file or directory named SName (any case).
  // The current drive and directory are the same before and after.
  int Search(const char* SPath, const char* SName);
  void GetProgramLocations1();  // at the first use: "O.K." and "EXIT"
  void GetProgramLocations();   // from the menu: "O.K." and "CANCEL"
  void ChangePOVExePath();
  void ChangeVexdralPath();
  void ShowPOVExePath();
  void ShowVexdralPath();
  void ErasePOVExePath();
  void EraseVexdralPath();
  void SaveStartBat();  // writes "START.BAT" into VexdralPath (or says it cannot)

  // The file window.
  void PaintFileWindow();
  void ShowDrives(unsigned Drives);
  void ShowPath(const char* CPath);
  void ReadDirectory();
  void ShowArrows();
  void EraseArrows();
  void CopyPageToWindow(int PageNumber);
  void ShowWindowList();
  void EraseWindowList();
  int ReturnSelected();  // the entry under the remembered mouse position, or 99
  void HighlightFile();
  void UnhighlightFile();
  int ReturnDriveNumber(char Letter);  // A = 1 ... I = 9, either case; 0 for anything else
  // The drive row and the path line, tested on the remembered mouse position:
  // a drive letter chooses its drive, the path line opens the mask dialog.
  // Returns 1 when one of them was hit.
  int WindowControls();
  // Makes drive k (0 = A) current and repaints the window; 0 (nothing changes)
  // when the drive has no directory behind it.
  int ChooseDrive(int k);
  void ChangeFileMask();
  int GetFileMask();
  void EraseFileMask();

  // Drag and drop in the file window, and "LOAD" of the selected option file.
  void FileMaint();
  void FileMaintDClick();
  void LoadDEFButton();
  // Makes the option file Name of the DOS directory From the option set,
  // after the prompt for a changed set. Option files are read from
  // POVExePath: one from another directory is copied there first, and when
  // POVExePath holds another file of that name, only after the user has said
  // it may be replaced. A file that is not there, cannot be read or is not
  // text is refused with a message (OptionFileLoadable), and so is a "NO":
  // nothing changes.
  void LoadOptionFile(const char* Name, const char* From);
  // Whether the file Name of directory Dir may be loaded as an option file:
  // it is there, can be read and is text (no NUL or other control character
  // than CR, LF, TAB and Ctrl-Z); else a message box has said which.
  bool OptionFileLoadable(const char* Dir, const char* Name);
  // The same look without a word: 0 when the file may be loaded, else 1.
  int LookAtOptionFile(const char* Dir, const char* Name);

  // Library-path sets: ten paths in a ".PTH" file in VexdralPath.
  void LoadLibraryPaths(const char* FileName);
  void LoadLibraryPaths1();  // the set file selected in the file window
  void SaveLibraryPaths();
  void SaveLibraryPaths1();  // the "SAVE LIBRARY PATHS" dialog
  void ChangeSavePath();
  void ShowSavePath();
  void EraseSavePath();

  // Launching: the system writes the commands into "E.BAT" and ends; the
  // history of the last option files ("SL.FL") brings it back to its set.
  void RunPOV();      // "RUN POV": POV-Ray on the current option file
  void Edit();        // "EDIT": the editor on the current scene file
  // The frame of every launch: the status message, the save prompt for a
  // changed configuration, SaveDef, then "E.BAT" in VexdralPath with the
  // drive and cd lines of WorkDir, the command lines, the way back to
  // VexdralPath and "START.BAT"; the system then ends (TrueExit 0, Quit 1)
  // and Launch returns true. When the configuration ("YES"), the option file
  // or "E.BAT" cannot be saved, a message box has said so and the system
  // runs on where it was (Quit as before): false.
  bool Launch(const char* Message, const char* WorkDir, const char* const* Commands,
              int NumCommands);
  void AdjustLast();  // DefFileName to the head of the history
  void SaveLast();  // a file that cannot be saved is named in a message box
  void LoadLast();

  // The user buttons: launch the program of button k; draw button N (1 to 4)
  // on the main screen with its title.
  void RunUser1();
  void RunUser2();
  void RunUser3();
  void RunUser4();
  void ShowButtonTitle(int N);
  // The dialog of button UserNum (1 to 4): its title and its parameters.
  void GetUserTitle(int UserNum);
  void GetTitle(int UNM);  // typed entry of the title
  void GetParam(int UNM);  // typed entry of the parameters
  void ShowTitle(int UNum);
  void EraseTitle();
  void ShowParam(int UN);
  void EraseParam();

  // The batch runner: a window over the option form with a list of up to 50
  // option files, filled by dragging from the file window, and run by
  // POV-Ray one after another from one launch.
  void BatchRunner();
  void RunPOVBatch();       // the launch of the whole list
  void FileMaint2();        // a press in the file window while the list is open
  void FileMaint3();        // a press in the list: an entry dragged to another slot
  void FileMaintDClick2();  // a double click while the list is open
  int GetBatchFile();       // the slot (0 to 49) under the mouse position, or 99
  // Inserts BFName at slot `place`, or removes the entry there when BFName
  // holds "DELETEMEBUD!"; `place` 99 does nothing.
  void AdjustBatchFileList(int place, const char* BFName);
  void ShowBatchFileList();
  void EraseBatchFileList();
};

extern TFileMan& FileMan;

// Forgets pending mouse state, as the main loop's ClearMouse does.
void ClearMouse1();
