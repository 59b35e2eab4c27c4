// Runs a fuzz target once on each input, without libFuzzer: every file named,
// and every file of every directory named. Exit status 0 when all ran.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size);
// Weak, so a target may leave it out; its address is then null, which main tests before the call.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) __attribute__((weak));

namespace {

int RunOne(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  if (!in) {
    std::fprintf(stderr, "cannot read %s\n", file.c_str());
    return 1;
  }
  const std::vector<char> bytes((std::istreambuf_iterator<char>(in)),
                                std::istreambuf_iterator<char>());
  // Printed before the run, so that after a crash the last name shown is the input that caused it.
  std::fprintf(stderr, "Running: %s\n", file.c_str());
  LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Gets the addresses of argc and argv, so the target may change the arguments before the loop
  // below reads them.
  if (LLVMFuzzerInitialize) LLVMFuzzerInitialize(&argc, &argv);
  int failed = 0, ran = 0;
  for (int i = 1; i < argc; ++i) {
    const std::filesystem::path arg = argv[i];
    std::error_code ec;
    // With an error code a path that does not exist gives false instead of throwing; RunOne then
    // reports it and it counts as failed.
    if (std::filesystem::is_directory(arg, ec)) {
      std::vector<std::filesystem::path> files;
      for (const auto& e : std::filesystem::directory_iterator(arg, ec)) {
        if (e.is_regular_file()) files.push_back(e.path());
      }
      // A directory is listed in no fixed order; sorting makes runs over the same files
      // repeatable. Subdirectories are not entered.
      std::sort(files.begin(), files.end());
      for (const auto& f : files) failed += RunOne(f), ++ran;
    } else {
      failed += RunOne(arg), ++ran;
    }
  }
  std::fprintf(stderr, "Executed %d inputs\n", ran);
  return failed == 0 ? 0 : 1;
}
