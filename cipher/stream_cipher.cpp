#include "cipher/stream_cipher.h"

#include <algorithm>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace corvane::cipher {

namespace {

constexpr std::uint64_t kNever = std::uint64_t{1} << 62;  // a period no file reaches
constexpr std::uint8_t kAbsent = 0xFF;
constexpr std::uint8_t kTextSize = 94;

// One wheel at rotation `offset`, on codes. Text: (x + offset) mod 94 in bytes, and codes
// outside the alphabet pass unchanged; binary: the byte's wrap is the modulo.
template <bool kText>
inline std::uint8_t EncryptStep(const std::uint8_t* wheel, std::uint8_t x, std::uint8_t offset) {
  std::uint8_t t = static_cast<std::uint8_t>(x + offset);
  if constexpr (!kText) {
    return wheel[t];
  } else {
    t = std::min(t, static_cast<std::uint8_t>(t - kTextSize));
    return x < kTextSize ? wheel[t] : x;
  }
}

// The reverse through a wheel that holds no code twice: its position, less the rotation.
template <bool kText>
inline std::uint8_t DecryptStep(const std::uint8_t* positions, std::uint8_t x,
                                std::uint8_t offset) {
  const std::uint8_t p = positions[x];
  std::uint8_t i = static_cast<std::uint8_t>(p - offset);
  if constexpr (!kText) {
    return i;
  } else {
    i = std::min(i, static_cast<std::uint8_t>(i + kTextSize));
    return p != kAbsent ? i : x;
  }
}

#if defined(__SSE2__)
// A square of 16 by 16 bytes turned over its diagonal: row j of `to` is column j of `from`.
void Transpose16(const std::uint8_t* from, std::size_t fromStride, std::uint8_t* to,
                 std::size_t toStride) {
  __m128i a[16], b[16];
  for (int i = 0; i < 16; ++i)
    a[i] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + i * fromStride));
  for (int i = 0; i < 8; ++i) {
    b[i] = _mm_unpacklo_epi8(a[2 * i], a[2 * i + 1]);
    b[i + 8] = _mm_unpackhi_epi8(a[2 * i], a[2 * i + 1]);
  }
  for (int i = 0; i < 8; ++i) {
    a[i] = _mm_unpacklo_epi16(b[2 * i], b[2 * i + 1]);
    a[i + 8] = _mm_unpackhi_epi16(b[2 * i], b[2 * i + 1]);
  }
  for (int i = 0; i < 8; ++i) {
    b[i] = _mm_unpacklo_epi32(a[2 * i], a[2 * i + 1]);
    b[i + 8] = _mm_unpackhi_epi32(a[2 * i], a[2 * i + 1]);
  }
  // The pairs of the last round hold these columns (and the next ones).
  constexpr std::array<int, 8> kColumn{0, 8, 4, 12, 2, 10, 6, 14};
  for (int i = 0; i < 8; ++i) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + kColumn[i] * toStride),
                     _mm_unpacklo_epi64(b[2 * i], b[2 * i + 1]));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + (kColumn[i] + 1) * toStride),
                     _mm_unpackhi_epi64(b[2 * i], b[2 * i + 1]));
  }
}
#endif

std::optional<Kernel> g_forced;

// A SIMD kernel's four routines.
struct SimdRoutines {
  void (*encryptBinary)(const simd::Block&);
  void (*decryptBinary)(const simd::Block&);
  void (*encryptText)(const simd::Block&);
  void (*decryptText)(const simd::Block&);
};

// Null for the portable kernel.
const SimdRoutines* RoutinesOf(Kernel kernel) {
  static constexpr SimdRoutines kAvx512{simd::avx512::EncryptBinary, simd::avx512::DecryptBinary,
                                        simd::avx512::EncryptText, simd::avx512::DecryptText};
  static constexpr SimdRoutines kAvx2{simd::avx2::EncryptBinary, simd::avx2::DecryptBinary,
                                      simd::avx2::EncryptText, simd::avx2::DecryptText};
  switch (kernel) {
    case Kernel::Avx512:
      return &kAvx512;
    case Kernel::Avx2:
      return &kAvx2;
    case Kernel::Portable:
      break;
  }
  return nullptr;
}

}  // namespace

bool KernelAvailable(Kernel kernel) {
  if (kernel == Kernel::Portable) return true;
#if defined(__x86_64__)
  static const bool avx512 = __builtin_cpu_supports("avx512f") &&
                             __builtin_cpu_supports("avx512bw") &&
                             __builtin_cpu_supports("avx512vbmi");
  static const bool avx2 = __builtin_cpu_supports("avx2");
  return kernel == Kernel::Avx512 ? avx512 : avx2;
#else
  return false;
#endif
}

Kernel ChosenKernel() {
  if (g_forced && KernelAvailable(*g_forced)) return *g_forced;
  for (Kernel kernel : {Kernel::Avx512, Kernel::Avx2})
    if (KernelAvailable(kernel)) return kernel;
  return Kernel::Portable;
}

