#include "cipher/expansion.h"

#include <algorithm>
#include <cstdlib>
#include <utility>

#include "cipher/cipher_setup.h"

namespace corvane::cipher {

std::array<std::int32_t, kExpansionEntries> ExpansionTable{};
std::int32_t ExpansionIndex = 0;

namespace {

// Entries numbered from 1, as the schedule names them.
class Entries {
 public:
  explicit Entries(std::array<std::int32_t, kExpansionEntries>& table) : t_(table) {}
  std::int32_t& operator[](int n) { return t_[n - 1]; }

 private:
  std::array<std::int32_t, kExpansionEntries>& t_;
};

void Swap(Entries& e, int a, int b) {
  std::swap(e[a], e[b]);
}

void ReverseFirstTen(Entries& e) {
  for (int i = 1; i <= 5; ++i) Swap(e, i, 11 - i);
}

// Adds a third of the sum of three entries to some entries and takes it from others.
void SpreadThird(Entries& e, std::array<int, 3> from, std::initializer_list<int> plus,
                 std::initializer_list<int> minus) {
  std::int32_t third = (e[from[0]] + e[from[1]] + e[from[2]]) / 3;
  for (int n : plus) e[n] += third;
  for (int n : minus) e[n] -= third;
}

// Adds a tenth of the sum of entries 1 to 10 to every other entry and takes it from the rest,
// starting with the entry `firstPlus` (1 or 2).
void SpreadTenth(Entries& e, int firstPlus) {
  std::int32_t sum = 0;
  for (int n = 1; n <= 10; ++n) sum += e[n];
  std::int32_t tenth = sum / 10;
  for (int n = 1; n <= 10; ++n) e[n] += ((n - firstPlus) % 2 == 0) ? tenth : -tenth;
}

// Fills `count` entries from `to` on with entries from `from` on, stepping by `stride`
// (negative: downward), each plus `offset`.
void Copy(Entries& e, int to, int count, int from, int stride, std::int32_t offset) {
  for (int j = 0; j < count; ++j) e[to + j] = e[from + j * stride] + offset;
}

// The first clean-up: entries 1 to 40 made positive, and none below 2.
void CleanUpHead(Entries& e) {
  for (int n = 1; n <= 40; ++n) {
    e[n] = std::abs(e[n]);
    if (e[n] < 2) e[n] = 2;
  }
}

// Phase 4 of the file schedule: mixing of entries 1 to 10, snapshots into 11 to 40, the
// first clean-up and entries 41 to 60.
void MixFileHead(Entries& e) {
  Swap(e, 1, 7);
  Swap(e, 3, 10);
  SpreadThird(e, {2, 5, 9}, {1, 4, 8}, {6, 10});
  ReverseFirstTen(e);
  Copy(e, 11, 10, 1, 1, 0);
  SpreadTenth(e, 1);
  Swap(e, 2, 9);
  Swap(e, 4, 6);
  SpreadThird(e, {3, 7, 10}, {2, 5}, {1, 8, 9});
  constexpr std::array<std::int32_t, 10> kSnapshotOffsets{3, -2, 1, -4, 4, 0, -1, 2, -3, 1};
  for (int i = 1; i <= 10; ++i) e[20 + i] = e[i] + kSnapshotOffsets[i - 1];
  ReverseFirstTen(e);
  Swap(e, 5, 8);
  SpreadTenth(e, 2);
  Copy(e, 31, 10, 1, 3, 0);  // entries 1, 4, 7, ..., 28
  CleanUpHead(e);
  for (int j = 1; j <= 20; ++j) e[40 + j] = e[(7 * j) % 40 + 1] + (j % 10) + 1;
}

// Phase 4 of the message schedule: the same kinds of step on other entries, in another order.
void MixMessageHead(Entries& e) {
  Swap(e, 2, 8);
  SpreadTenth(e, 2);
  Swap(e, 4, 9);
  SpreadThird(e, {1, 6, 10}, {3, 7}, {2, 5, 9});
  Copy(e, 11, 10, 1, 1, 0);
  ReverseFirstTen(e);
  Swap(e, 1, 5);
  SpreadThird(e, {4, 8, 9}, {1, 6, 10}, {3, 7});
  Swap(e, 3, 6);
  constexpr std::array<std::int32_t, 10> kSnapshotOffsets{-1, 4, -3, 2, 0, -4, 1, 3, -2, 2};
  for (int i = 1; i <= 10; ++i) e[20 + i] = e[i] + kSnapshotOffsets[i - 1];
  SpreadTenth(e, 1);
  ReverseFirstTen(e);
  Swap(e, 7, 10);
  Copy(e, 31, 10, 2, 3, 0);  // entries 2, 5, 8, ..., 29
  CleanUpHead(e);
  for (int j = 1; j <= 20; ++j) e[40 + j] = e[(11 * j) % 40 + 1] + ((3 * j) % 10) + 1;
}

// Phase 5 without its last three entries: the range fills, alike in both schedules.
void ExtendFirstQuarter(Entries& e) {
  for (int n = 61; n <= 100; ++n) e[n] = e[n - 60] + e[n - 45];
  Copy(e, 101, 100, 100, -1, 0);
  Copy(e, 201, 100, 1, 2, 0);
  Copy(e, 301, 100, 300, -2, 0);
  Copy(e, 401, 100, 2, 3, 1);
  for (int j = 0; j < 500; ++j) e[501 + j] = e[500 - j] / 2;
  Copy(e, 1001, 250, 2, 2, 0);
  Copy(e, 1251, 250, 1000, -2, 0);
  Copy(e, 1501, 200, 1500, -5, -1);
  Copy(e, 1701, 151, 1700, -2, 2);
  Copy(e, 1852, 1001, 701, 1, 3);
  Copy(e, 2853, 334, 3, 3, -2);
  Copy(e, 3187, 334, 3186, -3, 1);
  constexpr std::array<int, 4> kTenthRunFrom{3, 1004, 2005, 2506};
  constexpr std::array<std::int32_t, 4> kTenthRunOffset{0, 1, -1, 2};
  for (int r = 0; r < 4; ++r)
    Copy(e, 3521 + 100 * r, 100, kTenthRunFrom[r], 10, kTenthRunOffset[r]);
  constexpr std::array<int, 3> kReversedRunFrom{3900, 3507, 2777};
  constexpr std::array<std::int32_t, 3> kReversedRunOffset{1, -2, 3};
  for (int r = 0; r < 3; ++r)
    Copy(e, 3921 + 101 * r, 101, kReversedRunFrom[r], -10, kReversedRunOffset[r]);
  Copy(e, 4224, 40, 63, 100, 2);
  Copy(e, 4264, 39, 4250, -100, -1);
  Copy(e, 4303, 444, 4, 10, 1);
  // 4747 to 4997 stay 0 and become 15 in the clean-up.
}

// Phases 6 and 7: the clean-up of the first quarter and the rest filled from it.
void CleanUpAndFillRest(Entries& e) {
  for (int n = 1; n <= 5000; ++n) {
    if (e[n] < 0) e[n] = -e[n];
    if (e[n] == 0) e[n] = 15;
  }
  for (int j = 1; j <= 2500; ++j) e[5000 + j] = e[2 * j - 1];
  for (int j = 1; j <= 2499; ++j) e[7500 + j] = e[5002 - 2 * j];
  e[10000] = e[1] + e[5000];
  for (int j = 1; j <= 10000; ++j) e[10000 + j] = e[10001 - j] + 1;
}

// A schedule: its mixing of the head, and the three earlier entries summed into each of
// entries 4998 to 5000.
struct Schedule {
  void (*mixHead)(Entries&);
  std::array<std::array<int, 3>, 3> sums;
};

constexpr Schedule kFileSchedule{MixFileHead,
                                 {{{11, 222, 3333}, {42, 1717, 4444}, {7, 2020, 4700}}}};
constexpr Schedule kMessageSchedule{MixMessageHead,
                                    {{{23, 404, 3030}, {55, 1234, 4321}, {9, 2500, 4646}}}};

void Derive(const std::array<std::int16_t, 10>& keys, const Schedule& schedule,
            std::array<std::int32_t, kExpansionEntries>& table) {
  Entries e(table);
  for (int i = 0; i < 10; ++i) e[i + 1] = keys[i];
  schedule.mixHead(e);
  ExtendFirstQuarter(e);
  for (int i = 0; i < 3; ++i) {
    const auto& from = schedule.sums[i];
    e[4998 + i] = e[from[0]] + e[from[1]] + e[from[2]];
  }
  CleanUpAndFillRest(e);
}

}  // namespace

void DeriveExpansionTable(const std::array<std::int16_t, 10>& keys, std::int32_t useExpansion,
                          std::array<std::int32_t, kExpansionEntries>& table) {
  table.fill(0);
  // Keys that cancel out, or expansion not chosen, give no fillers.
  std::int32_t keySum = 0;
  for (std::int16_t k : keys) keySum += k;
  if (keySum == 0 || useExpansion != 1) return;
  Derive(keys, kFileSchedule, table);
}

void DeriveMessageExpansionTable(const std::array<std::int16_t, 10>& keys,
                                 std::array<std::int32_t, kExpansionEntries>& table) {
  table.fill(0);
  Derive(keys, kMessageSchedule, table);
}

void BuildExpansionTable() {
  DeriveExpansionTable(SetupParameters.Keys, CipherSettings.UseExpansion, ExpansionTable);
}

}  // namespace corvane::cipher
