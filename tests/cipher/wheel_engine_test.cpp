// The symbol operations of an instance, on wheels set up by hand.
#include <gtest/gtest.h>

#include <numeric>

#include "cipher/wheel_engine.h"
#include "system/records/text_alphabet.h"
#include "tests/cipher/key_fixture.h"

namespace corvane::cipher_test {
namespace {

// A text engine with wheels in random orders, counters 0, every wheel turning left.
cipher::WheelEngine TextEngineWith(int wheelCount, std::int32_t shift,
                                   std::array<std::int32_t, 20> triggers) {
  cipher::WheelEngine e;
  // The engine gets the 94 symbols of the text alphabet, and every wheel loaded below is an
  // ordering of exactly these 94.
  e.SetAlphabet(records::kTextAlphabet.data(), 94);
  Generator g(wheelCount);
  // All 20 wheels are loaded even when fewer are in use, so the tests can check that wheels at or
  // above WheelCount never move.
  for (int k = 0; k < 20; ++k) {
    std::vector<std::uint8_t> w(records::kTextAlphabet.begin(), records::kTextAlphabet.end());
    // This is a Fisher–Yates shuffle from the last index down to 1, where each position swaps with
    // one at or below it, so each wheel holds every alphabet symbol exactly once.
    for (int i = 93; i > 0; --i) std::swap(w[i], w[g.Uniform(0, i)]);
    e.LoadWheel(k, w.data(), 0);
  }
  // The fields are set directly after loading; a test can still change PassCount or Directions on
  // the returned copy before using it.
  e.PassCount = 1;
  e.WheelCount = wheelCount;
  e.Shift = shift;
  e.Triggers = triggers;
  return e;
}

std::array<std::int32_t, 20> All(std::int32_t v) {
  std::array<std::int32_t, 20> a;
  a.fill(v);
  return a;
}

TEST(CipherWheelEngineTest, TriggersOfOneMoveEveryWheelInUseAtEveryStep) {
  auto e = TextEngineWith(7, 1, All(1));
  for (int step = 1; step <= 5; ++step) {
    e.Advance();
    for (int k = 0; k < 7; ++k) EXPECT_EQ(e.Offsets[k], step) << "wheel " << k;
    for (int k = 7; k < 20; ++k) EXPECT_EQ(e.Offsets[k], 0) << "wheel " << k << " is not in use";
  }
  EXPECT_EQ(e.StepCounters[6], 5) << "the last wheel's counter keeps counting";
}

TEST(CipherWheelEngineTest, TheNextWheelMovesOnEveryTriggerthMove) {
  auto triggers = All(1000);
  triggers[0] = 3;
  auto e = TextEngineWith(5, 2, triggers);
  std::vector<int> movesOfWheel1;
  for (int step = 1; step <= 10; ++step) {
    int before = e.Offsets[1];
    e.Advance();
    if (e.Offsets[1] != before) movesOfWheel1.push_back(step);
    // Wheel 0 moves by the shift of 2 on every step and wraps at 94, so step 10 leaves it at
    // offset 20.
    EXPECT_EQ(e.Offsets[0], (2 * step) % 94);
  }
  EXPECT_EQ(movesOfWheel1, (std::vector<int>{3, 6, 9}));
  // Wheel 0's counter wraps at its trigger of 3: after 10 moves, 10 mod 3 leaves 1.
  EXPECT_EQ(e.StepCounters[0], 1);
  // Wheel 1's counter only counts its three moves, because they are far below its trigger of 1000.
  EXPECT_EQ(e.StepCounters[1], 3);
}

TEST(CipherWheelEngineTest, RightTurnsAndShiftZero) {
  auto e = TextEngineWith(3, 5, All(1));
  e.Directions[0] = 1;   // right
  e.Directions[1] = 0;   // left
  e.Directions[2] = -4;  // left
  e.Advance();
  // Direction 1 turns right, so the shift of 5 is taken from offset 0 modulo 94, which gives 89;
  // the values 0 and -4 both turn left and give 5.
  EXPECT_EQ(e.Offsets[0], 94 - 5);
  EXPECT_EQ(e.Offsets[1], 5);
  EXPECT_EQ(e.Offsets[2], 5);
  auto still = TextEngineWith(3, 0, All(1));
  for (int i = 0; i < 10; ++i) still.Advance();
  for (int k = 0; k < 3; ++k) EXPECT_EQ(still.Offsets[k], 0);
  EXPECT_EQ(still.StepCounters[2], 10) << "the counters count the moves all the same";
}

TEST(CipherWheelEngineTest, DecryptionUndoesEncryptionAndForeignSymbolsPass) {
  for (int wheels = 3; wheels <= 20; ++wheels) {
    for (int passes = 1; passes <= 3; ++passes) {
      auto enc = TextEngineWith(wheels, 7, All(2));
      enc.PassCount = passes;
      // dec is copied before any symbol is handled, so both engines start from identical wheels,
      // offsets and counters and then advance in step.
      auto dec = enc;
      for (int i = 0; i < 300; ++i) {
        // 37 and 94 share no factor, so i*37 mod 94 visits every alphabet symbol once in each run
        // of 94 values.
        std::uint8_t s = records::kTextAlphabet[(i * 37) % 94];
        enc.CurrentSymbol = s;
        enc.Encrypt();
        dec.CurrentSymbol = enc.CurrentSymbol;
        dec.Decrypt();
        ASSERT_EQ(dec.CurrentSymbol, s)
            << wheels << " wheels, " << passes << " passes, symbol " << i;
      }
    }
  }
  auto e = TextEngineWith(5, 3, All(1));
  // Symbols outside the wheels' alphabet come back from Decrypt unchanged, yet each one still
  // advances the wheels once.
  for (std::uint8_t foreign : {std::uint8_t{'_'}, std::uint8_t{'`'}, std::uint8_t{200}}) {
    e.CurrentSymbol = foreign;
    const int before = e.StepCounters[4];  // the last wheel, whose counter is never reset
    e.Decrypt();
    EXPECT_EQ(e.CurrentSymbol, foreign);
    EXPECT_EQ(e.StepCounters[4], before + 1) << "the wheels still advance once";
  }
}

}  // namespace
}  // namespace corvane::cipher_test
