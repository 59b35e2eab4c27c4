// The POV-Ray option set of one run, with its editors, dialogs and menus. One
// global object, `Command`; it has no constructor: its data start zeroed and
// SetDefaults gives the option set its defaults.
#pragma once

#include <cstdint>

#include "common/fixedstring.h"
#include "options/places.h"

class TCommand {
 public:
  // --- The option set, in its declared order. ---
  int16_t RealVersion = 0;  // the POV-Ray version in use, 1 or 2
  int32_t Height1 = 0, Height2 = 0, Height3 = 0;  // custom size presets
  int32_t Width1 = 0, Width2 = 0, Width3 = 0;
  char CommandChangesMade = 0;
  char ConfigChangesMade = 0;
  int16_t Buffer = 0;
  int32_t BufferValue = 0;
  int16_t VersionNum = 0;  // the POV-Ray version whose options the form edits
  float AntiAliasingValue = 0;
  char AntiAliasing = 0;
  float JitterValue = 0;
  int16_t RaysNumber = 0;
  int16_t Quality = 0;
  int32_t Height = 0;
  int32_t Width = 0;
  FixedString<13> InputFileName;
  FixedString<100> InputFileNamePath;
  FixedString<13> OutputFileName;
  char OutputFile = 0;
  FixedString<100> OutputFileNamePath;
  int16_t OutputFileType = 0;
  FixedString<5> OutputFileString;
  int16_t DisplayType = 0;
  int16_t PalletType = 0;
  char DisplayOn = 0;
  char VerboseOn = 0;
  char AbortOn = 0;
  char PauseOn = 0;
  char ContinueAbortedRender = 0;
  int32_t BoundingSlabsNumber = 0;
  char BoundingSlabs = 0;
  int32_t StartLine = 0;
  int32_t EndLine = 0;
  char Line = 0;
  char RowsAndCols = 0;
  int32_t EndRowPixel = 0;
  float EndRowPercent = 0;
  int16_t EndRowType = 0;
  int32_t EndColPixel = 0;
  float EndColPercent = 0;
  int16_t EndColType = 0;
  int32_t StartRowPixel = 0;
  float StartRowPercent = 0;
  int16_t StartRowType = 0;
  int32_t StartColPixel = 0;
  float StartColPercent = 0;
  int16_t StartColType = 0;
  float ClockValue = 0;
  int16_t Clock = 0;
  FixedString<100> LibraryPath1, LibraryPath2, LibraryPath3, LibraryPath4, LibraryPath5;
  FixedString<100> LibraryPath6, LibraryPath7, LibraryPath8, LibraryPath9, LibraryPath10;
  int32_t Symbols = 0;
  int16_t BufferSize = 0;
  FixedString<13> DefFileName;
  FixedString<13> SaveLibraryFileName;

  // --- Operations. ---
  void SetDefaults();
  // "NEW": offers to save a changed set, then the defaults on a fresh screen.
  void New();
  void CheckHeightAndWidth();
  [[noreturn]] void MallocError();

  // The entry-error boxes of the numeric editors: each waits for its "O.K.".
  void EntryError32767();
  void EntryError30();
  void EntryError10();
  void EntryError9();
  void EntryErrorGreaterThanHeight();
  void EntryErrorGreaterThanWidth();
  void EntryErrorStartGEnd();
  void EntryErrorEndLStart();

  // The option file. A file that cannot be saved is named in a message box,
  // the old file stays and CommandChangesMade is left at 1: the set is not
  // saved; after a save that worked it is 0.
  void SaveDef();
  void LoadDef();
  void ParseLine(const char* LN);        // one line of switches
  void SetTempToVariable(const char* T);  // one switch

  // Typed entry on the graphics screen: 0 accepted (non-empty), 2 cancelled.
  // `type` is the character set: whole numbers (1), decimal numbers (2),
  // names, paths, masks and texts (3), and file names (4): only what a DOS
  // file name holds and the point before its extension, so no blank,
  // wildcard, drive or directory can be typed into a name.
  static constexpr int kWholeNumberChars = 1, kDecimalChars = 2, kTextChars = 3,
                       kFileNameChars = 4;
  int GetGrString(char* inputString, int Length, int x, int y, int FC, int BC, int type);
  int GetGrChar(int Col, int BCC);
  void DoCursor(int on, int color, int BKColor);

