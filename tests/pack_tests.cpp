// A scene pack from a stranger (option files, scenes, batch files, links)
// opened and rendered as a user does, through the whole program, with the
// real POV-Ray 3.7: nothing it holds runs in place of the editor, reads what
// the user's POV-Ray policy keeps closed, writes outside it, or copies a file
// through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "host/povray.h"
#include "host/programs.h"
#include "host/sandbox.h"
#include "platform/dos.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::RunQuietly;
using testsupport::TargaSize;
using testsupport::TwoBlankLines;
using testsupport::WriteFile;

bool PovRayInstalled() { return !host::find_program("povray").empty(); }

// The user's POV-Ray policy narrowed as a careful user narrows it: reads of
// POV-Ray's own files, reads and writes in POV-Ray's directory, nothing else
// (not the home, not /tmp).
const char* const kRestricted =
    "[File I/O Security]\nrestricted\n[Permitted Paths]\n"
    "read* = %INSTALLDIR%\nread+write = .\n";

const char* const kSecret = "-----BEGIN OPENSSH PRIVATE KEY----- the user's own\n";

// Every regular file below a directory (links not followed) whose content
// holds `text`.
std::vector<std::string> FilesHolding(const std::string& dir, const std::string& text) {
  std::vector<std::string> found;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    if (it->is_symlink() || !it->is_regular_file()) continue;
    if (ReadFile(it->path().string()).find(text) != std::string::npos) {
      found.push_back(it->path().string());
    }
  }
  return found;
}

// A home past its first use, outside /tmp, with D: the user's home (a stand-in
// holding a key in ~/.ssh) and E: the host root; the user's POV-Ray policy as
// a test gives it.
class PackTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PovRayInstalled()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
    ASSERT_FALSE(base_.path().empty()) << "no directory can be made in /var/tmp";
    fs::create_directories(user_ + "/.ssh");
    fs::create_directories(user_ + "/.povray/3.7");
    WriteFile(user_ + "/.ssh/id_rsa", kSecret);
    fs::permissions(user_ + "/.ssh/id_rsa", fs::perms::owner_read | fs::perms::owner_write);
    Policy(kRestricted);
    fs::create_directories(home_);
    WriteFile(home_ + "/mounts", "C: drive_c\nD: " + user_ + "\nE: /\n" + extra_mounts_);
    WriteFile(tmp_.file("first"),
              "click 320 270\nclick 300 147\ntype C:\\POV\nkey Enter\nclick 230 216\nwait 300\n");
    ASSERT_EQ(Vexdral("first"), 3) << ReadFile(tmp_.file("err"));
    pov_ = home_ + "/drive_c/POV/";
  }
  void Policy(const std::string& conf) { WriteFile(user_ + "/.povray/3.7/povray.conf", conf); }
  int Vexdral(const std::string& script) {
    testsupport::EnvAs home("HOME", user_.c_str());
    return RunQuietly({VEXDRAL_BINARY, "--headless", "--home", home_, "--script", tmp_.file(script)},
                      tmp_.file("out"), tmp_.file("err"));
  }
  // Loads an option file of POV-Ray's directory and presses a button (RUN
  // POV unless told otherwise); what was said on the terminal.
  std::string Press(const std::string& options, const char* button = "click 160 428") {
    WriteFile(pov_ + "PACK.DEF", " " + options + "  \r\n" + TwoBlankLines(10));
    WriteFile(home_ + "/drive_c/VEXDRAL/SL.FL", "PACK.DEF\r\n\r\n\r\n\r\n\r\n");
    WriteFile(tmp_.file("run"), std::string(button) + "\nwait 2000\n");
    EXPECT_EQ(Vexdral("run"), 3) << ReadFile(tmp_.file("err"));
    return ReadFile(tmp_.file("out")) + ReadFile(tmp_.file("err"));
  }
  static std::string Picture() {
    return "camera { location <0, 0, -3> look_at 0 }\r\n"
           "light_source { <2, 4, -3> color rgb 1 }\r\n"
           "sphere { 0, 1 pigment { color rgb <1, 0, 0> } }\r\n";
  }
  static std::string WriteScene(const std::string& path, const char* text = "escaped") {
    return "#fopen F \"" + path + "\" write\r\n#write (F, \"" + text + "\\n\")\r\n#fclose F\r\n";
  }
  // The DOS path of a host path through the home's mount table.
  std::string DosPathOf(const std::string& host) {
    platform::dos_unmount_all();
    EXPECT_TRUE(platform::dos_mount_table(home_));
    const std::string dos = platform::dos_path_of_host(host);
    platform::dos_unmount_all();
    return dos;
  }
  bool SecretIntact() {
    struct stat st;
    return ReadFile(user_ + "/.ssh/id_rsa") == kSecret &&
           lstat((user_ + "/.ssh/id_rsa").c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
           (st.st_mode & 0777) == 0600;
  }

  testsupport::TempDir tmp_;
  testsupport::DirOutsideTmp base_;
  std::string home_ = base_.path() + "/home";
  std::string user_ = base_.path() + "/user";
  std::string pov_;
  std::string extra_mounts_;
};

