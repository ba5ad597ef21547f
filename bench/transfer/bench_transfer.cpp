// One 256 MiB file through the FTP window's four transfer buttons over loopback: plain upload
// and download, encrypted upload and decrypting download (Binary mode, no expansion) under a
// typical key and under a key whose wheels all move at every step, and curl moving the same
// file to and from the same server, interleaved round by round. The main road's figures are
// ratios to the plain transfer of the same round. Then a file with expansion through the
// encrypted pair: the longest the window went without its events while the cipher ran.
// Usage: bench_transfer HOST PORT FOLDER (an anonymous server that may store into FOLDER;
// run.sh starts one). CORVANE_BENCH_ROUNDS (3 at least) and CORVANE_BENCH_GAP_MB (200) change
// the rounds and the expansion file's size.
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/core/ui.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/key_generation.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"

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
    MarkPress();
    real_->ProcessPendingEvents();
    last_ = pressLast_ = Clock::now();
  }
  // The longest wait between two chances to repaint from a press's start to its end, calls
  // into the component or not (the cipher may run outside them).
  void StartPress() {
    pressing_ = true;
    pressGapMs = 0;
    pressLastWhere_ = "press";
    gapWhere.clear();
    pressLast_ = Clock::now();
  }
  void EndPress() {
    MarkPress();
    pressing_ = false;
  }
  double pressGapMs = 0;
  // What the window showed when the longest gap ended, to tell where it lies.
  std::function<std::string()> where;
  std::string gapWhere;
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
  void MarkPress() {
    if (!pressing_) return;
    double gap = std::chrono::duration<double, std::milli>(Clock::now() - pressLast_).count();
    if (gap > pressGapMs && where) gapWhere = pressLastWhere_ + " -> " + where();
    pressGapMs = std::max(pressGapMs, gap);
    if (where) pressLastWhere_ = where();
  }
  std::string pressLastWhere_;
  ui::UserInterface* real_;
  int depth_ = 0;
  Clock::time_point last_{};
  bool pressing_ = false;
  Clock::time_point pressLast_{};
};

void WriteData(const fs::path& path, std::int64_t size = kFileSize) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::int64_t written = 0; written < size;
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

std::vector<double> Rates(const std::vector<double>& seconds) {
  std::vector<double> out;
  for (double s : seconds) out.push_back(static_cast<double>(kFileSize) / kMB / s);
  return out;
}

// Per round: the plain transfer's time over the main road's.
std::vector<double> Ratios(const std::vector<double>& plain, const std::vector<double>& road) {
  std::vector<double> out;
  for (std::size_t i = 0; i < plain.size(); ++i) out.push_back(plain[i] / road[i]);
  return out;
}

