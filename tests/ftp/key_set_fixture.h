// A real key set made by Create System's generator, for the transfer tests with and without
// the FTP window, and for the transfer benchmark (the same keys from run to run). Header only:
// it needs nothing but the product's key generation.
#pragma once

#include "system/key_generation.h"

namespace corvane::test {

// A key set of two wheel sets, three schemes and three parameter records of each mode, with
// expansion keys, written into the system folder as Create System writes it.
inline bool MakeKeySet() {
  system::CreateSettings settings;
  settings.SystemName = "Main Road";
  settings.WheelSets = 2;
  settings.Prefix = "Road";
  settings.Passes = 1;
  settings.Schemes = 3;
  settings.TextRecords = 3;
  settings.BinaryRecords = 3;
  settings.TextKeyRange = system::kRangeLow;
  settings.BinaryKeyRange = system::kRangeLow;
  system::RandomSource::Seed seed{};
  seed[0] = 7;
  auto random = system::RandomSource::FromSeedForTests(seed);
  return system::GenerateKeySet(settings, random, {}).Ok;
}

}  // namespace corvane::test