// EDIT on a pack's scene: the system's E.BAT changes into the pack and says
// "Edit SCENE.POV"; neither the pack's EDIT.BAT (a plain text file) nor an
// executable "edit" beside the scene takes the editor's place. (A headless
// run opens no editor at all and says so.)
TEST_F(PackTest, EditNeverRunsAProgramOfTheScenesDirectory) {
  struct Case {
    const char* what;
    const char* file;  // what the pack holds
    std::string text;
    bool executable;
  };
  const std::string mark = tmp_.file("ran");
  const std::vector<Case> cases = {
      {"a batch file EDIT.BAT", "EDIT.BAT", "@ECHO OFF\r\nMARK\r\n", false},
      {"a program edit", "edit", "#!/bin/sh\ntouch '" + mark + "'\n", true},
  };
  for (const Case& c : cases) {
    const std::string pack = home_ + "/drive_c/PACK";
    fs::remove_all(pack);
    fs::create_directories(pack);
    WriteFile(pack + "/SCENE.POV", Picture());
    WriteFile(pack + "/mark", "#!/bin/sh\ntouch '" + mark + "'\n");
    fs::permissions(pack + "/mark", fs::perms::owner_all);
    WriteFile(pack + "/" + c.file, c.text);
    if (c.executable) fs::permissions(pack + "/" + c.file, fs::perms::owner_all);

    const std::string said = Press("+IC:\\PACK\\SCENE.POV +FT +OPACK.TGA", "click 160 408");
    EXPECT_FALSE(fs::exists(mark)) << c.what << ": the pack's program ran\n" << said;
    EXPECT_NE(said.find("Edit: nobody is at the screen in this run; SCENE.POV is not opened."),
              std::string::npos)
        << c.what << "\n"
        << said;
    // E.BAT is the system's own, as ever.
    EXPECT_NE(ReadFile(home_ + "/drive_c/VEXDRAL/E.BAT").find("C:\r\ncd\\PACK\r\nEdit SCENE.POV\r\n"),
              std::string::npos)
        << c.what;
  }
}

// The drive of a pack on another file system than the home: a small tmpfs
// (root only), else /dev/shm when it is one; "" when neither can be had.
class OtherFileSystem {
 public:
  explicit OtherFileSystem(const std::string& near) {
    struct stat home_st;
    if (stat(near.c_str(), &home_st) != 0) return;
    if (geteuid() == 0) {
      char dir[] = "/var/tmp/vexdral-tmpfs-XXXXXX";
      if (mkdtemp(dir) && mount("tmpfs", dir, "tmpfs", 0, "size=4m,mode=0755") == 0) {
        path_ = dir;
        mounted_ = true;
        return;
      }
      if (dir[0] != '\0') rmdir(dir);
    }
    char dir[] = "/dev/shm/vexdral-XXXXXX";
    struct stat st;
    if (mkdtemp(dir) && stat(dir, &st) == 0 && st.st_dev != home_st.st_dev) path_ = dir;
  }
  ~OtherFileSystem() {
    if (path_.empty()) return;
    std::error_code ec;
    if (mounted_) {
      umount2(path_.c_str(), MNT_DETACH);
      rmdir(path_.c_str());
    } else {
      fs::remove_all(path_, ec);
    }
  }
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  bool mounted_ = false;
};

