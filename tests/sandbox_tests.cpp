// POV-Ray's sandbox: the file-access policy of povray.conf as POV-Ray reads it,
// the rules a render gets, and the kernel enforcing them on a child.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/programs.h"
#include "host/sandbox.h"
#include "platform/console.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using testsupport::ReadFile;
using testsupport::WriteFile;

// The permitted paths of a policy, one text each: "read* /x", "read+write /y".
std::vector<std::string> Paths(const host::PovFilePolicy& p) {
  // The texts keep the order of the policy's entries, so comparing the result with a vector also
  // checks that order.
  std::vector<std::string> out;
  for (const host::PovPermittedPath& e : p.paths) {
    out.push_back(std::string(e.writable ? "read+write" : "read") + (e.descend ? "* " : " ") +
                  e.dir);
  }
  return out;
}

// Makes a configuration file from a text, with no file on disk. The flag in the middle is true
// here and false in kNone, which the tests pass where there is no system or user file.
host::PovConf Conf(const std::string& path, const std::string& text) {
  return host::PovConf{path, true, text};
}

const host::PovConf kNone = {"", false, ""};

// The permitted paths as Debian ships them (/etc/povray/3.7/povray.conf,
// comments shortened).
const char* const kDebianConf =
    "; POV-Ray configuration\n"
    "[File I/O Security]\n"
    ";none       ; all read and write operations on files are allowed.\n"
    ";read-only  ; uses the \"read+write\" directories for writing (see below).\n"
    "restricted  ; uses _only_ \"read\" and \"read+write\" directories for file I/O.\n"
    "\n"
    "[Shellout Security]\n"
    "forbidden\n"
    "\n"
    "[Permitted Paths]\n"
    ";read = \"/this/directory/contains space caracters\"\n"
    "read* = %INSTALLDIR%/include\n"
    "read* = /usr/share/doc/povray/examples\n"
    "read* = /etc/povray\n"
    "read* = %HOME%\n"
    "read+write* = /tmp\n"
    "read+write  = .\n";

// Gives the policy reader real directories to expand into. The configuration's %HOME% is expected
// to become "home", %INSTALLDIR% "share" and "." "render"; "etc" shows up in the paths POV-Ray
// falls back on.
class PovPolicyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(tmp_.file("home"));
    fs::create_directories(tmp_.file("share/include"));
    fs::create_directories(tmp_.file("etc"));
    fs::create_directories(tmp_.file("render"));
    // Filled by position: home, installation, system configuration, then the directory relative
    // entries start from. Swapping two of them still compiles but moves the expected paths.
    place_ = {tmp_.file("home"), tmp_.file("share"), tmp_.file("etc"), tmp_.file("render")};
  }
  // The expected paths are built on the resolved temporary directory, because a symbolic link on
  // the way to it would otherwise make equal places differ as texts. The name is appended
  // afterwards, as fs::canonical fails on a path that does not exist and some of these, such as
  // "render/out", are never created.
  std::string At(const std::string& name) { return fs::canonical(tmp_.path()).string() + "/" + name; }
  testsupport::TempDir tmp_;
  host::PovConfPlace place_;
};

TEST_F(PovPolicyTest, TheSystemFileGivesItsSettingAndItsPathsWithTheirTokensExpanded) {
  const host::PovFilePolicy p =
      host::pov_file_policy(Conf("/etc/povray/3.7/povray.conf", kDebianConf), kNone, place_);
  EXPECT_EQ(p.io, host::PovFileIo::kRestricted);
  EXPECT_EQ(p.conf, "/etc/povray/3.7/povray.conf");
  // Entries come out in file order. The lines behind a ";" are absent, and "read+write  = ." has
  // become the render directory without a star, so nothing below it is granted.
  EXPECT_EQ(Paths(p), (std::vector<std::string>{
                          "read* " + At("share/include"),
                          "read* /usr/share/doc/povray/examples",
                          "read* /etc/povray",
                          "read* " + At("home"),
                          "read+write* /tmp",
                          "read+write " + At("render"),
                      }));
}

