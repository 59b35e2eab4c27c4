// DOS names that last: aliases remembered in the home across runs, files
// found gone, case twins, programs named NAME.EXE, and a table file that is
// torn or garbled.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "platform/batch.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine_internal.h"
#include "tests/support.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::ReadFile;
using testsupport::WriteFile;

namespace {

// A home whose mount table gives drive C: (the directory "c" in it).
class DosNamesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    testsupport::FreshMachine();
    c_ = home_.file("c");
    fs::create_directories(c_);
    WriteFile(home_.file("mounts"), "C: c\n");
    Start();
  }
  void TearDown() override {
    testsupport::FreshMachine();
    machine().names.table.fixed_day = 0;
  }

  // A new run of the system on the home: a fresh machine that knows only
  // what the home holds. The files' birth times are the ones Touch gave
  // them, as the file system keeps them from run to run.
  void Start() {
    testsupport::FreshMachine();
    machine().names.table.fixed_day = day_;
    machine().names.birth_time = [this](const std::string& path) -> int64_t {
      auto it = births_.find(fs::path(path).filename().string());
      return it == births_.end() ? -1 : it->second;
    };
    ASSERT_TRUE(dos_mount_table(home_.path()));
  }
  void SetDay(uint32_t day) {
    day_ = day;
    machine().names.table.fixed_day = day;
  }

  // A file made now (born after every file made before it, as a person makes
  // files, in different ticks of the file system's clock), or written again.
  void Touch(const std::string& name, mode_t mode = 0644) {
    if (!fs::exists(c_ + "/" + name)) births_[name] = ++clock_;
    WriteFile(c_ + "/" + name, "x");
    chmod((c_ + "/" + name).c_str(), mode);
  }
  void Remove(const std::string& name) {
    fs::remove(c_ + "/" + name);
    births_.erase(name);
  }

  // host name -> DOS name, as a fresh look at the directory gives them, or
  // (cached) as a look in a running system does.
  std::map<std::string, std::string> Names(bool fresh = true) {
    if (fresh) dosfs::invalidate_all();
    std::map<std::string, std::string> out;
    for (const DosName& n : dos_names(c_)) out[n.host] = n.dos;
    return out;
  }
  // The host file a DOS name of C:\ opens ("" when none).
  std::string Target(const std::string& dos) {
    const std::string host = dos_host_path(("C:\\" + dos).c_str());
    return fs::exists(host) ? fs::path(host).filename().string() : "";
  }

  testsupport::TempDir home_;
  std::string c_;
  uint32_t day_ = 20000;
  std::map<std::string, int64_t> births_;  // file -> birth time
  int64_t clock_ = 0;
};

TEST_F(DosNamesTest, AnAliasKeepsItsFileWhenAnEarlierSortingFileAppears) {
  Touch("longfilename.pov");
  EXPECT_EQ(Names()["longfilename.pov"], "LONGFI~1.POV");
  // In the same run ...
  Touch("longfile_a.pov");
  EXPECT_EQ(Target("LONGFI~1.POV"), "longfilename.pov");
  EXPECT_EQ(Names()["longfile_a.pov"], "LONGFI~2.POV");
  // ... after a restart ...
  Start();
  EXPECT_EQ(Target("LONGFI~1.POV"), "longfilename.pov");
  EXPECT_EQ(Target("LONGFI~2.POV"), "longfile_a.pov");
  // ... and when the newcomer arrived while the system was not running.
  Touch("longfile 0.pov");
  Start();
  const auto names = Names();
  EXPECT_EQ(names.at("longfilename.pov"), "LONGFI~1.POV");
  EXPECT_EQ(names.at("longfile_a.pov"), "LONGFI~2.POV");
  EXPECT_EQ(names.at("longfile 0.pov"), "LONGFI~3.POV") << "the next free number";
  // Back and forth between host and DOS paths.
  EXPECT_EQ(dos_path_of_host(c_ + "/longfilename.pov"), "C:\\LONGFI~1.POV");
}

