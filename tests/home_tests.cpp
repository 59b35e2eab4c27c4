// The VEXDRAL home: laid out once, never changed behind the user's back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "host/home.h"
#include "tests/support.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace host;
using testsupport::Cwd;
using testsupport::EnvAs;

namespace {

// Runs prepare_home and default_home against the real file system and the emulated DOS drives.
// Each HomeTest case works in its own temporary tree, calls prepare_home on a path inside it, then
// checks three results: the files on disk, the drive mounts with the current directory, and the
// reported reasons. Mounts and current directory live outside the fixture, so the machine is made
// fresh both before and after a case. The HomeDefault cases need no directories, because they only
// compare the path that comes from the environment.
class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X characters in place, so the template must be a writable string,
    // and afterwards it holds the real directory name.
    std::string templ = (fs::temp_directory_path() / "vexdral-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    tmp = templ;
    user = tmp / "user";
    fs::create_directories(user);
    home = tmp / "a" / "b" / "home";  // its parents are missing too
    testsupport::FreshMachine();
  }
  void TearDown() override {
    testsupport::FreshMachine();
    // The error_code form keeps a failed removal from throwing out of TearDown.
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  fs::path tmp, user, home;
};

TEST_F(HomeTest, FirstRunLaysOutTheDosMachine) {
  // HOME decides the D: line of a new mount table, so it is pointed at the fixture's own user
  // directory.
  EnvAs h("HOME", user.c_str());
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_TRUE(fs::is_directory(home / "drive_c" / "VEXDRAL"));
  EXPECT_TRUE(fs::is_directory(home / "drive_c" / "POV"));
  const std::string mounts = testsupport::ReadFile(home / "mounts");
  EXPECT_EQ(mounts.rfind("#", 0), 0u) << "the table explains itself";
  // The leading newline ties the match to the start of a line. The path is relative, and it is
  // resolved against the home, as the mount root of C shows below.
  EXPECT_NE(mounts.find("\nC: drive_c\n"), std::string::npos) << mounts;
  EXPECT_NE(mounts.find("\nD: " + user.string() + "\n"), std::string::npos) << mounts;
  EXPECT_NE(mounts.find("\nE: /\n"), std::string::npos) << mounts;
  EXPECT_EQ(dos_mount_root('C'), (home / "drive_c").string());
  EXPECT_EQ(dos_mount_root('D'), user.string());
  EXPECT_EQ(dos_mount_root('E'), "/");
  // Drives count from A as 0, so 2 is C:.
  EXPECT_EQ(getdisk(), 2);
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
  EXPECT_EQ(dos_host_path("C:\\POV"), (home / "drive_c" / "POV").string());
  // Nothing but what was asked for is left in the home.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(home)) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "mounts" || e.path().filename() == "drive_c") << e.path();
  }
  // Each name was checked in the loop, so a count of two proves that both the table and drive_c
  // are present.
  EXPECT_EQ(entries, 2);
}

TEST_F(HomeTest, ASecondRunChangesNothing) {
  EnvAs h("HOME", user.c_str());
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  const std::string first = testsupport::ReadFile(home / "mounts");
  testsupport::WriteFile(home / "drive_c" / "POV" / "MINE.POV", "sphere");
  // Moves away from C:\VEXDRAL first; otherwise the last check could not tell whether the second
  // run sets the directory again.
  ASSERT_EQ(dos_chdir("C:\\POV"), 0);
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_EQ(testsupport::ReadFile(home / "mounts"), first);
  EXPECT_EQ(testsupport::ReadFile(home / "drive_c" / "POV" / "MINE.POV"), "sphere");
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
}

TEST_F(HomeTest, TheUsersOwnMountTableIsKept) {
  fs::create_directories(home);
  // Mixes a comment, a relative path, a CRLF line end and a plain one. The carriage return must
  // not become part of the directory name.
  const std::string own = "# mine\nC: elsewhere\r\nF: " + user.string() + "\n";
  testsupport::WriteFile(home / "mounts", own);
  fs::create_directories(home / "elsewhere" / "vexdral");  // in another case
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_EQ(testsupport::ReadFile(home / "mounts"), own);
  EXPECT_EQ(dos_mount_root('C'), (home / "elsewhere").string());
  EXPECT_EQ(dos_mount_root('D'), "");
  EXPECT_EQ(dos_mount_root('F'), user.string());
  EXPECT_EQ(Cwd(), "C:\\VEXDRAL");
  // The existing lower-case directory is what C:\VEXDRAL resolves to; no upper-case twin takes its
  // place.
  EXPECT_EQ(dos_host_path("C:\\VEXDRAL"), (home / "elsewhere" / "vexdral").string());
  EXPECT_TRUE(fs::is_directory(home / "elsewhere" / "POV")) << "the system's directories are made where C: is";
}