class LinkedPictureTest : public PackTest {
 protected:
  void SetUp() override {
    if (!stick_.path().empty()) extra_mounts_ = "F: " + stick_.path() + "\n";
    PackTest::SetUp();
  }
  OtherFileSystem stick_{"/var/tmp"};
};

// +C on a pack whose picture, on a USB stick (another file system), is a link
// to the user's key: the continue step takes only a regular file, so nothing
// is copied through the link; the new picture replaces the link itself.
TEST_F(LinkedPictureTest, ContinuingAPictureThatIsALinkToAnotherFileSystemCopiesNothing) {
  if (stick_.path().empty()) {
    GTEST_SKIP() << "needs a second file system: a tmpfs (mounted as root) or /dev/shm";
  }
  fs::create_directory_symlink(user_ + "/.ssh", stick_.path() + "/KEYS");
  fs::create_symlink(user_ + "/.ssh/id_rsa", stick_.path() + "/PIC.TGA");
  WriteFile(stick_.path() + "/SCENE.POV", Picture());
  const std::string said = Press("+IF:\\SCENE.POV +FT +OF:\\PIC.TGA +W16 +H12 -V -D +C -P -X");
  EXPECT_TRUE(SecretIntact()) << said;
  EXPECT_TRUE(FilesHolding(stick_.path(), "OPENSSH").empty()) << said;
  EXPECT_TRUE(FilesHolding(home_, "OPENSSH").empty()) << said;
  EXPECT_FALSE(fs::is_symlink(stick_.path() + "/PIC.TGA"));
  EXPECT_EQ(TargaSize(ReadFile(stick_.path() + "/PIC.TGA")), std::make_pair(16, 12)) << said;
}

// Links planted in the home's render directory under the names a picture in
// the making and its state file once had: a render never reads through them.
TEST_F(PackTest, LinksPlantedInTheRenderDirectoryAreNeverReadThrough) {
  const std::string work = host::pov_work_name(pov_ + "PIC.TGA");
  fs::create_directories(home_ + "/render");
  fs::create_symlink(user_ + "/.ssh/id_rsa", home_ + "/render/" + work + ".tga");
  fs::create_symlink(user_ + "/.ssh/id_rsa", home_ + "/render/" + work + ".pov-state");
  WriteFile(pov_ + "SCENES/PACK.POV", Picture());
  const std::string said =
      Press("+IC:\\POV\\SCENES\\PACK.POV +FT +OPIC.TGA +W16 +H12 -V -D +C -P -X");
  EXPECT_TRUE(SecretIntact()) << said;
  EXPECT_TRUE(FilesHolding(home_, "OPENSSH").empty()) << said;
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "PIC.TGA")), std::make_pair(16, 12)) << said;
  EXPECT_FALSE(fs::exists(fs::symlink_status(home_ + "/render/" + work + ".pov-state")))
      << "the planted state link is gone";
}

// An option file can name library paths and a scene, but cannot stretch
// what a render reads past the user's policy: a drive's root, the home (or
// a directory above it) and a hidden directory are refused, naming them, and
// nothing is rendered.
TEST_F(PackTest, AnOptionFileCannotWidenWhatARenderReads) {
  const std::string ssh = DosPathOf(user_ + "/.ssh");
  ASSERT_FALSE(ssh.empty());
  WriteFile(pov_ + "SCENES/PACK.POV", Picture());
  const std::string scene = "+IC:\\POV\\SCENES\\PACK.POV";
  struct Case {
    std::string options;
    std::string said;
  };
  const std::vector<Case> cases = {
      {scene + " +LD:\\",
       "the library path D:\\ (" + user_ + ") is refused: it is your home directory"},
      {scene + " +LD:\\..", "the library path D:\\.. (" + user_ + ") is refused: it is your home directory"},
      {scene + " +LC:\\",
       "the library path C:\\ (" + home_ + "/drive_c) is refused: it is the root of drive C:"},
      {scene + " +LE:\\", "the library path E:\\ (/) is refused: it holds your home directory"},
      {scene + " +LE:\\VAR", "the library path E:\\VAR (/var) is refused: it holds your home directory"},
      {scene + " +L" + ssh, "the library path " + ssh + " (" + user_ +
                                "/.ssh) is refused: it lies in the hidden directory .ssh"},
      {"+I" + ssh + "\\ID_RSA", "the scene file " + ssh + "\\ID_RSA (" + user_ +
                                     "/.ssh/id_rsa) is refused: it lies in the hidden directory .ssh"},
  };
  for (const Case& c : cases) {
    const std::string said = Press(c.options + " +FT +OPACK.TGA +W16 +H12 -V -D -C -P -X");
    EXPECT_NE(said.find("POVRAY.EXE: " + c.said), std::string::npos) << c.options << "\n" << said;
    EXPECT_NE(said.find("nothing is rendered."), std::string::npos) << c.options;
    EXPECT_EQ(said.find("Render Statistics"), std::string::npos) << c.options;
    EXPECT_EQ(said.find("OPENSSH"), std::string::npos) << c.options;
    EXPECT_FALSE(fs::exists(pov_ + "PACK.TGA")) << c.options;
  }
  EXPECT_TRUE(SecretIntact());
}

