// Speed of the cipher's file routines on 256 MiB of text-like data (printable lines with
// carriage return and line feed, so that every mode carries all of it), with every kernel the
// CPU has, each on the run's threads (one per core, the default) and on one thread alone,
// `openssl enc -aes-256-ctr` on the same file in the same rounds, Text mode on ordinary
// printable text beside the alphabet alone, expansion on a sample, and the literal reference
// on a smaller sample. MB are 10^6 bytes of the plain file.
// Each speed is measured in every round (CORVANE_BENCH_ROUNDS, default 3), the kernels' runs
// interleaved with openssl's, and printed as its median with the rounds' minimum and maximum
// ("figure: median unit", "figure_min: ...", "figure_max: ..."); a ratio to openssl is taken
// within each round. Files go to /dev/shm when it exists (CORVANE_BENCH_DIR overrides);
// CORVANE_CIPHER_KERNEL=portable|avx2|avx512 measures the kernel named alone;
// CORVANE_BENCH_EXPANSION_ONLY=1 measures expansion alone (no openssl, no 256 MiB file);
// CORVANE_CIPHER_THREADS=N runs the cipher on N threads instead of the default.
#include <stdlib.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "cipher/file_crypt.h"
#include "cipher/stream_cipher.h"
#include "cipher/stream_cipher_crew.h"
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
constexpr std::string_view kOrdinary = "c:\\bench\\ordinary.txt";
constexpr std::string_view kDownload = "c:\\bench\\download.dat";

void Print(const std::string& name, double value, const char* unit) {
  std::printf("%s: %.2f %s\n", name.c_str(), value, unit);
  std::fflush(stdout);
}

double MBps(std::size_t bytes, double seconds) {
  return bytes / seconds / 1e6;
}

// Printable lines of 20 to 100 symbols of the text alphabet, each ending in carriage return
// and line feed.
void AlphabetLine(cipher_test::Generator& g, std::vector<std::uint8_t>& out) {
  const int line = g.Uniform(20, 100);
  for (int i = 0; i < line; ++i) out.push_back(records::kTextAlphabet[g.Next() % 93]);
  out.push_back('\r');
  out.push_back('\n');
}

// A line of ordinary English-like prose of about 72 characters, ending in carriage return and
// line feed: sentences of common words with capitals, commas, the odd number, and now and
// then a name in backquotes that holds an underscore, as technical prose writes them (about
// one byte in 250 is an underscore and one in 125 a backquote, which Text mode drops).
void ProseLine(cipher_test::Generator& g, std::vector<std::uint8_t>& out) {
  static constexpr const char* kWords[] = {
      "the",      "of",    "and",    "to",    "a",      "in",    "is",     "it",      "that",
      "for",      "was",   "on",     "are",   "with",   "as",    "be",     "this",    "have",
      "from",     "or",    "one",    "had",   "by",     "but",   "not",    "what",    "all",
      "were",     "when",  "we",     "there", "can",    "file",  "server", "each",    "which",
      "their",    "time",  "will",   "about", "if",     "up",    "out",    "many",    "then",
      "them",     "these", "so",     "some",  "would",  "other", "into",   "more",    "write",
      "like",     "him",   "see",    "two",   "has",    "look",  "could",  "people",  "number",
      "way",      "first", "water",  "been",  "called", "who",   "long",   "down",    "day",
      "did",      "get",   "come",   "made",  "may",    "part",  "over",   "new",     "sound",
      "take",     "only",  "little", "work",  "know",   "place", "year",   "live",    "back",
      "give",     "most",  "very",   "after", "thing",  "our",   "just",   "name",    "good",
      "sentence", "man",   "think",  "say",   "great",  "where", "help",   "through", "much"};
  static constexpr const char* kNames[] = {"file_name", "user_id",       "max_size", "crypt_dat",
                                           "key_set",   "last_modified", "read_only"};
  // A sentence that ended the line before goes on with a capital.
  bool sentenceStart = out.size() < 3 || out[out.size() - 3] == '.';
  std::string line;
  while (line.size() < 72) {
    std::string word;
    const std::uint64_t r = g.Next();
    if (r % 48 == 0) {
      word = std::string("`") + kNames[(r >> 8) % std::size(kNames)] + "`";
    } else if (r % 41 == 0) {
      word = std::to_string((r >> 8) % 2000);
    } else {
      word = kWords[(r >> 8) % std::size(kWords)];
      if (sentenceStart) word[0] = static_cast<char>(std::toupper(word[0]));
    }
    sentenceStart = false;
    if (!line.empty()) line += ' ';
    line += word;
    if ((r >> 32) % 11 == 0) {
      line += '.';
      sentenceStart = true;
    } else if ((r >> 32) % 9 == 0) {
      line += ',';
    }
  }
  out.insert(out.end(), line.begin(), line.end());
  out.push_back('\r');
  out.push_back('\n');
}