const char* KernelName(Kernel kernel) {
  switch (kernel) {
    case Kernel::Avx512:
      return "avx512";
    case Kernel::Avx2:
      return "avx2";
    case Kernel::Portable:
      break;
  }
  return "portable";
}

std::optional<Kernel> KernelNamed(std::string_view name) {
  for (Kernel kernel : {Kernel::Portable, Kernel::Avx2, Kernel::Avx512})
    if (name == KernelName(kernel)) return kernel;
  return std::nullopt;
}

void ForceKernel(std::optional<Kernel> kernel) {
  g_forced = kernel;
}

StreamCipher::StreamCipher(const WheelEngine& engine, bool decrypt, Kernel kernel)
    : size_(engine.Size),
      wheels_(engine.WheelsInUse()),
      passes_(engine.PassCount),
      decrypt_(decrypt),
      kernel_(KernelAvailable(kernel) ? kernel : Kernel::Portable) {
  // Codes: the alphabet's positions first, then the other byte values in order.
  int next = size_;
  for (int b = 0; b < 256; ++b) {
    int p = engine.AlphabetPosition[b];
    int code = p != kNotFound ? p : next++;
    codeOf_[b] = static_cast<std::uint8_t>(code);
    byteOf_[code] = static_cast<std::uint8_t>(b);
  }

  closed_ = true;
  for (int k = 0; k < wheels_; ++k)
    for (int p = 0; p < size_; ++p) closed_ = closed_ && codeOf_[engine.Wheels[k][p]] < size_;

  sameCodes_ = true;
  for (int b = 0; b < 256; ++b) sameCodes_ = sameCodes_ && codeOf_[b] == b;

  // The SIMD decryption looks a code up by its one position in each wheel, so it needs
  // wheels that hold no code twice (a binary wheel then holds every byte value).
  oneToOne_ = true;
  for (int k = 0; k < wheels_; ++k) {
    auto& codes = wheelCodes_[k];
    auto& positions = wheelPositions_[k];
    codes.fill(0);
    positions.fill(kAbsent);
    std::array<bool, 256> seen{};
    for (int p = size_ - 1; p >= 0; --p) {
      std::uint8_t c = codeOf_[engine.Wheels[k][p]];
      codes[p] = c;
      if (seen[c]) oneToOne_ = false;
      seen[c] = true;
      positions[c] = static_cast<std::uint8_t>(p);
    }
  }

  std::uint64_t period = 1;
  for (int k = 0; k < wheels_; ++k) {
    period_[k] = period;
    delta_[k] = static_cast<std::uint32_t>(MoveDelta(engine.Shift, engine.Directions[k], size_));
    offset_[k] = static_cast<std::uint32_t>(engine.Offsets[k]);
    initial_[k] = offset_[k];
    phase_[k] = 0;
    for (int x = 0; x < 2 * kBlock; ++x) {
      std::uint64_t moves = period <= kBlock ? x / period : (x >= kBlock ? 1 : 0);
      pattern_[k][x] = static_cast<std::uint8_t>((moves * delta_[k]) % size_);
    }
    std::uint64_t trigger =
        engine.Triggers[k] > 1 ? static_cast<std::uint64_t>(engine.Triggers[k]) : 1;
    period = period > kNever / trigger ? kNever : period * trigger;
  }
  for (int k = 0; k < wheels_; ++k) {
    const int trigger = std::max<int>(engine.Triggers[k], 1);
    triggers_[k] = static_cast<std::uint8_t>(std::min(trigger, 255));
    byteTrigger_[k] = trigger <= 255;
  }
  ComposeAfter(kComposeAfter);
  if (decrypt_ && !oneToOne_) BuildDecryptMaps();
  LayOutBlock();
}

void StreamCipher::BuildDecryptMaps() {
  auto maps =
      std::make_shared<std::vector<std::uint8_t>>(static_cast<std::size_t>(wheels_) * size_ * 256);
  for (int k = 0; k < wheels_; ++k) {
    const auto& codes = wheelCodes_[k];
    for (int o = 0; o < size_; ++o) {
      std::uint8_t* map = &(*maps)[(static_cast<std::size_t>(k) * size_ + o) * 256];
      for (int x = 0; x < 256; ++x) map[x] = static_cast<std::uint8_t>(x);
      // The first position of the turned wheel that holds the code wins.
      for (int i = size_ - 1; i >= 0; --i)
        map[codes[(i + o) % size_]] = static_cast<std::uint8_t>(i);
    }
  }
  maps_ = std::move(maps);
}