TEST_F(DosNamesTest, AGoneFilesAliasIsReservedForThirtyDaysThenForgotten) {
  Touch("longfilename.pov");
  Touch("longfile_a.pov");
  Names();  // longfile_a ~1, longfilename ~2 (a fresh directory: host-name order)
  ASSERT_EQ(Target("LONGFI~2.POV"), "longfilename.pov");
  Remove("longfilename.pov");
  Names();  // found gone today
  Touch("longfile_b.pov");
  EXPECT_EQ(Names()["longfile_b.pov"], "LONGFI~3.POV") << "~2 is not handed to another file";
  EXPECT_EQ(Target("LONGFI~2.POV"), "") << "a stored path finds nothing, not another file";
  // Back within the time: the same alias again, also after a restart.
  SetDay(day_ + 29);
  Start();
  Touch("longfilename.pov");
  EXPECT_EQ(Names()["longfilename.pov"], "LONGFI~2.POV");
  // Gone again: the days count from the new finding.
  Remove("longfilename.pov");
  Names();
  SetDay(day_ + 29);
  Touch("longfile_c.pov");
  EXPECT_EQ(Names()["longfile_c.pov"], "LONGFI~4.POV");
  SetDay(day_ + 1);  // 30 days after it was found gone
  Start();
  Touch("longfile_d.pov");
  EXPECT_EQ(Names()["longfile_d.pov"], "LONGFI~2.POV") << "forgotten: the number is free again";
  EXPECT_EQ(Target("LONGFI~2.POV"), "longfile_d.pov");
}