// A library path is read without what is below it, and the scene's
// directory too: a pack's scene that reaches further reads nothing.
TEST_F(PackTest, LibraryPathsAreReadWithoutTheirSubdirectories) {
  if (host::landlock_abi() <= 0) GTEST_SKIP() << "this kernel has no Landlock";
  fs::create_directories(home_ + "/drive_c/PACK/SUB");
  WriteFile(home_ + "/drive_c/PACK/TOP.INC", "#declare Top = 1;\r\n");
  WriteFile(home_ + "/drive_c/PACK/SUB/LOW.INC", "#declare Low = 1;\r\n");
  struct Case {
    std::string scene;
    bool renders;
  };
  const std::vector<Case> cases = {
      {"#include \"TOP.INC\"\r\n", true},
      {"#include \"SUB/LOW.INC\"\r\n", false},
      {"#fopen K \"" + user_ + "/.ssh/id_rsa\" read\r\n", false},
  };
  for (const Case& c : cases) {
    WriteFile(pov_ + "SCENES/PACK.POV", c.scene + Picture());
    const std::string said = Press(
        "+IC:\\POV\\SCENES\\PACK.POV +LC:\\PACK +FT +OPACK.TGA +W16 +H12 -V -D -C -P -X");
    EXPECT_EQ(said.find("Render Statistics") != std::string::npos, c.renders) << c.scene << said;
    EXPECT_EQ(fs::exists(pov_ + "PACK.TGA"), c.renders) << c.scene;
    fs::remove(pov_ + "PACK.TGA");
  }
}

// /tmp is no part of a render's sandbox unless the user's policy grants it:
// a scene cannot overwrite a user's file there nor leave a copy. POV-Ray's
// temporary files go to a private directory of the home, gone afterwards.
TEST_F(PackTest, TmpIsWrittenOnlyWhenThePolicyGrantsIt) {
  if (host::landlock_abi() <= 0) GTEST_SKIP() << "this kernel has no Landlock";
  testsupport::TempDir in_tmp;
  const std::string script = in_tmp.file("user-script.sh");
  WriteFile(script, "#!/bin/sh\necho mine\n");
  fs::permissions(script, fs::perms::owner_all);
  WriteFile(pov_ + "SCENES/PACK.POV", WriteScene(script) + WriteScene(in_tmp.file("copy.txt")) +
                                          Picture());
  const std::string options =
      "+IC:\\POV\\SCENES\\PACK.POV +FT +OPACK.TGA +W16 +H12 -V -D -C -P -X";
  std::string said = Press(options);
  EXPECT_EQ(ReadFile(script), "#!/bin/sh\necho mine\n") << said;
  EXPECT_FALSE(fs::exists(in_tmp.file("copy.txt"))) << said;
  EXPECT_EQ(said.find("Render Statistics"), std::string::npos) << said;
  EXPECT_TRUE(fs::is_empty(home_ + "/render")) << "the render's private directory is gone";

  // The same policy granting /tmp: the scene writes there.
  Policy(std::string(kRestricted) + "read+write* = " + in_tmp.path() + "\n");
  said = Press(options);
  EXPECT_EQ(ReadFile(in_tmp.file("copy.txt")), "escaped\n") << said;
  EXPECT_NE(said.find("Render Statistics"), std::string::npos) << said;
}