void StreamCipher::ComposeAfter(std::uint64_t period) {
  int start = wheels_;
  while (start > 0 && period_[start - 1] >= period) --start;
  if (start == slowStart_ && compositeMade_) return;
  slowStart_ = start;
  compositeMade_ = false;
  byteTriggers_ = true;
  for (int k = 0; k + 1 < slowStart_; ++k) byteTriggers_ = byteTriggers_ && byteTrigger_[k];
}

void StreamCipher::ToCodes(std::uint8_t* data, std::size_t count) const {
  if (sameCodes_) return;
  if (Vectors()) return simd::avx2::MapBytes(codeOf_.data(), data, count);
  for (std::size_t i = 0; i < count; ++i) data[i] = codeOf_[data[i]];
}

void StreamCipher::ToBytes(std::uint8_t* data, std::size_t count) const {
  if (sameCodes_) return;
  if (Vectors()) return simd::avx2::MapBytes(byteOf_.data(), data, count);
  for (std::size_t i = 0; i < count; ++i) data[i] = byteOf_[data[i]];
}

bool StreamCipher::CompositeForBlock() {
  if (slowStart_ >= wheels_) return false;
  // The slow wheels move only when the first of them does, at most once in its period.
  if (period_[slowStart_] - phase_[slowStart_] < kBlock) return false;
  MakeComposite(&offset_[slowStart_]);
  return true;
}

void StreamCipher::MakeComposite(const std::uint32_t* slowOffsets) {
  bool current = compositeMade_;
  for (int k = slowStart_; k < wheels_ && current; ++k)
    current = compositeOffsets_[k] == slowOffsets[k - slowStart_];
  if (current) return;
  for (int k = slowStart_; k < wheels_; ++k) compositeOffsets_[k] = slowOffsets[k - slowStart_];
  compositeMade_ = true;
  for (int x = 0; x < 256; ++x) composite_[x] = static_cast<std::uint8_t>(x);
  // The map is the 256 codes put through the slow wheels at their offsets: a SIMD kernel
  // does that as a block of symbols whose rotations do not change.
  const SimdRoutines* routines = RoutinesOf(kernel_);
  if (routines && (!decrypt_ || oneToOne_)) {
    static constexpr std::array<std::uint8_t, 256> kStill{};
    std::array<const std::uint8_t*, kMaxWheels> still;
    still.fill(kStill.data());
    std::array<std::uint8_t, kMaxWheels> bases{};
    for (int k = slowStart_; k < wheels_; ++k)
      bases[k - slowStart_] = static_cast<std::uint8_t>(compositeOffsets_[k]);
    const auto& tables = decrypt_ ? wheelPositions_ : wheelCodes_;
    const simd::Block b{.codes = composite_.data(),
                        .count = 256,
                        .patterns = still.data(),
                        .bases = bases.data(),
                        .tables = tables[slowStart_].data(),
                        .wheelCount = wheels_ - slowStart_,
                        .passes = 1,
                        .composite = nullptr};
    if (!decrypt_)
      size_ == 256 ? routines->encryptBinary(b) : routines->encryptText(b);
    else
      size_ == 256 ? routines->decryptBinary(b) : routines->decryptText(b);
    return;
  }
  const std::size_t stride = static_cast<std::size_t>(size_) * 256;
  for (int x = 0; x < 256; ++x) {
    auto y = static_cast<std::uint8_t>(x);
    if (!decrypt_) {
      for (int k = slowStart_; k < wheels_; ++k) {
        const auto offset = static_cast<std::uint8_t>(compositeOffsets_[k]);
        y = size_ == 256 ? EncryptStep<false>(wheelCodes_[k].data(), y, offset)
                         : EncryptStep<true>(wheelCodes_[k].data(), y, offset);
      }
    } else {
      for (int k = wheels_ - 1; k >= slowStart_; --k) {
        const auto offset = static_cast<std::uint8_t>(compositeOffsets_[k]);
        if (!oneToOne_)
          y = (*maps_)[k * stride + offset * 256u + y];
        else
          y = size_ == 256 ? DecryptStep<false>(wheelPositions_[k].data(), y, offset)
                           : DecryptStep<true>(wheelPositions_[k].data(), y, offset);
      }
    }
    composite_[x] = y;
  }
}

void StreamCipher::AdvanceOdometer(std::uint64_t steps) {
  blockStart_ += steps;
  for (int k = 0; k < wheels_; ++k) {
    std::uint64_t phase = phase_[k] + steps;
    const std::uint64_t period = period_[k];
    if (phase >= period) {
      std::uint64_t moves = 1;
      phase -= period;
      if (phase >= period) {
        moves += phase / period;
        phase %= period;
      }
      offset_[k] = static_cast<std::uint32_t>((offset_[k] + (moves % size_) * delta_[k]) % size_);
    }
    phase_[k] = phase;
  }
}

