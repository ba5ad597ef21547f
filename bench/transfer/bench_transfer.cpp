// One 256 MiB file through the FTP window's four transfer buttons over loopback: plain upload
// and download, encrypted upload and decrypting download (Binary mode, no expansion), and curl
// moving the same file to and from the same server in the same run.
// Usage: bench_transfer HOST PORT FOLDER (an anonymous server that may store into FOLDER;
// run.sh starts one).
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/forms/application.h"
#include "system/key_generation.h"

namespace fs = std::filesystem;
using namespace corvane;

namespace {

constexpr std::int64_t kFileSize = 256ll << 20;
constexpr double kMB = 1e6;

// Boxes go to standard error and are answered Yes, so that a fault ends the run instead of
// waiting for a user; repainting and timers are the program's own. The longest wait between
// two chances to repaint within a component call is kept (from the call's start to its end).
class BenchUi : public ui::UserInterface {
 public:
  using Clock = std::chrono::steady_clock;
  explicit BenchUi(ui::UserInterface* real) : real_(real) {}
  int MessageBox(std::string_view text, std::string_view caption, int flags) override {
    std::fprintf(stderr, "box: %.*s: %.*s\n", static_cast<int>(caption.size()), caption.data(),
                 static_cast<int>(text.size()), text.data());
    ++boxes;
    return flags == ui::MB_OK ? ui::IDOK : ui::IDYES;
  }
  void SetCursor(ui::Cursor cursor) override { real_->SetCursor(cursor); }
  ui::Cursor CurrentCursor() const override { return real_->CurrentCursor(); }
  void ProcessPendingEvents() override {
    Mark();
    real_->ProcessPendingEvents();
    last_ = Clock::now();
  }
  void SetCallRunning(bool running) override {
    real_->SetCallRunning(running);
    if (running && depth_++ == 0) last_ = Clock::now();
    if (!running && --depth_ == 0) Mark();
  }
  int boxes = 0;
  double longestGapMs = 0;

 private:
  void Mark() {
    if (depth_ == 0) return;
    double gap = std::chrono::duration<double, std::milli>(Clock::now() - last_).count();
    longestGapMs = std::max(longestGapMs, gap);
  }
  ui::UserInterface* real_;
  int depth_ = 0;
  Clock::time_point last_{};
};

void WriteData(const fs::path& path) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::int64_t written = 0; written < kFileSize;
       written += static_cast<std::int64_t>(block.size() * 8)) {
    for (auto& v : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = x;
    }
    out.write(reinterpret_cast<const char*>(block.data()),
              static_cast<std::streamsize>(block.size() * 8));
  }
}

bool SameContent(const fs::path& a, const fs::path& b) {
  std::ifstream x(a, std::ios::binary), y(b, std::ios::binary);
  std::vector<char> p(1 << 20), q(1 << 20);
  for (;;) {
    x.read(p.data(), static_cast<std::streamsize>(p.size()));
    y.read(q.data(), static_cast<std::streamsize>(q.size()));
    if (x.gcount() != y.gcount()) return false;
    if (x.gcount() == 0) return x.eof() && y.eof();
    if (!std::equal(p.begin(), p.begin() + x.gcount(), q.begin())) return false;
  }
}

