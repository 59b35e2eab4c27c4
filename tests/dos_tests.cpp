// DOS file services: drives and directories, 8.3 names, wildcards, searches,
// text streams and the safe replace of written files.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/dos.h"
#include "platform/dos_internal.h"
#include "platform/machine_internal.h"
#include "tests/support.h"

namespace fs = std::filesystem;
using namespace platform;
using testsupport::Cwd;

namespace {

// mkdtemp() overwrites the six X's of the template in place, so the template has to be a writable
// string and not a literal. An empty answer means that no directory could be made;
// DosTest::SetUp() checks for it before building any path on it.
std::string make_temp_dir() {
  std::string templ = (fs::temp_directory_path() / "vexdral-dos-XXXXXX").string();
  if (!mkdtemp(templ.data())) return "";
  return templ;
}

// Makes the missing parent directories and truncates a file that is already there. The stream is
// binary, so CR, LF and Ctrl-Z reach the disk as the test spells them, and it is closed on return,
// so a DOS call made next finds the complete file.
void write_file(const fs::path& p, const std::string& bytes) {
  fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary);
  out << bytes;
}

// Reads past the DOS layer, byte for byte, so that line ends can be checked as stored. A file that
// cannot be opened gives "", the same as an empty one, so a comparison with non-empty text also
// proves that the file is there.
std::string read_file(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// getcurdir() counts drives from 1 with 0 for the current one, while getdisk() and setdisk() count
// from 0: drive D: is 4 here and 3 there. A root directory answers "", so "(none)" can only mean
// that the call failed.
std::string curdir(int drive) {
  char buf[64];
  return getcurdir(drive, buf) == 0 ? buf : "(none)";
}

// A directory_iterator gives entries in no set order; going through the set sorts them, so the
// result can be compared with a literal list. Dot files are included, which lets the tests notice
// work files left behind.
std::vector<std::string> host_entries(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return {names.begin(), names.end()};
}

// A temporary tree: <tmp>/c is drive C:, <tmp>/d drive D:, and <tmp> itself
// holds a file outside every mount that no DOS path may reach.
class DosTest : public ::testing::Test {
 protected:
  // If no directory could be made, the fatal assertion ends SetUp() and the test body is skipped,
  // though TearDown() still runs. The mounts come after FreshMachine() so that they are added to
  // the new state rather than to that of the test before.
  void SetUp() override {
    tmp = make_temp_dir();
    ASSERT_FALSE(tmp.empty());
    c = tmp / "c";
    d = tmp / "d";
    fs::create_directories(c / "POV" / "SCENES");
    fs::create_directories(c / "X");
    fs::create_directories(d / "X");
    write_file(c / "POV" / "FILE.TXT", "file");
    write_file(tmp / "SECRET.TXT", "outside");
    testsupport::FreshMachine();
    dos_mount('C', c.string());
    dos_mount('D', d.string());
  }
  // Runs after failed tests too, so the calls take an error_code and do not throw when something
  // is missing. Owner rights are given back to tmp itself, not to the entries below it, before the
  // tree is removed.
  void TearDown() override {
    testsupport::FreshMachine();
    std::error_code ec;
    fs::permissions(tmp, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(tmp, ec);
  }
  fs::path tmp, c, d;
};

// --- Drives. ---

TEST_F(DosTest, CurrentDriveStartsAtCElseTheFirstMounted) {
  // getdisk() counts from A: as 0, so 2 is C: and 3 is D:.
  EXPECT_EQ(getdisk(), 2);
  dos_unmount_all();
  // F: is mounted before D:, yet D: is expected below: the lowest letter wins, not the first mount
  // call. restart() comes before each check because the choice under test is the one made at the
  // start.
  dos_mount('F', d.string());
  dos_mount('D', c.string());
  machine().dos.restart();
  EXPECT_EQ(getdisk(), 3);
  dos_mount('C', c.string());
  machine().dos.restart();
  EXPECT_EQ(getdisk(), 2);
}

TEST_F(DosTest, LogicalDrivesAreAtLeastFiveAndReachTheHighestMount) {
  // The count runs from A: up to the highest mounted letter and never falls below five. With G:
  // mounted it is 7, although A:, B:, E: and F: are empty, and with I: it is 9.
  EXPECT_EQ(dos_logical_drives(), 5);  // C and D
  dos_mount('G', d.string());
  EXPECT_EQ(dos_logical_drives(), 7);
  dos_mount('I', d.string());
  // setdisk() answers the number of logical drives, not the drive left or the one entered; only
  // getdisk() tells whether the change took place.
  EXPECT_EQ(setdisk(8), 9);
  EXPECT_EQ(getdisk(), 8);
  // Letters beyond I are not drives: nothing changes, nothing breaks.
  dos_mount('J', d.string());
  dos_mount('z', d.string());
  EXPECT_EQ(dos_mount_root('J'), "");
  EXPECT_EQ(dos_logical_drives(), 9);
}

TEST_F(DosTest, SetdiskToAnUnmountedDriveKeepsTheCurrentOne) {
  EXPECT_EQ(setdisk(3), 5);
  EXPECT_EQ(getdisk(), 3);
  // The answer is the same 5 as for the successful call above, so a refusal cannot be told from
  // the return value. The next line has to ask getdisk().
  EXPECT_EQ(setdisk(5), 5);  // F: is not mounted
  EXPECT_EQ(getdisk(), 3);
  // Numbers below and above the range of letters must be ignored like an unmounted drive, without
  // changing the state.
  setdisk(-1);
  setdisk(40);
  EXPECT_EQ(getdisk(), 3);
  EXPECT_EQ(curdir(6), "(none)");
}

// --- Directories. ---

TEST_F(DosTest, ChdirFollowsDosPathForms) {
  struct Step {
    const char* path;
    int rc;
    const char* cwd_after;
  };
  // The steps build on each other: each starts in the directory the one before left, so their
  // order matters. From C:\POV, "scenes\..\..\x\." enters SCENES, goes back to POV and to the
  // root, enters X and stays there. A refused step must leave the directory as it was, even where
  // the first parts of its path exist.
  const Step steps[] = {
      {"\\POV", 0, "C:\\POV"},
      {"SCENES", 0, "C:\\POV\\SCENES"},
      {".", 0, "C:\\POV\\SCENES"},
      {"..", 0, "C:\\POV"},
      {"..\\X", 0, "C:\\X"},
      {"\\", 0, "C:\\"},
      {"C:\\POV\\SCENES\\", 0, "C:\\POV\\SCENES"},
      {"c:\\pov", 0, "C:\\POV"},
      {"scenes\\..\\..\\x\\.", 0, "C:\\X"},
      {"/POV/SCENES", 0, "C:\\POV\\SCENES"},
      {"NOPE", -1, "C:\\POV\\SCENES"},
      {"\\POV\\FILE.TXT", -1, "C:\\POV\\SCENES"},  // a file is no directory
      {"\\POV\\FILE.TXT\\..", -1, "C:\\POV\\SCENES"},
      {"Z:\\", -1, "C:\\POV\\SCENES"},
      {"F:\\", -1, "C:\\POV\\SCENES"},
      {"", -1, "C:\\POV\\SCENES"},
      {"...", -1, "C:\\POV\\SCENES"},
      {"C:", 0, "C:\\POV\\SCENES"},
  };
  for (const Step& s : steps) {
    EXPECT_EQ(dos_chdir(s.path), s.rc) << "cd " << s.path;
    EXPECT_EQ(Cwd(), s.cwd_after) << "after cd " << s.path;
  }
  // Kept out of the table because the loop streams each path into its failure message, and a null
  // char pointer must not be streamed.
  EXPECT_EQ(dos_chdir(nullptr), -1);
  EXPECT_EQ(curdir(0), "POV\\SCENES");
  EXPECT_EQ(curdir(3), "POV\\SCENES");
}

TEST_F(DosTest, EachDriveKeepsItsOwnDirectory) {
  ASSERT_EQ(dos_chdir("\\POV"), 0);
  ASSERT_EQ(dos_chdir("D:\\X"), 0);
  EXPECT_EQ(getdisk(), 2) << "a drive in the path does not change the current drive";
  EXPECT_EQ(Cwd(), "C:\\POV");
  EXPECT_EQ(curdir(4), "X");
  // A bare drive letter names that drive's current directory. Changing to it succeeds and moves
  // nothing, but it still fails for a drive that is not mounted, as F: shows below.
  EXPECT_EQ(dos_chdir("D:"), 0);
  EXPECT_EQ(curdir(4), "X");
  EXPECT_EQ(dos_chdir("F:"), -1);
  setdisk(3);
  EXPECT_EQ(Cwd(), "D:\\X");
  // A relative path with a drive starts at that drive's own directory.
  EXPECT_EQ(dos_host_path("C:FILE.TXT"), (c / "POV" / "FILE.TXT").string());
  // D: is current here, so this moves C: from \POV to its root without touching D:. The effect on
  // Cwd() shows only after setdisk(2).
  EXPECT_EQ(dos_chdir("C:.."), 0);
  EXPECT_EQ(curdir(3), "");
  setdisk(2);
  EXPECT_EQ(Cwd(), "C:\\");
}

TEST_F(DosTest, ResetdosGoesBackToTheStartButKeepsTheMounts) {
  ASSERT_EQ(dos_chdir("\\POV\\SCENES"), 0);
  ASSERT_EQ(dos_chdir("D:\\X"), 0);
  setdisk(3);
  // restart() forgets the current drive and the directory of each drive, but not the mounts. The
  // checks cover C: and D:, since both were moved away from their roots above.
  machine().dos.restart();
  EXPECT_EQ(getdisk(), 2);
  EXPECT_EQ(curdir(3), "");
  EXPECT_EQ(curdir(4), "");
  EXPECT_EQ(dos_mount_root('D'), d.string());
}

TEST_F(DosTest, NoPathLeavesItsMount) {
  ASSERT_EQ(dos_chdir("\\POV\\SCENES"), 0);
  struct Try {
    const char* path;
    const char* cwd_after;
  };
  // ".." at the root stays at the root instead of failing. "C:..\..\..\POV" starts in \POV\SCENES,
  // reaches the root after two steps, loses the third there and then enters POV. "C:\..\.." begins
  // at the root, while "C:..\" begins in the drive's current directory.
  const Try tries[] = {{"C:\\..\\..", "C:\\"},
                       {"..\\..\\..", "C:\\"},
                       {"\\..\\", "C:\\"},
                       {"C:..\\", "C:\\POV"},
                       {"C:..\\..\\..\\POV", "C:\\POV"},
                       {"../../..", "C:\\"},
                       {"C:/../..", "C:\\"},
                       {"..\\..\\..\\..\\..\\..\\..\\..", "C:\\"},
                       {"..\\SCENES\\..\\..\\..\\..", "C:\\"}};
  for (const Try& t : tries) {
    // Each try needs the same start two levels deep, since the try before has moved the current
    // directory.
    ASSERT_EQ(dos_chdir("\\POV\\SCENES"), 0);
    EXPECT_EQ(dos_chdir(t.path), 0) << t.path;
    EXPECT_EQ(Cwd(), t.cwd_after) << "after cd " << t.path;
  }
  ASSERT_EQ(dos_chdir("\\POV\\SCENES"), 0);
  const char* outside[] = {"..\\..\\..\\SECRET.TXT", "C:\\..\\SECRET.TXT", "\\..\\..\\SECRET.TXT",
                           "../../../SECRET.TXT", "X\\..\\..\\SECRET.TXT"};
  for (const char* path : outside) {
    const std::string host = dos_host_path(path);
    // Two answers are allowed. Surplus ".." parts are dropped, so "C:\..\SECRET.TXT" may name a
    // file of that name still to be made below c, while a missing directory on the way gives "".
    // The "/" after the root keeps a sibling whose name merely begins with the same letters from
    // passing as inside.
    EXPECT_TRUE(host.empty() || host.rfind(c.string() + "/", 0) == 0) << path << " -> " << host;
    EXPECT_NE(host, (tmp / "SECRET.TXT").string()) << path;
    EXPECT_EQ(dos_fopen(path, "r"), nullptr) << path;
  }
  // A name holding a slash cannot smuggle a host ".." past the lookup.
  EXPECT_EQ(dos_host_path("C:\\POV\\..\\..\\c\\..\\SECRET.TXT"), "");
}

TEST_F(DosTest, AUserLinkMayBeEnteredButDotDotStaysInTheMount) {
  fs::create_directories(tmp / "elsewhere" / "IN");
  fs::create_directory_symlink(tmp / "elsewhere", c / "LINK");
  ASSERT_EQ(dos_chdir("\\LINK\\IN"), 0);
  EXPECT_EQ(Cwd(), "C:\\LINK\\IN");
  // ".." is worked out on the DOS path, not by the host. Two steps lead from \LINK\IN back to the
  // root and the other two stay there; following the host's own parents would go from elsewhere/IN
  // to tmp and beyond.
  EXPECT_EQ(dos_chdir("..\\..\\..\\.."), 0);
  EXPECT_EQ(Cwd(), "C:\\");
}

TEST_F(DosTest, TooDeepADirectoryIsRefusedAndBuffersAreRespected) {
  fs::path deep = c;
  std::string dos = "C:";
  // The directories do exist on the host, so the refusal comes from the length of the DOS path
  // alone. It has to happen in dos_chdir(), because getcurdir() is given no buffer size and its
  // callers, such as curdir() above, hold just 64 bytes.
  for (int i = 0; i < 8; ++i) {  // 8 x "\DIRNAME8" = 72 characters
    deep /= "DIRNAME" + std::to_string(i);
    dos += "\\DIRNAME" + std::to_string(i);
  }
  fs::create_directories(deep);
  EXPECT_EQ(dos_chdir(dos.c_str()), -1);
  EXPECT_EQ(Cwd(), "C:\\");
  ASSERT_EQ(dos_chdir("\\POV\\SCENES"), 0);
  // "C:\POV\SCENES" has 13 characters and needs 14 bytes with its terminator. Ten bytes must give
  // a null pointer rather than a shortened path, exactly 14 must do, and a size of 0 fails even
  // with a good buffer.
  char small[10];
  EXPECT_EQ(dos_getcwd(small, sizeof small), nullptr);
  char exact[14];
  EXPECT_NE(dos_getcwd(exact, sizeof exact), nullptr);
  EXPECT_STREQ(exact, "C:\\POV\\SCENES");
  EXPECT_EQ(dos_getcwd(exact, 0), nullptr);
}

// --- Names. ---

TEST_F(DosTest, HostNamesGetStableUniqueDosNames) {
  struct Case {
    const char* host;
    const char* dos;
  };
  // A name that does not fit keeps up to six usable characters, then "~" and a number. Blanks,
  // brackets and all dots but the last are dropped, and the extension is cut to three. Names that
  // fit as they stand are served first: "aaaaaa~1.txt" keeps its name although "aaaaaaaaaa.txt"
  // sorts before it, so the latter gets ~2.
  const Case cases[] = {
      {"README.TXT", "README.TXT"},
      {"readme.txt", "README~1.TXT"},  // case twin of the one before
      {"Makefile", "MAKEFILE"},
      {"scene.pov", "SCENE.POV"},
      {"longfilename.pov", "LONGFI~1.POV"},
      {"longfilename2.pov", "LONGFI~2.POV"},
      {"my scene.pov", "MYSCEN~1.POV"},
      {"archive.tar.gz", "ARCHIV~1.GZ"},
      {"a.b.c", "AB~1.C"},
      {"x.povray", "X~1.POV"},
      {"+++", "_~1"},
      {"trailing.", "TRAILI~1"},
      {"aaaaaaaaaa.txt", "AAAAAA~2.TXT"},  // ~1 belongs to the fitting name below
      {"aaaaaa~1.txt", "AAAAAA~1.TXT"},
      {"sam[1].inc", "SAM1~1.INC"},
  };
  // README.TXT and readme.txt must become two files, so the temporary directory has to lie on a
  // file system that tells upper from lower case. Otherwise the size check below fails.
  for (const Case& k : cases) write_file(c / "N" / k.host, "x");
  for (int i = 1; i <= 12; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "samebase_%02d.txt", i);
    write_file(c / "N" / name, "x");
  }
  const auto first = dos_names((c / "N").string());
  ASSERT_EQ(first.size(), std::size(cases) + 12);
  std::map<std::string, std::string> got;
  std::set<std::string> unique;
  for (const auto& n : first) {
    got[n.host] = n.dos;
    unique.insert(n.dos);
    EXPECT_FALSE(n.directory);
  }
  EXPECT_EQ(unique.size(), first.size()) << "DOS names must be unique in a directory";
  for (const Case& k : cases) EXPECT_EQ(got[k.host], k.dos) << k.host;
  EXPECT_EQ(got["samebase_01.txt"], "SAMEBA~1.TXT");
  EXPECT_EQ(got["samebase_09.txt"], "SAMEBA~9.TXT");
  // A longer number takes its room from the base: "SAMEBA~9" and "SAMEB~10" both have eight
  // characters.
  EXPECT_EQ(got["samebase_10.txt"], "SAMEB~10.TXT");
  EXPECT_EQ(got["samebase_12.txt"], "SAMEB~12.TXT");
  // In host-name order, and the same at the next listing and after a
  // change that sorts behind them.
  for (std::size_t i = 1; i < first.size(); ++i) EXPECT_LT(first[i - 1].host, first[i].host);
  dosfs::invalidate_all();
  const auto second = dos_names((c / "N").string());
  ASSERT_EQ(second.size(), first.size());
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(second[i].dos, first[i].dos);
  write_file(c / "N" / "zzzz long name.txt", "x");
  const auto third = dos_names((c / "N").string());
  ASSERT_EQ(third.size(), first.size() + 1);
  for (std::size_t i = 0; i < first.size(); ++i) EXPECT_EQ(third[i].dos, first[i].dos);
  EXPECT_EQ(third.back().dos, "ZZZZLO~1.TXT");
}

TEST_F(DosTest, AListingIsInBytewiseOrderWhateverItsNamesShare) {
  // Directories whose names share long beginnings, end inside or just past
  // the part that tells most of them apart, differ only far behind it, or
  // hold bytes above 127; each is listed in the bytewise order of its names.
  const std::string p = "a scene with a long name ";
  std::vector<std::vector<std::string>> dirs = {
      {p + "000001.pov", p + "000001.pov.bak", p + "000001", p + "000010.pov", p + "00000",
       p + "0000011111111111111111x", p + "0000011111111111111111a", p + "00000111111111111111",
       p + "000001\xc3\xa9.pov", p + "000001~.pov", p + "000001 .pov"},
      {"b", "a", "ab", "abc", "\xe2\x82\xacuro", "Zeta", "_x", "~tilde", "a~1", ".hidden", "A"},
      {"same", "same.", "same..", "same.txt", "same.txT", "same.tx"},
      {"only one name of its own"},
  };
  // And one where most names differ only far behind what they share with
  // the one that does not.
  std::vector<std::string> far = {"scene", "frame of the ani", "frame of the aniz",
                                  "frame of the ania"};
  // All of these share one long beginning and differ only in the last character or two. The empty
  // end gives the shared part itself, which as a prefix of the others has to sort before them.
  for (const char* end : {"d", "a", "f", "b", "e", "c", "ca", "", "b0"})
    far.push_back("frame of the animation 0000000000000000" + std::string(end));
  dirs.push_back(far);
  int k = 0;
  for (const auto& names : dirs) {
    // Each list gets a directory of its own, so that its names are sorted only against each other.
    const fs::path dir = c / ("ORDER" + std::to_string(k++));
    for (const std::string& n : names) write_file(dir / n, "x");
    std::vector<std::string> want = names;
    // std::string compares its characters as unsigned bytes, so names starting with a byte above
    // 127 sort behind the ASCII ones. This is the order the listing has to match.
    std::sort(want.begin(), want.end());
    std::vector<std::string> got;
    for (const DosName& n : dos_names(dir.string())) got.push_back(n.host);
    EXPECT_EQ(got, want);
  }
}

TEST(DosNames, ManyAliasesOfOneBaseStayUniqueAndFitEightThree) {
  std::vector<std::string> hosts;
  // The hosts differ only far behind the sixth usable character, so they all compete for the same
  // base. The numbers have a fixed width, so order by name is also order by number, and names[99]
  // is the hundredth alias.
  for (int i = 0; i < 1200; ++i) hosts.push_back("same base " + std::to_string(100000 + i) + ".data");
  std::sort(hosts.begin(), hosts.end());
  const auto names = dosfs::assign_names(hosts);
  std::set<std::string> unique(names.begin(), names.end());
  EXPECT_EQ(unique.size(), hosts.size());
  // The base shrinks as the number grows, so that the part before the dot stays at eight
  // characters: six letters with ~1, four with ~100, three with ~1000.
  EXPECT_EQ(names[0], "SAMEBA~1.DAT");
  EXPECT_EQ(names[99], "SAME~100.DAT");
  EXPECT_EQ(names[999], "SAM~1000.DAT");
  for (const std::string& n : names) {
    const auto dot = n.find('.');
    // A name without a dot would fail here as well, since find() then answers npos, which is far
    // above 8.
    EXPECT_LE(dot, 8u) << n;
    EXPECT_LE(n.size() - dot - 1, 3u) << n;
  }
}

TEST(DosNames, FittingNamesAreRecognised) {
  struct Case {
    const char* name;
    bool fits;
  };
  // Letter case does not matter for fitting. An empty base, an empty extension after a dot, a
  // second dot, a blank, a plus sign and bytes above 127 do. "{}~!#$%&" is exactly eight
  // characters long, so it tests the allowed signs and the length limit together.
  const Case cases[] = {{"A", true},           {"ABCDEFGH.IJK", true}, {"abcdefgh.ijk", true},
                        {"Mixed.Pov", true},   {"ABCDEFGHI", false},   {"A.IJKL", false},
                        {"A.", false},         {".A", false},          {"A.B.C", false},
                        {"A B", false},        {"A+B", false},         {"{}~!#$%&", true},
                        {"\xc3\xa9t\xc3\xa9", false}, {"", false}};
  for (const Case& k : cases) EXPECT_EQ(dosfs::fits_83(k.name), k.fits) << k.name;
}

TEST_F(DosTest, LookupGoesByDosNamesInAnyCase) {
  write_file(c / "long directory" / "inner.txt", "in");
  write_file(c / "longfilename.pov", "scene");
  // The directory is found by its alias, but the answer carries the host's own spelling, so it can
  // be passed directly to host file calls.
  EXPECT_EQ(dos_host_path("C:\\LONGDI~1\\INNER.TXT"), (c / "long directory" / "inner.txt").string());
  EXPECT_EQ(dos_host_path("c:\\longdi~1\\Inner.Txt"), (c / "long directory" / "inner.txt").string());
  EXPECT_EQ(dos_host_path("C:\\long directory\\inner.txt"), "") << "host names are not DOS names";
  EXPECT_EQ(dos_host_path("C:\\LONGFI~1.POV"), (c / "longfilename.pov").string());
  // A missing last part is kept as given, to create a file; a missing middle
  // part, a wildcard or a drive mark is not.
  EXPECT_EQ(dos_host_path("C:\\POV\\NEW.POV"), (c / "POV" / "NEW.POV").string());
  EXPECT_EQ(dos_host_path("C:\\NOPE\\NEW.POV"), "");
  EXPECT_EQ(dos_host_path("C:\\POV\\*.POV"), "");
  EXPECT_EQ(dos_host_path("C:\\POV\\A:B"), "");
  EXPECT_EQ(dos_host_path("C:\\"), c.string());
  EXPECT_EQ(dos_host_path("G:\\X"), "");
  EXPECT_EQ(dos_host_path(""), "");
}

// DOS ignores dots and blanks at the end of a name: "POV.", "FILE.TXT." and
// "FILE.TXT " are the files without them, and a file or directory made under
// such a name gets the name without them, not a second entry beside it.
TEST_F(DosTest, TrailingDotsAndBlanksOfANameAreIgnored) {
  const std::string file = (c / "POV" / "FILE.TXT").string();
  for (const char* path : {"C:\\POV\\FILE.TXT.", "C:\\POV\\FILE.TXT ", "C:\\POV.\\FILE.TXT",
                           "C:\\POV \\file.txt. ", "C:\\POV..\\FILE.TXT"}) {
    EXPECT_EQ(dos_host_path(path), file) << path;
  }
  EXPECT_EQ(dos_chdir("C:\\POV. "), 0);
  EXPECT_EQ(Cwd(), "C:\\POV");
  std::FILE* f = dos_fopen("C:\\POV\\FILE.TXT.", "r");
  ASSERT_NE(f, nullptr);
  std::fclose(f);
  f = dos_fopen("C:\\POV\\NEW.", "w");
  ASSERT_NE(f, nullptr);
  std::fputs("new", f);
  // The result of fclose() is checked because a file opened with "w" gets its final name only
  // then; the listing below depends on it.
  EXPECT_EQ(std::fclose(f), 0);
  EXPECT_EQ(dos_mkdir("C:\\X\\SUB. "), 0);
  EXPECT_EQ(host_entries(c / "POV"), (std::vector<std::string>{"FILE.TXT", "NEW", "SCENES"}));
  EXPECT_EQ(host_entries(c / "X"), std::vector<std::string>{"SUB"});
  EXPECT_EQ(dos_mkdir("C:\\X\\SUB."), -1) << "it exists";
  // ".." with blanks after it is still "..", but nothing is left of other
  // names of dots and blanks.
  EXPECT_EQ(dos_host_path("C:\\POV\\.. "), c.string());
  EXPECT_EQ(dos_host_path("C:\\POV\\. ."), "");
  EXPECT_EQ(dos_host_path("C:\\POV\\.... "), "");
}

TEST_F(DosTest, HostPathsMapBackToDosPaths) {
  write_file(c / "long directory" / "inner file.txt", "in");
  dos_mount('E', tmp.string());  // holds C: and D: inside: the longest root wins
  // With E: mounted at tmp, this file lies below two roots and could also be named through E:. The
  // more specific root, C:, has to give the answer.
  EXPECT_EQ(dos_path_of_host((c / "POV" / "FILE.TXT").string()), "C:\\POV\\FILE.TXT");
  EXPECT_EQ(dos_path_of_host(c.string()), "C:\\");
  EXPECT_EQ(dos_path_of_host(c.string() + "/"), "C:\\");
  EXPECT_EQ(dos_path_of_host((c / "long directory" / "inner file.txt").string()),
            "C:\\LONGDI~1\\INNERF~1.TXT");
  EXPECT_EQ(dos_path_of_host((d / "X").string()), "D:\\X");
  EXPECT_EQ(dos_path_of_host((tmp / "SECRET.TXT").string()), "E:\\SECRET.TXT");
  // As in the other direction, a missing last part is accepted, here in upper case, so that a file
  // about to be made can be named. A missing directory on the way gives "".
  EXPECT_EQ(dos_path_of_host((c / "POV" / "new.pov").string()), "C:\\POV\\NEW.POV");
  EXPECT_EQ(dos_path_of_host((c / "NOPE" / "new.pov").string()), "");
  EXPECT_EQ(dos_path_of_host("/"), "");
  EXPECT_EQ(dos_path_of_host(""), "");
  // Back and forth gives the same file.
  const std::string dos = dos_path_of_host((c / "long directory" / "inner file.txt").string());
  EXPECT_EQ(dos_host_path(dos.c_str()), (c / "long directory" / "inner file.txt").string());
}

TEST_F(DosTest, ListingsSeeChangesMadeAtOnce) {
  const std::string dir = (c / "X").string();
  EXPECT_TRUE(dos_names(dir).empty());
  for (int i = 0; i < 5; ++i) {
    write_file(c / "X" / ("F" + std::to_string(i)), "x");
    EXPECT_EQ(dos_names(dir).size(), static_cast<std::size_t>(i + 1));
  }
  // Changes in quick succession, many within one tick of the file system's
  // clock.
  for (int i = 0; i < 50; ++i) {
    const std::string name = (c / "X" / ("Q" + std::to_string(i))).string();
    // Bare open() and close() keep the time between two changes as short as possible. A listing
    // remembered by the directory's time stamp alone could go stale here without any visible
    // change of the stamp.
    close(open(name.c_str(), O_CREAT | O_WRONLY, 0644));
    // Five F files are already there and i + 1 Q files have been made, hence 6 + i.
    ASSERT_EQ(dos_names(dir).size(), static_cast<std::size_t>(6 + i)) << "after creating " << name;
  }
  for (int i = 0; i < 50; ++i) unlink((c / "X" / ("Q" + std::to_string(i))).c_str());
  EXPECT_EQ(dos_names(dir).size(), 5u);
  // A rename leaves the number of entries as it was, so the check looks at the name instead. G0
  // sorts behind F1 to F4 and must therefore be the last one.
  fs::rename(c / "X" / "F0", c / "X" / "G0");
  EXPECT_EQ(dos_names(dir).back().dos, "G0");
  fs::remove(c / "X" / "G0");
  EXPECT_EQ(dos_names(dir).size(), 4u);
  // A directory that does not exist gives an empty list, the same answer as an empty directory.
  EXPECT_TRUE(dos_names((c / "NOPE").string()).empty());
}

// --- Wildcards. ---

TEST(DosWildcard, MatchesAsEightPlusThreeFields) {
  struct Case {
    const char* mask;
    const char* name;
    bool match;
  };
  const Case cases[] = {
      {"*.*", "README.TXT", true},     {"*.*", "MAKEFILE", true},
      {"*", "MAKEFILE", true},         {"*", "README.TXT", false},
      {"*.", "MAKEFILE", true},        {"*.", "A.B", false},
      {"*.POV", "SCENE.POV", true},    {"*.pov", "SCENE.POV", true},
      {"*.POV", "SCENE.PO", false},    {"*.POV", "SCENE.P", false},
      {"A?C.*", "ABC.TXT", true},      {"A?C.*", "AC.TXT", false},
      {"A?C.*", "ABBC.TXT", false},    {"???.*", "AB.TXT", true},
      {"???.*", "ABCD.TXT", false},    {"????????.???", "A", true},
      {"S*.POV", "SCENE.POV", true},   {"S*E.POV", "SX.POV", true},
      {"*.P?", "X.P", true},           {"*.P?", "X.POV", false},
      {"*.P*", "X.POV", true},         {"LONGNAMEX.POV", "LONGNAME.POV", true},
      {"SCENE.POV", "scene.pov", true}, {"SCENE.POV", "SCENE.INC", false},
      {"*.*", ".", true},              {"*.*", "..", true},
      {"*.POV", "..", false},          {"*.POV,DEF", "A.POV", false},
      {"*.P.V", "A.P", false},         {"", "A", false},
      {"A B", "A", false},             {"*.*", "LONGFI~1.POV", true},
      {"LONGFI~?.POV", "LONGFI~1.POV", true},
  };
  for (const Case& k : cases) {
    EXPECT_EQ(dos_wildcard_match(k.mask, k.name), k.match) << "mask " << k.mask << " name " << k.name;
  }
  EXPECT_FALSE(dos_wildcard_match(nullptr, "A"));
  EXPECT_FALSE(dos_wildcard_match("*.*", nullptr));
}

// --- Searches. ---

struct Found {
  std::string name;
  int attrib;
};

// Runs a search in the usual way: dos_findfirst() fills the block, dos_findnext() goes on with it,
// and any answer but 0 ends the loop. A search that finds nothing gives an empty list.
std::vector<Found> search_all(const char* pathmask, int attrib) {
  std::vector<Found> out;
  ffblk ff;
  // The block starts out full of non-zero bytes, so dos_findfirst() cannot rely on being handed a
  // cleared one.
  std::memset(&ff, 0x55, sizeof ff);
  for (int rc = dos_findfirst(pathmask, &ff, attrib); rc == 0; rc = dos_findnext(&ff)) {
    // The cast keeps an attribute with its top bit set from turning negative where char is signed.
    out.push_back({ff.ff_name, static_cast<unsigned char>(ff.ff_attrib)});
    // Ends the loop if a search never finishes. The tests then fail on the wrong names instead of
    // hanging.
    if (out.size() > 100) break;
  }
  return out;
}

// A blank follows each name, including the last, so the expected strings end in one. An empty
// result gives "".
std::string names_of(const std::vector<Found>& found) {
  std::string s;
  for (const Found& f : found) s += f.name + " ";
  return s;
}

class DosSearchTest : public DosTest {
 protected:
  // The entries cover the cases the searches tell apart: dot files and a dot directory, a
  // write-protected file, a directory with an extension and a name that needs an alias. FILE.TXT
  // of the base fixture is removed so that the expected lists hold only these and SCENES.
  void SetUp() override {
    DosTest::SetUp();
    const fs::path p = c / "POV";
    fs::remove(p / "FILE.TXT");
    fs::create_directories(p / "OLD.DIR");
    write_file(p / "b.pov", "bb");
    write_file(p / "a.pov", "aaaa");
    write_file(p / ".hidden.pov", "h");
    fs::create_directories(p / ".hiddendir");
    write_file(p / "readonly.txt", "r");
    fs::permissions(p / "readonly.txt", fs::perms::owner_read | fs::perms::group_read);
    write_file(p / "a long name.pov", "long");
  }
};

TEST_F(DosSearchTest, DotsFirstThenHostNameOrder) {
  const auto found = search_all("C:\\POV\\*.*", FA_DIREC);
  // Directories are not sorted to the front; OLD.DIR and SCENES lead because upper case sorts
  // before lower case. "a long name.pov" comes before "a.pov" because a blank sorts before a dot,
  // so the order is that of the host names, not of the DOS names shown.
  EXPECT_EQ(names_of(found), ". .. OLD.DIR SCENES ALONGN~1.POV A.POV B.POV READONLY.TXT ");
  ASSERT_EQ(found.size(), 8u);
  EXPECT_EQ(found[0].attrib, FA_DIREC);
  EXPECT_EQ(found[1].attrib, FA_DIREC);
  EXPECT_EQ(found[2].attrib, FA_DIREC);
  EXPECT_EQ(found[4].attrib, FA_ARCH);
  EXPECT_EQ(found[7].attrib, FA_ARCH | FA_RDONLY);
}

TEST_F(DosSearchTest, AttributesChooseWhatIsFound) {
  struct Case {
    const char* pathmask;
    int attrib;
    const char* names;
  };
  // The attribute adds kinds of entries to the ordinary files and does not narrow the search to
  // them. Read-only files are found even with 0, and a hidden directory needs both FA_DIREC and
  // FA_HIDDEN. HIDDEN~1.POV and HIDDEN~1 may share a number because their extensions differ. "?.*"
  // finds "." but not "..", which is one character too long.
  const Case cases[] = {
      {"C:\\POV\\*.*", 0, "ALONGN~1.POV A.POV B.POV READONLY.TXT "},
      {"C:\\POV\\*.*", FA_HIDDEN, "HIDDEN~1.POV ALONGN~1.POV A.POV B.POV READONLY.TXT "},
      {"C:\\POV\\*.*", FA_DIREC | FA_HIDDEN,
       ". .. HIDDEN~1.POV HIDDEN~1 OLD.DIR SCENES ALONGN~1.POV A.POV B.POV READONLY.TXT "},
      {"C:\\POV\\*.POV", FA_DIREC, "ALONGN~1.POV A.POV B.POV "},
      {"C:\\POV\\*", FA_DIREC, ". .. SCENES "},
      {"C:\\POV\\?.*", FA_DIREC, ". A.POV B.POV "},
      {"C:\\*.*", FA_DIREC, "POV X "},  // no dots in a root
      {"\\POV\\SCENES\\*.*", FA_DIREC, ". .. "},
      {"C:\\POV\\B.POV", 0, "B.POV "},
      {"C:\\pov\\b.pov", 0, "B.POV "},
      {"C:\\NOPE\\*.*", FA_DIREC, ""},
      {"C:\\POV\\", FA_DIREC, ""},
      {"C:\\POV\\*.POV,DEF", FA_DIREC, ""},
      {"G:\\*.*", FA_DIREC, ""},
  };
  for (const Case& k : cases) {
    const auto found = search_all(k.pathmask, k.attrib);
    EXPECT_EQ(names_of(found), k.names) << k.pathmask << " attrib " << k.attrib;
    // The names-only search finds the same, with the same directory bits.
    std::string names, directories, expected;
    // One letter per entry in search order, so a directory bit on the wrong entry shows up as well
    // as a wrong count.
    for (const Found& f : found) expected += (f.attrib & FA_DIREC) ? "d" : "-";
    dos_find_names(k.pathmask, k.attrib, [&](const char* name, bool directory) {
      names += std::string(name) + " ";
      directories += directory ? "d" : "-";
      return true;
    });
    EXPECT_EQ(names, k.names) << "names only: " << k.pathmask << " attrib " << k.attrib;
    EXPECT_EQ(directories, expected) << "names only: " << k.pathmask << " attrib " << k.attrib;
  }
  // The names-only search stops when it is told to.
  int seen = 0;
  // The third call returns false, so the count stops at 3 of the 8 entries. The search still
  // answers true when it is cut short; false is the answer below, where the directory does not
  // exist.
  EXPECT_TRUE(dos_find_names("C:\\POV\\*.*", FA_DIREC, [&](const char*, bool) { return ++seen < 3; }));
  EXPECT_EQ(seen, 3);
  EXPECT_FALSE(dos_find_names("C:\\NOPE\\*.*", FA_DIREC, [](const char*, bool) { return true; }));
  const auto hidden = search_all("C:\\POV\\HIDDEN~1.*", FA_HIDDEN | FA_DIREC);
  ASSERT_EQ(hidden.size(), 2u);
  // The hidden bit is added to the usual one: a file keeps FA_ARCH and a directory keeps FA_DIREC.
  EXPECT_EQ(hidden[0].attrib, FA_ARCH | FA_HIDDEN);
  EXPECT_EQ(hidden[1].attrib, FA_DIREC | FA_HIDDEN);
}

TEST_F(DosSearchTest, RelativeMasksSearchTheCurrentDirectoryOfTheirDrive) {
  ASSERT_EQ(dos_chdir("\\POV"), 0);
  EXPECT_EQ(names_of(search_all("*.POV", 0)), "ALONGN~1.POV A.POV B.POV ");
  EXPECT_EQ(names_of(search_all("C:*.POV", 0)), "ALONGN~1.POV A.POV B.POV ");
  // From \POV, ".." leads to the root, and a root search has no "." and ".." entries.
  EXPECT_EQ(names_of(search_all("..\\*.*", FA_DIREC)), "POV X ");
  setdisk(3);
  EXPECT_EQ(names_of(search_all("*.*", FA_DIREC)), "X ");
  // D: is current by now, yet "C:" without a backslash still means \POV, the directory that C: was
  // left in.
  EXPECT_EQ(names_of(search_all("C:*.TXT", 0)), "READONLY.TXT ");
}

// A directory that may be entered but not read lists nothing of its own,
// but "." and ".." stay, so the file window keeps its way out. Permissions do
// not stop root: the search runs in a child process that is nobody.
TEST_F(DosSearchTest, AnUnreadableDirectoryStillHasItsDots) {
  const fs::path locked = c / "POV" / "LOCKED";
  fs::create_directories(locked);
  write_file(locked / "IN.TXT", "x");
  // mkdtemp() makes its directory accessible to the owner alone. The child runs as another user
  // when the tests run as root, so each directory on the way down has to be opened to it first.
  for (const fs::path& p : {tmp, c, c / "POV"}) fs::permissions(p, fs::perms(0755));
  // Mode 0311 lets everyone enter the directory but nobody read it, not even its owner, so the
  // test also works when it is not run as root.
  fs::permissions(locked, fs::perms(0311));
  // The user id is changed in the child only, so later tests keep their rights. The exit codes
  // tell the failures apart: 3 when the user could not be changed, 4 when the directory is
  // readable after all, 1 when the search gave wrong names.
  EXPECT_EXIT(
      {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) _exit(3);
        if (access(locked.c_str(), R_OK) == 0) _exit(4);  // readable after all
        const std::string all = names_of(search_all("C:\\POV\\LOCKED\\*.*", FA_DIREC));
        const std::string files = names_of(search_all("C:\\POV\\LOCKED\\*.TXT", 0));
        _exit(all == ". .. " && files.empty() ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

TEST_F(DosSearchTest, SizeTimeAndDateComeFromTheHostFile) {
  tm when{};
  when.tm_year = 2021 - 1900;
  when.tm_mon = 2;  // March
  when.tm_mday = 4;
  when.tm_hour = 5;
  when.tm_min = 6;
  when.tm_sec = 9;
  // A negative value lets mktime() find out whether summer time applies, so that the local hour
  // stays 5 in any time zone.
  when.tm_isdst = -1;
  const time_t t = mktime(&when);
  const timeval times[2] = {{t, 0}, {t, 0}};
  ASSERT_EQ(utimes((c / "POV" / "a.pov").c_str(), times), 0);
  ffblk ff;
  ASSERT_EQ(dos_findfirst("C:\\POV\\A.POV", &ff, 0), 0);
  EXPECT_EQ(ff.ff_fsize, 4);
  // The time word holds hours, minutes and seconds from the top bits down, with seconds in steps
  // of two: 9 is stored as 4. The date word counts years from 1980, so 2021 is 41, and months from
  // 1, so March is 3 although tm_mon is 2.
  EXPECT_EQ(ff.ff_ftime, (5 << 11) | (6 << 5) | 4);
  EXPECT_EQ(ff.ff_fdate, (41 << 9) | (3 << 5) | 4);
  EXPECT_EQ(dos_findnext(&ff), -1);
  EXPECT_EQ(dos_findnext(&ff), -1) << "a finished search stays finished";
}

TEST_F(DosSearchTest, TwoSearchesRunSideBySide) {
  ffblk one;
  ffblk two;
  ASSERT_EQ(dos_findfirst("C:\\POV\\*.POV", &one, 0), 0);
  ASSERT_EQ(dos_findfirst("C:\\POV\\*.TXT", &two, 0), 0);
  EXPECT_STREQ(one.ff_name, "ALONGN~1.POV");
  EXPECT_STREQ(two.ff_name, "READONLY.TXT");
  // Finishing one search must not end or move the other; the next call goes on with the first one
  // at its second name.
  EXPECT_EQ(dos_findnext(&two), -1);
  ASSERT_EQ(dos_findnext(&one), 0);
  EXPECT_STREQ(one.ff_name, "A.POV");
  ffblk copy = one;  // a plain struct: a copy goes on with the same search
  ASSERT_EQ(dos_findnext(&copy), 0);
  EXPECT_STREQ(copy.ff_name, "B.POV");
  ffblk garbage;
  // A block that dos_findfirst() never filled must be answered with -1, whatever its bytes say.
  std::memset(&garbage, 0x7f, sizeof garbage);
  EXPECT_EQ(dos_findnext(&garbage), -1);
}

TEST_F(DosSearchTest, ManySearchesGivenUpHalfwayDoNotBreakNewOnes) {
  ffblk ff;
  // Each call starts over on the same block without finishing the search before it. Whatever is
  // kept for an unfinished search has to be bounded or replaceable, or a new one could no longer
  // start.
  for (int i = 0; i < 500; ++i) ASSERT_EQ(dos_findfirst("C:\\POV\\*.*", &ff, FA_DIREC), 0);
  EXPECT_EQ(names_of(search_all("C:\\POV\\*.POV", 0)), "ALONGN~1.POV A.POV B.POV ");
}

// --- Files. ---

TEST_F(DosTest, TextStreamsWriteCrLfAndReadItBack) {
  FILE* f = dos_fopen("C:\\POV\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  fprintf(f, "first %d\n", 1);
  fputs("second\n\nlast", f);
  ASSERT_EQ(fclose(f), 0);
  // Each "\n" is stored as CR LF, the empty line included, and nothing is added after "last",
  // which has none.
  EXPECT_EQ(read_file(c / "POV" / "OUT.TXT"), "first 1\r\nsecond\r\n\r\nlast");
  f = dos_fopen("c:\\pov\\out.txt", "rt");
  ASSERT_NE(f, nullptr);
  char line[64];
  std::vector<std::string> lines;
  while (fgets(line, sizeof line, f)) lines.push_back(line);
  fclose(f);
  EXPECT_EQ(lines, (std::vector<std::string>{"first 1\n", "second\n", "\n", "last"}));
  // Binary mode shows the stored bytes, so the CR that "rt" took away above is seen again here.
  f = dos_fopen("C:\\POV\\OUT.TXT", "rb");
  ASSERT_NE(f, nullptr);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  fclose(f);
  EXPECT_STREQ(line, "first 1\r\n");
  f = dos_fopen("C:\\POV\\BIN.DAT", "wb");
  ASSERT_NE(f, nullptr);
  // A lone LF and a CR LF pair go in together; both must come out unchanged, since "wb" translates
  // nothing.
  fputs("a\nb\r\n", f);
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(c / "POV" / "BIN.DAT"), "a\nb\r\n");
}

// A file written again with the bytes it already holds is left as it is:
// the same inode, no new file renamed over it, nothing left beside it; new
// bytes replace it whole.
TEST_F(DosTest, WritingTheSameBytesAgainLeavesTheFileAsItIs) {
  // True only if the file was opened and closed without error. The close matters most, because
  // that is when the file is compared and put in place.
  auto write = [](const char* text) {
    FILE* f = dos_fopen("C:\\POV\\SAME.DEF", "w");
    if (!f) return false;
    fputs(text, f);
    return fclose(f) == 0;
  };
  // The inode number shows whether the file was replaced. A replacement is written while the old
  // file still exists, so the two cannot share a number.
  auto inode = [&] {
    struct stat st{};
    stat((c / "POV" / "SAME.DEF").c_str(), &st);
    return st.st_ino;
  };
  ASSERT_TRUE(write("+W320\n+H200\n"));
  const ino_t first = inode();
  ASSERT_TRUE(write("+W320\n+H200\n"));
  EXPECT_EQ(inode(), first) << "the same bytes are not written again";
  ASSERT_TRUE(write("+W320\n+H240\n"));
  EXPECT_NE(inode(), first) << "new bytes replace the file";
  EXPECT_EQ(read_file(c / "POV" / "SAME.DEF"), "+W320\r\n+H240\r\n");
  // The new text is the beginning of the text already stored, so comparing only the bytes written
  // would wrongly find the two equal. The length has to count as well.
  ASSERT_TRUE(write("+W320\n"));
  EXPECT_EQ(read_file(c / "POV" / "SAME.DEF"), "+W320\r\n") << "a shorter file is no same file";
  // Looks at the host's own listing, because a DOS search would not show a leftover whose name
  // starts with a dot.
  for (const std::string& name : host_entries(c / "POV"))
    EXPECT_NE(name.rfind(".vexdral-new-", 0), 0u) << name << " left behind";
}

TEST_F(DosTest, TextReadingKeepsLoneCrAndStopsAtCtrlZ) {
  struct Case {
    std::string raw;
    std::string text;
  };
  // The CR is byte 8192 and the character after it byte 8193. A reader working in blocks of 8192
  // must hold the CR back until it has seen whether an LF follows, and give it out at the end of
  // the file if nothing does.
  const std::string big(8191, 'a');  // puts a CR on the edge of a read block
  // Only a CR directly before an LF is dropped: of "\r\r\n\n" the first CR stays and the second
  // goes. Ctrl-Z ends the text, and what follows it is not read. That literal is written in two
  // pieces because the "af" of "after" would otherwise be read as more hex digits.
  const Case cases[] = {
      {"x\r\ny\rz\r\n", "x\ny\rz\n"},
      {"unix\nlines\n", "unix\nlines\n"},
      {"end\r", "end\r"},
      {"text\r\n\x1a", "text\n"},
      {"text\x1a" "after", "text"},
      {"\r\r\n\n", "\r\n\n"},
      {big + "\r\nb", big + "\nb"},
      {big + "\rb", big + "\rb"},
      {big + "\r", big + "\r"},
      {"", ""},
  };
  for (const Case& k : cases) {
    write_file(c / "IN.TXT", k.raw);
    FILE* f = dos_fopen("C:\\IN.TXT", "r");
    ASSERT_NE(f, nullptr);
    std::string got;
    // The character is kept in an int so that EOF stays distinct from a byte of value 255.
    for (int ch; (ch = fgetc(f)) != EOF;) got += static_cast<char>(ch);
    // Tells a regular end of the text from a read error, since fgetc() returns EOF for both.
    EXPECT_TRUE(feof(f));
    fclose(f);
    EXPECT_EQ(got, k.text) << "raw of " << k.raw.size() << " bytes";
  }
}

TEST_F(DosTest, TextPositionsLeadBackToTheSamePlace) {
  std::string text;
  for (int i = 0; i < 3000; ++i) text += "line " + std::to_string(i) + "\r\n";
  write_file(c / "LINES.TXT", text);
  FILE* f = dos_fopen("C:\\LINES.TXT", "r");
  ASSERT_NE(f, nullptr);
  char line[64];
  for (int i = 0; i < 1500; ++i) ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  // The position counts the characters handed out, without the CRs, so it is 1500 less than the
  // offset in the file. Seeking back to it has to translate it again.
  const long pos = ftell(f);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line 1500\n");
  // Reads several thousand bytes further, so the seek back cannot be served from the last few
  // lines alone.
  for (int i = 0; i < 700; ++i) ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  ASSERT_EQ(fseek(f, pos, SEEK_SET), 0);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line 1500\n");
  // The end in text characters is known only once the CR LF pairs before it are counted; the 3000
  // lines make it 3000 less than the size on disk.
  ASSERT_EQ(fseek(f, 0, SEEK_END), 0);
  // The end lies one character per line before the end of the file.
  EXPECT_EQ(ftell(f), static_cast<long>(text.size()) - 3000);
  EXPECT_EQ(fgetc(f), EOF);
  rewind(f);
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "line 0\n");
  fclose(f);
}

TEST_F(DosTest, AppendAndUpdateWriteInPlace) {
  write_file(c / "LOG.TXT", "one\r\n");
  FILE* f = dos_fopen("C:\\LOG.TXT", "a");
  ASSERT_NE(f, nullptr);
  fputs("two\n", f);
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(c / "LOG.TXT"), "one\r\ntwo\r\n");
  f = dos_fopen("C:\\LOG.TXT", "r+");
  ASSERT_NE(f, nullptr);
  char line[16];
  ASSERT_NE(fgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "one\n");
  // The C library demands a positioning call between reading and writing on one stream. Four
  // characters have been read but five bytes passed, so the write must start at offset 5. "TWO"
  // then covers "two" exactly and leaves the line end alone.
  ASSERT_EQ(fseek(f, 0, SEEK_CUR), 0);
  fputs("TWO", f);
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(c / "LOG.TXT"), "one\r\nTWO\r\n");
  f = dos_fopen("C:\\NEWLOG.TXT", "a");
  ASSERT_NE(f, nullptr);
  fputs("new\n", f);
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(c / "NEWLOG.TXT"), "new\r\n");
  // "a" creates a missing file, as shown above, while "r+" requires one.
  EXPECT_EQ(dos_fopen("C:\\MISSING.TXT", "r+"), nullptr);
}