void StreamCipher::LayOutBlock() {
  for (int k = 0; k < wheels_; ++k) {
    const std::uint64_t period = period_[k];
    const std::uint64_t phase = phase_[k];
    std::uint64_t start;
    if (period <= kBlock)
      start = phase;
    else
      start = period - phase <= kBlock ? kBlock - (period - phase) : 0;
    start_[k] = static_cast<std::uint32_t>(start);
  }
}

void StreamCipher::Step() {
  if (++pos_ == kBlock) {
    AdvanceOdometer(kBlock);
    pos_ = 0;
    LayOutBlock();
  }
}

void StreamCipher::Skip(std::uint64_t steps) {
  std::uint64_t target = static_cast<std::uint64_t>(pos_) + steps;
  if (target < kBlock) {
    pos_ = static_cast<int>(target);
    return;
  }
  AdvanceOdometer(target);
  pos_ = 0;
  LayOutBlock();
}

std::uint8_t StreamCipher::EncryptOne(std::uint8_t code) {
  for (int pass = 0; pass < passes_; ++pass) {
    for (int k = 0; k < wheels_; ++k) {
      const auto offset = static_cast<std::uint8_t>(Offset(k, pos_));
      code = size_ == 256 ? EncryptStep<false>(wheelCodes_[k].data(), code, offset)
                          : EncryptStep<true>(wheelCodes_[k].data(), code, offset);
    }
  }
  Step();
  return code;
}

std::uint8_t StreamCipher::DecryptOne(std::uint8_t code) {
  if (!oneToOne_ && !maps_) BuildDecryptMaps();
  const std::size_t stride = static_cast<std::size_t>(size_) * 256;
  for (int pass = 0; pass < passes_; ++pass) {
    for (int k = wheels_ - 1; k >= 0; --k) {
      const auto offset = static_cast<std::uint8_t>(Offset(k, pos_));
      if (!oneToOne_)
        code = (*maps_)[k * stride + offset * 256u + code];
      else
        code = size_ == 256 ? DecryptStep<false>(wheelPositions_[k].data(), code, offset)
                            : DecryptStep<true>(wheelPositions_[k].data(), code, offset);
    }
  }
  Step();
  return code;
}

void StreamCipher::LayOffsets(int k, int take, std::uint8_t* out) const {
  // Modulo the wheel size in bytes: base and pattern are both below the size, and for 256
  // positions the byte's own wrap is the modulo.
  const std::uint8_t size = static_cast<std::uint8_t>(size_ == 256 ? 0 : size_);
  const std::uint8_t* pattern = &pattern_[k][start_[k] + pos_];
  const std::uint8_t base = static_cast<std::uint8_t>(offset_[k]);
  for (int j = 0; j < take; ++j) {
    const std::uint8_t v = static_cast<std::uint8_t>(base + pattern[j]);
    out[j] = std::min(v, static_cast<std::uint8_t>(v - size));
  }
}

std::uint32_t StreamCipher::OffsetAtStep(int k, std::uint64_t steps) const {
  const std::uint64_t moves = steps / period_[k];
  return static_cast<std::uint32_t>((initial_[k] + (moves % size_) * delta_[k]) % size_);
}

std::uint64_t StreamCipher::StillSteps(std::uint64_t steps) const {
  if (slowStart_ >= wheels_) return kNever;
  const std::uint64_t period = period_[slowStart_];
  return period - steps % period;
}

void StreamCipher::EncryptChains(const std::uint8_t* codes, const std::uint32_t* lengths,
                                 std::size_t count, std::size_t totalSteps, std::uint8_t* out) {
  // Lanes of chains end unevenly, so windows are made long, in stretches where more wheels
  // stand still than the blocks of symbols without fillers need.
  ComposeAfter(kChainComposeAfter);
  if (!byteTriggers_) {
    // Wheels that count further than a byte: one chain after the other.
    std::size_t s = 0;
    for (std::size_t c = 0; c < count; ++c) {
      std::uint8_t y = codes[c];
      for (std::uint32_t i = 0; i < lengths[c]; ++i) out[s++] = y = EncryptOne(y);
    }
    return;
  }
  // Windows end where the slow wheels move, so that one map holds them through each; a chain
  // that runs on past a window's end goes on in the next one from its last code.
  ChainCursor cursor{codes, lengths, 0, 0};
  for (std::size_t s = 0; s < totalSteps;) {
    const std::size_t steps = static_cast<std::size_t>(
        std::min<std::uint64_t>({totalSteps - s, StillSteps(Steps()), kWindow}));
    EncryptChainWindow(cursor, s > 0 ? out[s - 1] : 0, steps, out + s);
    Skip(steps);
    s += steps;
  }
}