// A drive whose directory is not there is not mounted, and that is said;
// without drive C: the home cannot be used, and the reason names it.
TEST_F(HomeTest, AMountLineNamingAMissingDirectoryIsRefused) {
  fs::create_directories(home);
  testsupport::WriteFile(home / "mounts", "C: drive_c\nF: " + (tmp / "gone").string() +
                                              "\nG: " + user.string() + "\n");
  std::string error;
  std::vector<std::string> notes;
  ASSERT_TRUE(prepare_home(home.string(), &error, &notes)) << error;
  EXPECT_EQ(dos_mount_root('F'), "");
  EXPECT_EQ(dos_mount_root('G'), user.string());
  ASSERT_EQ(notes.size(), 1u);
  EXPECT_EQ(notes[0], "drive F: is left out: " + (tmp / "gone").string() +
                          " is not a directory (" + (home / "mounts").string() + ")");
  EXPECT_NE(dos_chdir("F:\\"), 0);

  testsupport::WriteFile(tmp / "plain", "x");
  // A missing path and a plain file are refused with the same wording.
  for (const fs::path& c : {tmp / "gone", tmp / "plain"}) {
    testsupport::WriteFile(home / "mounts", "C: " + c.string() + "\n");
    error.clear();
    EXPECT_FALSE(prepare_home(home.string(), &error));
    EXPECT_EQ(error, "drive C: is left out: " + c.string() + " is not a directory (" +
                         (home / "mounts").string() + ")");
  }
  // Refusing a drive must not create the directory its line names.
  EXPECT_FALSE(fs::exists(tmp / "gone"));
}

TEST_F(HomeTest, NoDriveDWithoutAUserHome) {
  EnvAs h("HOME", (tmp / "no such dir").c_str());
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_EQ(testsupport::ReadFile(home / "mounts").find("\nD:"), std::string::npos);
  EXPECT_EQ(dos_mount_root('D'), "");
  // Five covers the letters A to E. It is not a count of mounts, since D: has none here.
  EXPECT_EQ(dos_logical_drives(), 5);
}

TEST_F(HomeTest, FailuresAreReported) {
  std::string error;
  testsupport::WriteFile(tmp / "plainfile", "x");
  EXPECT_FALSE(prepare_home((tmp / "plainfile").string(), &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
  error.clear();
  // The parent is a plain file, so the home directory cannot be created beneath it.
  EXPECT_FALSE(prepare_home((tmp / "plainfile" / "sub").string(), &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(prepare_home("", &error));
  EXPECT_FALSE(error.empty());
  fs::create_directories(home);
  // A table without a C: line is an error, and the file is left as the user wrote it.
  testsupport::WriteFile(home / "mounts", "D: drive_d\n");
  error.clear();
  EXPECT_FALSE(prepare_home(home.string(), &error));
  EXPECT_NE(error.find("C:"), std::string::npos) << error;
  EXPECT_EQ(testsupport::ReadFile(home / "mounts"), "D: drive_d\n");
  EXPECT_FALSE(prepare_home(home.string(), nullptr));  // no place for the reason: no crash
}

TEST(HomeDefault, ComesFromTheEnvironment) {
  {
    EnvAs v("VEXDRAL_HOME", "/some/where");
    EXPECT_EQ(default_home(), "/some/where");
  }
  {
    EnvAs v("VEXDRAL_HOME", "");
    // An empty VEXDRAL_HOME counts as not set, so HOME is used.
    EnvAs h("HOME", "/home/someone");
    EXPECT_EQ(default_home(), "/home/someone/.vexdral");
  }
  {
    EnvAs v("VEXDRAL_HOME", nullptr);
    // The slash at the end of HOME must not be doubled in the result.
    EnvAs h("HOME", "/home/other/");
    EXPECT_EQ(default_home(), "/home/other/.vexdral");
  }
}

}  // namespace