  // Save prompts and save-as.
  void SaveAs();
  void ChangeSaveAs();
  void ShowSaveAs();
  void EraseSaveAs();
  // "SAVE DEF FILE?": "YES" saves (a save that fails leaves
  // CommandChangesMade at 1), "NO" drops the changes.
  void DefSaveYNC();
  // Before the option set is replaced or the system ends: the prompt, while
  // the set has unsaved changes. False when "YES" could not save the file (the
  // message box said so): the caller then keeps the set and the system runs on.
  bool OfferDefSave();
  // "SAVE CONFIGURATION?": "YES" saves and "NO" drops the changes, both set
  // Quit; "CANCEL" changes nothing. False when "YES" could not save the
  // configuration: then Quit stays as it was and the changes stay unsaved, so
  // the system runs on.
  bool ConfigSaveYNC();

  // The form.
  void ShowMenu();

  // Check boxes of the form and the dialogs, given by their top-left corner.
  void checkbox(int x, int y);
  void uncheckbox(int x, int y);
  void checkbox(const places::CheckBox& box) { checkbox(box.x, box.y); }
  void uncheckbox(const places::CheckBox& box) { uncheckbox(box.x, box.y); }

  // Field editors of the option form: ChangeX edits in place, ShowX draws,
  // EraseX clears the field.
  void ChangeHeight();
  void ShowHeight();
  void ChangeWidth();
  void ShowWidth();
  void ChangeBoundings();
  void ShowBoundings();
  void EraseBoundings();
  void ChangeStartLine();
  void ShowStartLine();
  void EraseStartLine();
  void ChangeEndLine();
  void ShowEndLine();
  void EraseEndLine();
  void ChangeStartRow();
  void ShowStartRow();
  void EraseStartRow();
  void ChangeEndRow();
  void ShowEndRow();
  void EraseEndRow();
  void ChangeStartCol();
  void ShowStartCol();
  void EraseStartCol();
  void ChangeEndCol();
  void ShowEndCol();
  void EraseEndCol();
  void ChangeRenderQuality();
  void ShowRenderQuality();
  void EraseRenderQuality();
  void ChangeNumOfRays();
  void ShowNumOfRays();
  void EraseNumOfRays();
  void ChangeAntiA();
  void ShowAntiA();
  void EraseAntiA();
  void ChangeJitter();
  void ShowJitter();
  void EraseJitter();
  void ChangeClock();
  void ShowClock();
  void EraseClock();
  void ChangeSymbols();
  void ShowSymbols();
  void EraseSymbols();
  void ChangeBuffer();
  void ShowBuffer();
  void EraseBuffer();
  void ChangeOutputFile();
  void ShowOutputFile();
  void EraseOutputFile();
  // Display-only fields.
  void ShowInputFile();
  void ShowDefFile();
  void ShowOutputFilePath();
  void ShowLib1();
  void ShowLib2();
  void ShowLib3();
  void ShowLib4();
  void ShowLib5();
  void ShowLib6();
  void ShowLib7();
  void ShowLib8();
  void ShowLib9();
  void ShowLib10();
  // The POV-Ray version whose options the form shows.
  void ChangeVersion();
  void ShowVersion();

  // Choice dialogs.
  void ChangeDisplay();
  void ShowDisplay();
  void EraseDisplay();
  void ChangePallet();
  void ShowPallet();
  void ChangeOutputFileType();
  void ShowOutputFileType();
  void ChangeBuffer1();
  void ChangeSymbols1();
  void ChangeRealVersion();
  void ShowRealVersion();

  // The height and width dialog with its three custom sizes.
  void ChangeHeightAndWidth();
  void ChangeHeight1();
  void ChangeHeight2();
  void ChangeHeight3();
  void ChangeWidth1();
  void ChangeWidth2();
  void ChangeWidth3();
  void ShowHeight1();
  void ShowHeight2();
  void ShowHeight3();
  void ShowWidth1();
  void ShowWidth2();
  void ShowWidth3();
  void EraseHeight1();
  void EraseHeight2();
  void EraseHeight3();
  void EraseWidth1();
  void EraseWidth2();
  void EraseWidth3();

  // The default output path dialog.
  void ViewOutputFilePath();
  void ShowJunk();

  // The pull-down menus.
  void FilesMenu();
  void OptionsMenu();
  void ConfigMenu();
  void HelpMenu();
  // Fills (x, y)-(xx, yy) in Shadow and writes Words at (xxx, yyy) in MColor1.
  void HighlightMenuItem(int x, int y, int xx, int yy, int xxx, int yyy, const char* Words);
};

extern TCommand& Command;

// The ten library paths and the painters of their fields, slot n at index n - 1.
extern FixedString<100> TCommand::* const kLibrarySlots[10];
extern void (TCommand::* const kShowLibs[10])();