// Reads follow a link wherever it leads; writes never follow one out of the
// drive: a file replaced whole replaces the link, a change in place is
// refused, and so is anything in a directory that lies outside.
TEST_F(DosTest, WritesNeverFollowALinkOutOfTheMount) {
  // One link leads to a file outside both drives, the other to a directory on D:. Being on another
  // mounted drive does not help: the limit is the drive named in the path.
  fs::create_symlink(tmp / "SECRET.TXT", c / "POV" / "OUT.TXT");
  fs::create_directory_symlink(d / "X", c / "POV" / "ELSE");
  write_file(d / "X" / "IN.TXT", "d");
  // The answer is the place of the link itself, not its target, so a file renamed to it replaces
  // the link.
  EXPECT_EQ(dos_write_path("C:\\POV\\OUT.TXT"), (c / "POV" / "OUT.TXT").string());
  for (const char* mode : {"a", "r+", "a+"}) {
    // errno is cleared before each try, so a value left by an earlier call cannot satisfy the
    // check.
    errno = 0;
    EXPECT_EQ(dos_fopen("C:\\POV\\OUT.TXT", mode), nullptr) << mode;
    EXPECT_EQ(errno, EACCES) << mode;
  }
  for (const char* path : {"C:\\POV\\ELSE\\IN.TXT", "C:\\POV\\ELSE\\NEW.TXT"}) {
    errno = 0;
    EXPECT_EQ(dos_write_path(path), "") << path;
    EXPECT_EQ(errno, EACCES) << path;
    EXPECT_EQ(dos_fopen(path, "w"), nullptr) << path;
  }
  FILE* f = dos_fopen("C:\\POV\\ELSE\\IN.TXT", "r");
  ASSERT_NE(f, nullptr);
  fclose(f);
  f = dos_fopen("C:\\POV\\OUT.TXT", "r");
  ASSERT_NE(f, nullptr);
  fclose(f);
  f = dos_fopen("C:\\POV\\OUT.TXT", "w");
  ASSERT_NE(f, nullptr);
  fputs("mine\n", f);
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(tmp / "SECRET.TXT"), "outside");
  EXPECT_FALSE(fs::is_symlink(c / "POV" / "OUT.TXT"));
  EXPECT_EQ(read_file(c / "POV" / "OUT.TXT"), "mine\r\n");
  // The same drive mounted through a link is still the same drive.
  fs::create_directory_symlink(c, tmp / "c-link");
  dos_mount('C', (tmp / "c-link").string());
  EXPECT_EQ(dos_write_path("C:\\POV\\NEW.TXT"), (tmp / "c-link" / "POV" / "NEW.TXT").string());
}

