// A kill at any moment of a write: every file the system and the launcher
// write is found afterwards as the old one or the new one, never as a part of
// one, and what a cut-short write left behind is gone after the next start.
//
// A child process writes one file over and over, two versions in turn; it is
// killed (SIGKILL) at a random moment, many times for each writer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "common/wholefile.h"
#include "files/tfileman.h"
#include "host/home.h"
#include "host/home_files.h"
#include "host/povray.h"
#include "host/textscreen_file.h"
#include "options/tcommand.h"
#include "platform/console.h"
#include "backends/png.h"
#include "backends/sdl_backend.h"
#include "platform/graphics.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;

struct Writer {
  const char* name;
  std::string file;                 // the host file it writes
  std::function<void(int)> write;  // writes version 0 or version 1
};

class KillTest : public testsupport::SystemTest {
 protected:
  void SetUpFixture() override {
    std::string error;
    ASSERT_TRUE(host::prepare_home(home_dir_.path(), &error)) << error;
    FileMan.POVExePath = "C:\\POV";
    FileMan.VexdralPath = "C:\\VEXDRAL";
    Command.RealVersion = 2;
    Command.SetDefaults();
    Command.DefFileName = "SCENE.DEF";
  }
  std::string Home(const std::string& name) const { return home_dir_.file(name); }
  std::string DriveC(const std::string& name) const { return Home("drive_c/" + name); }

  // The files a cut-short write leaves beside its target, in every directory
  // the writers write in.
  int Leftovers() const {
    int found = 0;
    for (const std::string& dir : {Home(""), DriveC("VEXDRAL"), DriveC("POV")}) {
      for (const auto& e : fs::directory_iterator(dir)) {
        if (e.path().filename().string().rfind(common::kLeftoverPrefix, 0) == 0) ++found;
      }
    }
    return found;
  }

  // Kills a child writing with `w` `runs` times; the file must be one of the
  // two versions each time, and the next start leaves nothing behind.
  void KillWhileWriting(const Writer& w, int runs, std::mt19937& random) {
    const auto before = std::chrono::steady_clock::now();
    w.write(1);
    const std::string second = ReadFile(w.file);
    w.write(0);
    const std::string first = ReadFile(w.file);
    const auto took = std::chrono::steady_clock::now() - before;
    ASSERT_NE(first, second) << w.name << ": the two versions must differ";
    ASSERT_FALSE(first.empty()) << w.name;
    // Kills land anywhere in about four writes.
    const long span_us =
        std::max<long>(200, 2 * std::chrono::duration_cast<std::chrono::microseconds>(took).count());
    std::uniform_int_distribution<long> when(0, span_us);
    for (int run = 0; run < runs; ++run) {
      int ready[2];
      ASSERT_EQ(pipe(ready), 0);
      const pid_t child = fork();
      ASSERT_GE(child, 0);
      if (child == 0) {
        close(ready[0]);
        try {
          for (int i = 1;; ++i) {
            w.write(i & 1);
            if (i == 1 && ::write(ready[1], "x", 1) != 1) _exit(4);
          }
        } catch (...) {
        }
        _exit(3);  // a write that did not come back: not what is tested
      }
      close(ready[1]);
      char c;
      const bool started = read(ready[0], &c, 1) == 1;
      close(ready[0]);
      usleep(static_cast<useconds_t>(when(random)));
      kill(child, SIGKILL);
      int status = 0;
      waitpid(child, &status, 0);
      ASSERT_TRUE(started && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL)
          << w.name << ": the writing child ended by itself (status " << status << ")";
      const std::string found = ReadFile(w.file);
      EXPECT_TRUE(found == first || found == second)
          << w.name << ", run " << run << ": a torn file of " << found.size() << " bytes:\n"
          << found;
      killed_with_leftover_ += Leftovers() > 0;
      // The next start.
      std::string error;
      ASSERT_TRUE(host::prepare_home(home_dir_.path(), &error)) << error;
      platform::dos_remove_leftovers(FileMan.POVExePath);
      platform::dos_remove_leftovers(FileMan.VexdralPath);
      EXPECT_EQ(Leftovers(), 0) << w.name << ", run " << run;
    }
  }

