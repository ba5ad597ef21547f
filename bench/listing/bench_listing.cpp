// Connecting to a site and listing a remote folder of many files (100000 unless told) in the
// FTP window: the site click connects, lists, parses and fills the sorted file list, and
// Disconnect closes the session; against curl connecting and listing the same folder of the
// same server, round by round, which of the two goes first alternating. Also the window's
// peak memory.
// Usage: bench_listing HOST USER PASSWORD [FILES] (a server on port 21; run.sh starts one).
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/drive/drive.h"
#include "platform/forms/application.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

// The most memory the process has held so far, in MiB (the kernel's high-water mark).
double PeakRssMiB() {
  std::ifstream status("/proc/self/status");
  std::string word;
  while (status >> word) {
    if (word == "VmHWM:") {
      double kib = 0;
      status >> kib;
      return kib / 1024.0;
    }
  }
  return 0;
}

// "100k", "1m" for the sizes the figures are named by, else the number itself.
std::string SizeName(int files) {
  if (files % 1000000 == 0) return std::to_string(files / 1000000) + "m";
  if (files % 1000 == 0) return std::to_string(files / 1000) + "k";
  return std::to_string(files);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s HOST USER PASSWORD [FILES]\n", argv[0]);
    return 2;
  }
  const int files = argc > 4 ? std::atoi(argv[4]) : 100000;
  const int rounds = files >= 500000 ? 5 : 7;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  ::setenv("CORVANE_DRIVE_C", pattern.c_str(), 1);
  drive::EnsureInstallFolders();

  int code = 0;
  {
    forms::Application.Initialize(argc, argv);
    ftp::SiteSetupRecord site;
    site.SetupName = "Bench";
    site.Host = argv[1];
    site.UserId = argv[2];
    site.Password = argv[3];
    if (ftp::SaveSiteSetup(site) != ftp::SiteSave::Added) return 1;

    ftp_forms::TFTPCon window;
    window.FormActivate();
    const std::string curl = std::string("curl -s -S -o /dev/null -u '") + argv[2] + ":" + argv[3] +
                             "' 'ftp://" + argv[1] + "/'";
    std::vector<double> ours, theirs, ratios;
    int curlFailures = 0;
    const double before = PeakRssMiB();
    for (int i = 0; i < rounds && code == 0; ++i) {
      // The site click: connect, list, parse, fill the lists; then Disconnect.
      auto program = [&] {
        ours.push_back(bench::Seconds([&] {
          window.ListBox3->clearSelection();
          window.ListBox3->item(0)->setSelected(true);
          forms::RunGuarded([&] { window.ListBox3Click(); });
          if (!window.IsConnected() || window.ListBox2->Count() != files) {
            std::fprintf(stderr, "connect and list failed: %d of %d files listed\n",
                         window.ListBox2->Count(), files);
            code = 1;
          }
          window.Button1Click();
        }));
      };
      auto theirsRound = [&] {
        theirs.push_back(bench::Seconds([&] {
          if (std::system(curl.c_str()) != 0) ++curlFailures;
        }));
      };
      if (i % 2 == 0) {
        program();
        theirsRound();
      } else {
        theirsRound();
        program();
      }
      ratios.push_back(theirs.back() / ours.back());
      // Each round on its own, for judging how much the server's own pace varies.
      std::fprintf(stderr, "round %d, %s first: program %.3f s, curl %.3f s\n", i + 1,
                   i % 2 == 0 ? "program" : "curl", ours.back(), theirs.back());
    }
    const std::string n = SizeName(files);
    bench::PrintSpread("listing_" + n + "_s", ours, "s");
    bench::PrintSpread("curl_listing_" + n + "_s", theirs, "s");
    bench::PrintSpread("listing_" + n + "_ratio_to_curl", ratios, "");
    std::printf("listing_%s_peak_rss_MiB: %.1f MiB (%.1f MiB before the first connect)\n",
                n.c_str(), PeakRssMiB(), before);
    if (curlFailures != 0 || code != 0) {
      std::fprintf(stderr, "run not valid: curl failures %d\n", curlFailures);
      code = 1;
    }
  }
  forms::Application.Shutdown();
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return code;
}