template <class Fn>
double Seconds(Fn fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void Print(const char* figure, double seconds) {
  std::printf("%s: %.1f MB/s\n", figure, static_cast<double>(kFileSize) / kMB / seconds);
  std::fflush(stdout);
}

void SelectOnly(forms::TListBox* list, const std::string& name) {
  list->clearSelection();
  for (int i = 0; i < list->count(); ++i)
    if (list->Text(i) == name) list->item(i)->setSelected(true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s HOST PORT FOLDER\n", argv[0]);
    return 2;
  }
  const std::string host = argv[1], folder = argv[3];
  const int port = std::atoi(argv[2]);
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  std::string pattern = (fs::temp_directory_path() / "corvane-bench-XXXXXX").string();
  if (!::mkdtemp(pattern.data())) return 1;
  const fs::path driveC = pattern;
  ::setenv("CORVANE_DRIVE_C", pattern.c_str(), 1);
  drive::EnsureInstallFolders();

  int code = 0;
  {
    forms::Application.Initialize(argc, argv);
    BenchUi benchUi(ui::Installed());
    ui::UserInterface* real = ui::Install(&benchUi);

    keygen::CreateSettings keys;
    keys.SystemName = "Bench";
    keys.WheelSets = 1;
    keys.Prefix = "Bench";
    keys.Passes = 1;
    keys.Schemes = 1;
    keys.TextRecords = 1;
    keys.BinaryRecords = 1;
    keygen::RandomSource random;
    SiteSetupRecord site;
    site.SetupName = "Bench";
    site.Host = host;
    site.UserId = "anonymous";
    site.Password = "anonymous";
    if (!keygen::GenerateKeySet(keys, random, {}).Ok || SaveSiteSetup(site) != SiteSave::Added) {
      std::fprintf(stderr, "cannot prepare the key set and the site\n");
      ui::Install(real);
      return 1;
    }
    for (const char* sub : {"out", "in", "dec", "curl"})
      fs::create_directories(driveC / "bench" / sub);
    const fs::path original = driveC / "bench" / "out" / "big.bin";
    WriteData(original);

    int curlFailures = 0;
    TFTPCon window;
    window.FormActivate();  // key components: the first of each, Binary, no expansion
    window.CheckBox1->setChecked(false);
    // The window's site click always dials port 21; the benchmark's server listens elsewhere,
    // so the component is connected as the click would connect it.
    bool ready = false;
    forms::RunGuarded([&] {
      window.NMFTP1.Host = host;
      window.NMFTP1.Port = port;
      window.NMFTP1.UserID = site.UserId;
      window.NMFTP1.Password = site.Password;
      window.NMFTP1.Connect();
      window.NMFTP1.ChangeDir(folder);
      ready = true;
    });
    if (!ready || !window.IsConnected()) {
      ui::Install(real);
      return 1;
    }

    auto press = [&](const char* local, forms::TListBox* source, void (TFTPCon::*button)()) {
      window.DirectoryListBox1->SetDirectory(std::string("c:\\bench\\") + local);
      SelectOnly(source, "big.bin");
      return Seconds([&] { forms::RunGuarded([&] { (window.*button)(); }); });
    };
    const std::string url =
        "ftp://" + host + ":" + std::to_string(port) + "/" + folder + "/curl.bin";
    const fs::path curlCopy = driveC / "bench" / "curl" / "big.bin";
    auto curl = [&](const std::string& arguments) {
      return Seconds([&] {
        std::string command = "curl -s -S " + arguments;
        if (std::system(command.c_str()) != 0) ++curlFailures;
      });
    };

    // Each figure is the median of five rounds, the peers' rounds interleaved with ours, so
    // that the machine's background writes weigh on all alike.
    constexpr int kRounds = 5;
    std::vector<double> times[6];
    bool plainSame = true, decryptedSame = true;
    for (int round = 0; round < kRounds; ++round) {
      times[0].push_back(press("out", window.FileListBox1, &TFTPCon::SpeedButton1Click));
      times[1].push_back(press("in", window.ListBox2, &TFTPCon::SpeedButton3Click));
      plainSame = plainSame && SameContent(original, driveC / "bench" / "in" / "big.bin");
      times[2].push_back(press("out", window.FileListBox1, &TFTPCon::SpeedButton2Click));
      times[3].push_back(press("dec", window.ListBox2, &TFTPCon::SpeedButton4Click));
      decryptedSame = decryptedSame && SameContent(original, driveC / "bench" / "dec" / "big.bin");
      times[4].push_back(curl("-T '" + original.string() + "' '" + url + "'"));
      times[5].push_back(curl("-o '" + curlCopy.string() + "' '" + url + "'"));
    }
    window.NMFTP1.Disconnect();
    const char* figures[6] = {"plain_upload_MBps",     "plain_download_MBps",
                              "encrypted_upload_MBps", "decrypting_download_MBps",
                              "curl_upload_MBps",      "curl_download_MBps"};
    for (int i = 0; i < 6; ++i) {
      std::sort(times[i].begin(), times[i].end());
      Print(figures[i], times[i][kRounds / 2]);
    }
    std::printf("longest_event_gap_ms: %.1f ms\n", benchUi.longestGapMs);
    if (!plainSame || !decryptedSame || curlFailures != 0 || benchUi.boxes != 0) {
      std::fprintf(stderr,
                   "run not valid: plain copy %s, decrypted copy %s, curl failures %d, "
                   "boxes %d\n",
                   plainSame ? "same" : "DIFFERS", decryptedSame ? "same" : "DIFFERS", curlFailures,
                   benchUi.boxes);
      code = 1;
    }
    ui::Install(real);
  }
  forms::Application.Shutdown();
  std::error_code ec;
  fs::remove_all(driveC, ec);
  return code;
}
