// The VEXDRAL home: laid out once, never changed behind the user's back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

#include "platform/dos.h"
#include "host/home.h"

namespace fs = std::filesystem;
using namespace platform;
using namespace host;

namespace {

std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void write_file(const fs::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

std::string cwd() {
  char buf[128];
  return dos_getcwd(buf, sizeof buf) ? buf : "(none)";
}

// An environment variable set for the length of a test.
class EnvVar {
 public:
  EnvVar(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      setenv(name, value, 1);
    } else {
      unsetenv(name);
    }
  }
  ~EnvVar() {
    if (old_) {
      setenv(name_, old_->c_str(), 1);
    } else {
      unsetenv(name_);
    }
  }

 private:
  const char* name_;
  std::optional<std::string> old_;
};

class HomeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "vexdral-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(templ.data()), nullptr);
    tmp = templ;
    user = tmp / "user";
    fs::create_directories(user);
    home = tmp / "a" / "b" / "home";  // its parents are missing too
    dos_unmount_all();
  }
  void TearDown() override {
    dos_unmount_all();
    resetdos();
    std::error_code ec;
    fs::remove_all(tmp, ec);
  }
  fs::path tmp, user, home;
};

TEST_F(HomeTest, FirstRunLaysOutTheDosMachine) {
  EnvVar h("HOME", user.c_str());
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_TRUE(fs::is_directory(home / "drive_c" / "VEXDRAL"));
  EXPECT_TRUE(fs::is_directory(home / "drive_c" / "POV"));
  const std::string mounts = read_file(home / "mounts");
  EXPECT_EQ(mounts.rfind("#", 0), 0u) << "the table explains itself";
  EXPECT_NE(mounts.find("\nC: drive_c\n"), std::string::npos) << mounts;
  EXPECT_NE(mounts.find("\nD: " + user.string() + "\n"), std::string::npos) << mounts;
  EXPECT_NE(mounts.find("\nE: /\n"), std::string::npos) << mounts;
  EXPECT_EQ(dos_mount_root('C'), (home / "drive_c").string());
  EXPECT_EQ(dos_mount_root('D'), user.string());
  EXPECT_EQ(dos_mount_root('E'), "/");
  EXPECT_EQ(getdisk(), 2);
  EXPECT_EQ(cwd(), "C:\\VEXDRAL");
  EXPECT_EQ(dos_host_path("C:\\POV"), (home / "drive_c" / "POV").string());
  // Nothing but what was asked for is left in the home.
  int entries = 0;
  for (const auto& e : fs::directory_iterator(home)) {
    ++entries;
    EXPECT_TRUE(e.path().filename() == "mounts" || e.path().filename() == "drive_c") << e.path();
  }
  EXPECT_EQ(entries, 2);
}

TEST_F(HomeTest, ASecondRunChangesNothing) {
  EnvVar h("HOME", user.c_str());
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  const std::string first = read_file(home / "mounts");
  write_file(home / "drive_c" / "POV" / "MINE.POV", "sphere");
  ASSERT_EQ(dos_chdir("C:\\POV"), 0);
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_EQ(read_file(home / "mounts"), first);
  EXPECT_EQ(read_file(home / "drive_c" / "POV" / "MINE.POV"), "sphere");
  EXPECT_EQ(cwd(), "C:\\VEXDRAL");
}

TEST_F(HomeTest, TheUsersOwnMountTableIsKept) {
  fs::create_directories(home);
  const std::string own = "# mine\nC: elsewhere\r\nF: " + user.string() + "\n";
  write_file(home / "mounts", own);
  fs::create_directories(home / "elsewhere" / "vexdral");  // in another case
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_EQ(read_file(home / "mounts"), own);
  EXPECT_EQ(dos_mount_root('C'), (home / "elsewhere").string());
  EXPECT_EQ(dos_mount_root('D'), "");
  EXPECT_EQ(dos_mount_root('F'), user.string());
  EXPECT_EQ(cwd(), "C:\\VEXDRAL");
  EXPECT_EQ(dos_host_path("C:\\VEXDRAL"), (home / "elsewhere" / "vexdral").string());
  EXPECT_TRUE(fs::is_directory(home / "elsewhere" / "POV")) << "the system's directories are made where C: is";
}

TEST_F(HomeTest, NoDriveDWithoutAUserHome) {
  EnvVar h("HOME", (tmp / "no such dir").c_str());
  std::string error;
  ASSERT_TRUE(prepare_home(home.string(), &error)) << error;
  EXPECT_EQ(read_file(home / "mounts").find("\nD:"), std::string::npos);
  EXPECT_EQ(dos_mount_root('D'), "");
  EXPECT_EQ(dos_logical_drives(), 5);
}

TEST_F(HomeTest, FailuresAreReported) {
  std::string error;
  write_file(tmp / "plainfile", "x");
  EXPECT_FALSE(prepare_home((tmp / "plainfile").string(), &error));
  EXPECT_NE(error.find("not a directory"), std::string::npos) << error;
  error.clear();
  EXPECT_FALSE(prepare_home((tmp / "plainfile" / "sub").string(), &error));
  EXPECT_FALSE(error.empty());
  error.clear();
  EXPECT_FALSE(prepare_home("", &error));
  EXPECT_FALSE(error.empty());
  fs::create_directories(home);
  write_file(home / "mounts", "D: drive_d\n");
  error.clear();
  EXPECT_FALSE(prepare_home(home.string(), &error));
  EXPECT_NE(error.find("C:"), std::string::npos) << error;
  EXPECT_EQ(read_file(home / "mounts"), "D: drive_d\n");
  EXPECT_FALSE(prepare_home(home.string(), nullptr));  // no place for the reason: no crash
}

TEST(HomeDefault, ComesFromTheEnvironment) {
  {
    EnvVar v("VEXDRAL_HOME", "/some/where");
    EXPECT_EQ(default_home(), "/some/where");
  }
  {
    EnvVar v("VEXDRAL_HOME", "");
    EnvVar h("HOME", "/home/someone");
    EXPECT_EQ(default_home(), "/home/someone/.vexdral");
  }
  {
    EnvVar v("VEXDRAL_HOME", nullptr);
    EnvVar h("HOME", "/home/other/");
    EXPECT_EQ(default_home(), "/home/other/.vexdral");
  }
}

}  // namespace