// Writes the file; returns how many times each byte value occurs in it.
std::array<std::size_t, 256> WriteData(std::string_view path, std::size_t bytes,
                                       void (*line)(cipher_test::Generator&,
                                                    std::vector<std::uint8_t>&) = AlphabetLine) {
  cipher_test::Generator g(2026);
  drive::File out(path, drive::OpenMode::CreateReplace);
  std::vector<std::uint8_t> chunk;
  chunk.reserve((1 << 20) + 128);
  std::array<std::size_t, 256> counts{};
  std::size_t written = 0;
  while (written < bytes) {
    chunk.clear();
    while (chunk.size() < (1u << 20)) line(g, chunk);
    std::size_t take = std::min(chunk.size(), bytes - written);
    out.Write(std::span<const std::uint8_t>(chunk.data(), take));
    for (std::size_t i = 0; i < take; ++i) ++counts[chunk[i]];
    written += take;
  }
  return counts;
}

double EncryptMBps(bool text, std::string_view plain, std::size_t bytes) {
  double s = Seconds([&] {
    Require(cipher_test::LoadSetupOf(text), "setup");
    Require(cipher::Tell(text ? cipher::EncryptTextFile(plain) : cipher::EncryptBinaryFile(plain)),
            "encryption");
  });
  return MBps(bytes, s);
}

double DecryptMBps(bool text, std::size_t bytes) {
  Require(drive::RenameFile(drive::kCryptDat, kDownload), "rename");
  double s = Seconds([&] {
    Require(cipher_test::LoadSetupOf(text), "setup");
    Require(cipher::Tell(text ? cipher::DecryptTextFile(kDownload)
                              : cipher::DecryptBinaryFile(kDownload)),
            "decryption");
  });
  return MBps(bytes, s);
}

double OpensslMBps() {
  const std::string command = "openssl enc -aes-256-ctr -nosalt -K " + std::string(64, '1') +
                              " -iv " + std::string(32, '2') + " -in '" +
                              drive::HostPath(kPlain).string() + "' -out '" +
                              drive::HostPath("c:\\bench\\aes.out").string() + "'";
  int rc = 0;
  double s = Seconds([&] { rc = std::system(command.c_str()); });
  Require(rc == 0, "openssl");
  return MBps(kDataBytes, s);
}

// Every round's value of each figure, printed in the order first measured.
class Figures {
 public:
  void Add(const std::string& name, double value, const char* unit) {
    if (!values_.contains(name)) order_.push_back({name, unit});
    values_[name].push_back(value);
  }
  void PrintAll() {
    for (const auto& [name, unit] : order_) {
      auto v = values_[name];
      std::sort(v.begin(), v.end());
      Print(name, v[v.size() / 2], unit);
      Print(name + "_min", v.front(), unit);
      Print(name + "_max", v.back(), unit);
    }
  }

 private:
  std::vector<std::pair<std::string, const char*>> order_;
  std::map<std::string, std::vector<double>> values_;
};

}  // namespace