// A link inside the drive that leads to a directory (here to the drive's
// own root, whose parent lies outside it) names nothing to write.
TEST_F(DosTest, ALinkToADirectoryIsNoFileToWrite) {
  // The target is relative to the directory holding the link, so UP in \POV leads to the root of
  // C:.
  fs::create_directory_symlink("..", c / "POV" / "UP");
  fs::create_directory_symlink(c / "X", c / "POV" / "TOX");
  for (const char* path : {"C:\\POV\\UP", "C:\\POV\\UP..", "C:\\POV\\TOX"}) {
    errno = 0;
    EXPECT_EQ(dos_write_path(path), "") << path;
    EXPECT_EQ(errno, EISDIR) << path;
    EXPECT_EQ(dos_fopen(path, "w"), nullptr) << path;
  }
  EXPECT_TRUE(fs::is_symlink(c / "POV" / "UP"));
  // Passing through a link is allowed as long as the directory reached lies within the drive. The
  // answer keeps the link in the path instead of resolving it.
  EXPECT_EQ(dos_write_path("C:\\POV\\UP\\X\\NEW.TXT"), (c / "POV" / "UP" / "X" / "NEW.TXT").string());
}

TEST_F(DosTest, WritingReplacesTheOldFileOnlyAtClose) {
  write_file(c / "POV" / "SCENE.DEF", "old\r\n");
  // An unusual mode, so that the check after the close can tell that the new file took it over
  // from the old one and did not just get the default.
  fs::permissions(c / "POV" / "SCENE.DEF", fs::perms(0640));
  FILE* f = dos_fopen("C:\\POV\\SCENE.DEF", "w");
  ASSERT_NE(f, nullptr);
  fputs("new\n", f);
  // The flush pushes the new bytes out of the stream's buffer. The old text must still be there
  // afterwards, because only the close puts the new file in its place.
  ASSERT_EQ(fflush(f), 0);
  EXPECT_EQ(read_file(c / "POV" / "SCENE.DEF"), "old\r\n");
  // The file in progress is hidden from the listing.
  EXPECT_EQ(names_of(search_all("C:\\POV\\*.*", 0)), "FILE.TXT SCENE.DEF ");
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(c / "POV" / "SCENE.DEF"), "new\r\n");
  EXPECT_EQ(fs::status(c / "POV" / "SCENE.DEF").permissions() & fs::perms::all, fs::perms(0640));
  EXPECT_EQ(host_entries(c / "POV"), (std::vector<std::string>{"FILE.TXT", "SCENE.DEF", "SCENES"}));
  // A new file comes into being the same way.
  f = dos_fopen("C:\\POV\\FRESH.TXT", "w");
  ASSERT_NE(f, nullptr);
  EXPECT_FALSE(fs::exists(c / "POV" / "FRESH.TXT"));
  fputs("x", f);
  ASSERT_EQ(fclose(f), 0);
  EXPECT_EQ(read_file(c / "POV" / "FRESH.TXT"), "x");
  // FILE.TXT, FRESH.TXT, SCENE.DEF and SCENES: no work file remains beside them.
  EXPECT_EQ(host_entries(c / "POV").size(), 4u);
}

