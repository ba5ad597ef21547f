/*
 * Runs the wheel cipher the slow way, to serve as a reference. LiteralSetup loads the alphabet and
 * the turned wheels, and LiteralStartRun sets counters, triggers and directions. After that, each
 * Encrypt or Decrypt maps one CurrentSymbol and then calls Advance, which turns the wheels by
 * odometer carries. The file functions wrap this with the signature, the text-mode byte rules and
 * the expansion table's fillers.
 */
#include "tests/cipher/reference_cipher.h"

#include "system/records/text_alphabet.h"

namespace corvane::reference {

namespace {

int Size(const LiteralEngine& e) {
  return static_cast<int>(e.Alphabet.size());
}

int Used(const LiteralEngine& e) {
  // The arrays hold 20 wheels, so a WheelCount above 20 uses 20.
  return e.WheelCount < 20 ? e.WheelCount : 20;
}

// First position holding the symbol, -1 when none.
int Scan(const std::vector<std::uint8_t>& table, std::uint8_t symbol) {
  // With duplicate bytes in a damaged wheel, the lowest position wins.
  for (std::size_t i = 0; i < table.size(); ++i)
    if (table[i] == symbol) return static_cast<int>(i);
  return -1;
}

void RotateLeftOnce(std::vector<std::uint8_t>& w) {
  std::uint8_t first = w[0];
  for (std::size_t i = 0; i + 1 < w.size(); ++i) w[i] = w[i + 1];
  w.back() = first;
}

void RotateRightOnce(std::vector<std::uint8_t>& w) {
  std::uint8_t last = w.back();
  for (std::size_t i = w.size() - 1; i > 0; --i) w[i] = w[i - 1];
  w[0] = last;
}

void MoveWheel(LiteralEngine& e, int k) {
  // The wheel turns one place per unit of Shift, and a Shift of 0 or below leaves it still. A
  // direction above 0 turns it right; 0 or negative turns it left. Shift 3 to the right brings the
  // last three bytes to the front.
  for (std::int32_t s = 0; s < e.Shift; ++s) {
    if (e.Directions[k] > 0)
      RotateRightOnce(e.Wheels[k]);
    else
      RotateLeftOnce(e.Wheels[k]);
  }
}

}  // namespace

void LiteralEngine::Encrypt() {
  for (std::int32_t pass = 0; pass < PassCount; ++pass) {
    for (int k = 0; k < Used(*this); ++k) {
      // The symbol's alphabet position picks wheel k's byte, chained through the wheels in use and
      // repeated PassCount times. A symbol outside the alphabet stays as it is for that wheel.
      int i = Scan(Alphabet, CurrentSymbol);
      if (i >= 0) CurrentSymbol = Wheels[k][i];
    }
  }
  Advance();
}

void LiteralEngine::Decrypt() {
  for (std::int32_t pass = 0; pass < PassCount; ++pass) {
    // Wheels are walked in reverse, and a wheel position maps back to the alphabet; a symbol
    // absent from the wheel passes unchanged.
    for (int k = Used(*this) - 1; k >= 0; --k) {
      int i = Scan(Wheels[k], CurrentSymbol);
      if (i >= 0) CurrentSymbol = Alphabet[i];
    }
  }
  Advance();
}

void LiteralEngine::Advance() {
  // The add is done unsigned so that overflow wraps.
  StepCounters[0] = static_cast<std::int32_t>(static_cast<std::uint32_t>(StepCounters[0]) + 1);
  MoveWheel(*this, 0);
  // Wheel 0 moves every step. When counter k reaches trigger k it resets and carries to wheel k +
  // 1; a trigger of 0 or below carries on every step. With every trigger 2, wheel 1 moves every 2
  // steps and wheel 2 every 4. The last wheel's counter never resets.
  for (int k = 0; k <= Used(*this) - 2; ++k) {
    if (StepCounters[k] < Triggers[k]) return;
    StepCounters[k] = 0;
    StepCounters[k + 1] =
        static_cast<std::int32_t>(static_cast<std::uint32_t>(StepCounters[k + 1]) + 1);
    MoveWheel(*this, k + 1);
  }
}

void LiteralSetup(LiteralEngine& engine, bool text, const std::vector<std::uint8_t>& wheelFile,
                  const records::SchemeRecord& scheme) {
  engine.Alphabet.clear();
  if (text) {
    engine.Alphabet.assign(records::kTextAlphabet.begin(), records::kTextAlphabet.end());
  } else {
    for (int b = 0; b < 256; ++b) engine.Alphabet.push_back(static_cast<std::uint8_t>(b));
  }
  const int n = Size(engine);
  const int wheels = scheme.WheelCount < 20 ? scheme.WheelCount : 20;
  for (int k = 0; k < wheels; ++k) {
    const int w = scheme.WheelNumber[k];
    // Wheel w takes bytes (w - 1) * n up to w * n: with n 94 and w 3, bytes 188 to 281.
    engine.Wheels[k].assign(wheelFile.begin() + (w - 1) * n, wheelFile.begin() + w * n);
    // A start offset is applied as left turns; a negative one leaves the wheel as loaded.
    for (int s = 0; s < scheme.StartOffset[k]; ++s) RotateLeftOnce(engine.Wheels[k]);
  }
}

void LiteralStartRun(LiteralEngine& engine, const records::SchemeRecord& scheme,
                     const records::ParameterRecord& parameters) {
  engine.PassCount = scheme.PassCount;
  engine.WheelCount = scheme.WheelCount;
  engine.StepCounters.fill(0);
  for (int k = 0; k < 20; ++k) {
    engine.Directions[k] = parameters.Direction[k];
    engine.Triggers[k] = parameters.Trigger[k];
  }
}

std::vector<std::uint8_t> LiteralEncryptFile(LiteralEngine& engine, bool text,
                                             const std::vector<std::uint8_t>& plain,
                                             const std::vector<std::int32_t>& table,
                                             std::vector<RejectedByte>* rejected) {
  // The 10 signature bytes that LiteralDecryptFile skips.
  std::vector<std::uint8_t> out{'R', 'V', 'K', 'Q', 'M', '2', '7', 'X', 'H', 'Z'};
  std::vector<std::uint8_t> input;
  if (text) {
    // Reading as text: a carriage return right before a line feed is dropped.
    for (std::size_t i = 0; i < plain.size(); ++i) {
      // Only a CR directly before an LF is dropped. CR CR LF becomes CR LF, and that LF later
      // becomes a second CR.
      if (plain[i] == '\r' && i + 1 < plain.size() && plain[i + 1] == '\n') continue;
      input.push_back(plain[i]);
    }
  } else {
    input = plain;
  }
  std::int32_t index = 0;
  for (std::uint8_t c : input) {
    if (text) {
      // These bytes are skipped without a tally, output or step.
      if (c == 0 || c == 26 || c == 255) continue;
      // Every line end is encrypted as one CR, and decryption writes CR LF for it.
      if (c == '\n') c = '\r';
      // A byte outside the alphabet is tallied once per distinct value, in first-seen order, and
      // makes no output and no step.
      if (Scan(engine.Alphabet, c) < 0) {
        if (rejected) {
          bool found = false;
          for (auto& r : *rejected) {
            if (r.byte == c) {
              ++r.count;
              found = true;
            }
          }
          if (!found) rejected->push_back({c, 1});
        }
        continue;
      }
    }
    engine.CurrentSymbol = c;
    engine.Encrypt();
    out.push_back(engine.CurrentSymbol);
    // Index runs 1 to 20000 and wraps, so the table needs 20000 entries. table[index - 1] is the
    // count of fillers after that plain symbol.
    if (++index == 20001) index = 1;
    for (std::int32_t f = 0; f < table[index - 1]; ++f) {
      // Each filler re-encrypts the previous output symbol, so the engine steps once per filler.
      engine.Encrypt();
      out.push_back(engine.CurrentSymbol);
    }
  }
  return out;
}

std::vector<std::uint8_t> LiteralDecryptFile(LiteralEngine& engine, bool text,
                                             const std::vector<std::uint8_t>& encrypted,
                                             const std::vector<std::int32_t>& table) {
  std::vector<std::uint8_t> out;
  // The signature is skipped unchecked.
  std::size_t at = 10;
  std::int32_t index = 0;
  while (at < encrypted.size()) {
    engine.CurrentSymbol = encrypted[at++];
    engine.Decrypt();
    out.push_back(engine.CurrentSymbol);
    if (text && engine.CurrentSymbol == '\r') out.push_back('\n');
    if (++index == 20001) index = 1;
    // Fillers are dropped, but the engine advances once per filler so its state matches
    // encryption. A cut file stops the loop early.
    for (std::int32_t f = 0; f < table[index - 1] && at < encrypted.size(); ++f) {
      ++at;
      engine.Advance();
    }
  }
  return out;
}

}  // namespace corvane::reference