int main() {
  std::vector<cipher::Kernel> kernels;
  if (const char* name = std::getenv("CORVANE_CIPHER_KERNEL"); name && *name) {
    const auto kernel = cipher::KernelNamed(name);
    Require(kernel && cipher::KernelAvailable(*kernel), "CORVANE_CIPHER_KERNEL");
    kernels.push_back(*kernel);
  } else {
    for (cipher::Kernel k :
         {cipher::Kernel::Avx512, cipher::Kernel::Avx2, cipher::Kernel::Portable})
      if (cipher::KernelAvailable(k)) kernels.push_back(k);
  }
  std::optional<unsigned> threads;  // the default: one per core
  if (const char* n = std::getenv("CORVANE_CIPHER_THREADS"); n && *n)
    threads = static_cast<unsigned>(std::max(1, std::atoi(n)));
  cipher::ForceCipherThreads(threads);
  const int rounds = bench::Rounds(3);
  const char* only = std::getenv("CORVANE_BENCH_EXPANSION_ONLY");
  const bool expansionOnly = only && *only && std::string(only) != "0";
  const bench::BenchDrive benchDrive;
  // Text mode's report of the characters it dropped from the ordinary text goes to stderr.
  bench::ConsoleUi console;
  core::UserInterface* const previousUi = core::Install(&console);

  const cipher_test::KeySet set = cipher_test::MakeKeySet(99, 1, 1);  // as Create System makes them
  set.Write();
  cipher_test::ChooseFirstRecords(set, "7", false);
  WriteData(kPlain, expansionOnly ? kReferenceSample : kDataBytes);
  WriteData(kSample, kExpansionSample);
  const auto ordinary =
      expansionOnly ? std::array<std::size_t, 256>{} : WriteData(kOrdinary, kDataBytes, ProseLine);
  std::printf("kernels:");
  for (cipher::Kernel k : kernels) std::printf(" %s", cipher::KernelName(k));
  std::printf(" (each on %u threads, the default, and on one thread: *_1thread_*)\n",
              cipher::CipherThreads());
  std::printf("files: %s\nrounds: %d\n", benchDrive.Base().c_str(), rounds);
  if (!expansionOnly)
    std::printf("ordinary text (*_text_ordinary_*): %.2f%% underscores, %.2f%% backquotes\n",
                100.0 * ordinary['_'] / kDataBytes, 100.0 * ordinary['`'] / kDataBytes);
  // One thread alone, unless the threads forced are one already.
  std::vector<std::optional<unsigned>> threadCounts = {threads};
  if (cipher::CipherThreads() != 1) threadCounts.push_back(1u);

  Figures figures;
  double streamFactor = 0;
  for (int round = 0; round < rounds; ++round) {
    const double aes = expansionOnly ? 0 : OpensslMBps();
    if (!expansionOnly) figures.Add("openssl_aes256ctr_MBps", aes, "MB/s");
    for (cipher::Kernel kernel : kernels) {
      cipher::ForceKernel(kernel);
      const std::string k = cipher::KernelName(kernel);
      for (const std::optional<unsigned> count : threadCounts) {
        if (expansionOnly) break;
        cipher::ForceCipherThreads(count);
        const bool one = count != threads;
        const std::string tag = k + (one ? "_1thread_" : "_");
        for (bool text : {false, true}) {
          const std::string mode = text ? "text" : "binary";
          const double enc = EncryptMBps(text, kPlain, kDataBytes);
          const double dec = DecryptMBps(text, kDataBytes);
          figures.Add(tag + mode + "_encrypt_MBps", enc, "MB/s");
          figures.Add(tag + mode + "_decrypt_MBps", dec, "MB/s");
          if (!one) {
            figures.Add(tag + mode + "_encrypt_to_openssl", enc / aes, "x");
            figures.Add(tag + mode + "_decrypt_to_openssl", dec / aes, "x");
          }
          // Ordinary prose beside the alphabet alone, by the default kernel on its threads.
          if (text && !one && kernel == kernels.front()) {
            figures.Add(tag + "text_ordinary_encrypt_MBps",
                        EncryptMBps(true, kOrdinary, kDataBytes), "MB/s");
            figures.Add(tag + "text_ordinary_decrypt_MBps", DecryptMBps(true, kDataBytes), "MB/s");
          }
        }
      }
      cipher::ForceCipherThreads(threads);
      // Expansion: every plain byte followed by its fillers (keys 1 to 10), on a sample; the
      // rate is of the plain file's bytes.
      cipher::CipherSettings.UseExpansion = 1;
      for (bool text : {false, true}) {
        const std::string mode = text ? "text_" : "";
        const std::string first = kernel == kernels.front() ? "" : k + "_";
        figures.Add(first + mode + "expansion_encrypt_MBps",
                    EncryptMBps(text, kSample, kExpansionSample), "MB/s");
        streamFactor = static_cast<double>(fs::file_size(drive::HostPath(drive::kCryptDat))) /
                       kExpansionSample;
        figures.Add(first + mode + "expansion_decrypt_MBps", DecryptMBps(text, kExpansionSample),
                    "MB/s");
      }
      cipher::CipherSettings.UseExpansion = 0;
    }
  }
  cipher::ForceKernel(std::nullopt);
  figures.PrintAll();
  Print("expansion_stream_factor", streamFactor, "x");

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
    Require(cipher::Tell(cipher::LoadBinarySetup(cipher::BinaryEngine)), "setup");
    auto literal = cipher_test::LiteralFor(set, false, 7);
    std::vector<std::int32_t> table(cipher::ExpansionTable.begin(), cipher::ExpansionTable.end());
    std::vector<std::uint8_t> out;
    double s = Seconds([&] { out = reference::LiteralEncryptFile(literal, false, data, table); });
    Print("reference_binary_encrypt_MBps", MBps(kReferenceSample, s), "MB/s");
  }
  Print("peak_rss_MiB", rssKiB / 1024.0, "MiB");
  core::Install(previousUi);
  return 0;
}
