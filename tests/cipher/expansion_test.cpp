// The expansion table's guaranteed values, whatever the keys.
#include <gtest/gtest.h>

#include <array>

#include "cipher/cipher_setup.h"
#include "cipher/expansion.h"
#include "tests/cipher/key_fixture.h"

namespace corvane::cipher_test {
namespace {

using Table = std::array<std::int32_t, cipher::kExpansionEntries>;
using Keys = std::array<std::int16_t, 10>;

std::int32_t Entry(const Table& t, int n) {
  return t[n - 1];
}

bool AllZero(const Table& t) {
  for (auto v : t)
    if (v != 0) return false;
  return true;
}

TEST(CipherExpansionTest, NoFillersWithoutExpansionOrWithKeysSummingToZero) {
  Table t;
  t.fill(7);
  cipher::DeriveExpansionTable({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 0, t);
  EXPECT_TRUE(AllZero(t)) << "UseExpansion 0";
  t.fill(7);
  cipher::DeriveExpansionTable({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 2, t);
  EXPECT_TRUE(AllZero(t)) << "UseExpansion other than 1";
  t.fill(7);
  cipher::DeriveExpansionTable(Keys{}, 1, t);
  EXPECT_TRUE(AllZero(t)) << "ten zero keys";
  t.fill(7);
  cipher::DeriveExpansionTable({5, -5, 0, 0, 0, 0, 0, 0, 0, 0}, 1, t);
  EXPECT_TRUE(AllZero(t)) << "keys that cancel out";
}

// The invariants hold for keys as created and for the extremes of the 16-bit fields (the
// sanitizer catches any overflow on the way).
TEST(CipherExpansionTest, InvariantsForAnyKeysWithANonZeroSum) {
  std::vector<Keys> keySets{
      {1, 0, 0, 0, 0, 0, 0, 0, 0, 0},
      {1, 1, 1, 1, 1, 1, 1, 1, 1, 1},
      {99, 99, 99, 99, 99, 99, 99, 99, 99, 99},
      {32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767, 32767},
      {-32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768, -32768},
      {32767, -32768, 32767, -32768, 32767, -32768, 32767, -32768, 32767, -32767},
      {-3, 0, 0, 0, 0, 0, 0, 0, 0, 0},
  };
  Generator g(5);
  for (int i = 0; i < 40; ++i) {
    Keys k;
    for (auto& v : k) v = static_cast<std::int16_t>(g.Uniform(i < 20 ? 1 : -99, 99));
    std::int32_t sum = 0;
    for (auto v : k) sum += v;
    if (sum != 0) keySets.push_back(k);
  }
  // The message schedule has no switch of its own: keys that cancel out still give a table.
  keySets.push_back(Keys{});
  keySets.push_back({5, -5, 0, 0, 0, 0, 0, 0, 0, 0});
  const struct {
    const char* name;
    void (*derive)(const Keys&, Table&);
    bool zeroSumGivesTable;
  } schedules[] = {
      {"file", [](const Keys& k, Table& t) { cipher::DeriveExpansionTable(k, 1, t); }, false},
      {"message", [](const Keys& k, Table& t) { cipher::DeriveMessageExpansionTable(k, t); }, true},
  };
  for (const auto& schedule : schedules)
    for (const Keys& keys : keySets) {
      std::int32_t sum = 0;
      for (auto v : keys) sum += v;
      if (sum == 0 && !schedule.zeroSumGivesTable) continue;
      Table t;
      schedule.derive(keys, t);
      std::string what = std::string(schedule.name) + " schedule, keys starting " +
                         std::to_string(keys[0]) + "," + std::to_string(keys[1]);
      for (int n = 1; n <= 10000; ++n) ASSERT_GE(Entry(t, n), 1) << what << " entry " << n;
      for (int n = 10001; n <= 20000; ++n) ASSERT_GE(Entry(t, n), 2) << what << " entry " << n;
      for (int n = 4747; n <= 4997; ++n) ASSERT_EQ(Entry(t, n), 15) << what << " entry " << n;
      EXPECT_EQ(Entry(t, 5001), Entry(t, 1)) << what;
      EXPECT_EQ(Entry(t, 7500), Entry(t, 4999)) << what;
      EXPECT_EQ(Entry(t, 7501), Entry(t, 5000)) << what;
      EXPECT_EQ(Entry(t, 10000), Entry(t, 1) + Entry(t, 5000)) << what;
      EXPECT_EQ(Entry(t, 10001), Entry(t, 1) + Entry(t, 5000) + 1) << what;
      EXPECT_EQ(Entry(t, 20000), Entry(t, 1) + 1) << what;
      Table again;
      schedule.derive(keys, again);
      EXPECT_EQ(t, again) << what;
    }
}

// The two windows derive different tables from the same keys, both in the head and in the
// sums that end the first quarter; the range fills between them are alike.
TEST(CipherExpansionTest, MessageScheduleDiffersFromTheFileSchedule) {
  const Keys keys{1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  Table file, message;
  cipher::DeriveExpansionTable(keys, 1, file);
  cipher::DeriveMessageExpansionTable(keys, message);
  int headDiffers = 0;
  for (int n = 1; n <= 60; ++n) headDiffers += Entry(file, n) != Entry(message, n);
  EXPECT_GT(headDiffers, 30);
  EXPECT_NE(file, message);
}

// BuildExpansionTable takes the keys of SetupParameters and the switch of CipherSettings.
TEST(CipherExpansionTest, BuildUsesSetupParametersAndSettings) {
  cipher::SetupParameters.Keys = {3, 1, 4, 1, 5, 9, 2, 6, 5, 3};
  cipher::CipherSettings.UseExpansion = 1;
  cipher::BuildExpansionTable();
  Table expected;
  cipher::DeriveExpansionTable(cipher::SetupParameters.Keys, 1, expected);
  EXPECT_EQ(cipher::ExpansionTable, expected);
  EXPECT_FALSE(AllZero(expected));
  cipher::CipherSettings.UseExpansion = 0;
  cipher::BuildExpansionTable();
  EXPECT_TRUE(AllZero(cipher::ExpansionTable));
}

}  // namespace
}  // namespace corvane::cipher_test