// A binary parameter record like the first but with every trigger 1: every wheel moves at
// every step, the cipher's worst case. Returns its record number.
std::string AddEveryWheelMovesRecord() {
  constexpr std::string_view kFile = paths::kK3Bin;
  auto first = records::ReadRecord(kFile, 1, records::ParameterRecord::kSize);
  auto bytes = drive::ReadWholeFile(kFile);
  if (!first || !bytes) return "";
  auto record = records::ParameterRecord::Decode(*first);
  record.Trigger.fill(1);
  const auto encoded = record.Encode();
  bytes->insert(bytes->end(), encoded.begin(), encoded.end());
  if (!drive::WriteWholeFile(kFile, *bytes)) return "";
  return std::to_string(bytes->size() / records::ParameterRecord::kSize);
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
  // In memory where the machine has it: the figures are the program's, not the disk's.
  bench::BenchDrive benchDrive;
  const fs::path driveC = benchDrive.Root();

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
    // Expansion keys, so that the expansion file has its fillers.
    keys.TextKeyRange = keygen::kRangeLow;
    keys.BinaryKeyRange = keygen::kRangeLow;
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

    const std::string typical = "1", worst = AddEveryWheelMovesRecord();
    if (worst.empty()) {
      std::fprintf(stderr, "cannot add the worst-case parameter record\n");
      ui::Install(real);
      return 1;
    }
    window.ComboBox6->setEditText("Binary");

    auto press = [&](const char* local, forms::TListBox* source, void (TFTPCon::*button)()) {
      window.DirectoryListBox1->SetDirectory(std::string("c:\\bench\\") + local);
      SelectOnly(source, "big.bin");
      benchUi.StartPress();
      const double seconds = Seconds([&] { forms::RunGuarded([&] { (window.*button)(); }); });
      benchUi.EndPress();
      return seconds;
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

    // One run, the peers' rounds interleaved with ours, so that the machine's background
    // work weighs on all alike.
    int rounds = 3;
    if (const char* r = std::getenv("CORVANE_BENCH_ROUNDS")) rounds = std::max(3, std::atoi(r));
    enum {
      kPlainUp,
      kPlainDown,
      kEncUp,
      kDecDown,
      kEncUpWorst,
      kDecDownWorst,
      kCurlUp,
      kCurlDown,
      kKinds
    };
    std::vector<double> times[kKinds];
    bool same = true;
    auto road = [&](const std::string& parameters, int up, int down) {
      window.ComboBox4->setEditText(QString::fromStdString(parameters));
      times[up].push_back(press("out", window.FileListBox1, &TFTPCon::SpeedButton2Click));
      times[down].push_back(press("dec", window.ListBox2, &TFTPCon::SpeedButton4Click));
      same = same && SameContent(original, driveC / "bench" / "dec" / "big.bin");
    };
    for (int round = 0; round < rounds; ++round) {
      times[kPlainUp].push_back(press("out", window.FileListBox1, &TFTPCon::SpeedButton1Click));
      times[kPlainDown].push_back(press("in", window.ListBox2, &TFTPCon::SpeedButton3Click));
      same = same && SameContent(original, driveC / "bench" / "in" / "big.bin");
      road(typical, kEncUp, kDecDown);
      road(worst, kEncUpWorst, kDecDownWorst);
      times[kCurlUp].push_back(curl("-T '" + original.string() + "' '" + url + "'"));
      times[kCurlDown].push_back(curl("-o '" + curlCopy.string() + "' '" + url + "'"));
    }
    std::printf(
        "%d MiB, Binary mode, no expansion; ratios are the plain transfer's time over "
        "the main road's in the same round\n",
        static_cast<int>(kFileSize >> 20));
    bench::PrintSpread("decrypting_download_ratio", Ratios(times[kPlainDown], times[kDecDown]), "");
    bench::PrintSpread("encrypted_upload_ratio", Ratios(times[kPlainUp], times[kEncUp]), "");
    bench::PrintSpread("decrypting_download_ratio_worst_case_key",
                       Ratios(times[kPlainDown], times[kDecDownWorst]), "");
    bench::PrintSpread("encrypted_upload_ratio_worst_case_key",
                       Ratios(times[kPlainUp], times[kEncUpWorst]), "");
    const char* names[kKinds] = {"plain_upload_MBps",
                                 "plain_download_MBps",
                                 "encrypted_upload_MBps",
                                 "decrypting_download_MBps",
                                 "encrypted_upload_worst_case_key_MBps",
                                 "decrypting_download_worst_case_key_MBps",
                                 "curl_upload_MBps",
                                 "curl_download_MBps"};
    for (int i = 0; i < kKinds; ++i) bench::PrintSpread(names[i], Rates(times[i]), "MB/s");
    std::printf("longest_event_gap_ms: %.1f ms\n", benchUi.longestGapMs);
    std::fflush(stdout);

    // A file with expansion through the encrypted pair: the longest time without a chance to
    // repaint, from the press to its end.
    std::int64_t gapMB = 200;
    if (const char* mb = std::getenv("CORVANE_BENCH_GAP_MB")) gapMB = std::max(1, std::atoi(mb));
    const std::int64_t gapBytes = gapMB * 1000 * 1000;
    fs::remove(original);
    WriteData(original, gapBytes);
    std::filesystem::resize_file(original, static_cast<std::uintmax_t>(gapBytes));
    window.ComboBox4->setEditText(QString::fromStdString(typical));
    window.CheckBox1->setChecked(true);
    double gapMs = 0;
    benchUi.where = [&] {
      return window.Label4->text().toStdString() + " / " + window.Label5->text().toStdString() +
             " / gauge " + std::to_string(window.CGauge1->Progress());
    };
    const double up = press("out", window.FileListBox1, &TFTPCon::SpeedButton2Click);
    gapMs = std::max(gapMs, benchUi.pressGapMs);
    const std::string upWhere = benchUi.gapWhere;
    const double down = press("dec", window.ListBox2, &TFTPCon::SpeedButton4Click);
    gapMs = std::max(gapMs, benchUi.pressGapMs);
    const bool expansionSame = SameContent(original, driveC / "bench" / "dec" / "big.bin");
    std::printf(
        "cipher_event_gap_ms: %.1f ms (%lld MB with expansion: upload %.1f s, download "
        "%.1f s; the longest gaps ended at: %s | %s)\n",
        gapMs, static_cast<long long>(gapMB), up, down, upWhere.c_str(), benchUi.gapWhere.c_str());
    window.NMFTP1.Disconnect();
    if (!same || !expansionSame || curlFailures != 0 || benchUi.boxes != 0) {
      std::fprintf(stderr,
                   "run not valid: copies %s, expansion copy %s, curl failures %d, boxes %d\n",
                   same ? "same" : "DIFFER", expansionSame ? "same" : "DIFFERS", curlFailures,
                   benchUi.boxes);
      code = 1;
    }
    ui::Install(real);
  }
  forms::Application.Shutdown();
  return code;
}
