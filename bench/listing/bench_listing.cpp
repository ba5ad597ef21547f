// Listing a remote folder of 20000 files in the FTP window: the listing over the wire, the
// parse and the sorted file list, as Reload runs them. Usage: bench_listing HOST USER PASSWORD
// (a server on port 21; run.sh starts one).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/drive/drive.h"
#include "platform/forms/application.h"

namespace fs = std::filesystem;
using namespace corvane;

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s HOST USER PASSWORD\n", argv[0]);
    return 2;
  }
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
    if (!window.IsConnected() || window.ListBox2->Count() != 20000) {
      std::fprintf(stderr, "connect and list failed: %d files listed\n", window.ListBox2->Count());
      code = 1;
    } else {
      std::vector<double> runs;
      for (int i = 0; i < 5; ++i) {
        auto start = std::chrono::steady_clock::now();
        window.Button5Click();  // Reload: list, parse, fill the sorted list, reload the sites
        runs.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        if (window.ListBox2->Count() != 20000) code = 1;
      }
      std::sort(runs.begin(), runs.end());
      std::printf("list_20000_s: %.3f s\n", runs[runs.size() / 2]);
      // The window's own share: parse the lines already received and fill the lists.
      auto start = std::chrono::steady_clock::now();
      window.ResetRemoteLists();
      std::printf("parse_fill_20000_s: %.3f s\n",
                  std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    window.Button1Click();
  }
  forms::Application.Shutdown();
  std::error_code ec;
  fs::remove_all(pattern, ec);
  return code;
}
