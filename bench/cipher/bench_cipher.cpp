// Speed of the cipher's file routines on 256 MiB of text-like data (printable lines with
// carriage return and line feed, so that every mode carries all of it), the literal
// reference on a sample of the same data, and `openssl enc -aes-256-ctr` on the same file.
// MB are 10^6 bytes of the plain file. Prints "figure_name: value unit". Files go to /dev/shm
// when it exists (CORVANE_BENCH_DIR overrides); CORVANE_CIPHER_PORTABLE=1 measures the
// portable kernel, CORVANE_CIPHER_KERNEL=portable|avx2|avx512 the kernel named.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "cipher/file_crypt.h"
#include "cipher/stream_cipher.h"
#include "platform/drive/drive.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/text_alphabet.h"
#include "tests/cipher/key_fixture.h"
#include "tests/cipher/reference_cipher.h"

namespace fs = std::filesystem;
using namespace corvane;
using bench::Require;
using bench::Seconds;

namespace {

constexpr std::size_t kDataBytes = std::size_t{256} << 20;
constexpr std::size_t kExpansionSample = std::size_t{16} << 20;
constexpr std::size_t kReferenceSample = std::size_t{1} << 20;
constexpr std::string_view kPlain = "c:\\bench\\plain.txt";
constexpr std::string_view kSample = "c:\\bench\\sample.txt";
constexpr std::string_view kDownload = "c:\\bench\\download.dat";

void Print(const char* name, double value, const char* unit) {
  std::printf("%s: %.1f %s\n", name, value, unit);
  std::fflush(stdout);
}

double MBps(std::size_t bytes, double seconds) {
  return bytes / seconds / 1e6;
}

// Printable lines of 20 to 100 symbols, each ending in carriage return and line feed.
void WriteData(std::string_view path, std::size_t bytes) {
  cipher_test::Generator g(2026);
  drive::File out(path, drive::OpenMode::CreateReplace);
  std::vector<std::uint8_t> chunk;
  chunk.reserve((1 << 20) + 128);
  std::size_t written = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) {
      int line = g.Uniform(20, 100);
      for (int i = 0; i < line; ++i) {
        std::uint64_t r = g.Next();
        chunk.push_back(records::kTextAlphabet[r % 93]);
      }
      chunk.push_back('\r');
      chunk.push_back('\n');
    }
    std::size_t take = std::min(chunk.size(), bytes - written);
    out.Write(std::span<const std::uint8_t>(chunk.data(), take));
    written += take;
  }
}

double EncryptMBps(bool text, std::string_view plain, std::size_t bytes) {
  double s = Seconds([&] {
    Require(cipher_test::LoadSetupOf(text), "setup");
    Require(text ? cipher::EncryptTextFile(plain) : cipher::EncryptBinaryFile(plain), "encryption");
  });
  return MBps(bytes, s);
}

double DecryptMBps(bool text, std::size_t bytes) {
  Require(drive::RenameFile(paths::kCryptDat, kDownload), "rename");
  double s = Seconds([&] {
    Require(cipher_test::LoadSetupOf(text), "setup");
    Require(text ? cipher::DecryptTextFile(kDownload) : cipher::DecryptBinaryFile(kDownload),
            "decryption");
  });
  return MBps(bytes, s);
}

}  // namespace

int main() {
  // CORVANE_CIPHER_PORTABLE=1 measures the portable kernel instead of the fastest; else
  // CORVANE_CIPHER_KERNEL the kernel it names (one the CPU has).
  if (std::getenv("CORVANE_CIPHER_PORTABLE")) {
    cipher::ForceKernel(cipher::Kernel::Portable);
  } else if (const char* name = std::getenv("CORVANE_CIPHER_KERNEL")) {
    const auto kernel = cipher::KernelNamed(name);
    Require(kernel && cipher::KernelAvailable(*kernel), "CORVANE_CIPHER_KERNEL");
    cipher::ForceKernel(kernel);
  }
  const bench::BenchDrive benchDrive;

  const cipher_test::KeySet set = cipher_test::MakeKeySet(99, 1, 1);  // as Create System makes them
  set.Write();
  cipher_test::ChooseFirstRecords(set, "7", false);
  WriteData(kPlain, kDataBytes);
  std::printf("kernel: %s\n", cipher::KernelName(cipher::ChosenKernel()));
  std::printf("files: %s\n", benchDrive.Base().c_str());

  Print("binary_encrypt_MBps", EncryptMBps(false, kPlain, kDataBytes), "MB/s");
  Print("binary_decrypt_MBps", DecryptMBps(false, kDataBytes), "MB/s");
  Print("text_encrypt_MBps", EncryptMBps(true, kPlain, kDataBytes), "MB/s");
  Print("text_decrypt_MBps", DecryptMBps(true, kDataBytes), "MB/s");

  // Expansion: every plain byte followed by its fillers (keys 1 to 10), on a sample.
  WriteData(kSample, kExpansionSample);
  cipher::CipherSettings.UseExpansion = 1;
  Print("binary_encrypt_expansion_MBps", EncryptMBps(false, kSample, kExpansionSample), "MB/s");
  std::printf(
      "expansion_stream_factor: %.2f x\n",
      static_cast<double>(fs::file_size(drive::HostPath(paths::kCryptDat))) / kExpansionSample);
  Print("binary_decrypt_expansion_MBps", DecryptMBps(false, kExpansionSample), "MB/s");
  cipher::CipherSettings.UseExpansion = 0;

  // Peak memory of the process so far: the file routines on every file above.
  const long rssKiB = [] {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
  }();

  // The literal reference, in memory, on the first bytes of the same data.
  {
    std::vector<std::uint8_t> data(kReferenceSample);
    drive::File sample(kPlain, drive::OpenMode::Read);
    Require(sample.ReadAt(0, data) == data.size(), "sample");
    Require(cipher::LoadBinarySetup(cipher::BinaryEngine), "setup");
    auto literal = cipher_test::LiteralFor(set, false, 7);
    std::vector<std::int32_t> table(cipher::ExpansionTable.begin(), cipher::ExpansionTable.end());
    std::vector<std::uint8_t> out;
    double s = Seconds([&] { out = reference::LiteralEncryptFile(literal, false, data, table); });
    Print("reference_binary_encrypt_MBps", MBps(kReferenceSample, s), "MB/s");
  }

  // AES-256 in counter mode on the same file, by the openssl command.
  {
    std::string command = "openssl enc -aes-256-ctr -nosalt -K " + std::string(64, '1') + " -iv " +
                          std::string(32, '2') + " -in '" + drive::HostPath(kPlain).string() +
                          "' -out '" + drive::HostPath("c:\\bench\\aes.out").string() + "'";
    int rc = 0;
    double s = Seconds([&] { rc = std::system(command.c_str()); });
    Require(rc == 0, "openssl");
    Print("openssl_aes256ctr_MBps", MBps(kDataBytes, s), "MB/s");
  }
  Print("peak_rss_MiB", rssKiB / 1024.0, "MiB");
  return 0;
}