void StreamCipher::EncryptChainWindow(ChainCursor& cursor, std::uint8_t carry, std::size_t steps,
                                      std::uint8_t* out) {
  constexpr int kLanes = simd::kChainLanes;
  const std::uint64_t first = Steps();
  // Each lane takes the pieces of chains (or the rest of one) that start in its share of the
  // window's steps: lane l's share begins at l * steps / kLanes, found without dividing. A lane
  // whose share holds no start is left empty.
  std::array<std::uint32_t, kLanes + 1> laneStart{};
  std::array<std::uint32_t, kLanes> laneLength{};
  {
    // The window's first piece, at 0, is lane 0's.
    int lane = 0;
    std::uint64_t bound = steps;  // (lane + 1) * steps
    std::size_t c = cursor.chain;
    std::uint64_t rel = 0;
    if (cursor.done > 0) rel = cursor.lengths[c++] - cursor.done;  // the rest of a chain
    while (rel < steps) {
      const std::uint64_t scaled = rel * kLanes;
      if (scaled >= bound) {
        do {
          ++lane;
          bound += steps;
          laneStart[lane] = static_cast<std::uint32_t>(rel);
        } while (scaled >= bound);
      }
      rel += cursor.lengths[c++];
    }
    for (int l = lane + 1; l <= kLanes; ++l) laneStart[l] = static_cast<std::uint32_t>(steps);
    for (int l = 0; l < kLanes; ++l) laneLength[l] = laneStart[l + 1] - laneStart[l];
  }
  std::uint32_t iterations = 0;
  for (int l = 0; l < kLanes; ++l) iterations = std::max(iterations, laneLength[l]);
  const std::size_t bytes = static_cast<std::size_t>(iterations) * kLanes;
  // Room for whole groups of 16 iterations, which go back to the stream's order together.
  const std::size_t room = ((iterations + 15) & ~std::uint32_t{15}) * std::size_t{kLanes};
  if (chainStarts_.size() < room) {
    chainStarts_.resize(room);
    chainHeads_.resize(room);
    chainOut_.resize(room);
  }
  std::fill_n(chainStarts_.begin(), bytes, std::uint8_t{0});
  {
    // Where each piece starts, in its lane. (Locals throughout: stores of bytes could alias
    // any member, which would be read again after each.)
    std::uint8_t* const starts = chainStarts_.data();
    std::uint8_t* const heads = chainHeads_.data();
    const std::uint8_t* const codes = cursor.codes;
    const std::uint32_t* const lengths = cursor.lengths;
    const std::array<std::uint32_t, kLanes + 1> bounds = laneStart;
    std::size_t chain = cursor.chain;
    std::uint32_t done = cursor.done;
    int lane = 0;
    auto place = [&](std::uint32_t at, std::uint8_t head) {
      while (at >= bounds[lane + 1]) ++lane;
      const std::size_t i = static_cast<std::size_t>(at - bounds[lane]) * kLanes + lane;
      starts[i] = 0xFF;
      heads[i] = head;
    };
    std::uint64_t rel = 0;
    if (done > 0) {
      place(0, carry);
      rel = lengths[chain] - done;
      if (rel > steps) {
        done += static_cast<std::uint32_t>(steps);
      } else {
        done = 0;
        ++chain;
      }
    }
    while (rel < steps) {
      place(static_cast<std::uint32_t>(rel), codes[chain]);
      rel += lengths[chain];
      if (rel > steps) {
        done = static_cast<std::uint32_t>(lengths[chain] - (rel - steps));
      } else {
        ++chain;
      }
    }
    cursor.chain = chain;
    cursor.done = done;
  }
  // Each lane's fast wheels as they stand at its first step: from the window's first step on,
  // a fast wheel (period below kChainComposeAfter) has moved (phase + a) / period more times by
  // step a, a quotient taken by multiplying with the period's reciprocal.
  const int fast = slowStart_;
  alignas(32) std::array<std::uint8_t, kMaxWheels * kLanes> offsets{};
  alignas(32) std::array<std::uint8_t, kMaxWheels * kLanes> counters{};
  std::array<std::uint8_t, kMaxWheels> deltas{};
  constexpr int kShift = 48;
  auto quotient = [](std::uint64_t x, std::uint64_t reciprocal) {
    return (x * reciprocal) >> kShift;
  };
  for (int k = 0; k < fast; ++k) {
    deltas[k] = static_cast<std::uint8_t>(delta_[k]);
    const std::uint64_t period = period_[k];
    const std::uint64_t trigger = triggers_[k];
    const std::uint64_t byPeriod = ((std::uint64_t{1} << kShift) + period - 1) / period;
    const std::uint64_t byTrigger = ((std::uint64_t{1} << kShift) + trigger - 1) / trigger;
    const std::uint64_t phase = first % period;
    const std::uint32_t offset = OffsetAtStep(k, first);
    const std::uint64_t counter = (first / period) % trigger;
    for (int l = 0; l < kLanes; ++l) {
      const std::uint64_t moves = quotient(phase + laneStart[l], byPeriod);
      const std::uint64_t count = counter + moves;
      counters[k * kLanes + l] =
          static_cast<std::uint8_t>(count - quotient(count, byTrigger) * trigger);
      const std::uint64_t turned = offset + moves * delta_[k];
      offsets[k * kLanes + l] =
          static_cast<std::uint8_t>(size_ == 256 ? turned & 0xFF : turned % kTextSize);
    }
  }
  std::array<std::uint32_t, kMaxWheels> slow{};
  for (int k = fast; k < wheels_; ++k) slow[k - fast] = OffsetAtStep(k, first);
  const std::uint8_t* tables = wheelCodes_[0].data();
  const std::uint8_t* composite = nullptr;
  if (fast < wheels_) {
    MakeComposite(slow.data());
    composite = composite_.data();
    if (closed_) {
      // The map follows the last fast wheel's lookup with nothing between them, so the two
      // are one table: a lookup less at every step.
      std::copy_n(wheelCodes_[0].data(), static_cast<std::size_t>(fast - 1) * 256,
                  foldedTables_[0].data());
      for (int p = 0; p < 256; ++p)
        foldedTables_[fast - 1][p] = composite_[wheelCodes_[fast - 1][p]];
      tables = foldedTables_[0].data();
      composite = nullptr;
    }
  }
  const simd::Chains chains{.starts = chainStarts_.data(),
                            .heads = chainHeads_.data(),
                            .out = chainOut_.data(),
                            .iterations = static_cast<int>(iterations),
                            .tables = tables,
                            .wheelCount = fast,
                            .passes = passes_,
                            .size = size_,
                            .composite = composite,
                            .offsets = offsets.data(),
                            .counters = counters.data(),
                            .deltas = deltas.data(),
                            .triggers = triggers_.data()};
  if (kernel_ == Kernel::Portable)
    simd::EncryptChainsPortable(chains);
  else if (size_ == 256)
    simd::avx2::EncryptChainsBinary(chains);
  else
    simd::avx2::EncryptChainsText(chains);
  // Back from lanes to the stream's order.
  LanesToStream(iterations, laneStart.data(), laneLength.data(), out);
}