TEST_F(DosTest, AFailedWriteKeepsTheOldFile) {
  write_file(c / "POV" / "SCENE.DEF", "old\r\n");
  int rc = 0;
  {
    // The full disk lasts only for this block, so the checks below run under normal conditions; rc
    // is declared outside to carry the result of the close out of it.
    testsupport::FullDisk disk;
    FILE* f = dos_fopen("C:\\POV\\SCENE.DEF", "w");
    ASSERT_NE(f, nullptr);
    // The disk is filled only after the file has been opened, so that the failure falls on writing
    // or closing and not on dos_fopen().
    disk.Fill(1000);
    // The lines come to about 24,000 bytes. The results of fputs() are ignored on purpose: an
    // error on the way has to be reported by fclose(), which must then leave the old file in
    // place.
    for (int i = 0; i < 1000; ++i) fputs("a line of the new file\n", f);
    rc = fclose(f);
  }
  EXPECT_EQ(rc, EOF);
  EXPECT_EQ(read_file(c / "POV" / "SCENE.DEF"), "old\r\n");
  EXPECT_EQ(host_entries(c / "POV"), (std::vector<std::string>{"FILE.TXT", "SCENE.DEF", "SCENES"}));
}

TEST_F(DosTest, FilesThatCannotBeOpened) {
  EXPECT_EQ(dos_fopen("C:\\NOPE.TXT", "r"), nullptr);
  EXPECT_EQ(dos_fopen("C:\\NODIR\\X.TXT", "w"), nullptr);
  EXPECT_EQ(dos_fopen("C:\\POV", "r"), nullptr);
  EXPECT_EQ(dos_fopen("C:\\POV", "w"), nullptr);
  EXPECT_EQ(dos_fopen("C:\\POV\\FILE.TXT", "x"), nullptr);
  EXPECT_EQ(dos_fopen("G:\\X.TXT", "w"), nullptr);
  EXPECT_EQ(dos_fopen(nullptr, "r"), nullptr);
  EXPECT_EQ(dos_fopen("C:\\POV\\FILE.TXT", nullptr), nullptr);
  // Renaming a new file over an old one needs write rights in the directory only, so the host
  // would not refuse this by itself. The mode of the old file has to be looked at when it is
  // opened for writing.
  fs::permissions(c / "POV" / "FILE.TXT", fs::perms::owner_read);
  EXPECT_EQ(dos_fopen("C:\\POV\\FILE.TXT", "w"), nullptr) << "a read-only file stays";
  EXPECT_EQ(read_file(c / "POV" / "FILE.TXT"), "file");
}

