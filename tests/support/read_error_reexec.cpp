// Part of every program that tests read errors: before anything runs, the program starts
// itself again, same arguments, with the read-error library preloaded. Whoever runs it (CTest,
// the discovery of its tests, a developer by hand) gets the same program.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

struct PreloadTheReadErrorLibrary {
  PreloadTheReadErrorLibrary() {
    const char* preload = std::getenv("LD_PRELOAD");
    if (preload != nullptr && std::strstr(preload, "corvane_read_error") != nullptr) return;
    std::string libraries = CORVANE_READ_ERROR_LIBRARY;
    if (preload != nullptr && *preload != '\0') libraries += std::string(":") + preload;
    ::setenv("LD_PRELOAD", libraries.c_str(), 1);
    // The address sanitizer's shared run time (GCC's) wants to come first; the library must, to
    // be seen. A run time linked into the program (clang's) has no such check.
    std::string asan = "verify_asan_link_order=0";
    if (const char* options = std::getenv("ASAN_OPTIONS")) asan = std::string(options) + ":" + asan;
    ::setenv("ASAN_OPTIONS", asan.c_str(), 1);

    std::ifstream in("/proc/self/cmdline", std::ios::binary);
    const std::string line((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> args;
    for (std::size_t at = 0; at < line.size();) {
      const std::size_t end = line.find('\0', at);
      args.push_back(line.substr(at, end - at));
      at = end == std::string::npos ? line.size() : end + 1;
    }
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    ::execv("/proc/self/exe", argv.data());
    std::perror("starting again with the read-error library");
    std::_Exit(127);
  }
} preloadTheReadErrorLibrary;

}  // namespace
