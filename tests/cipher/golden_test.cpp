// The file format, fixed: the expansion table for given keys and the encrypted transfer file
// of a fixture key set in each mode. Other installations must read these files alike, so a
// change here breaks every file already sent. Set CORVANE_UPDATE_GOLDEN=1 only to create
// missing fixtures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>

#include "cipher/expansion.h"
#include "cipher/file_crypt.h"
#include "cipher/stream_cipher.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "tests/cipher/key_fixture.h"
#include "tests/support/host_file.h"
#include "tests/support/scripted_answers.h"
#include "tests/support/temp_drive.h"

namespace corvane::cipher_test {
namespace {

using Bytes = std::vector<std::uint8_t>;
using Keys = std::array<std::int16_t, 10>;

// Takes the 64-bit FNV-1a hash of the table, feeding each entry's four bytes low byte first, so
// the digest does not depend on the host's byte order. A negative entry is hashed as its
// two's-complement bits, so -1 feeds four 0xFF bytes.
std::uint64_t Fnv1a(const std::array<std::int32_t, cipher::kExpansionEntries>& table) {
  std::uint64_t h = 0xcbf29ce484222325ull;
  for (std::int32_t v : table) {
    auto u = static_cast<std::uint32_t>(v);
    for (int i = 0; i < 4; ++i) {
      h ^= (u >> (8 * i)) & 0xFF;
      h *= 0x100000001b3ull;
    }
  }
  return h;
}

// Both schedules are part of the formats: the file schedule of every encrypted file, the
// message schedule of every armoured message.
TEST(CipherGoldenTest, ExpansionTables) {
  using Table = std::array<std::int32_t, cipher::kExpansionEntries>;
  // Each case names its keys, the schedule and the expected digest. The all-zero keys appear only
  // with the message schedule, because under the file schedule keys that sum to zero give an
  // all-zero table.
  const struct {
    Keys keys;
    bool message;
    std::uint64_t digest;
  } cases[] = {
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, false, 0x34742a18500fd57ull},
      {{99, 1, 50, 7, 7, 23, 88, 2, 64, 10}, false, 0x8718f6ed226dbd81ull},
      {{1, 0, 0, 0, 0, 0, 0, 0, 0, 0}, false, 0x12d05ea241238bd7ull},
      {{-40, 3, 0, 12, -7, 99, 5, 5, -1, 30}, false, 0xdd2fc2b0ce92ff65ull},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, true, 0x4236f062fe588c61ull},
      {{99, 1, 50, 7, 7, 23, 88, 2, 64, 10}, true, 0x29795013e6f31be5ull},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 0xb244c920d5f2c053ull},
      {{-40, 3, 0, 12, -7, 99, 5, 5, -1, 30}, true, 0xb58515139d2f05e5ull},
  };
  for (const auto& c : cases) {
    // The table is made on the heap rather than as a local array. The expansion tests index it up
    // to entry 20000, so it takes at least 80,000 bytes.
    auto table = std::make_unique<Table>();
    if (c.message)
      cipher::DeriveMessageExpansionTable(c.keys, *table);
    else
      cipher::DeriveExpansionTable(c.keys, 1, *table);
    // On a mismatch the message prints the digest actually computed, in hex, so a new value can be
    // read off. It then switches back to decimal for the keys.
    EXPECT_EQ(Fnv1a(*table), c.digest)
        << std::hex << "0x" << Fnv1a(*table) << (c.message ? " message" : " file")
        << " schedule, keys starting " << std::dec << c.keys[0] << "," << c.keys[1];
  }
}

// Fixtures are read from the folder named by CIPHER_GOLDEN_DIR, a macro that must be defined when
// the test is compiled.
std::filesystem::path Golden(const std::string& name) {
  return std::filesystem::path(CIPHER_GOLDEN_DIR) / name;
}

struct Fixture {
  std::string file;
  bool text;
  bool expansion;
};

// The binary plain file is 600 bytes from seed 77, the same on every run. The text file has CRLF
// line ends, a blank line, punctuation and a last line with no end.
Bytes GoldenPlain(bool text) {
  if (!text) return Generator(77).Bytes(600);
  std::string s =
      "Quarterly figures for the northern depots\r\n"
      "Depot 1: 4,512 units (up 3%)\r\n"
      "Depot 2: 3,980 units; see note {a} & [b].\r\n"
      "\r\n"
      "Totals are final as of 12/14 ~ 09:30.\r\n"
      "Last line without an end: ?!#$%^*()+=|\\<>\"'";
  return Bytes(s.begin(), s.end());
}