TEST_F(PovPolicyTest, EntriesAreReadAsPovRayReadsThem) {
  fs::create_directories(tmp_.file("home/my scenes"));
  // Three of these entries count. An unclosed quote, an empty value, a missing "=", the unknown
  // word "write" and an entry in another section are each dropped without spoiling the rest. The
  // setting stands after the paths, which shows that the sections may come in either order.
  const std::string text =
      "[Permitted Paths]\n"
      "read = \"%HOME%/my scenes\"   ; quoted, with a blank\n"
      "read*='%HOME%/my scenes/../x' ; single quotes, '..' taken away\n"
      "read+write = out              ; relative: from POV-Ray's directory\n"
      "read = \"/no/closing/quote\n"
      "read =\n"
      "read /no/equal/sign\n"
      "write = /not/an/entry\n"
      "[Other Section]\n"
      "read = /in/another/section\n"
      "[File I/O Security]\n"
      "read-only\n";
  const host::PovFilePolicy p = host::pov_file_policy(Conf("s", text), kNone, place_);
  EXPECT_EQ(p.io, host::PovFileIo::kReadOnly);
  // The ".." is taken away as text inside the path: "%HOME%/my scenes/../x" gives "home/x", though
  // no such directory exists.
  EXPECT_EQ(Paths(p), (std::vector<std::string>{"read " + At("home/my scenes"),
                                                "read* " + At("home/x"),
                                                "read+write " + At("render/out")}));
}

TEST_F(PovPolicyTest, TheUsersFileCountsOverTheSystemsButCanOnlyBeStricter) {
  // The system sits in the middle, at read-only, so a user's file can be tried on both sides of
  // it: "restricted" is stricter, "none" is looser.
  const std::string system = "[File I/O Security]\nread-only\n[Permitted Paths]\nread* = /sys1\n";
  struct Case {
    const char* what;
    std::string user;
    host::PovFileIo io;
    std::vector<std::string> paths;
    // The user's file is expected here in all four rows, even in the two where its setting and its
    // paths are turned down.
    std::string conf;
  };
  const std::vector<Case> cases = {
      {"stricter: the user's setting and the user's paths",
       "[File I/O Security]\nrestricted\n[Permitted Paths]\nread* = /user1\n",
       host::PovFileIo::kRestricted, {"read* /user1"}, "user"},
      {"no setting: the system's setting and the user's paths",
       "[Permitted Paths]\nread+write* = /user1\n", host::PovFileIo::kReadOnly,
       {"read+write* /user1"}, "user"},
      {"less restrictive: refused, and so are the user's paths",
       "[File I/O Security]\nnone\n[Permitted Paths]\nread+write* = /\n",
       host::PovFileIo::kReadOnly, {"read* /sys1"}, "user"},
      {"unknown: refused likewise", "[File I/O Security]\nopen\n[Permitted Paths]\nread* = /\n",
       host::PovFileIo::kReadOnly, {"read* /sys1"}, "user"},
  };
  // The user's paths stand or fall with the user's setting: they replace the system's list, never
  // extend it, and a refused setting brings "/sys1" back.
  for (const Case& c : cases) {
    const host::PovFilePolicy p =
        host::pov_file_policy(Conf("system", system), Conf("user", c.user), place_);
    EXPECT_EQ(p.io, c.io) << c.what;
    EXPECT_EQ(Paths(p), c.paths) << c.what;
    EXPECT_EQ(p.conf, c.conf) << c.what;
  }
}

TEST_F(PovPolicyTest, WithoutFilesNothingIsRestrictedAndWithoutPathsPovRaysOwnAreRead) {
  // With neither file the setting stays kUnset, which is distinct from kNone, and the plan made
  // from it is empty, so a render is not confined.
  const host::PovFilePolicy none = host::pov_file_policy(kNone, kNone, place_);
  EXPECT_EQ(none.io, host::PovFileIo::kUnset);
  EXPECT_TRUE(none.paths.empty());
  EXPECT_TRUE(host::pov_sandbox_plan(none, {}).empty());

  // A restricting setting without a path section would leave POV-Ray nothing to read. The
  // installation directory is then granted with all below it, the configuration directory without
  // its subdirectories.
  const host::PovFilePolicy bare =
      host::pov_file_policy(Conf("system", "[File I/O Security]\nrestricted\n"), kNone, place_);
  EXPECT_EQ(bare.io, host::PovFileIo::kRestricted);
  EXPECT_EQ(Paths(bare), (std::vector<std::string>{"read* " + At("share"), "read " + At("etc")}));

  // An unknown setting in the system file turns restrictions off.
  EXPECT_EQ(host::pov_file_policy(Conf("system", "[File I/O Security]\nwhatever\n"), kNone, place_)
                .io,
            host::PovFileIo::kNone);
}