TEST_F(DosNamesTest, AFileThatReallyHasAReservedNameTakesIt) {
  Touch("longfilename.pov");
  Names();
  Remove("longfilename.pov");
  Names();
  // Saved under C:\LONGFI~1.POV: a new host file of that very name.
  std::FILE* f = dos_fopen("C:\\LONGFI~1.POV", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  ASSERT_EQ(std::fclose(f), 0);
  EXPECT_EQ(Names()["LONGFI~1.POV"], "LONGFI~1.POV");
  // The file that had the alias comes back: the name is no longer its.
  Touch("longfilename.pov");
  EXPECT_EQ(Names()["longfilename.pov"], "LONGFI~2.POV");
  EXPECT_EQ(Target("LONGFI~1.POV"), "LONGFI~1.POV");
}

TEST_F(DosNamesTest, ACaseTwinNeverTakesTheNameFromItsHolder) {
  Touch("readme.txt");
  EXPECT_EQ(Names()["readme.txt"], "README.TXT");
  Touch("README.TXT");  // sorts first
  auto names = Names(false);
  EXPECT_EQ(names["readme.txt"], "README.TXT");
  EXPECT_EQ(names["README.TXT"], "README~1.TXT");
  Start();
  names = Names();
  EXPECT_EQ(names["readme.txt"], "README.TXT");
  EXPECT_EQ(names["README.TXT"], "README~1.TXT");
  // Twins that arrive between two looks: the one made first has the name, once
  // (made in different ticks of the file system's clock, as a person makes
  // files, so that the order is known).
  for (const char* twin : {"SCENE.POV", "Scene.pov", "scene.pov"}) Touch(twin);
  names = Names();
  EXPECT_EQ(names["SCENE.POV"], "SCENE.POV");
  EXPECT_EQ(names["Scene.pov"], "SCENE~1.POV");
  EXPECT_EQ(names["scene.pov"], "SCENE~2.POV");
  Remove("SCENE.POV");
  Start();
  names = Names();
  EXPECT_EQ(names["Scene.pov"], "SCENE~1.POV");
  EXPECT_EQ(names["scene.pov"], "SCENE~2.POV");
}

TEST_F(DosNamesTest, OfTwinsThatArriveTogetherTheOneBornFirstHasTheName) {
  // Made in the order opposite to the order of their host names.
  for (const char* twin : {"scene.pov", "Scene.pov", "SCENE.POV"}) Touch(twin);
  // Made without a birth time the file system tells: the first in host-name
  // order has the name.
  WriteFile(c_ + "/readme.txt", "x");
  WriteFile(c_ + "/README.TXT", "x");
  for (bool restart : {false, true}) {
    if (restart) Start();
    auto names = Names();
    EXPECT_EQ(names["scene.pov"], "SCENE.POV") << restart;
    EXPECT_EQ(names["SCENE.POV"], "SCENE~1.POV") << restart;
    EXPECT_EQ(names["Scene.pov"], "SCENE~2.POV") << restart;
    EXPECT_EQ(names["README.TXT"], "README.TXT") << restart;
    EXPECT_EQ(names["readme.txt"], "README~1.TXT") << restart;
  }
}

// Files come and go at random, the system restarts now and then, days pass:
// in every listing the names are unique, and a file that had a name keeps it
// while it is there. The system looks at the directory as a running one does
// (its last listing known), and afresh after each restart. Files are made in
// different ticks of the file system's clock, as files made by a person are,
// so that it can tell which came first.
TEST_F(DosNamesTest, NamesStayUniqueAndKeepTheirFilesThroughRandomChanges) {
  const char* const pool[] = {"longfilename.pov", "longfile_a.pov", "longfile b.pov",
                              "LONGFILENAME.POV", "longfi~1.pov",   "LONGFI~2.POV",
                              "Readme.txt",       "README.TXT",     "readme.txt",
                              "tool",             "TOOL.EXE",       "a very long name",
                              ".hidden file",     "x.povray",       "x.pov"};
  std::mt19937 rng(12345);
  std::map<std::string, std::string> held;  // file -> name, while it is there
  bool fresh = true;
  for (int step = 0; step < 400; ++step) {
    const std::string name = pool[rng() % std::size(pool)];
    const bool there = fs::exists(c_ + "/" + name);
    switch (rng() % 6) {
      case 0:
      case 1:
      case 2:
        if (there) {
          Remove(name);
          held.erase(name);
        } else {
          Touch(name, name == "tool" ? 0755 : 0644);
        }
        break;
      case 3:
        Start();
        fresh = true;
        break;
      case 4:
        SetDay(day_ + static_cast<uint32_t>(rng() % 20));
        break;
      default:
        break;
    }
    const auto names = Names(fresh);
    fresh = false;
    std::set<std::string> unique;
    for (const auto& [host, dos] : names) {
      EXPECT_TRUE(unique.insert(dos).second) << "step " << step << ": " << dos << " twice";
      EXPECT_TRUE(dosfs::fits_83(dos)) << dos;
      auto it = held.find(host);
      if (it != held.end()) {
        EXPECT_EQ(dos, it->second) << "step " << step << ": " << host << " changed its name";
      }
      held[host] = dos;
    }
    if (HasFailure()) return;
  }
}

TEST_F(DosNamesTest, TheTableIsWrittenOnlyWhenItChanges) {
  for (int i = 0; i < 20; ++i) Touch("a long file name " + std::to_string(i) + ".pov");
  Names();
  const std::string table = home_.file("names");
  struct stat before;
  ASSERT_EQ(stat(table.c_str(), &before), 0);
  const std::string text = ReadFile(table);
  EXPECT_EQ(text.rfind("VEXDRAL DOS NAMES 1\nD ", 0), 0u) << text;
  EXPECT_NE(text.find("N ALONGF~1.POV 0 a%20long%20file%20name%200.pov\n"), std::string::npos);
  for (int i = 0; i < 3; ++i) Names();
  Start();
  Names();
  struct stat after;
  ASSERT_EQ(stat(table.c_str(), &after), 0);
  EXPECT_EQ(after.st_ino, before.st_ino) << "listing unchanged names wrote the table again";
  Touch("one more long name.pov");
  Names();
  ASSERT_EQ(stat(table.c_str(), &after), 0);
  EXPECT_NE(after.st_ino, before.st_ino);
}

TEST_F(DosNamesTest, ATornOrGarbledTableGivesWhatCanBeReadOfIt) {
  Touch("longfilename.pov");
  Touch("longfile_a.pov");
  Touch("my scene.pov");
  const std::string dir = fs::canonical(c_).string();
  struct Case {
    const char* what;
    std::string text;
    std::map<std::string, std::string> expected;  // names that must come out
  };
  const Case cases[] = {
      {"torn in its last line",
       "VEXDRAL DOS NAMES 1\nD " + dir + "\nN LONGFI~7.POV 0 longfilename.pov\nN LONGFI~5.P",
       {{"longfilename.pov", "LONGFI~7.POV"}, {"longfile_a.pov", "LONGFI~1.POV"}}},
      {"two files with one name",
       "VEXDRAL DOS NAMES 1\nD " + dir + "\nN LONGFI~7.POV 0 longfilename.pov\n"
           "N LONGFI~7.POV 0 longfile_a.pov\n",
       {{"longfilename.pov", "LONGFI~7.POV"}, {"longfile_a.pov", "LONGFI~1.POV"}}},
      {"bad lines among good ones",
       "VEXDRAL DOS NAMES 1\nD " + dir + "\nN lower~1.pov 0 longfile_a.pov\n"
           "N LONGFI~9.POV x longfile_a.pov\nN TOO~LONGNAME.POV 0 longfile_a.pov\n"
           "N A~1.POV 0 a/b\nN B~1.POV 0 %zz\nN C~1.POV 0 %00\nN D~1.POV 0\n"
           "garbage\n\nN MYSCEN~4.POV 0 my%20scene.pov\n",
       {{"my scene.pov", "MYSCEN~4.POV"}, {"longfile_a.pov", "LONGFI~1.POV"}}},
      {"names before any directory",
       "VEXDRAL DOS NAMES 1\nN LONGFI~7.POV 0 longfilename.pov\nD relative\n"
           "N LONGFI~8.POV 0 longfilename.pov\n",
       {{"longfilename.pov", "LONGFI~2.POV"}, {"longfile_a.pov", "LONGFI~1.POV"}}},
      {"no header", "D " + dir + "\nN LONGFI~7.POV 0 longfilename.pov\n",
       {{"longfilename.pov", "LONGFI~2.POV"}}},
      {"binary garbage", std::string("\x00\xff\n\x1a\r\nD\n", 9), {{"my scene.pov", "MYSCEN~1.POV"}}},
      {"empty", "", {{"longfile_a.pov", "LONGFI~1.POV"}}},
  };
  for (const Case& k : cases) {
    WriteFile(home_.file("names"), k.text);
    Start();
    const auto names = Names();
    std::set<std::string> unique;
    for (const auto& [host, dos] : names) EXPECT_TRUE(unique.insert(dos).second) << k.what;
    for (const auto& [host, dos] : k.expected) EXPECT_EQ(names.at(host), dos) << k.what << ": " << host;
    // Written whole again, readable as written.
    const std::string again = ReadFile(home_.file("names"));
    dosfs::NameTable parsed;
    dosfs::parse_name_table(again, &parsed);
    EXPECT_EQ(dosfs::name_table_text(parsed), again) << k.what;
  }
}

TEST_F(DosNamesTest, ADirectoryThatIsGoneHasItsNamesForgottenAfterThirtyDays) {
  fs::create_directories(c_ + "/sub");
  WriteFile(c_ + "/sub/a long name.pov", "x");
  dosfs::invalidate_all();
  dos_names(c_ + "/sub");
  const std::string sub = fs::canonical(c_ + "/sub").string();
  ASSERT_EQ(machine().names.table.dirs.count(sub), 1u);
  fs::remove_all(c_ + "/sub");
  Start();
  ASSERT_EQ(machine().names.table.dirs.count(sub), 1u) << "reserved while days pass";
  SetDay(day_ + 30);
  Start();
  EXPECT_EQ(machine().names.table.dirs.count(sub), 0u);
  EXPECT_EQ(ReadFile(home_.file("names")).find("sub"), std::string::npos);
}

TEST_F(DosNamesTest, ATableThatCannotBeWrittenStillHoldsForTheRun) {
  fs::create_directory(home_.file("names"));  // no file can be written there
  Start();
  Touch("longfilename.pov");
  Names();
  Touch("longfile_a.pov");
  EXPECT_EQ(Names()["longfile_a.pov"], "LONGFI~2.POV");
  EXPECT_EQ(Target("LONGFI~1.POV"), "longfilename.pov");
  EXPECT_TRUE(fs::is_directory(home_.file("names")));
}

}  // namespace
