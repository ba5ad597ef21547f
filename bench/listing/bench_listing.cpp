// Listing a remote folder of many files (100000 unless told) in the FTP window: the listing
// over the wire, the parse and the sorted file list, as Reload runs them; and curl fetching
// the same listing from the same server, interleaved round by round.
// Usage: bench_listing HOST USER PASSWORD [FILES] (a server on port 21; run.sh starts one).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/drive/drive.h"
#include "platform/forms/application.h"

namespace fs = std::filesystem;
using namespace corvane;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s HOST USER PASSWORD [FILES]\n", argv[0]);
    return 2;
  }
  const int files = argc > 4 ? std::atoi(argv[4]) : 100000;
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  ::setenv("CORVANE_DRIVE_C", pattern.c_str(), 1);
  drive::EnsureInstallFolders();

  int code = 0;
  {
    forms::Application.Initialize(argc, argv);
    SiteSetupRecord site;
    site.SetupName = "Bench";
    site.Host = argv[1];
    site.UserId = argv[2];
    site.Password = argv[3];
    if (SaveSiteSetup(site) != SiteSave::Added) return 1;

    TFTPCon window;
    window.FormActivate();
    window.ListBox3->item(0)->setSelected(true);
    forms::RunGuarded([&] { window.ListBox3Click(); });
    if (!window.IsConnected() || window.ListBox2->Count() != files) {
      std::fprintf(stderr, "connect and list failed: %d of %d files listed\n",
                   window.ListBox2->Count(), files);
      code = 1;
    } else {
      const std::string curl = std::string("curl -s -S -o /dev/null -u '") + argv[2] + ":" +
                               argv[3] + "' 'ftp://" + argv[1] + "/'";
      std::vector<double> ours, theirs, ratios;
      int curlFailures = 0;
      for (int i = 0; i < 5; ++i) {
        // Reload: list, parse, fill the sorted list, reload the sites.
        ours.push_back(bench::Seconds([&] { window.Button5Click(); }));
        if (window.ListBox2->Count() != files) code = 1;
        theirs.push_back(bench::Seconds([&] {
          if (std::system(curl.c_str()) != 0) ++curlFailures;
        }));
        ratios.push_back(theirs.back() / ours.back());
      }
      const std::string n = std::to_string(files);
      bench::PrintSpread("list_" + n + "_s", ours, "s");
      bench::PrintSpread("curl_list_" + n + "_s", theirs, "s");
      bench::PrintSpread("list_" + n + "_ratio_to_curl", ratios, "");
      // The window's own share: parse the lines already received and fill the lists.
      std::printf("parse_fill_%s_s: %.3f s\n", n.c_str(),
                  bench::Seconds([&] { window.ResetRemoteLists(); }));
      if (curlFailures != 0 || code != 0) {
        std::fprintf(stderr, "run not valid: curl failures %d\n", curlFailures);
        code = 1;
      }
    }
    window.Button1Click();
  }
  forms::Application.Shutdown();
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return code;
}
