// One file through the FTP window's four transfer buttons over loopback, against a real
// server: plain upload and download, encrypted upload and decrypting download (Binary mode,
// no expansion), and curl moving the same file to and from the same server, in the same
// rounds. Every transfer is timed from connect: the program's connect, login and change into
// the folder and its button press; curl's own time_total, which also starts at connecting.
// In each round the uploads, then the downloads, run one after the other, in the opposite
// order in the next round; an upload replaces no file (the remote one is deleted before it,
// untimed) and a download lands where no file is.
//
// The road's ratios are the plain transfer's time over the encrypted one's; the ratios to
// curl are curl's time over the program's; both within the round. On a disk (the drive not in
// memory) it also reports the bytes the process wrote to the disk during its transfers, over
// the plain file's size, and then sends a file with expansion through the encrypted pair:
// the bytes written by its decrypting download, and the longest the window went without its
// events while the cipher ran. In memory it adds a key whose wheels all move at every step.
//
// Usage: bench_transfer HOST PORT FOLDER (an anonymous server that may store into FOLDER, its
// files where the drive's are; run.sh starts one). The drive goes to CORVANE_BENCH_DIR;
// CORVANE_BENCH_MIB (1024) is the file's size, CORVANE_BENCH_ROUNDS (7) the rounds,
// CORVANE_BENCH_GAP_MB (200) the expansion file's size. Figures of a run in memory end in _shm.
#include <stdlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "bench/transfer/bench_ui.h"
#include "ftp/forms/ftp_form.h"
#include "ftp/site_setup.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/records/key_records.h"
#include "system/records/record_file.h"
#include "tests/ftp/key_set_fixture.h"

namespace fs = std::filesystem;
using namespace corvane;
using bench::Require;
using bench::Seconds;

