// Speed of the message runs: a text (printable lines with CR LF line ends) encrypted and
// armoured through crypt.txt and the working files, and decrypted back, by the routines the
// message window runs, beside `gpg --symmetric --armor` (AES256, no compression, the
// passphrase given in batch) on the same text, at 16 MiB and 256 MiB, the two alternating
// (who goes first changes every round; CORVANE_BENCH_ROUNDS, 3 by default); with expansion at
// 16 MiB alone; and the editor's activation on a 16 MiB file, offscreen. Each side is timed
// from file to file: the program's setup loaded, crypt.txt read and written; gpg's process
// from start to exit. MB are 10^6 bytes of the plain text. Prints "figure_name: value unit";
// *_to_gpg is gpg's time over the program's in the same round. Files go to /dev/shm when it
// exists (CORVANE_BENCH_DIR overrides). run.sh installs gpg when it is missing.
#include <stdlib.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "app/win_main.h"
#include "bench/common/bench_common.h"
#include "cipher/stream_cipher.h"
#include "editor/forms/edit_form.h"
#include "editor/message_run.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/records/text_alphabet.h"
#include "tests/cipher/key_fixture.h"

namespace fs = std::filesystem;
using namespace corvane;
using bench::Require;
using bench::Seconds;

namespace {

constexpr std::size_t kTextBytes = std::size_t{16} << 20;
constexpr std::string_view kEdited = "c:\\bench\\large.txt";

// Printable lines of 20 to 100 symbols, each ending in CR LF.
std::string MakeText(std::size_t bytes) {
  cipher_test::Generator g(2027);
  std::string text;
  text.reserve(bytes + 128);
  while (text.size() < bytes) {
    const int line = g.Uniform(20, 100);
    for (int i = 0; i < line; ++i) text += static_cast<char>(records::kTextAlphabet[g.Next() % 93]);
    text += "\r\n";
  }
  text.resize(bytes);
  return text;
}

// Seconds of one run over crypt.txt.
double RunSeconds(const editor::MessageBoxes& boxes, bool encrypt) {
  auto table = std::make_unique<cipher::ExpansionCounts>();
  std::vector<cipher::RejectedCharacter> dropped;
  return Seconds([&] {
    Require(editor::LoadMessageSetup(boxes, 1, editor::MessageEngine, *table), "setup");
    const auto result = encrypt ? editor::EncryptMessage(editor::MessageEngine, *table, dropped)
                                : editor::DecryptMessage(editor::MessageEngine, *table);
    Require(result == editor::RunResult::Done, encrypt ? "encryption" : "decryption");
  });
}

// gpg with a home folder of its own in the bench folder; its agent is ended with the object.
class Gpg {
 public:
  explicit Gpg(const fs::path& folder) : home_(folder / "gnupg") {
    fs::create_directories(home_);
    fs::permissions(home_, fs::perms::owner_all);
  }
  ~Gpg() { std::system(("gpgconf --homedir '" + home_.string() + "' --kill gpg-agent").c_str()); }
  double Encrypt(const fs::path& plain, const fs::path& armoured) const {
    return Run("--symmetric --armor --cipher-algo AES256 --compress-algo none -o '" +
               armoured.string() + "' '" + plain.string() + "'");
  }
  double Decrypt(const fs::path& armoured, const fs::path& plain) const {
    return Run("--decrypt -o '" + plain.string() + "' '" + armoured.string() + "'");
  }

 private:
  double Run(const std::string& what) const {
    const std::string command = "gpg --homedir '" + home_.string() +
                                "' --batch --yes --quiet --no-symkey-cache --passphrase "
                                "bench-passphrase --pinentry-mode loopback " +
                                what;
    int rc = 0;
    const double s = Seconds([&] { rc = std::system(command.c_str()); });
    Require(rc == 0, "gpg");
    return s;
  }
  fs::path home_;
};

// Both sides on the same text, in both directions, round by round, who goes first alternating.
void CompareWithGpg(const std::string& text, const std::string& size, const Gpg& gpg,
                    const editor::MessageBoxes& boxes, int rounds) {
  const fs::path plain = drive::HostPath("c:\\bench\\gpg.txt");
  const fs::path armoured = drive::HostPath("c:\\bench\\gpg.asc");
  const fs::path back = drive::HostPath("c:\\bench\\gpg.back");
  Require(drive::WriteWholeFile("c:\\bench\\gpg.txt", text), "gpg's text");
  std::vector<double> ours[2], theirs[2];  // [0] encryption, [1] decryption
  auto program = [&] {
    Require(drive::WriteWholeFile(drive::kCryptTxt, text), "crypt.txt");
    ours[0].push_back(RunSeconds(boxes, true));
    ours[1].push_back(RunSeconds(boxes, false));
    auto decrypted = drive::ReadWholeFile(drive::kCryptTxt);
    Require(decrypted && std::string(decrypted->begin(), decrypted->end()).starts_with(text),
            "round trip");
  };
  auto peer = [&] {
    theirs[0].push_back(gpg.Encrypt(plain, armoured));
    theirs[1].push_back(gpg.Decrypt(armoured, back));
    Require(fs::file_size(back) == text.size(), "gpg's round trip");
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      program();
      peer();
    } else {
      peer();
      program();
    }
  }
  const char* directions[2] = {"encrypt", "decrypt"};
  for (int d = 0; d < 2; ++d) {
    std::vector<double> ourRate, theirRate;
    for (double s : ours[d]) ourRate.push_back(text.size() / s / 1e6);
    for (double s : theirs[d]) theirRate.push_back(text.size() / s / 1e6);
    const std::string tail = "_" + size + "_MBps";
    bench::PrintSpread(std::string("message_") + directions[d] + tail, ourRate, "MB/s");
    bench::PrintSpread(std::string("gpg_") + directions[d] + tail, theirRate, "MB/s");
    bench::PrintSpread(std::string("message_") + directions[d] + "_" + size + "_to_gpg",
                       bench::Ratios(theirs[d], ours[d]), "x");
  }
  fs::remove(plain);
  fs::remove(armoured);
  fs::remove(back);
}

