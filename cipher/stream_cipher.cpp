#include "cipher/stream_cipher.h"

#include <algorithm>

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
    phase_[k] = 0;
    for (int x = 0; x < 2 * kBlock; ++x) {
      std::uint64_t moves = period <= kBlock ? x / period : (x >= kBlock ? 1 : 0);
      pattern_[k][x] = static_cast<std::uint8_t>((moves * delta_[k]) % size_);
    }
    std::uint64_t trigger =
        engine.Triggers[k] > 1 ? static_cast<std::uint64_t>(engine.Triggers[k]) : 1;
    period = period > kNever / trigger ? kNever : period * trigger;
  }
  slowStart_ = wheels_;
  while (slowStart_ > 0 && period_[slowStart_ - 1] >= kComposeAfter) --slowStart_;
  if (decrypt_ && !oneToOne_) BuildDecryptMaps();
  LayOutBlock();
}

void StreamCipher::BuildDecryptMaps() {
  maps_.assign(static_cast<std::size_t>(wheels_) * size_ * 256, 0);
  for (int k = 0; k < wheels_; ++k) {
    const auto& codes = wheelCodes_[k];
    for (int o = 0; o < size_; ++o) {
      std::uint8_t* map = &maps_[(static_cast<std::size_t>(k) * size_ + o) * 256];
      for (int x = 0; x < 256; ++x) map[x] = static_cast<std::uint8_t>(x);
      // The first position of the turned wheel that holds the code wins.
      for (int i = size_ - 1; i >= 0; --i)
        map[codes[(i + o) % size_]] = static_cast<std::uint8_t>(i);
    }
  }
}

bool StreamCipher::CompositeForBlock() {
  if (slowStart_ >= wheels_) return false;
  // The slow wheels move only when the first of them does, at most once in its period.
  if (period_[slowStart_] - phase_[slowStart_] < kBlock) return false;
  bool current = compositeMade_;
  for (int k = slowStart_; k < wheels_ && current; ++k)
    current = compositeOffsets_[k] == offset_[k];
  if (current) return true;
  for (int k = slowStart_; k < wheels_; ++k) compositeOffsets_[k] = offset_[k];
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
      bases[k - slowStart_] = static_cast<std::uint8_t>(offset_[k]);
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
    return true;
  }
  const std::size_t stride = static_cast<std::size_t>(size_) * 256;
  for (int x = 0; x < 256; ++x) {
    auto y = static_cast<std::uint8_t>(x);
    if (!decrypt_) {
      for (int k = slowStart_; k < wheels_; ++k) {
        const auto offset = static_cast<std::uint8_t>(offset_[k]);
        y = size_ == 256 ? EncryptStep<false>(wheelCodes_[k].data(), y, offset)
                         : EncryptStep<true>(wheelCodes_[k].data(), y, offset);
      }
    } else {
      for (int k = wheels_ - 1; k >= slowStart_; --k) {
        const auto offset = static_cast<std::uint8_t>(offset_[k]);
        if (!oneToOne_)
          y = maps_[k * stride + offset * 256u + y];
        else
          y = size_ == 256 ? DecryptStep<false>(wheelPositions_[k].data(), y, offset)
                           : DecryptStep<true>(wheelPositions_[k].data(), y, offset);
      }
    }
    composite_[x] = y;
  }
  return true;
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
  if (!oneToOne_ && maps_.empty()) BuildDecryptMaps();
  const std::size_t stride = static_cast<std::size_t>(size_) * 256;
  for (int pass = 0; pass < passes_; ++pass) {
    for (int k = wheels_ - 1; k >= 0; --k) {
      const auto offset = static_cast<std::uint8_t>(Offset(k, pos_));
      if (!oneToOne_)
        code = maps_[k * stride + offset * 256u + code];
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

void StreamCipher::EncryptChains(const std::uint8_t* codes, const std::uint32_t* lengths,
                                 std::size_t count, std::size_t totalSteps, std::uint8_t* out) {
  constexpr std::size_t kRow = kWindow + 1;
  if (window_.empty()) window_.assign(kMaxWheels * kRow, 0);
  // The rotations of every step of the window; the last entry serves idle lanes.
  for (std::size_t s = 0; s < totalSteps;) {
    const int take = static_cast<int>(std::min<std::size_t>(totalSteps - s, kBlock - pos_));
    for (int k = 0; k < wheels_; ++k) LayOffsets(k, take, &window_[k * kRow + s]);
    s += static_cast<std::size_t>(take);
    pos_ += take - 1;
    Step();
  }
  for (int k = 0; k < wheels_; ++k) window_[k * kRow + totalSteps] = 0;

  constexpr int kLanes = 8;
  std::uint8_t code[kLanes];
  std::size_t step[kLanes];
  std::uint32_t left[kLanes];
  std::size_t next = 0;
  std::size_t nextStart = 0;
  int active = 0;
  auto load = [&](int l) {
    if (next < count) {
      code[l] = codes[next];
      step[l] = nextStart;
      left[l] = lengths[next];
      nextStart += lengths[next];
      ++next;
      ++active;
    } else {
      code[l] = 0;
      step[l] = totalSteps;
      left[l] = 0;
    }
  };
  for (int l = 0; l < kLanes; ++l) load(l);
  const bool text = size_ != 256;
  while (active > 0) {
    for (int pass = 0; pass < passes_; ++pass) {
      for (int k = 0; k < wheels_; ++k) {
        const std::uint8_t* row = &window_[k * kRow];
        const std::uint8_t* wheel = wheelCodes_[k].data();
        if (text) {
          for (int l = 0; l < kLanes; ++l)
            code[l] = EncryptStep<true>(wheel, code[l], row[step[l]]);
        } else {
          for (int l = 0; l < kLanes; ++l)
            code[l] = EncryptStep<false>(wheel, code[l], row[step[l]]);
        }
      }
    }
    for (int l = 0; l < kLanes; ++l) {
      if (left[l] == 0) continue;
      out[step[l]++] = code[l];  // the next step of this chain enciphers it again
      if (--left[l] == 0) {
        --active;
        load(l);
      }
    }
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
        const std::uint8_t* maps = &maps_[k * stride];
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