TEST_F(DosTest, RemoveAndMkdir) {
  EXPECT_EQ(dos_mkdir("C:\\POV\\NEWDIR"), 0);
  EXPECT_TRUE(fs::is_directory(c / "POV" / "NEWDIR"));
  EXPECT_EQ(dos_chdir("C:\\POV\\NEWDIR"), 0) << "a new directory is seen at once";
  EXPECT_EQ(dos_mkdir("C:\\POV\\newdir"), -1);
  EXPECT_EQ(dos_mkdir("C:\\NOPE\\NEWDIR"), -1);
  // The current directory is \POV\NEWDIR, so the surplus ".." parts end at the root, which already
  // exists.
  EXPECT_EQ(dos_mkdir("..\\..\\..\\.."), -1);
  EXPECT_EQ(dos_remove("C:\\POV\\file.txt"), 0);
  EXPECT_FALSE(fs::exists(c / "POV" / "FILE.TXT"));
  EXPECT_EQ(names_of(search_all("C:\\POV\\*.TXT", 0)), "");
  EXPECT_EQ(dos_remove("C:\\POV\\FILE.TXT"), -1);
  // dos_remove() takes files only; an empty directory and the root of a drive are refused.
  EXPECT_EQ(dos_remove("C:\\POV\\SCENES"), -1);
  EXPECT_EQ(dos_remove("C:\\"), -1);
  EXPECT_TRUE(fs::is_directory(c / "POV" / "SCENES"));
}

