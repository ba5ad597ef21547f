// Speed of the message runs: a 16 MiB text (printable lines with CR LF line ends) encrypted and
// armoured through crypt.txt and the working files, and decrypted back, by the routines the
// message window runs; and the editor's activation on a 16 MiB file, offscreen. MB are 10^6
// bytes of the plain text. Prints "figure_name: value unit". Files go to /dev/shm when it
// exists (CORVANE_BENCH_DIR overrides).
#include <stdlib.h>

#include <QApplication>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>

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

double RunMBps(const message::MessageBoxes& boxes, bool encrypt) {
  auto table = std::make_unique<cipher::ExpansionCounts>();
  std::vector<cipher::RejectedCharacter> dropped;
  const double s = Seconds([&] {
    Require(message::LoadMessageSetup(boxes, 1, message::MessageEngine, *table), "setup");
    const auto result = encrypt ? message::EncryptMessage(message::MessageEngine, *table, dropped)
                                : message::DecryptMessage(message::MessageEngine, *table);
    Require(result == message::RunResult::Done, encrypt ? "encryption" : "decryption");
  });
  return kTextBytes / s / 1e6;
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

  const std::string text = MakeText(kTextBytes);
  for (const char* expansion : {"No", "Yes"}) {
    const message::MessageBoxes boxes{set.name, "1", "1", "07", expansion};
    const std::string suffix = std::string(expansion) == "Yes" ? "_expansion" : "";
    Require(drive::WriteWholeFile(paths::kCryptTxt, text), "crypt.txt");
    const double encrypt = RunMBps(boxes, true);
    std::printf("message_encrypt%s_MBps: %.1f MB/s\n", suffix.c_str(), encrypt);
    std::printf("armoured%s_factor: %.2f x\n", suffix.c_str(),
                static_cast<double>(fs::file_size(drive::HostPath(paths::kCryptTxt))) / kTextBytes);
    const double decrypt = RunMBps(boxes, false);
    std::printf("message_decrypt%s_MBps: %.1f MB/s\n", suffix.c_str(), decrypt);
    auto back = drive::ReadWholeFile(paths::kCryptTxt);
    Require(back && std::string(back->begin(), back->end()).starts_with(text), "round trip");
    std::fflush(stdout);
  }

  // The editor's activation as the FTP window opens it: edit.dat written, the form shown
  // modally, the file loaded whole and the window drawn once its loop runs.
  Require(drive::WriteWholeFile(kEdited, text), "edited file");
  Require(drive::WriteWholeFile(paths::kEditDat, kEdited), "edit.dat");
  forms::Application.Initialize(argc, argv);
  CreateAllForms();
  FirstDrawing drawn;
  forms::Application.SetModalDriver(&drawn);
  const auto start = std::chrono::steady_clock::now();
  EditFile->ShowModal();
  Require(drawn.ran, "editor window");
  Require(
      static_cast<std::size_t>(EditFile->RichEdit1->document()->characterCount()) >= kTextBytes / 2,
      "editor load");
  std::printf("editor_load_16MiB_s: %.2f s\n",
              std::chrono::duration<double>(drawn.at - start).count());
  forms::Application.SetModalDriver(nullptr);
  forms::Application.Shutdown();
  return 0;
}