// The modal loop's first round: the events the activation left (the drawing of the window)
// handled, the moment noted, the form closed.
struct FirstDrawing : forms::ModalDriver {
  void Run(forms::TForm& form) override {
    QApplication::processEvents();
    at = std::chrono::steady_clock::now();
    ran = true;
    form.Close();
  }
  void LeftOpen(forms::TForm&) override {}
  std::chrono::steady_clock::time_point at;
  bool ran = false;
};

}  // namespace

int main(int argc, char** argv) {
  ::setenv("QT_QPA_PLATFORM", "offscreen", 0);
  const bench::BenchDrive benchDrive;
  const cipher_test::KeySet set = cipher_test::MakeKeySet(99, 1, 1);
  set.Write();
  std::printf("kernel: %s\n", cipher::KernelName(cipher::ChosenKernel()));
  std::printf("files: %s\n", benchDrive.Base().c_str());

  const int rounds = bench::Rounds(3);
  std::printf("rounds: %d\n", rounds);
  const Gpg gpg(benchDrive.Root() / "bench");
  const editor::MessageBoxes plainBoxes{set.name, "1", "1", "07", "No"};
  const std::string text = MakeText(kTextBytes);
  CompareWithGpg(MakeText(std::size_t{256} << 20), "256MiB", gpg, plainBoxes, rounds);
  CompareWithGpg(text, "16MiB", gpg, plainBoxes, rounds);
  // The figures of earlier runs: one run each way at 16 MiB, with and without expansion.
  for (const char* expansion : {"No", "Yes"}) {
    const editor::MessageBoxes boxes{set.name, "1", "1", "07", expansion};
    const std::string suffix = std::string(expansion) == "Yes" ? "_expansion" : "";
    Require(drive::WriteWholeFile(drive::kCryptTxt, text), "crypt.txt");
    const double encrypt = kTextBytes / RunSeconds(boxes, true) / 1e6;
    std::printf("message_encrypt%s_MBps: %.1f MB/s\n", suffix.c_str(), encrypt);
    std::printf("armoured%s_factor: %.2f x\n", suffix.c_str(),
                static_cast<double>(fs::file_size(drive::HostPath(drive::kCryptTxt))) / kTextBytes);
    const double decrypt = kTextBytes / RunSeconds(boxes, false) / 1e6;
    std::printf("message_decrypt%s_MBps: %.1f MB/s\n", suffix.c_str(), decrypt);
    auto back = drive::ReadWholeFile(drive::kCryptTxt);
    Require(back && std::string(back->begin(), back->end()).starts_with(text), "round trip");
    std::fflush(stdout);
  }

  // The editor's activation as the FTP window opens it: edit.dat written, the form shown
  // modally, the file loaded whole and the window drawn once its loop runs.
  Require(drive::WriteWholeFile(kEdited, text), "edited file");
  Require(drive::WriteWholeFile(drive::kEditDat, kEdited), "edit.dat");
  forms::Application.Initialize(argc, argv);
  app::CreateAllForms();
  FirstDrawing drawn;
  forms::Application.SetModalDriver(&drawn);
  const auto start = std::chrono::steady_clock::now();
  editor_forms::EditFile->ShowModal();
  Require(drawn.ran, "editor window");
  Require(static_cast<std::size_t>(
              editor_forms::EditFile->RichEdit1->document()->characterCount()) >= kTextBytes / 2,
          "editor load");
  std::printf("editor_load_16MiB_s: %.2f s\n",
              std::chrono::duration<double>(drawn.at - start).count());
  forms::Application.SetModalDriver(nullptr);
  forms::Application.Shutdown();
  return 0;
}