namespace {

void WriteData(const fs::path& path, std::int64_t size) {
  std::ofstream out(path, std::ios::binary);
  std::vector<std::uint64_t> block(1 << 17);
  std::uint64_t x = 0x9E3779B97F4A7C15ull;
  for (std::int64_t written = 0; written < size;) {
    for (auto& v : block) {
      x ^= x << 13;
      x ^= x >> 7;
      x ^= x << 17;
      v = x;
    }
    const auto take = std::min<std::int64_t>(size - written, block.size() * 8);
    out.write(reinterpret_cast<const char*>(block.data()), static_cast<std::streamsize>(take));
    written += take;
  }
  Require(out.good(), "writing the file");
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

// A binary parameter record like the first but with every trigger 1: every wheel moves at
// every step, the cipher's worst case. Returns its record number.
std::string AddEveryWheelMovesRecord() {
  constexpr std::string_view kFile = drive::kK3Bin;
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

void SelectOnly(forms::TNameList* list, const std::string& name) {
  list->clearSelection();
  list->SetSelected(list->FindText(name), true);
}

void SelectOnly(forms::TListBox* list, const std::string& name) {
  list->clearSelection();
  for (int i = 0; i < list->count(); ++i)
    if (list->Text(i) == name) list->item(i)->setSelected(true);
}

std::int64_t EnvNumber(const char* name, std::int64_t fallback) {
  const char* value = std::getenv(name);
  return value && *value ? std::max<std::int64_t>(1, std::atoll(value)) : fallback;
}

// One kind of transfer: the program's through a button, or curl's.
struct Transfer {
  Transfer(const char* figure, bool upload, const char* file, const char* folder,
           void (ftp_forms::TFTPCon::*button)() = nullptr, const std::string* record = nullptr)
      : figure(figure),
        upload(upload),
        file(file),
        folder(folder),
        button(button),
        record(record) {}
  const char* figure;
  bool upload;
  const char* file;                      // local and remote name (curl's: the program's plain file)
  const char* folder;                    // local folder under c:\bench
  void (ftp_forms::TFTPCon::*button)();  // none for curl
  const std::string* record;             // the binary parameter record of an encrypted one
  std::vector<double> seconds;
  std::vector<double> diskBytes;  // over the plain size
};

class Bench {
 public:
  Bench(const std::string& host, int port, const std::string& folder, const fs::path& driveC,
        bench::BenchUi& ui)
      : host_(host), port_(port), folder_(folder), bench_(driveC / "bench"), ui_(&ui) {}

  int Run(std::int64_t size, int rounds);

 private:
  bool Prepare(std::int64_t size);
  void Connect() {
    window_.NMFTP1.Connect();
    window_.NMFTP1.ChangeDir(folder_);
  }
  // Untimed: the remote file gone, the connection closed.
  void DeleteRemote(const std::string& name) {
    forms::RunGuarded([&] {
      Connect();
      try {
        window_.NMFTP1.Delete(name);
      } catch (const ftpclient::FtpError&) {
        // not there yet
      }
      window_.NMFTP1.Disconnect();
    });
  }
  double Press(Transfer& t);
  double Curl(const Transfer& t);
  void Time(Transfer& t, std::int64_t size);
  void Expansion();
  std::string Url(const std::string& name) const {
    return "ftp://" + host_ + ":" + std::to_string(port_) + "/" + folder_ + "/" + name;
  }
  void Print(const std::string& figure, const std::vector<double>& values, const char* unit) {
    bench::PrintSpread(figure + suffix_, values, unit);
  }

  const std::string host_;
  const int port_;
  const std::string folder_;
  const fs::path bench_;
  std::string suffix_;
  bool onDisk_ = false;
  bench::BenchUi* ui_;
  ftp_forms::TFTPCon window_;
  fs::path original_;
  std::vector<double> connectSeconds_;
  bool same_ = true;
  int curlFailures_ = 0;
  std::int64_t gapMB_ = 200;
  const std::string typical_ = "1";
  std::string worst_;
};

double Bench::Press(Transfer& t) {
  window_.NMFTP1.Disconnect();
  window_.DirectoryListBox1->SetDirectory(std::string("c:\\bench\\") + t.folder);
  if (t.upload)
    SelectOnly(window_.FileListBox1, t.file);
  else
    SelectOnly(window_.ListBox2, t.file);
  if (t.record) window_.ComboBox4->setEditText(QString::fromStdString(*t.record));
  ui_->StartPress();
  double connect = 0;
  const double seconds = Seconds([&] {
    forms::RunGuarded([&] {
      connect = Seconds([&] { Connect(); });
      (window_.*t.button)();
    });
  });
  ui_->EndPress();
  connectSeconds_.push_back(connect);
  return seconds;
}

double Bench::Curl(const Transfer& t) {
  const std::string local = (bench_ / t.folder / "plain.bin").string();
  const std::string command = "curl -s -S -w '%{time_total}' " +
                              (t.upload ? "-T '" + local + "' '" + Url("plain.bin") + "'"
                                        : "-o '" + local + "' '" + Url("plain.bin") + "'");
  FILE* pipe = ::popen(command.c_str(), "r");
  Require(pipe != nullptr, "curl");
  double seconds = 0;
  if (std::fscanf(pipe, "%lf", &seconds) != 1) ++curlFailures_;
  if (::pclose(pipe) != 0) ++curlFailures_;
  return seconds;
}

void Bench::Time(Transfer& t, std::int64_t size) {
  const fs::path landed = bench_ / t.folder / t.file;
  if (t.upload)
    DeleteRemote(t.file);
  else
    fs::remove(landed);
  const std::int64_t before = bench::DiskBytesWritten();
  t.seconds.push_back(t.button ? Press(t) : Curl(t));
  t.diskBytes.push_back(static_cast<double>(bench::DiskBytesWritten() - before) / size);
  if (!t.upload) {
    same_ = same_ && SameContent(original_, landed);
    fs::remove(landed);
  }
}

void Bench::Expansion() {
  const std::int64_t bytes = gapMB_ * 1000 * 1000;
  const fs::path file = bench_ / "out" / "gap.bin";
  WriteData(file, bytes);
  window_.CheckBox1->setChecked(true);
  ui_->where = [&] {
    return window_.Label4->text().toStdString() + " / " + window_.Label5->text().toStdString() +
           " / gauge " + std::to_string(window_.CGauge1->Progress());
  };
  Transfer up{"", true, "gap.bin", "out", &ftp_forms::TFTPCon::SpeedButton2Click, &typical_};
  Transfer down{"", false, "gap.bin", "dec", &ftp_forms::TFTPCon::SpeedButton4Click, &typical_};
  fs::path saved = original_;
  original_ = file;
  Time(up, bytes);
  const double upGap = ui_->pressGapMs;
  const std::string upWhere = ui_->gapWhere;
  Time(down, bytes);
  const double factor = static_cast<double>(window_.NMFTP1.GetBytesRcvd()) / bytes;
  original_ = saved;
  window_.CheckBox1->setChecked(false);
  ui_->where = nullptr;
  fs::remove(file);
  std::printf(
      "%lld MB with expansion (stream %.2f x the plain file): upload %.1f s, download "
      "%.1f s\n",
      static_cast<long long>(gapMB_), factor, up.seconds[0], down.seconds[0]);
  std::printf("expansion_decrypting_download_disk_bytes_per_plain_byte: %.2f bytes/byte\n",
              down.diskBytes[0]);
  std::printf("cipher_event_gap_ms: %.1f ms (the longest gaps ended at: %s | %s)\n",
              std::max(upGap, ui_->pressGapMs), upWhere.c_str(), ui_->gapWhere.c_str());
  std::fflush(stdout);
}

bool Bench::Prepare(std::int64_t size) {
  onDisk_ = !bench::InMemory(bench_);
  suffix_ = onDisk_ ? "" : "_shm";
  gapMB_ = EnvNumber("CORVANE_BENCH_GAP_MB", 200);
  ftp::SiteSetupRecord site;
  site.SetupName = "Bench";
  site.Host = host_;
  site.UserId = "anonymous";
  site.Password = "anonymous";
  if (!test::MakeKeySet() || ftp::SaveSiteSetup(site) != ftp::SiteSave::Added) return false;
  for (const char* sub : {"out", "in", "dec", "curl"}) fs::create_directories(bench_ / sub);
  original_ = bench_ / "out" / "plain.bin";
  WriteData(original_, size);
  // The encrypted uploads send the very same file under names of their own.
  fs::create_hard_link(original_, bench_ / "out" / "enc.bin");
  fs::create_hard_link(original_, bench_ / "out" / "worst.bin");
  worst_ = AddEveryWheelMovesRecord();
  window_.FormActivate();  // key components: the first of each, Binary, no expansion
  window_.CheckBox1->setChecked(false);
  window_.ComboBox6->setEditText("Binary");
  // The window's site click always dials port 21; the benchmark's server listens elsewhere,
  // so the component is connected as the click would connect it.
  bool ready = false;
  window_.NMFTP1.Host = host_;
  window_.NMFTP1.Port = port_;
  window_.NMFTP1.UserID = site.UserId;
  window_.NMFTP1.Password = site.Password;
  forms::RunGuarded([&] {
    Connect();
    ready = true;
  });
  return ready && !worst_.empty();
}

int Bench::Run(std::int64_t size, int rounds) {
  if (!Prepare(size)) {
    std::fprintf(stderr, "cannot prepare the key set, the site and the connection\n");
    return 1;
  }
  using T = ftp_forms::TFTPCon;
  std::vector<Transfer> ups = {
      {"plain_upload", true, "plain.bin", "out", &T::SpeedButton1Click},
      {"encrypted_upload", true, "enc.bin", "out", &T::SpeedButton2Click, &typical_},
      {"encrypted_upload_worst_case_key", true, "worst.bin", "out", &T::SpeedButton2Click, &worst_},
      {"curl_upload", true, "plain.bin", "out"}};
  std::vector<Transfer> downs = {
      {"plain_download", false, "plain.bin", "in", &T::SpeedButton3Click},
      {"decrypting_download", false, "enc.bin", "dec", &T::SpeedButton4Click, &typical_},
      {"decrypting_download_worst_case_key", false, "worst.bin", "dec", &T::SpeedButton4Click,
       &worst_},
      {"curl_download", false, "plain.bin", "curl"}};
  // The worst case is the cipher's, whatever the disk: it is measured in memory only.
  if (onDisk_) {
    ups.erase(ups.begin() + 2);
    downs.erase(downs.begin() + 2);
  }
  for (int round = 0; round < rounds; ++round) {
    for (auto* group : {&ups, &downs}) {
      // Who goes first alternates: the next round runs the group backwards.
      std::vector<Transfer*> order;
      for (Transfer& t : *group) order.push_back(&t);
      if (round % 2) std::reverse(order.begin(), order.end());
      for (Transfer* t : order) Time(*t, size);
    }
  }

  std::printf("files: %s (%s); %lld MiB, %d rounds, Binary mode, no expansion\n", bench_.c_str(),
              onDisk_ ? "on a disk" : "in memory", static_cast<long long>(size >> 20), rounds);
  std::printf(
      "times from connect: the program's connect, login, change into the folder and button "
      "press; curl's time_total\n"
      "*_ratio: the plain transfer's time over the encrypted one's; *_to_curl: curl's time over "
      "the program's; both in the same round\n");
  // decrypting_download_ratio, decrypting_download_ratio_worst_case_key, ...
  auto ratioName = [](std::string figure) {
    const auto at = figure.find("_worst_case_key");
    return figure.insert(at == std::string::npos ? figure.size() : at, "_ratio");
  };
  for (std::size_t i = 1; i + 1 < ups.size(); ++i) {
    Print(ratioName(downs[i].figure), bench::Ratios(downs[0].seconds, downs[i].seconds), "");
    Print(ratioName(ups[i].figure), bench::Ratios(ups[0].seconds, ups[i].seconds), "");
  }
  for (auto* group : {&ups, &downs})
    for (std::size_t i = 0; i + 1 < group->size(); ++i)
      Print(std::string((*group)[i].figure) + "_to_curl",
            bench::Ratios(group->back().seconds, (*group)[i].seconds), "");
  for (auto* group : {&ups, &downs})
    for (const Transfer& t : *group) {
      std::vector<double> rates;
      for (double s : t.seconds) rates.push_back(static_cast<double>(size) / 1e6 / s);
      Print(std::string(t.figure) + "_MBps", rates, "MB/s");
    }
  std::vector<double> connectMs;
  for (double s : connectSeconds_) connectMs.push_back(s * 1000);
  Print("program_connect_ms", connectMs, "ms");
  if (onDisk_) {
    Print("decrypting_download_disk_bytes_per_plain_byte", downs[1].diskBytes, "bytes/byte");
    Print("plain_download_disk_bytes_per_plain_byte", downs[0].diskBytes, "bytes/byte");
    Print("encrypted_upload_disk_bytes_per_plain_byte", ups[1].diskBytes, "bytes/byte");
  }
  std::printf("longest_event_gap_ms%s: %.1f ms\n", suffix_.c_str(), ui_->longestGapMs);
  std::fflush(stdout);
  if (onDisk_) Expansion();
  window_.NMFTP1.Disconnect();
  if (!same_ || curlFailures_ != 0 || ui_->boxes != 0) {
    std::fprintf(stderr, "run not valid: copies %s, curl failures %d, boxes %d\n",
                 same_ ? "same" : "DIFFER", curlFailures_, ui_->boxes);
    return 1;
  }
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr, "usage: %s HOST PORT FOLDER\n", argv[0]);
    return 2;
  }
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bench::BenchDrive benchDrive;
  const std::int64_t size = EnvNumber("CORVANE_BENCH_MIB", 1024) << 20;
  const int rounds = bench::Rounds(7);
  int code = 0;
  {
    forms::Application.Initialize(argc, argv);
    bench::BenchUi benchUi(core::Installed());
    core::UserInterface* real = core::Install(&benchUi);
    {
      Bench bench(argv[1], std::atoi(argv[2]), argv[3], benchDrive.Root(), benchUi);
      code = bench.Run(size, rounds);
    }
    core::Install(real);
  }
  forms::Application.Shutdown();
  return code;
}
