// The configuration file "VEXDRAL.CFG": the start-up load, the readers of
// its four layouts and the writer of the newest one, "VER1.3".
#include <cinttypes>
#include <cstdio>
#include <cstring>
#include <string>
#include <type_traits>

#include "common/wholenumber.h"
#include "files/filework.h"
#include "files/tfileman.h"
#include "mouse/mouse.h"
#include "options/tcommand.h"
#include "platform/dos.h"
#include "screen/tdisplay.h"

using namespace platform;

namespace {

// A line that holds no setting: what the writer puts there.
struct Reserved {
  const char* text;
};

template <typename T>
struct IsFixedString : std::false_type {};
template <std::size_t N>
struct IsFixedString<FixedString<N>> : std::true_type {};

// The lines of the file, in their order, handed one by one to a visitor that
// reads or writes them. Lines 2 to 27 are also the whole untagged layout.
template <typename V>
void Lines2To27(TFileMan& f, V&& v) {
  v(f.VexdralPath);
  v(f.POVExePath);
  v(Reserved{"00"});
  v(f.User1), v(f.User2), v(f.User3), v(f.User4);
  v(f.UserPath1), v(f.UserPath2), v(f.UserPath3), v(f.UserPath4);
  v(f.UserFileName1), v(f.UserFileName2), v(f.UserFileName3), v(f.UserFileName4);
  v(Reserved{"  "});
  v(Command.Height1), v(Command.Height2), v(Command.Height3);
  v(Command.Width1), v(Command.Width2), v(Command.Width3);
  v(f.UserParam1), v(f.UserParam2), v(f.UserParam3), v(f.UserParam4);
}

template <typename V>
void Lines28To97(V&& v) {
  for (BFL& b : BatchFileList) v(b.BatchFileName);
  v(NumOfBatchFiles);
  TDisplay& d = Display;
  v(d.MColor1), v(d.MColor2), v(d.MColor3), v(d.MColor4), v(d.MColor5), v(d.MColor6);
  v(d.FColor1), v(d.FColor2), v(d.FColor3), v(d.FColor4), v(d.FColor5), v(d.FColor6);
  v(d.CColor1), v(d.CColor2), v(d.CColor3), v(d.CColor4), v(d.CColor5), v(d.CColor6);
  v(Command.RealVersion);
}

template <typename V>
void Lines98To99(TFileMan& f, V&& v) {
  v(f.DefaultOutput);
  v(f.DefaultOutputPath);
}

// Reads the lines into their members. A file that ends early leaves the
// members of the missing lines as they were; a line longer than its field
// gives the field as much as it holds.
struct LineReader {
  std::FILE* file;
  std::string line;
  bool ended = false;

  bool Next() {
    if (ended) return false;
    if (!filework::ReadLine(file, &line)) ended = true;
    return !ended;
  }
  template <typename T>
  void operator()(T& member) {
    if (!Next()) return;
    if constexpr (IsFixedString<T>::value) {
      // As much as the field holds, and no CR at its end (it would be read
      // back as part of the line end).
      std::string value = line.substr(0, T::capacity());
      while (!value.empty() && value.back() == '\r') value.pop_back();
      member = value.c_str();
    } else {
      member = static_cast<T>(common::whole_value(line.c_str()));
    }
  }
  void operator()(Reserved) { Next(); }
};

struct LineWriter {
  std::FILE* file;
  template <std::size_t N>
  void operator()(FixedString<N>& member) {
    std::fputs(member.c_str(), file);
    std::fputs("\n", file);
  }
  void operator()(int16_t& member) { std::fprintf(file, "%d\n", member); }
  void operator()(int32_t& member) { std::fprintf(file, "%" PRId32 "\n", member); }
  void operator()(Reserved r) {
    std::fputs(r.text, file);
    std::fputs("\n", file);
  }
};

// The batch runner indexes its queue by this count: keep it inside the queue.
void KeepQueueCountInRange() {
  if (NumOfBatchFiles < 0) NumOfBatchFiles = 0;
  if (NumOfBatchFiles > 50) NumOfBatchFiles = 50;
}

}  // namespace

void TFileMan::LoadCFG() {
  Display.StatusLine("LOADING CONFIG FILE... ");
  CurrentDrive = static_cast<uint16_t>(getdisk() + 1);
  NDrives = static_cast<uint16_t>(setdisk(getdisk()));
  filework::ReadCurrentDir(CurrentPath, 80);
  Command.ConfigChangesMade = 0;
  LoadCFG1();
  LoadLast();
  // The option file of the last run comes back. One that has gone, cannot be
  // read or is not text is told over the screen with the defaults.
  if (std::strstr(Last1, ".DEF") == nullptr) {
    Display.Screen();
    Command.ShowMenu();
  } else if (LookAtOptionFile(POVExePath, Last1) == 0) {
    Command.DefFileName = Last1;
    Command.LoadDef();
  } else {
    Display.Screen();
    Command.ShowMenu();
    {
      // The message comes over the screen as the start leaves it, with the
      // file window in POV-Ray's directory.
      filework::SavedDir back;
      if (filework::GoTo(POVExePath)) PaintFileWindow();
    }
    OptionFileLoadable(POVExePath, Last1);
  }
}

void TFileMan::LoadCFG1() {
  mouse.SetGraphicsCursor(hourglass);
  if (std::FILE* CFGFile = dos_fopen("VEXDRAL.CFG", "r")) {
    LineReader read{CFGFile, {}};
    read.Next();
    const std::string first = read.line.substr(0, 254);
    CFGVersion = 0;
    if (first.find("VER1.1") != std::string::npos) {
      CFGVersion = 11;
    } else if (first.find("VER1.2") != std::string::npos) {
      CFGVersion = 12;
    } else if (first.find("VER1.3") != std::string::npos) {
      CFGVersion = 13;
    }
    if (CFGVersion == 0) {
      std::fclose(CFGFile);
      OldLoadCFG1();
    } else {
      Lines2To27(*this, read);
      Lines28To97(read);
      if (CFGVersion == 13) Lines98To99(*this, read);
      std::fclose(CFGFile);
      KeepQueueCountInRange();
    }
    Command.ConfigChangesMade = 0;
  } else {
    // A configuration that the first use could not save stays unsaved, so
    // that it is offered for saving again.
    FirstUse();
  }
  mouse.SetGraphicsCursor(gdef);
}

void TFileMan::OldLoadCFG1() {
  std::FILE* CFGFile = dos_fopen("VEXDRAL.CFG", "r");
  if (CFGFile == nullptr) {
    FirstUse();
  } else {
    LineReader read{CFGFile, {}};
    Lines2To27(*this, read);
    std::fclose(CFGFile);
  }
  Command.ConfigChangesMade = 0;
}

void TFileMan::SaveCFG() {
  mouse.SetGraphicsCursor(hourglass);
  Display.StatusLine("SAVING CONFIGURATION... ");
  const bool saved = filework::SaveFile(VexdralPath, "VEXDRAL.CFG", [this](std::FILE* CFGFile) {
    LineWriter write{CFGFile};
    write(Reserved{"VER1.3"});
    Lines2To27(*this, write);
    Lines28To97(write);
    Lines98To99(*this, write);
  });
  // The file on disk is the old one (or none) when the save failed: the
  // configuration is still unsaved.
  Command.ConfigChangesMade = saved ? 0 : 1;
  mouse.SetGraphicsCursor(gdef);
}