  testsupport::TempDir home_dir_;
  int killed_with_leftover_ = 0;
};

TEST_F(KillTest, EveryWriterLeavesTheOldOrTheNewFileAndNoLeftover) {
  // The system's writers in one child, as the running system has them.
  const std::vector<Writer> writers = {
      {"the option file", DriveC("POV/SCENE.DEF"),
       [](int v) {
         Command.Width = v ? 320 : 640;
         Command.SaveDef();
       }},
      {"VEXDRAL.CFG", DriveC("VEXDRAL/VEXDRAL.CFG"),
       [](int v) {
         FileMan.User1 = v ? "RENDER ALL" : "VIEW";
         FileMan.SaveCFG();
       }},
      {"SL.FL", DriveC("VEXDRAL/SL.FL"),
       [](int v) {
         FileMan.Last1 = v ? "ONE.DEF" : "TWO.DEF";
         FileMan.SaveLast();
       }},
      {"START.BAT", DriveC("VEXDRAL/START.BAT"),
       [](int v) {
         FileMan.VexdralPath = v ? "C:\\vexdral" : "C:\\VEXDRAL";
         FileMan.SaveStartBat();
         FileMan.VexdralPath = "C:\\VEXDRAL";
       }},
      {"a path set", DriveC("VEXDRAL/DEFAULT.PTH"),
       [](int v) {
         Command.LibraryPath2 = v ? "C:\\POV\\INCLUDE" : "D:\\LIB";
         FileMan.LibraryPathsFileName = "DEFAULT.PTH";
         FileMan.SaveLibraryPaths();
       }},
      {"E.BAT", DriveC("VEXDRAL/E.BAT"),
       [](int v) {
         Command.DefFileName = v ? "SCENE.DEF" : "OTHER.DEF";
         FileMan.RunPOV();
       }},
      // The launcher's files in the home.
      {"textscreen", Home("textscreen"),
       [this](int v) {
         platform::textscreen_clear();
         platform::textscreen_write(v ? "POV-Ray finished\r\n" : "POV-Ray was aborted.\r\n", v ? 18 : 22);
         host::textscreen_save(Home("textscreen"));
       }},
      {"start", Home("start"),
       [this](int v) {
         host::start_batch_write(Home("start"), v ? "D:\\VX\\START.BAT" : "C:\\VEXDRAL\\START.BAT");
       }},
      {"window", Home("window"),
       [this](int v) {
         host::window_settings_write(Home("window"), backends::WindowSettings{v ? 2 : 1, v == 1});
       }},
      {"names", Home("names"),
       [this](int v) {
         platform::dosfs::remembered_names(DriveC("POV"))["longfilename.pov"] =
             platform::dosfs::Remembered{v ? "LONGFI~1.POV" : "LONGFI~2.POV", 0, 0};
         platform::dosfs::save_name_table();
       }},
      {"povray.ini", Home("povray.ini"),
       [this](int v) {
         common::write_file_whole(Home("povray.ini"),
                                  host::pov_ini_text(v ? "/usr/share/povray-3.7/include" : ""));
       }},
      // A snapshot of the screen, as the headless backend writes it.
      {"a snapshot", Home("snap.png"),
       [this](int v) {
         std::vector<uint8_t> pixels(platform::kScreenWidth * platform::kScreenHeight, v ? 9 : 4);
         backends::write_png_indexed(Home("snap.png"), pixels.data(), platform::kScreenWidth,
                                     platform::kScreenHeight, nullptr);
       }},
  };
  std::random_device seed_source;
  const unsigned seed = seed_source();
  std::mt19937 random(seed);
  SCOPED_TRACE("random seed " + std::to_string(seed));
  for (const Writer& w : writers) KillWhileWriting(w, 9, random);
  std::printf("%d of %zu kills left a temporary file for the next start to remove\n",
              killed_with_leftover_, writers.size() * 9);
}

}  // namespace