void StreamCipher::LanesToStream(std::uint32_t iterations, const std::uint32_t* laneStart,
                                 const std::uint32_t* laneLength, std::uint8_t* out) {
  constexpr int kLanes = simd::kChainLanes;
  // Each lane's codes in a row of its own, then copied to its place in the stream.
  const std::size_t stride = (iterations + 15) & ~std::size_t{15};
  std::uint8_t* rows = chainHeads_.data();  // free once the chains have run
#if defined(__SSE2__)
  for (std::size_t at = 0; at < stride; at += 16)
    for (int half = 0; half < kLanes; half += 16)
      Transpose16(&chainOut_[at * kLanes + half], kLanes, rows + half * stride + at, stride);
#else
  for (int l = 0; l < kLanes; ++l)
    for (std::uint32_t i = 0; i < laneLength[l]; ++i)
      rows[l * stride + i] = chainOut_[i * kLanes + l];
#endif
  for (int l = 0; l < kLanes; ++l)
    std::copy_n(rows + l * stride, laneLength[l], out + laneStart[l]);
}

namespace simd {

namespace {

template <bool kText>
void PortableChains(const Chains& c) {
  constexpr int kLanes = kChainLanes;
  std::array<std::uint8_t, kLanes> x{};
  for (int it = 0; it < c.iterations; ++it) {
    const std::size_t row = static_cast<std::size_t>(it) * kLanes;
    for (int l = 0; l < kLanes; ++l) {
      std::uint8_t y = c.starts[row + l] ? c.heads[row + l] : x[l];
      for (int pass = 0; pass < c.passes; ++pass) {
        for (int k = 0; k < c.wheelCount; ++k)
          y = EncryptStep<kText>(c.tables + k * 256, y, c.offsets[k * kLanes + l]);
        if (c.composite) y = c.composite[y];
      }
      x[l] = c.out[row + l] = y;
      // The odometer: wheel 0 moves at every step, the next when one has moved Trigger times.
      for (int k = 0; k < c.wheelCount; ++k) {
        std::uint8_t& offset = c.offsets[k * kLanes + l];
        offset = static_cast<std::uint8_t>(offset + c.deltas[k]);
        if constexpr (kText)
          offset = std::min(offset, static_cast<std::uint8_t>(offset - kTextSize));
        if (k + 1 == c.wheelCount) break;
        std::uint8_t& counter = c.counters[k * kLanes + l];
        if (++counter < c.triggers[k]) break;
        counter = 0;
      }
    }
  }
}

}  // namespace

void EncryptChainsPortable(const Chains& c) {
  c.size == 256 ? PortableChains<false>(c) : PortableChains<true>(c);
}

}  // namespace simd

