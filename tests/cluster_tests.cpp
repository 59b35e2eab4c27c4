// The parts of rendering on a cluster that need no cluster: the home's
// setting, the row bands and their join (proved on real POV-Ray renders),
// what Slurm's tools answer, the task list, and the batch processor handing
// a run of POV-Ray lines over as one call.
#include <gtest/gtest.h>
#include <png.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "host/bands.h"
#include "host/cluster_setting.h"
#include "host/povray.h"
#include "host/programs.h"
#include "host/render.h"
#include "host/slurm.h"
#include "platform/batch.h"
#include "platform/dos.h"
#include "tests/support.h"

namespace {

namespace fs = std::filesystem;
using host::RowBand;
using testsupport::ReadFile;
using testsupport::WriteFile;

// --- The setting. ---

struct SettingCase {
  const char* text;
  bool ok;
  const char* error;  // the message when not ok
};

// A table of setting texts goes through the parser one by one, each with its verdict and, when
// refused, its exact message. The later half looks at the values themselves: one full setting,
// then an empty one for the defaults.
TEST(ClusterSetting, ReadsItsKeysAndNamesTheFirstBadLine) {
  // The order counts: the row at index 3, the one with engine=SLURM, is parsed again by index
  // below for its values. A row put in front of it would shift that check to another text.
  const std::vector<SettingCase> cases = {
      {"", true, ""},
      {"# only a comment\n\n   \n", true, ""},
      {"engine = slurm\n", true, ""},
      {"engine=SLURM\r\npartition = render\r\nbands = 64\r\nsplit_from = 1\r\n"
       "sbatch =  --time=1:00:00   --qos=low \r\n",
       true, ""},
      {"engine = slurm\nbands = 1\n", false,
       "C, line 2: bands must be a whole number from 2 to 64, not '1'"},
      {"bands = 65\n", false, "C, line 1: bands must be a whole number from 2 to 64, not '65'"},
      {"split_from = 0\n", false,
       "C, line 1: split_from must be a whole number of pixels from 1 to 2147483647, not '0'"},
      {"split_from = 1e6\n", false,
       "C, line 1: split_from must be a whole number of pixels from 1 to 2147483647, not '1e6'"},
      {"engine = pbs\n", false, "C, line 1: the engine 'pbs' is not known: slurm is the only engine"},
      {"# x\nengine slurm\n", false, "C, line 2: not a 'key = value' line: 'engine slurm'"},
      {"partition = a b\n", false, "C, line 1: partition must be one name, not 'a b'"},
      {"partition =\n", false, "C, line 1: partition must be one name, not ''"},
      {"nodes = 3\n", false,
       "C, line 1: unknown key 'nodes' (the keys are engine, partition, bands, split_from and "
       "sbatch)"},
      {"bands = 3\nengine = slurm\nbands = 4\n", false, "C, line 3: bands is set twice (first on line 1)"},
      {"sbatch = --x\x01y\n", false, "C, line 1: sbatch holds a control character"},
  };
  for (const SettingCase& c : cases) {
    // A new setting and message for each row, so nothing a former row left behind can make this
    // one pass.
    host::ClusterSetting s;
    std::string error;
    EXPECT_EQ(host::parse_cluster_setting(c.text, "C", &s, &error), c.ok) << c.text;
    // The message is compared for refused rows alone; the empty string in the accepted rows is
    // just a filler.
    if (!c.ok) {
      EXPECT_EQ(error, c.error) << c.text;
    }
  }
  host::ClusterSetting s;
  std::string error;
  // This row mixes an engine name in capitals, CRLF line ends, a key without blanks round its
  // equals sign, and extra blanks in the sbatch value. The value must still come out as two clean
  // words, with no blank or carriage return in them.
  ASSERT_TRUE(host::parse_cluster_setting(cases[3].text, "C", &s, &error)) << error;
  EXPECT_TRUE(s.on);
  EXPECT_EQ(s.partition, "render");
  EXPECT_EQ(s.bands, 64);
  EXPECT_EQ(s.split_from, 1);
  EXPECT_EQ(s.sbatch_words, (std::vector<std::string>{"--time=1:00:00", "--qos=low"}));
  // The same object is parsed into again while it still holds 64 bands and a split_from of 1. An
  // empty text must bring back off, 4 and 1000000, so the parser has to reset what it is given and
  // not just overwrite the keys it meets.
  ASSERT_TRUE(host::parse_cluster_setting("", "C", &s, &error));
  EXPECT_FALSE(s.on);
  EXPECT_EQ(s.bands, 4);
  EXPECT_EQ(s.split_from, 1000000);
}

// The setting file in a temporary home is rewritten step by step, and each state is asked for
// under the choices that matter there. The steps build on each other: the file left by one is what
// the next replaces or removes.
TEST(ClusterSetting, TheCommandLineTurnsTheFileOnOrOff) {
  testsupport::TempDir home;
  using host::ClusterChoice;
  // No file: off, unless --cluster (then the defaults).
  EXPECT_FALSE(host::cluster_use(home.path(), ClusterChoice::kSetting).use);
  host::ClusterUse forced = host::cluster_use(home.path(), ClusterChoice::kForce);
  EXPECT_TRUE(forced.use);
  EXPECT_EQ(forced.setting.bands, 4);
  // A file without the engine is off; --cluster uses its other keys.
  WriteFile(home.file("cluster"), "bands = 3\n");
  EXPECT_FALSE(host::cluster_use(home.path(), ClusterChoice::kSetting).use);
  forced = host::cluster_use(home.path(), ClusterChoice::kForce);
  EXPECT_TRUE(forced.use);
  EXPECT_EQ(forced.setting.bands, 3);
  WriteFile(home.file("cluster"), "engine = slurm\n");
  EXPECT_TRUE(host::cluster_use(home.path(), ClusterChoice::kSetting).use);
  // The file still says slurm here, so the choice to stay off wins over a valid setting.
  EXPECT_FALSE(host::cluster_use(home.path(), ClusterChoice::kOff).use);
  // A bad line: not used, even with --cluster, and said.
  WriteFile(home.file("cluster"), "engine = slurm\nbands = many\n");
  // Forcing the cluster makes up for a missing engine key but not for a broken line: both choices
  // must give no use and the same problem text, with the full path of the file in front.
  for (ClusterChoice choice : {ClusterChoice::kSetting, ClusterChoice::kForce}) {
    const host::ClusterUse bad = host::cluster_use(home.path(), choice);
    EXPECT_FALSE(bad.use);
    EXPECT_EQ(bad.problem, home.file("cluster") +
                               ", line 2: bands must be a whole number from 2 to 64, not 'many'");
  }
  // A directory in the file's place must be reported as a problem. It must not pass for a missing
  // file, which would silently mean off.
  fs::remove(home.file("cluster"));
  fs::create_directory(home.file("cluster"));
  EXPECT_EQ(host::cluster_use(home.path(), ClusterChoice::kSetting).problem,
            home.file("cluster") + ": cannot be read: not a file");
}

// --- Bands. ---

TEST(Bands, EdgesLieOnPovRaysBlocksCountedFromTheWindowsFirstRow) {
  struct Case {
    // Rows count from 0 and end is one past the last row, so {0, 240} is 240 rows and {5, 5} is
    // none.
    int first, end, bands;
    std::vector<RowBand> want;
  };
  // Inner edges lie a multiple of 32 rows from the first row. 240 rows are 8 blocks, the last one
  // 16 rows high; three bands take 2, 3 and 3 of them, giving edges at 64 and 160. Asking for 64
  // bands yields just 8, one per block. A window from row 10 has its edges at 42 and 74, not at 32
  // and 64, and an empty range yields no band.
  const std::vector<Case> cases = {
      {0, 240, 3, {{0, 64}, {64, 160}, {160, 240}}},
      {0, 240, 4, {{0, 64}, {64, 128}, {128, 192}, {192, 240}}},
      {0, 240, 64, {{0, 32}, {32, 64}, {64, 96}, {96, 128}, {128, 160}, {160, 192}, {192, 224},
                    {224, 240}}},
      {10, 100, 4, {{10, 42}, {42, 74}, {74, 100}}},
      {0, 50, 4, {{0, 32}, {32, 50}}},
      {0, 20, 4, {{0, 20}}},
      {5, 5, 4, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(host::split_rows(c.first, c.end, c.bands), c.want)
        << c.first << "-" << c.end << " in " << c.bands;
  }
}

// A PNG read by libpng itself: its rows as stored (no transform).
std::vector<std::string> PngRows(const std::string& path, int* width, int* height) {
  std::vector<std::string> rows;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  // A file that cannot be opened gives no rows, and width and height stay as the caller set them;
  // the row counts compared in the test then show the failure.
  if (!f) return rows;
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  // With no error handler of our own, libpng reports an error by jumping back to this point. It
  // must be set before the first read call, or a damaged file would abort the whole test program
  // instead of giving an empty result.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return {};
  }
  png_init_io(png, f);
  png_read_png(png, info, PNG_TRANSFORM_IDENTITY, nullptr);
  *width = static_cast<int>(png_get_image_width(png, info));
  *height = static_cast<int>(png_get_image_height(png, info));
  const std::size_t bytes = png_get_rowbytes(png, info);
  png_bytepp p = png_get_rows(png, info);
  // The row pointers belong to libpng and are freed with the read struct below, so each row is
  // copied into a string first.
  for (int y = 0; y < *height; ++y) rows.emplace_back(reinterpret_cast<char*>(p[y]), bytes);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(f);
  return rows;
}

// The pixel rows of a picture file: PNG through libpng, the others through
// the reader the join uses.
std::vector<std::string> Rows(const std::string& path) {
  const std::string bytes = ReadFile(path);
  int w = 0, h = 0;
  // The signature decides, not the extension. A file shorter than four bytes does not match either
  // and goes to the other reader.
  if (bytes.compare(0, 4, "\x89PNG") == 0) return PngRows(path, &w, &h);
  host::PictureRows p;
  std::string error;
  // An ASSERT cannot be used in a function that returns a value, so after a failure the rows are
  // still returned, and callers check their number before comparing them.
  EXPECT_TRUE(host::read_picture_rows(bytes, &p, &error)) << path << ": " << error;
  return p.rows;
}

// White and Red come from colors.inc, so the scene renders only where POV-Ray finds its include
// files. The hard edges of the checker and the spheres give anti-aliasing something to work on; in
// a flat picture the off-grid check at the end of the test could find no difference.
const char* const kEdgyScene =
    "#include \"colors.inc\"\n"
    "camera { location <0, 2, -6> look_at <0, 0.5, 0> }\n"
    "light_source { <2, 4, -3> White }\n"
    "plane { y, 0 pigment { checker White Black scale 0.5 } }\n"
    "sphere { <0, 1, 0>, 1 pigment { Red } finish { reflection 0.3 } }\n"
    "sphere { <1.5, 0.5, -1>, 0.5 pigment { agate } }\n";

// POV-Ray itself renders the whole picture and then each band (its rows as
// +SR/+ER, the rest of the switches the same); the bands joined are the whole
// render, pixel for pixel, in every format that is joined, with and without
// anti-aliasing, also inside a render window. Bands off the block grid are
// not (what the grid is for).
TEST(Bands, JoinedBandsOfRealRendersAreTheWholeRenderPixelForPixel) {
  if (host::find_program("povray").empty()) GTEST_SKIP() << "POV-Ray 3.7 (povray) is not installed";
  testsupport::TempDir tmp;
  WriteFile(tmp.file("scene.pov"), kEdgyScene);
  // The settings every VEXDRAL render starts from.
  WriteFile(tmp.file("povray.ini"), host::pov_ini_text(host::pov_include_dir("povray")));
  // POV-Ray takes the path of its ini file from this variable, and the renders are child processes
  // that inherit it, so it must be set before the first one and stay in scope until the last.
  testsupport::EnvAs ini("POVINI", tmp.file("povray.ini").c_str());
  struct Case {
    const char* format;  // the +F switch
    const char* extension;
    std::vector<std::string> more;  // anti-aliasing, a window
  };
  // The first switch in the list must be the anti-aliasing one, since the label shows it. More
  // than two switches mark a row as having a render window, which is why the row with +A0.1 and
  // +AM2 does not count as one; a third switch without a window would be taken for a window.
  const std::vector<Case> cases = {
      {"+FN", ".png", {"-A"}},
      {"+FN", ".png", {"+A0.3"}},
      {"+FN16", ".png", {"+A0.1", "+AM2"}},
      {"+FT", ".tga", {"-A"}},
      {"+FT", ".tga", {"+A0.3"}},
      {"+FC", ".tga", {"+A0.3"}},
      {"+FP", ".ppm", {"+A0.3"}},
      {"+FP16", ".ppm", {"-A"}},
      {"+FN", ".png", {"+A0.3", "+SR20", "+ER110", "+SC30", "+EC140"}},
  };
  // Goes into the picture names, so that rows sharing an extension do not write over each other's
  // files.
  int n = 0;
  for (const Case& c : cases) {
    const std::string label = std::string(c.format) + " " + c.more[0] + (c.more.size() > 2 ? " window" : "");
    auto render = [&](const std::string& out, const std::vector<std::string>& rows) {
      std::vector<std::string> args = {host::find_program("povray"), "+I" + tmp.file("scene.pov"),
                                       "+O" + out, c.format, "+W160", "+H128", "-D", "-P", "-V"};
      args.insert(args.end(), c.more.begin(), c.more.end());
      // The band's rows come last because POV-Ray lets a later switch override an earlier one: in
      // the window row, the band's +SR and +ER replace the window's, while its columns, +SC30 and
      // +EC140, stay in force.
      args.insert(args.end(), rows.begin(), rows.end());
      return testsupport::RunQuietly(args, tmp.file("out"), tmp.file("err"));
    };
    const std::string whole = tmp.file("whole" + std::to_string(n) + c.extension);
    ASSERT_EQ(render(whole, {}), 0) << label << ReadFile(tmp.file("err"));
    const bool window = c.more.size() > 2;
    // +SR20 counts from 1, so the window starts at row 19 counted from 0; +ER110 names its last
    // row, which is the same number as the end counted from 0. These 91 rows are three blocks, so
    // the bands are 19 to 51, 51 to 83 and 83 to 110.
    const std::vector<RowBand> bands = host::split_rows(window ? 19 : 0, window ? 110 : 128, 3);
    ASSERT_EQ(bands.size(), 3u);
    std::vector<std::string> files;
    for (const RowBand& b : bands) {
      // The list's size before the push is the band's index, so the files line up with the bands,
      // as the join needs.
      files.push_back(tmp.file("band" + std::to_string(n) + "-" + std::to_string(files.size()) + c.extension));
      // Back from rows counted from 0 to POV-Ray's switches: the band {51, 83} becomes +SR52
      // +ER83.
      ASSERT_EQ(render(files.back(), {"+SR" + std::to_string(b.first + 1), "+ER" + std::to_string(b.end)}), 0)
          << label;
    }
    const std::string joined = tmp.file("joined" + std::to_string(n) + c.extension);
    std::string error;
    ASSERT_TRUE(host::join_band_pictures(files, bands, joined, &error)) << label << ": " << error;
    const std::vector<std::string> want = Rows(whole), got = Rows(joined);
    // This holds for the window row too: a render of part of the picture still has the full 128
    // rows.
    ASSERT_EQ(want.size(), 128u) << label;
    ASSERT_EQ(got.size(), want.size()) << label;
    // Row by row, so that a failure names the first differing row and stops there.
    for (std::size_t y = 0; y < want.size(); ++y) {
      ASSERT_EQ(got[y], want[y]) << label << ": row " << y;
    }
    // What is not pixels stays as POV-Ray wrote it: the header and the
    // comments of a PPM, the header of a Targa.
    if (c.extension == std::string(".ppm")) {
      const std::string a = ReadFile(files[0]), b = ReadFile(joined);
      // The header's length is not fixed, so it is taken as the file size less the pixels: 160 x
      // 128 x 3 is 61440 bytes, and twice that, 122880, for 16-bit samples.
      EXPECT_EQ(a.substr(0, a.size() - 160 * 128 * 3 * (std::string(c.format) == "+FP16" ? 2 : 1)),
                b.substr(0, a.size() - 160 * 128 * 3 * (std::string(c.format) == "+FP16" ? 2 : 1)));
    }
    if (c.extension == std::string(".tga")) {
      // 18 bytes is the fixed part of a Targa header.
      EXPECT_EQ(ReadFile(files[0]).substr(0, 18), ReadFile(joined).substr(0, 18));
    }
    ++n;
  }

  // A band that starts off the grid (rows 81 to 160 of 240, counted from 1:
  // its blocks straddle the whole render's) with anti-aliasing: rows near the
  // edges of both grids differ from the whole render's.
  const std::string whole = tmp.file("whole.png"), off = tmp.file("off.png");
  // Shared by both renders below, so that they differ in nothing but the output name and the row
  // range.
  const std::vector<std::string> base = {host::find_program("povray"), "+I" + tmp.file("scene.pov"),
                                         "+FN", "+W320", "+H240", "-D", "-P", "-V", "+A0.3"};
  std::vector<std::string> args = base;
  args.push_back("+O" + whole);
  ASSERT_EQ(testsupport::RunQuietly(args, tmp.file("out"), tmp.file("err")), 0);
  args = base;
  args.insert(args.end(), {"+O" + off, "+SR81", "+ER160"});
  ASSERT_EQ(testsupport::RunQuietly(args, tmp.file("out"), tmp.file("err")), 0);
  const std::vector<std::string> a = Rows(whole), b = Rows(off);
  int differing = 0;
  // Rows 80 to 159 counted from 0 are the ones +SR81 and +ER160 render. The partial picture keeps
  // its rows at their place in the full height, so one index serves both.
  for (int y = 80; y < 160; ++y) differing += a[y] != b[y];
  EXPECT_GT(differing, 0) << "a band off the block grid came out the same: the grid is not needed";
}

// First the formats by their +F letter, where an empty refusal means the format can be joined;
// then joins in memory, good and bad; last a failing join on disk.
TEST(Bands, PicturesThatCannotBeJoinedAreToldAndNothingIsWritten) {
  EXPECT_EQ(host::band_join_refusal('N'), "");
  EXPECT_EQ(host::band_join_refusal('T'), "");
  EXPECT_EQ(host::band_join_refusal('C'), "");
  EXPECT_EQ(host::band_join_refusal('P'), "");
  EXPECT_NE(host::band_join_refusal('J').find("JPEG"), std::string::npos);
  EXPECT_NE(host::band_join_refusal('E'), "");
  EXPECT_NE(host::band_join_refusal('H'), "");

  // Two small Targa bands: 4 x 2, 24 bits, top row first.
  auto targa = [](char fill) {
    // In the Targa header, byte 2 is the type (2 is uncompressed colour), bytes 12 and 14 are the
    // low bytes of width and height, byte 16 is the bits per pixel, and 0x20 in byte 17 puts the
    // top row first. With 24 bytes of pixels the picture is 42 bytes long.
    std::string t(18, '\0');
    t[2] = 2;
    t[12] = 4;
    t[14] = 2;
    t[16] = 24;
    t[17] = 0x20;
    return t + std::string(4 * 2 * 3, fill);
  };
  testsupport::TempDir tmp;
  const std::vector<RowBand> two = {{0, 1}, {1, 2}};
  std::string joined, error;
  ASSERT_TRUE(host::join_band_bytes({targa('a'), targa('b')}, two, &joined, &error)) << error;
  // Each band file is a picture of the full size, from which the join takes just the band's own
  // rows: the first band's header, then row 0 from the first and row 1 from the second, 4 pixels
  // of 3 bytes each.
  EXPECT_EQ(joined, targa('a').substr(0, 18) + std::string(12, 'a') + std::string(12, 'b'));
  struct Bad {
    std::vector<std::string> pictures;
    std::vector<RowBand> bands;
    const char* error;
  };
  const std::string png_head = "\x89PNG\r\n\x1a\n";
  // Messages count bands from 1. The cut Targa keeps 12 of its 24 pixel bytes, the cut PPM 23 of
  // 24, and the band {1, 3} ends past a height of 2. One picture for two bands is refused as well.
  const std::vector<Bad> bad = {
      {{targa('a'), targa('b').substr(0, 30)}, two, "band 2: a Targa picture cut short"},
      {{targa('a'), "P6\n4 2\n255\n" + std::string(24, 'x')}, two,
       "band 2 is not a picture like the first band's"},
      {{targa('a'), targa('b')}, {{0, 1}, {1, 3}}, "band 2 lies outside its picture"},
      {{"P6\n4 2\n255 " + std::string(23, 'x')}, {{0, 2}}, "band 1: a PPM picture cut short"},
      {{png_head + std::string(10, '\0')}, {{0, 2}}, "band 1: a PNG picture cut short"},
      {{targa('a')}, two, "no bands to join"},
  };
  for (const Bad& b : bad) {
    EXPECT_FALSE(host::join_band_bytes(b.pictures, b.bands, &joined, &error)) << b.error;
    EXPECT_EQ(error, b.error);
  }
  // A failed join leaves the place as it was.
  WriteFile(tmp.file("a.tga"), targa('a'));
  WriteFile(tmp.file("b.tga"), targa('b').substr(0, 20));
  WriteFile(tmp.file("out.tga"), "old");
  EXPECT_FALSE(host::join_band_pictures({tmp.file("a.tga"), tmp.file("b.tga")}, two,
                                        tmp.file("out.tga"), &error));
  EXPECT_EQ(ReadFile(tmp.file("out.tga")), "old");
  // The two inputs and the old output, and no partly written file left beside them.
  EXPECT_EQ(std::distance(fs::directory_iterator(tmp.path()), fs::directory_iterator()), 3);
}

// --- What Slurm's tools say. ---

TEST(SlurmAnswers, TheStatesOfATaskAreReadFromSqueueAndSacct) {
  // The fields are task index, state, node and reason. The last two lines have no number as their
  // index and must be passed over, so nine lines give seven tasks.
  const std::map<int, host::TaskView> q = host::parse_squeue({
      "0|RUNNING|node1|None",
      "1|PENDING||Resources",
      "2|COMPLETED|node2|None",
      "3|FAILED|node3|NonZeroExitCode",
      "4|CANCELLED|node1|None",
      "5|TIMEOUT|node2|TimeLimit",
      "6|COMPLETING|node3|None",
      "slurm_load_jobs error: Invalid job id specified",
      "N/A|RUNNING|node1|None",
  });
  ASSERT_EQ(q.size(), 7u);
  EXPECT_EQ(q.at(0).state, host::TaskState::kRunning);
  EXPECT_EQ(q.at(0).node, "node1");
  EXPECT_EQ(q.at(1).state, host::TaskState::kPending);
  EXPECT_EQ(q.at(1).reason, "Resources");
  EXPECT_EQ(q.at(2).state, host::TaskState::kDone);
  EXPECT_EQ(q.at(3).state, host::TaskState::kFailed);
  EXPECT_EQ(q.at(4).state, host::TaskState::kCancelled);
  EXPECT_EQ(q.at(5).state, host::TaskState::kFailed);
  // A timeout counts as failed, but Slurm's own word is kept beside the state.
  EXPECT_EQ(q.at(5).slurm_state, "TIMEOUT");
  // A completing task still counts as running, and so as alive.
  EXPECT_EQ(q.at(6).state, host::TaskState::kRunning);
  EXPECT_TRUE(host::task_alive(q.at(6).state));
  EXPECT_FALSE(host::task_alive(q.at(4).state));

  // The job id is needed to pick out the lines: 77_0.batch is a step of a task, 77_[3-5] a range
  // still waiting, and 771_4 belongs to another job although it starts with the same digits. Three
  // tasks remain. "CANCELLED by 0" must still read as cancelled, and "None assigned" as no node.
  const std::map<int, host::TaskView> a = host::parse_sacct(
      {"77_0|COMPLETED|node1|0:0", "77_0.batch|COMPLETED|node1|0:0", "77_1|NODE_FAIL|node2|0:0",
       "77_2|CANCELLED by 0|None assigned|0:0", "77_[3-5]|PENDING|None assigned|0:0",
       "771_4|COMPLETED|node1|0:0"},
      "77");
  ASSERT_EQ(a.size(), 3u);
  EXPECT_EQ(a.at(0).state, host::TaskState::kDone);
  EXPECT_EQ(a.at(1).slurm_state, "NODE_FAIL");
  EXPECT_EQ(a.at(2).state, host::TaskState::kCancelled);
  EXPECT_EQ(a.at(2).node, "");

  EXPECT_EQ(host::parse_job_id({"4711"}), "4711");
  // Warnings before the id are skipped, and the cluster name after the semicolon is cut off; with
  // no id in the answer the result is empty.
  EXPECT_EQ(host::parse_job_id({"sbatch: warning: x", "4712;cluster2"}), "4712");
  EXPECT_EQ(host::parse_job_id({"sbatch: error: Batch job submission failed"}), "");
}

TEST(SlurmAnswers, AToolThatIsNotThereIsSaidAndNothingRuns) {
  const host::ToolAnswer a = host::run_tool({"vexdral-no-such-tool", "--x"});
  EXPECT_FALSE(a.ran);
  EXPECT_EQ(a.error, "vexdral-no-such-tool is not installed (no program "
                     "'vexdral-no-such-tool' on the PATH)");
  host::ToolAnswer said;
  said.lines = {"Slurmctld(primary) at vm is DOWN", "*****", "** RESTORE SLURMCTLD DAEMON TO SERVICE **"};
  // The lines are joined with blanks into one sentence, and the line made up of asterisks alone is
  // dropped.
  EXPECT_EQ(said.said(), "Slurmctld(primary) at vm is DOWN ** RESTORE SLURMCTLD DAEMON TO SERVICE **");
}

// --- The task list. ---

TEST(ClusterTasks, TheListCarriesEachLinesDirectoryArgumentsAndPicture) {
  const std::vector<host::ClusterTask> tasks = {
      {"C:\\POV", "A.DEF", ""},
      {"D:\\WORK\\SCENES", "BIG.DEF  +W64\t+SR0 +ER32", "band-0.png"},
  };
  std::vector<host::ClusterTask> back;
  // A round trip through the text form. The tab separates the fields of a line, so the tab and the
  // double blank inside the second task's arguments must come back as single blanks.
  ASSERT_TRUE(host::parse_task_list(host::task_list_text(tasks), &back));
  ASSERT_EQ(back.size(), 2u);
  EXPECT_EQ(back[0].directory, "C:\\POV");
  EXPECT_EQ(back[0].args, "A.DEF");
  EXPECT_EQ(back[0].picture, "");
  EXPECT_EQ(back[1].directory, "D:\\WORK\\SCENES");
  EXPECT_EQ(back[1].args, "BIG.DEF +W64 +SR0 +ER32");
  EXPECT_EQ(back[1].picture, "band-0.png");
  // In turn: no tabs at all, a picture with a path in it, an empty directory, empty arguments, and
  // a picture named "..". The picture may be empty but must otherwise be a bare file name.
  for (const char* bad : {"C:\\POV A.DEF\n", "C:\\POV\tA.DEF\t../x.png\n", "\tA.DEF\t\n",
                          "C:\\POV\t\tp.png\n", "C:\\POV\tA.DEF\t..\n"}) {
    EXPECT_FALSE(host::parse_task_list(bad, &back)) << bad;
  }
}

// --- The batch processor. ---

// Batch lines of a table; every program it runs, with what it was given.
class GatheringHost : public platform::BatchHost {
 public:
  bool gathers = true;
  std::vector<std::string> log;
  bool ReadBatch(const std::string&, std::vector<std::string>*) override { return false; }
  bool IsFile(const std::string& path) override {
    // With no backslash or colon in the path, find_last_of gives npos, and adding 1 wraps to 0, so
    // a bare name is kept whole. The comparison below is case-sensitive, hence both spellings of
    // the renderer.
    const std::string p = path.substr(path.find_last_of("\\:") + 1);
    return p == "POVRAY.EXE" || p == "povray.exe" || p == "VIEW.EXE";
  }
  platform::ProgramResult Run(const platform::ProgramCall& call) override {
    std::string entry = call.path + "|" + call.args;
    for (const std::string& r : call.runs) entry += "|run " + r;
    log.push_back(entry);
    return {};
  }
  // Spoken lines share the log with the program calls, so the test also sees which came first.
  void Say(const std::string& line) override { log.push_back("say " + line); }
  bool GathersPovRay() override { return gathers; }
};

TEST(ClusterBatch, PovRayLinesOneAfterAnotherComeInOneCallWhenTheHostTakesThem) {
  testsupport::FreshMachine();
  testsupport::TempDir c;
  platform::dos_mount('C', c.path());
  // Drives count from 0 for A, so 2 is C; this gives the "C:\>" prompt expected in the echoed
  // lines.
  platform::setdisk(2);
  const std::vector<std::string> lines = {
      "@ECHO OFF", "POVRAY.EXE A.DEF", "povray.exe  B.DEF", "@POVRAY.EXE C.DEF +W10",
      "VIEW.EXE A.TGA", "POVRAY.EXE D.DEF", "ECHO ON", "POVRAY.EXE E.DEF", "POVRAY.EXE F.DEF",
  };
  GatheringHost host;
  platform::run_batch_lines(host, lines);
  // Lower case, a leading @ and extra blanks do not break a run, so A, B and C come as one call
  // that carries the first line's path and arguments. VIEW.EXE ends that run, and ECHO ON keeps D
  // apart from E. With echo on, both prompts are said before the single call for E and F.
  EXPECT_EQ(host.log, (std::vector<std::string>{
                          "POVRAY.EXE|A.DEF|run A.DEF|run B.DEF|run C.DEF +W10",
                          "VIEW.EXE|A.TGA",
                          "POVRAY.EXE|D.DEF|run D.DEF",
                          "say C:\\>POVRAY.EXE E.DEF",
                          "say C:\\>POVRAY.EXE F.DEF",
                          "POVRAY.EXE|E.DEF|run E.DEF|run F.DEF",
                      }));
  // A host that does not take them gets each line as before.
  GatheringHost each;
  each.gathers = false;
  platform::run_batch_lines(each, {"@ECHO OFF", "POVRAY.EXE A.DEF", "POVRAY.EXE B.DEF"});
  // The entries have no "run" part: without gathering, the call's list of runs stays empty.
  EXPECT_EQ(each.log, (std::vector<std::string>{"POVRAY.EXE|A.DEF", "POVRAY.EXE|B.DEF"}));
  testsupport::FreshMachine();
}

}  // namespace