// Each kernel against the fixtures; one the CPU lacks is skipped, saying which.
class CipherGoldenFileTest : public testing::TestWithParam<cipher::Kernel> {};

TEST_P(CipherGoldenFileTest, EncryptedTransferFiles) {
  const cipher::Kernel kernel = GetParam();
  if (!cipher::KernelAvailable(kernel))
    GTEST_SKIP() << "this CPU cannot run the " << cipher::KernelName(kernel) << " kernel";
  // Only the variable's presence is checked, so even CORVANE_UPDATE_GOLDEN=0 turns updating on.
  const bool update = std::getenv("CORVANE_UPDATE_GOLDEN") != nullptr;
  const std::vector<Fixture> fixtures{{"text.crypt", true, false},
                                      {"text-expansion.crypt", true, true},
                                      {"binary.crypt", false, false},
                                      {"binary-expansion.crypt", false, true}};
  for (const auto& f : fixtures) {
    {
      // The kernel is forced again for each fixture, before the block's drive and setup are made.
      cipher::ForceKernel(kernel);
      test::TempDriveC drive;
      test::ScriptedAnswers user;
      // A fixed seed, so the key set, and with it the encrypted bytes, are the same on every run.
      const KeySet set = MakeKeySet(20261216, 1, 1);
      set.Write();
      ChooseFirstRecords(set, "7", f.expansion);
      const Bytes plain = GoldenPlain(f.text);
      WriteOrThrow("c:\\quorix\\ftp\\plain", plain);
      ASSERT_TRUE(LoadSetupOf(f.text));
      ASSERT_TRUE(cipher::Tell(f.text ? cipher::EncryptTextFile("c:\\quorix\\ftp\\plain")
                                      : cipher::EncryptBinaryFile("c:\\quorix\\ftp\\plain")));
      const Bytes encrypted = drive::ReadWholeFile(drive::kCryptDat).value_or(Bytes{});
      // Only a missing fixture is written; an existing one is never overwritten, so the comparison
      // below still guards it.
      if (update && !std::filesystem::exists(Golden(f.file))) {
        std::ofstream(Golden(f.file), std::ios::binary)
            .write(reinterpret_cast<const char*>(encrypted.data()),
                   static_cast<std::streamsize>(encrypted.size()));
      }
      const Bytes golden = test::ReadHostFile<Bytes>(Golden(f.file));
      // A missing or empty fixture fails here instead of being compared with the encrypted bytes.
      ASSERT_FALSE(golden.empty()) << "missing fixture " << f.file;
      EXPECT_EQ(encrypted, golden) << f.file << " " << cipher::KernelName(kernel);
      // And the fixture decrypts to the plain file.
      WriteOrThrow("c:\\quorix\\ftp\\download", golden);
      // The setup is loaded again because each run needs a fresh setup of its own; the encryption
      // above used up the previous one.
      ASSERT_TRUE(LoadSetupOf(f.text));
      ASSERT_TRUE(cipher::Tell(f.text ? cipher::DecryptTextFile("c:\\quorix\\ftp\\download")
                                      : cipher::DecryptBinaryFile("c:\\quorix\\ftp\\download")));
      // Decryption replaces the download in place, so the same path now holds the plain result.
      EXPECT_EQ(drive::ReadWholeFile("c:\\quorix\\ftp\\download").value_or(Bytes{}), plain)
          << f.file << " " << cipher::KernelName(kernel);
    }
  }
  // Clears the forced kernel so that tests run after this one are not bound to it.
  cipher::ForceKernel(std::nullopt);
}

// One instance runs for each kernel, named by KernelName, so a skip or a failure shows which
// kernel it came from.
INSTANTIATE_TEST_SUITE_P(Kernels, CipherGoldenFileTest,
                         testing::Values(cipher::Kernel::Portable, cipher::Kernel::Avx2,
                                         cipher::Kernel::Avx512),
                         [](const testing::TestParamInfo<cipher::Kernel>& info) {
                           return std::string(cipher::KernelName(info.param));
                         });

}  // namespace
}  // namespace corvane::cipher_test