// --- Mount table. ---

TEST_F(DosTest, MountTableLinesAndComments) {
  fs::create_directories(tmp / "with blank");
  fs::create_directories(tmp / "dir#hash");
  // A path without a leading slash counts from the directory that holds the table. A "#" starts a
  // comment at the beginning of a line or after a blank, so "dir#hash" keeps its own. Lines with a
  // bad letter, no path or no colon are skipped without spoiling the rest.
  write_file(tmp / "mounts",
             "# the drives\n"
             "\n"
             "C: c\n"
             "  d:   " + d.string() + "   # trailing comment\r\n"
             "B: with blank\n"
             "E: dir#hash\n"
             "J: /tmp\n"
             "Z: /tmp\n"
             "1: /tmp\n"
             "garbage\n"
             "F:\n"
             "G:" + c.string() + "\n"
             "#H: /\n");
  EXPECT_TRUE(dos_mount_table(tmp.string()));
  EXPECT_EQ(dos_mount_root('C'), c.string());
  EXPECT_EQ(dos_mount_root('D'), d.string());
  EXPECT_EQ(dos_mount_root('E'), (tmp / "dir#hash").string());
  EXPECT_EQ(dos_mount_root('B'), (tmp / "with blank").string());
  EXPECT_EQ(dos_mount_root('F'), "");
  EXPECT_EQ(dos_mount_root('G'), c.string());
  EXPECT_EQ(dos_mount_root('H'), "");
  EXPECT_EQ(dos_mount_root('J'), "");
  // G: is the highest letter mounted, which makes seven; the lines for J: and Z: add nothing.
  EXPECT_EQ(dos_logical_drives(), 7);
  EXPECT_EQ(getdisk(), 2);
  // Without a table the answer is false, and the drives mounted before are gone too, as the loop
  // over the letters shows.
  EXPECT_FALSE(dos_mount_table((tmp / "nothing here").string()));
  for (char letter = 'A'; letter <= 'I'; ++letter) EXPECT_EQ(dos_mount_root(letter), "") << letter;
}