TEST(PovSandboxPlan, ARenderAddsOnlyWhatItNeeds) {
  host::PovFilePolicy policy;
  // The flags here are descend, then writable, while a SandboxRule takes write, then descend.
  // "/home/me" is thus read with all below it, and "/out" is written without its subdirectories.
  policy.paths = {{"/home/me", true, false}, {"/out", false, true}};
  host::PovRenderNeeds needs;
  needs.work_dir = "/home/me/.vexdral/render";
  needs.read_files = {"/home/me/.vexdral/povray.ini", "/scenes/A.POV"};
  needs.read_dirs = {"/usr/share/povray-3.7/include"};
  needs.read_dirs_flat = {"/lib/pov"};
  // Looks for a rule equal in path and in both flags. A rule for the same path with other rights
  // does not count, which is what lets the checks on "/lib/pov" below tell flat from deep.
  auto has = [](const host::SandboxPlan& plan, const std::string& path, bool write,
                bool descend) {
    for (const host::SandboxRule& r : plan.rules) {
      if (r.path == path && r.write == write && r.descend == descend) return true;
    }
    return false;
  };

  // Paths and needs are both filled in here, yet the plan must be empty: the setting alone decides
  // whether there is a sandbox.
  policy.io = host::PovFileIo::kNone;
  EXPECT_TRUE(host::pov_sandbox_plan(policy, needs).empty());

  policy.io = host::PovFileIo::kReadOnly;
  host::SandboxPlan plan = host::pov_sandbox_plan(policy, needs);
  EXPECT_TRUE(plan.confine_writes);
  EXPECT_FALSE(plan.confine_reads);
  EXPECT_TRUE(has(plan, "/out", true, false));
  // This directory lies under "/home/me", which the policy opens for reading only. The right to
  // write comes from the render's needs and covers this one subtree.
  EXPECT_TRUE(has(plan, "/home/me/.vexdral/render", true, true));
  // Nothing else is written: not /tmp, which the policy does not grant.
  for (const host::SandboxRule& r : plan.rules) {
    if (r.write) {
      // "/dev/null" is tolerated here, not demanded.
      EXPECT_TRUE(r.path == "/out" || r.path == "/home/me/.vexdral/render" || r.path == "/dev/null")
          << r.path;
    }
  }

  policy.io = host::PovFileIo::kRestricted;
  plan = host::pov_sandbox_plan(policy, needs);
  EXPECT_TRUE(plan.confine_reads);
  EXPECT_TRUE(has(plan, "/home/me", false, true));
  // A single file gets a rule with descend set as well, although nothing can lie below it.
  EXPECT_TRUE(has(plan, "/scenes/A.POV", false, true));
  EXPECT_TRUE(has(plan, "/usr/share/povray-3.7/include", false, true));
  EXPECT_TRUE(has(plan, "/lib/pov", false, false)) << "a library path without what is below it";
  EXPECT_FALSE(has(plan, "/lib/pov", false, true));
  // "/usr" is named neither by the policy nor by the needs: the plan adds it by itself once reads
  // are confined.
  EXPECT_TRUE(has(plan, "/usr", false, true));
}

// --- The kernel enforcing a plan on a child. ---

class LandlockTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // A skip in SetUp keeps the test body from running, but TearDown is still called.
    if (host::landlock_abi() <= 0) {
      GTEST_SKIP() << "this kernel has no Landlock (landlock_create_ruleset offers no ABI)";
    }
    testsupport::FreshMachine();
    // "other" gets no rule in Plan(), so it stands for the rest of the disk. The two "sub"
    // directories show where a flat entry ends.
    for (const char* d : {"read", "write", "flat/sub", "readflat/sub", "other"}) {
      fs::create_directories(tmp_.file(d));
    }
    // Every file starts as "old", so that a write that got through can be seen in the content
    // afterwards.
    for (const char* f : {"read/r.txt", "flat/f.txt", "flat/sub/s.txt", "readflat/f.txt",
                          "readflat/sub/s.txt", "other/o.txt"}) {
      WriteFile(tmp_.file(f), "old");
    }
  }
  void TearDown() override { testsupport::FreshMachine(); }

  // Runs a shell command line in a child confined to the plan; its exit status.
  int Confined(const host::SandboxPlan& plan, const std::string& command) {
    // Must live until run_child has returned, since the child is handed the ruleset that this
    // object holds.
    host::Sandbox sandbox;
    std::string why;
    EXPECT_TRUE(sandbox.build(plan, host::landlock_abi(), &why)) << why;
    host::ChildRun run;
    run.program = "/bin/sh";
    run.args = {"sh", "-c", command};
    // The confinement is entered in the child, before the shell starts. Landlock cannot be lifted
    // again, so entering it in the test process would cripple the later cases and the checks of
    // the files.
    run.before_exec = host::sandbox_enter;
    run.before_exec_context = sandbox.ruleset();
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    // Both outputs are captured and dropped around this call, because the commands that are meant
    // to fail would fill the test log with "Permission denied".
    const host::ChildStatus st = host::run_child(run);
    ::testing::internal::GetCapturedStdout();
    ::testing::internal::GetCapturedStderr();
    EXPECT_TRUE(st.started) << st.error;
    return st.exit_status;
  }
  host::SandboxPlan Plan(bool confine_reads) {
    host::SandboxPlan plan;
    plan.confine_reads = confine_reads;
    plan.confine_writes = true;
    // What the shell, cat and ls need to be loaded at all. Without these rules every command would
    // fail under confined reads, and the tests expecting a refusal would pass for the wrong
    // reason.
    for (const char* sys : {"/usr", "/lib", "/lib64", "/bin", "/etc/ld.so.cache"}) {
      plan.rules.push_back({sys, false, true});
    }
    plan.rules.push_back({"/dev/null", true, true});
    // The four directories cover the four pairs of rights: read or write, deep or flat.
    plan.rules.push_back({tmp_.file("read"), false, true});
    plan.rules.push_back({tmp_.file("write"), true, true});
    plan.rules.push_back({tmp_.file("flat"), true, false});
    plan.rules.push_back({tmp_.file("readflat"), false, false});
    return plan;
  }
  testsupport::TempDir tmp_;
};