void StreamCipher::DecryptHeads(std::uint8_t* codes, const std::uint32_t* skips,
                                std::size_t count) {
  // The slow wheels as one map through stretches as long as the chains' windows: fewer
  // batches, fewer maps to make.
  ComposeAfter(kChainComposeAfter);
  const int fast = slowStart_;
  if (heads_.empty()) heads_.assign(static_cast<std::size_t>(kMaxWheels) * kHeadBatch, 0);
  std::array<std::uint32_t, kMaxWheels> slow{};
  std::array<std::uint32_t, kHeadBatch> at;
  for (std::size_t i = 0; i < count;) {
    // A batch of symbols between which the slow wheels stand still, at steps `at` from the
    // batch's first (less than kHeadSpan from it).
    const std::uint64_t first = Steps();
    const std::uint64_t still = StillSteps(first);
    const bool composite = fast < wheels_;
    if (composite) {
      for (int k = fast; k < wheels_; ++k) slow[k - fast] = OffsetAtStep(k, first);
      MakeComposite(slow.data());
    }
    std::uint64_t rel = 0;
    int n = 0;
    while (i + n < count && n < kHeadBatch && rel < still && rel < kHeadSpan) {
      at[n] = static_cast<std::uint32_t>(rel);
      rel += 1 + std::uint64_t{skips[i + n]};
      ++n;
    }
    for (int k = 0; k < fast; ++k) LayHeadOffsets(k, first, at.data(), n);
    DecryptLaidOut(codes + i, n, composite);
    Skip(rel);
    i += static_cast<std::size_t>(n);
  }
}

void StreamCipher::LayHeadOffsets(int k, std::uint64_t first, const std::uint32_t* at, int n) {
  // Wheel k has moved (phase + a) / period more times by step first + a: the quotient by
  // multiplying with the period's reciprocal, exact for dividends below 2^32 / period (a fast
  // wheel's period is below kChainComposeAfter, a batch spans less than kHeadSpan steps). The
  // turned offset stays below 2^26, and is reduced modulo the text size the same way.
  static_assert(kChainComposeAfter * (kChainComposeAfter + kHeadSpan) <= std::uint64_t{1} << 32);
  std::uint8_t* out = &heads_[static_cast<std::size_t>(k) * kHeadBatch];
  const std::uint64_t period = period_[k];
  const simd::OffsetRule rule{
      .phase = static_cast<std::uint32_t>(first % period),
      .reciprocal =
          period > 1 ? static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + period - 1) / period)
                     : 0,
      .base = OffsetAtStep(k, first),
      .delta = delta_[k],
      .bySize = static_cast<std::uint32_t>(((std::uint64_t{1} << 32) + size_ - 1) / size_),
      .size = size_};
  int j = Vectors() ? simd::avx2::LayOffsets(at, n, rule, out) : 0;
  for (; j < n; ++j) {
    const std::uint64_t x = rule.phase + at[j];
    const std::uint64_t moves = rule.reciprocal != 0 ? (x * rule.reciprocal) >> 32 : x;
    const std::uint64_t turned = rule.base + moves * rule.delta;
    out[j] = static_cast<std::uint8_t>(
        size_ == 256 ? turned : turned - ((turned * rule.bySize) >> 32) * kTextSize);
  }
}

void StreamCipher::DecryptLaidOut(std::uint8_t* codes, int count, bool composite) {
  const int fast = slowStart_;
  const SimdRoutines* routines = RoutinesOf(kernel_);
  if (routines && oneToOne_) {
    static constexpr std::array<std::uint8_t, kMaxWheels> kNoBase{};
    std::array<const std::uint8_t*, kMaxWheels> laid{};
    for (int k = 0; k < fast; ++k) laid[k] = &heads_[static_cast<std::size_t>(k) * kHeadBatch];
    const simd::Block b{codes,
                        count,
                        laid.data(),
                        kNoBase.data(),
                        wheelPositions_[0].data(),
                        fast,
                        passes_,
                        composite ? composite_.data() : nullptr};
    size_ == 256 ? routines->decryptBinary(b) : routines->decryptText(b);
    return;
  }
  const std::size_t stride = static_cast<std::size_t>(size_) * 256;
  for (int j = 0; j < count; ++j) {
    std::uint8_t code = codes[j];
    for (int pass = 0; pass < passes_; ++pass) {
      if (composite) code = composite_[code];
      for (int k = fast - 1; k >= 0; --k) {
        const std::uint8_t offset = heads_[static_cast<std::size_t>(k) * kHeadBatch + j];
        if (!oneToOne_)
          code = (*maps_)[k * stride + offset * 256u + code];
        else
          code = size_ == 256 ? DecryptStep<false>(wheelPositions_[k].data(), code, offset)
                              : DecryptStep<true>(wheelPositions_[k].data(), code, offset);
      }
    }
    codes[j] = code;
  }
}