TEST_F(DosTest, MountTableLinesNamingNoDirectoryMountNothing) {
  write_file(tmp / "mounts", "C: c\nD: missing\nE: SECRET.TXT\nF: " + d.string() + "\n");
  std::vector<std::string> refused;
  EXPECT_TRUE(dos_mount_table(tmp.string(), &refused));
  EXPECT_EQ(dos_mount_root('C'), c.string());
  EXPECT_EQ(dos_mount_root('D'), "");
  EXPECT_EQ(dos_mount_root('E'), "");
  EXPECT_EQ(dos_mount_root('F'), d.string());
  // Each message names the resolved host path and the table it came from. The messages are in the
  // order of the lines, and a refused line does not stop those after it: F: is still mounted.
  const std::string table = " is not a directory (" + (tmp / "mounts").string() + ")";
  EXPECT_EQ(refused, (std::vector<std::string>{
                         "drive D: is left out: " + (tmp / "missing").string() + table,
                         "drive E: is left out: " + (tmp / "SECRET.TXT").string() + table}));
  EXPECT_TRUE(dos_mount_table(tmp.string()));  // nobody to tell: the same drives
  EXPECT_EQ(dos_mount_root('D'), "");
}

// --- Clock and process. ---

class FixedBackend : public Backend {
 public:
  int open_screen(std::string*) override { return 0; }
  void close_screen() override {}
  uint64_t now_ms() override { return 0; }
  // 13:45:12.345 as milliseconds since midnight, that is 49,512,345.
  uint64_t time_of_day_ms() override { return ((13 * 60 + 45) * 60 + 12) * 1000ULL + 345; }
  void pump() override {}
  void wait(uint64_t) override {}
  // Adds up the requests instead of waiting, so the test can check the total without taking that
  // long.
  void sleep(unsigned ms) override { slept += ms; }
  unsigned slept = 0;
};