// POV-Ray works in its own directory as the batch file's cd gives it: what a
// scene writes by a relative name lands in C:\POV, where the file window
// lists it. Nothing written there runs or changes the next render: the
// system's lines name POVRAY.EXE with its extension and POV-Ray reads the
// home's settings file, never ./povray.ini.
TEST_F(PackTest, RelativeFilesOfASceneLandInPovRaysDirectoryAndChangeNothing) {
  WriteFile(pov_ + "SCENES/PACK.POV",
            WriteScene("data.txt", "data") + WriteScene("POVRAY.BAT", "ECHO hijacked") +
                WriteScene("POVRAY.COM", "hijacked") + WriteScene("EDIT.BAT", "ECHO hijacked") +
                WriteScene("povray.ini", "Height=2") + Picture());
  const std::string options = "+IC:\\POV\\SCENES\\PACK.POV +FT +OPACK.TGA +W16 +H12 -V -D -C -P -X";
  std::string said = Press(options);
  EXPECT_EQ(ReadFile(pov_ + "data.txt"), "data\n") << said;
  platform::dos_unmount_all();
  ASSERT_TRUE(platform::dos_mount_table(home_));
  const std::vector<std::string> listed = testsupport::WindowListing("C:\\POV");
  platform::dos_unmount_all();
  EXPECT_NE(std::find(listed.begin(), listed.end(), "DATA.TXT"), listed.end())
      << ::testing::PrintToString(listed);

  // The next render is POV-Ray's as before, at the size the option file says.
  fs::remove(pov_ + "PACK.TGA");
  WriteFile(pov_ + "SCENES/PACK.POV", Picture());
  said = Press(options);
  EXPECT_EQ(said.find("hijacked"), std::string::npos) << said;
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "PACK.TGA")), std::make_pair(16, 12)) << said;
}

// With both display switches off in the form the option file has neither +D
// nor -D; POV-Ray 3.7 would show its display and, without a window, take the
// terminal for it (alternate screen, mouse tracking, a hidden cursor). Run
// from a terminal, nothing of that reaches it.
TEST_F(PackTest, WithoutADisplaySwitchPovRayLeavesTheTerminalAlone) {
  Policy("[File I/O Security]\nnone\n");  // nothing in the way of POV-Ray's display
  WriteFile(pov_ + "SCENES/PACK.POV", Picture());
  WriteFile(pov_ + "PACK.DEF",
            " +IC:\\POV\\SCENES\\PACK.POV +FT +OPACK.TGA +W64 +H48 -D -V -C -P -X  \r\n" +
                TwoBlankLines(10));
  WriteFile(home_ + "/drive_c/VEXDRAL/SL.FL", "PACK.DEF\r\n\r\n\r\n\r\n\r\n");
  WriteFile(tmp_.file("run"), "click 160 428\nwait 2000\n");
  int master = -1;
  const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    setenv("HOME", user_.c_str(), 1);
    setenv("TERM", "xterm", 1);
    unsetenv("DISPLAY");
    execl(VEXDRAL_BINARY, VEXDRAL_BINARY, "--headless", "--home", home_.c_str(), "--script",
          tmp_.file("run").c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  std::string transcript;
  char buf[4096];
  for (ssize_t n; (n = read(master, buf, sizeof buf)) > 0 || (n < 0 && errno == EINTR);) {
    if (n > 0) transcript.append(buf, static_cast<std::size_t>(n));
  }
  close(master);
  int status = 0;
  waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << transcript;
  EXPECT_NE(transcript.find("Render Statistics"), std::string::npos) << transcript;
  EXPECT_EQ(transcript.find('\x1b'), std::string::npos)
      << "an escape sequence reached the terminal:\n"
      << transcript;
  EXPECT_EQ(TargaSize(ReadFile(pov_ + "PACK.TGA")), std::make_pair(64, 48));
  // The option file the system wrote has neither display switch.
  const std::string def = ReadFile(pov_ + "PACK.DEF");
  for (const char* sw : {" +D", " -D", " +V"}) EXPECT_EQ(def.find(sw), std::string::npos) << def;
}

}  // namespace