TEST_F(LandlockTest, WritesGoOnlyWherePermittedAndAFlatEntryLeavesItsSubdirectoriesOut) {
  struct Case {
    std::string command;
    bool allowed;
  };
  // The rows share one set of files and run in order, so "flat/f.txt" is rewritten before its
  // removal is tried. Writing covers making and changing plain files; removing them, making
  // directories and making links are refused even inside a writable tree.
  const std::vector<Case> cases = {
      {"echo new > " + tmp_.file("write/new.txt"), true},
      {"echo new > " + tmp_.file("flat/f.txt"), true},
      {"echo new > " + tmp_.file("other/o.txt"), false},
      {"echo new > " + tmp_.file("other/created.txt"), false},
      {"echo new > " + tmp_.file("read/r.txt"), false},
      {"echo new > " + tmp_.file("flat/sub/s.txt"), false},
      {"echo new > " + tmp_.file("flat/made.txt"), true},
      {"echo new >> " + tmp_.file("flat/appended.txt") + " && cat " + tmp_.file("flat/appended.txt"), true},
      {"rm " + tmp_.file("flat/f.txt"), false},
      // What Landlock cannot keep out of a writable flat entry's
      // subdirectories: new files made there (existing ones stay as they are).
      {"echo new > " + tmp_.file("flat/sub/new.txt"), true},
      {"rm " + tmp_.file("other/o.txt"), false},
      {"mkdir " + tmp_.file("write/dir"), false},
      {"ln -s /etc " + tmp_.file("write/link"), false},
  };
  for (const Case& c : cases) {
    // Exit status 0 means the command got through. Reads are left open in this plan, so a failure
    // comes from the write side.
    EXPECT_EQ(Confined(Plan(false), c.command) == 0, c.allowed) << c.command;
  }
  EXPECT_EQ(ReadFile(tmp_.file("write/new.txt")), "new\n");
  EXPECT_EQ(ReadFile(tmp_.file("flat/f.txt")), "new\n");
  // The exit status alone would not show a file that was emptied before the command failed, so the
  // contents are compared too.
  for (const char* f : {"other/o.txt", "read/r.txt", "flat/sub/s.txt"}) {
    EXPECT_EQ(ReadFile(tmp_.file(f)), "old") << f;
  }
  EXPECT_FALSE(fs::exists(tmp_.file("other/created.txt")));
  EXPECT_FALSE(fs::exists(tmp_.file("write/dir")));
}

TEST_F(LandlockTest, ReadsAreConfinedOnlyWhenThePlanSaysSo) {
  // No rule covers this file. The same command passes with open reads and fails with confined
  // ones, so the difference comes from confine_reads alone.
  const std::string read_other = "cat " + tmp_.file("other/o.txt");
  EXPECT_EQ(Confined(Plan(false), read_other), 0);
  EXPECT_NE(Confined(Plan(true), read_other), 0);
  EXPECT_EQ(Confined(Plan(true), "cat " + tmp_.file("read/r.txt")), 0);
  // A writable entry can be read as well.
  EXPECT_EQ(Confined(Plan(true), "cat " + tmp_.file("flat/f.txt")), 0);
  EXPECT_EQ(Confined(Plan(true), "cat " + tmp_.file("readflat/f.txt")), 0);
  EXPECT_NE(Confined(Plan(true), "cat " + tmp_.file("readflat/sub/s.txt")), 0);
  // A flat read entry opens the files directly in the directory, but not the listing of the
  // directory itself.
  EXPECT_NE(Confined(Plan(true), "ls " + tmp_.file("readflat")), 0);
}

}  // namespace