TEST(DosClock, TimeOfDayAndDelayGoThroughTheBackend) {
  auto owned = std::make_unique<FixedBackend>();
  // The plain pointer is taken before ownership moves into set_backend(). It may be used only
  // while this backend is installed, so slept is read before set_backend(nullptr).
  FixedBackend* fixed = owned.get();
  set_backend(std::move(owned));
  dostime t{};
  gettime(&t);
  EXPECT_EQ(t.ti_hour, 13);
  EXPECT_EQ(t.ti_min, 45);
  EXPECT_EQ(t.ti_sec, 12);
  // Hundredths are cut, not rounded: 345 ms gives 34.
  EXPECT_EQ(t.ti_hund, 34);
  delay(250);
  delay(5);
  EXPECT_EQ(fixed->slept, 255u);
  set_backend(nullptr);
  gettime(&t);
  // Without a backend the time is not known in advance, so only the ranges of its fields can be
  // checked.
  EXPECT_LT(t.ti_hour, 24);
  EXPECT_LT(t.ti_min, 60);
  EXPECT_LT(t.ti_hund, 100);
  delay(10);  // no backend: nothing to wait with
  gettime(nullptr);
}

TEST(DosProcess, ExitUnwindsWithItsStatus) {
  try {
    // dos_exit() leaves by throwing ExitRequest, so the objects on the stack are destroyed on the
    // way out. FAIL() is reached only if the call returns.
    dos_exit(7);
    FAIL() << "dos_exit returned";
  } catch (const ExitRequest& e) {
    EXPECT_EQ(e.status, 7);
  }
}

}  // namespace