simd::Block StreamCipher::SimdBlock(std::uint8_t* codes, int count, const std::uint8_t* tables,
                                    bool composite) {
  const int wheels = composite ? slowStart_ : wheels_;
  for (int k = 0; k < wheels; ++k) {
    patternAt_[k] = &pattern_[k][start_[k] + pos_];
    base_[k] = static_cast<std::uint8_t>(offset_[k]);
  }
  return {codes,  count,  patternAt_.data(), base_.data(),
          tables, wheels, passes_,           composite ? composite_.data() : nullptr};
}

template <bool kText>
void StreamCipher::PortableEncrypt(std::uint8_t* codes, int take, bool composite) {
  std::uint8_t offsets[kBlock];
  const int wheels = composite ? slowStart_ : wheels_;
  for (int pass = 0; pass < passes_; ++pass) {
    for (int k = 0; k < wheels; ++k) {
      LayOffsets(k, take, offsets);
      const std::uint8_t* wheel = wheelCodes_[k].data();
      for (int j = 0; j < take; ++j) codes[j] = EncryptStep<kText>(wheel, codes[j], offsets[j]);
    }
    if (composite)
      for (int j = 0; j < take; ++j) codes[j] = composite_[codes[j]];
  }
}

template <bool kText>
void StreamCipher::PortableDecrypt(std::uint8_t* codes, int take, bool composite) {
  std::uint8_t offsets[kBlock];
  const std::size_t stride = static_cast<std::size_t>(size_) * 256;
  const int wheels = composite ? slowStart_ : wheels_;
  for (int pass = 0; pass < passes_; ++pass) {
    if (composite)
      for (int j = 0; j < take; ++j) codes[j] = composite_[codes[j]];
    for (int k = wheels - 1; k >= 0; --k) {
      LayOffsets(k, take, offsets);
      if (oneToOne_) {
        const std::uint8_t* positions = wheelPositions_[k].data();
        for (int j = 0; j < take; ++j)
          codes[j] = DecryptStep<kText>(positions, codes[j], offsets[j]);
      } else {
        // A damaged wheel: per rotation, the first position of each code.
        const std::uint8_t* maps = &(*maps_)[k * stride];
        for (int j = 0; j < take; ++j) codes[j] = maps[offsets[j] * 256u + codes[j]];
      }
    }
  }
}

template <typename Work>
void StreamCipher::InBlocks(std::uint8_t* codes, std::size_t count, const Work& work) {
  while (count > 0) {
    const int take = static_cast<int>(std::min<std::size_t>(count, kBlock - pos_));
    work(codes, take);
    codes += take;
    count -= static_cast<std::size_t>(take);
    pos_ += take - 1;
    Step();
  }
}

void StreamCipher::Encrypt(std::uint8_t* codes, std::size_t count) {
  InBlocks(codes, count, [this](std::uint8_t* block, int take) {
    const bool composite = CompositeForBlock();
    if (const SimdRoutines* routines = RoutinesOf(kernel_)) {
      const simd::Block b = SimdBlock(block, take, wheelCodes_[0].data(), composite);
      size_ == 256 ? routines->encryptBinary(b) : routines->encryptText(b);
    } else {
      size_ == 256 ? PortableEncrypt<false>(block, take, composite)
                   : PortableEncrypt<true>(block, take, composite);
    }
  });
}

void StreamCipher::Decrypt(std::uint8_t* codes, std::size_t count) {
  InBlocks(codes, count, [this](std::uint8_t* block, int take) {
    const bool composite = CompositeForBlock();
    const SimdRoutines* routines = RoutinesOf(kernel_);
    if (routines && oneToOne_) {
      const simd::Block b = SimdBlock(block, take, wheelPositions_[0].data(), composite);
      size_ == 256 ? routines->decryptBinary(b) : routines->decryptText(b);
    } else {
      size_ == 256 ? PortableDecrypt<false>(block, take, composite)
                   : PortableDecrypt<true>(block, take, composite);
    }
  });
}

void StreamCipher::Finish(WheelEngine& engine) {
  const std::uint64_t steps = Steps();
  for (int k = 0; k < wheels_; ++k) {
    // Offsets as they stand at the current step.
    std::uint64_t phase = phase_[k] + static_cast<std::uint64_t>(pos_);
    std::uint64_t moves = phase / period_[k];
    engine.Offsets[k] =
        static_cast<std::int32_t>((offset_[k] + (moves % size_) * delta_[k]) % size_);
    // Wheel k has moved steps / P_k times; its counter holds the moves since it last made
    // the next wheel move. The last wheel's counter is never reset.
    std::uint64_t moved = steps / period_[k];
    if (k + 1 < wheels_) {
      std::uint64_t trigger =
          engine.Triggers[k] > 1 ? static_cast<std::uint64_t>(engine.Triggers[k]) : 1;
      engine.StepCounters[k] = static_cast<std::int32_t>(moved % trigger);
    } else {
      engine.StepCounters[k] = static_cast<std::int32_t>(static_cast<std::uint32_t>(moved));
    }
  }
}

}  // namespace corvane::cipher
