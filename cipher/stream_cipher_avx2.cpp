// The AVX2 kernels: 32 symbols at a time through each wheel. AVX2 has only in-lane 16-byte
// shuffles, so a 256-entry table is looked up as sixteen 16-entry tables: the index less
// 16 * i picks from table i for every i up to the index's high nibble (a shuffle gives 0 for an
// index with its top bit set), so table i holds the XOR of rows i and i - 1 and the chain of
// XORs leaves the one row asked for. The two halves of the table are chained apart and the
// index's top bit chooses between them. Called only on a CPU that has AVX2 (KernelAvailable).
#include <cstring>

#include "cipher/stream_cipher.h"
#include "system/records/key_records.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define CORVANE_AVX2 __attribute__((target("avx2")))

namespace corvane::cipher::simd::avx2 {

namespace {

constexpr int kTextSize = records::kTextAlphabetSize;
constexpr int kLanes = 32;
// Text codes and wheel positions of the alphabet are below 96: the first six rows.
constexpr int kTextRows = 6;

// A 256-entry table as XOR-chained rows, each row in both 128-bit lanes.
struct Chained {
  __m256i rows[16];
};

CORVANE_AVX2 inline __m256i Row(const std::uint8_t* table, int i) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * i)));
}

// Rows first to `rows` of each half (8 at most) of the table.
CORVANE_AVX2 inline void Chain(const std::uint8_t* table, int rows, Chained& out) {
  for (int half = 0; half < 16; half += 8) {
    if (half > 0 && rows < 8) break;
    out.rows[half] = Row(table, half);
    for (int i = half + 1; i < half + rows; ++i)
      out.rows[i] = _mm256_xor_si256(Row(table, i), Row(table, i - 1));
  }
}

// The index less 16 * i, for each i in a half.
CORVANE_AVX2 inline __m256i Minus16(__m256i index, int i) {
  return _mm256_sub_epi8(index, _mm256_set1_epi8(static_cast<char>(16 * i)));
}

// Entries 0 to 16 * rows - 1 of a half; other indices give bytes that mean nothing. The rows'
// shuffles are combined pairwise, so that the lookup's latency grows with the logarithm of
// the rows.
CORVANE_AVX2 inline __m256i LookupHalf(__m256i index, const __m256i* rows, int count) {
  __m256i parts[8];
  parts[0] = _mm256_shuffle_epi8(rows[0], index);
  for (int i = 1; i < count; ++i) parts[i] = _mm256_shuffle_epi8(rows[i], Minus16(index, i));
  for (int width = 1; width < count; width *= 2)
    for (int i = 0; i + width < count; i += 2 * width)
      parts[i] = _mm256_xor_si256(parts[i], parts[i + width]);
  return parts[0];
}

CORVANE_AVX2 inline __m256i Lookup256(__m256i index, const Chained& t) {
  const __m256i low = LookupHalf(index, t.rows, 8);
  const __m256i high =
      LookupHalf(_mm256_xor_si256(index, _mm256_set1_epi8(static_cast<char>(0x80))), t.rows + 8, 8);
  return _mm256_blendv_epi8(low, high, index);
}

// x >= bound, unsigned, as a byte mask.
CORVANE_AVX2 inline __m256i AtLeast(__m256i x, std::uint8_t bound) {
  return _mm256_cmpeq_epi8(_mm256_max_epu8(x, _mm256_set1_epi8(static_cast<char>(bound))), x);
}

// Loads `n` bytes (fewer than 32 only at a block's end), the rest 0.
CORVANE_AVX2 inline __m256i Load(const std::uint8_t* p, int n) {
  if (n >= kLanes) return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
  alignas(32) std::uint8_t buffer[kLanes] = {};
  std::memcpy(buffer, p, static_cast<std::size_t>(n));
  return _mm256_load_si256(reinterpret_cast<const __m256i*>(buffer));
}

CORVANE_AVX2 inline void Store(std::uint8_t* p, int n, __m256i x) {
  if (n >= kLanes) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
    return;
  }
  alignas(32) std::uint8_t buffer[kLanes];
  _mm256_store_si256(reinterpret_cast<__m256i*>(buffer), x);
  std::memcpy(p, buffer, static_cast<std::size_t>(n));
}

// Rotation offsets of wheel k for the lanes from symbol `at` of the block (before reduction
// modulo the wheel size).
CORVANE_AVX2 inline __m256i RawOffsets(const Block& b, int n, int at, int k) {
  return _mm256_add_epi8(Load(b.patterns[k] + at, n),
                         _mm256_set1_epi8(static_cast<char>(b.bases[k])));
}

// The block's tables, chained: one per wheel, then the composite map.
struct Tables {
  Chained wheel[kMaxWheels];
  Chained composite;
};

CORVANE_AVX2 void ChainTables(const Block& b, int rows, Tables& t) {
  for (int k = 0; k < b.wheelCount; ++k) Chain(b.tables + k * 256, rows, t.wheel[k]);
  if (b.composite) Chain(b.composite, 8, t.composite);
}

// Whether a text wheel's positions hold no code from 16 * kTextRows on.
CORVANE_AVX2 bool OnlyFirstRows(const std::uint8_t* positions) {
  const __m128i absent = _mm_set1_epi8(static_cast<char>(0xFF));
  __m128i all = absent;
  for (int at = 16 * kTextRows; at < 256; at += 16)
    all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(positions + at)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(all, absent)) == 0xFFFF;
}

}  // namespace

CORVANE_AVX2 void EncryptBinary(const Block& b) {
  Tables t;
  ChainTables(b, 8, t);
  for (int at = 0; at < b.count; at += kLanes) {
    const int n = b.count - at;
    __m256i x = Load(b.codes + at, n);
    for (int pass = 0; pass < b.passes; ++pass) {
      for (int k = 0; k < b.wheelCount; ++k)
        x = Lookup256(_mm256_add_epi8(x, RawOffsets(b, n, at, k)), t.wheel[k]);
      if (b.composite) x = Lookup256(x, t.composite);
    }
    Store(b.codes + at, n, x);
  }
}

CORVANE_AVX2 void DecryptBinary(const Block& b) {
  Tables t;
  ChainTables(b, 8, t);
  for (int at = 0; at < b.count; at += kLanes) {
    const int n = b.count - at;
    __m256i x = Load(b.codes + at, n);
    for (int pass = 0; pass < b.passes; ++pass) {
      if (b.composite) x = Lookup256(x, t.composite);
      for (int k = b.wheelCount - 1; k >= 0; --k)
        x = _mm256_sub_epi8(Lookup256(x, t.wheel[k]), RawOffsets(b, n, at, k));
    }
    Store(b.codes + at, n, x);
  }
}

CORVANE_AVX2 void EncryptText(const Block& b) {
  Tables t;
  ChainTables(b, kTextRows, t);
  const __m256i size = _mm256_set1_epi8(kTextSize);
  for (int at = 0; at < b.count; at += kLanes) {
    const int n = b.count - at;
    __m256i x = Load(b.codes + at, n);
    for (int pass = 0; pass < b.passes; ++pass) {
      for (int k = 0; k < b.wheelCount; ++k) {
        __m256i offset = RawOffsets(b, n, at, k);
        offset = _mm256_min_epu8(offset, _mm256_sub_epi8(offset, size));
        // (x + offset) mod 94, both below 94.
        __m256i index = _mm256_add_epi8(x, offset);
        index = _mm256_min_epu8(index, _mm256_sub_epi8(index, size));
        const __m256i y = LookupHalf(index, t.wheel[k].rows, kTextRows);
        // Codes outside the alphabet pass the wheel unchanged.
        x = _mm256_blendv_epi8(y, x, AtLeast(x, kTextSize));
      }
      if (b.composite) x = Lookup256(x, t.composite);
    }
    Store(b.codes + at, n, x);
  }
}

CORVANE_AVX2 void DecryptText(const Block& b) {
  // A wheel that holds only alphabet codes (the usual case) needs the first rows of its
  // positions alone; one that holds other bytes is looked up whole.
  bool shortRows = true;
  for (int k = 0; k < b.wheelCount && shortRows; ++k) shortRows = OnlyFirstRows(b.tables + k * 256);
  Tables t;
  ChainTables(b, shortRows ? kTextRows : 8, t);
  const __m256i size = _mm256_set1_epi8(kTextSize);
  const __m256i absent = _mm256_set1_epi8(static_cast<char>(0xFF));
  for (int at = 0; at < b.count; at += kLanes) {
    const int n = b.count - at;
    __m256i x = Load(b.codes + at, n);
    for (int pass = 0; pass < b.passes; ++pass) {
      if (b.composite) x = Lookup256(x, t.composite);
      for (int k = b.wheelCount - 1; k >= 0; --k) {
        __m256i offset = RawOffsets(b, n, at, k);
        offset = _mm256_min_epu8(offset, _mm256_sub_epi8(offset, size));
        const __m256i p = shortRows ? _mm256_or_si256(LookupHalf(x, t.wheel[k].rows, kTextRows),
                                                      AtLeast(x, 16 * kTextRows))
                                    : Lookup256(x, t.wheel[k]);
        // (p - offset) mod 94.
        __m256i i = _mm256_sub_epi8(p, offset);
        i = _mm256_min_epu8(i, _mm256_add_epi8(i, size));
        // A code the wheel does not hold passes it unchanged.
        x = _mm256_blendv_epi8(i, x, _mm256_cmpeq_epi8(p, absent));
      }
    }
    Store(b.codes + at, n, x);
  }
}

// Chains of fillers, a lane each: the lanes' rotation offsets and counters move on at every
// iteration as the odometer does, so that each lane sees the wheels of its own step. The
// lanes fill several vectors, which go through each wheel side by side.
namespace {

constexpr int kVectors = kChainLanes / kLanes;

struct ChainLanes {
  __m256i offsets[kMaxWheels][kVectors];
  __m256i counters[kMaxWheels][kVectors];
};

CORVANE_AVX2 inline __m256i LoadLanes(const std::uint8_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}

CORVANE_AVX2 inline void StoreLanes(std::uint8_t* p, __m256i x) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), x);
}

// One step of every lane's odometer; text offsets wrap at 94.
template <bool kText>
CORVANE_AVX2 inline void MoveOn(const Chains& c, ChainLanes& lanes) {
  const __m256i size = _mm256_set1_epi8(kTextSize);
  __m256i move[kVectors];
  for (auto& m : move) m = _mm256_set1_epi8(-1);
  for (int k = 0; k < c.wheelCount; ++k) {
    const __m256i delta = _mm256_set1_epi8(static_cast<char>(c.deltas[k]));
    const __m256i trigger = _mm256_set1_epi8(static_cast<char>(c.triggers[k]));
    for (int v = 0; v < kVectors; ++v) {
      __m256i offset = _mm256_add_epi8(lanes.offsets[k][v], _mm256_and_si256(move[v], delta));
      if constexpr (kText) offset = _mm256_min_epu8(offset, _mm256_sub_epi8(offset, size));
      lanes.offsets[k][v] = offset;
      if (k + 1 == c.wheelCount) continue;
      const __m256i counter = _mm256_sub_epi8(lanes.counters[k][v], move[v]);
      move[v] = _mm256_cmpeq_epi8(counter, trigger);
      lanes.counters[k][v] = _mm256_andnot_si256(move[v], counter);
    }
  }
}

template <bool kText>
CORVANE_AVX2 void EncryptChains(const Chains& c) {
  Tables t;
  for (int k = 0; k < c.wheelCount; ++k) Chain(c.tables + k * 256, kText ? kTextRows : 8, t.wheel[k]);
  if (c.composite) Chain(c.composite, 8, t.composite);
  ChainLanes lanes;
  for (int k = 0; k < c.wheelCount; ++k) {
    for (int v = 0; v < kVectors; ++v) {
      lanes.offsets[k][v] = LoadLanes(c.offsets + k * kChainLanes + v * kLanes);
      lanes.counters[k][v] = LoadLanes(c.counters + k * kChainLanes + v * kLanes);
    }
  }
  const __m256i size = _mm256_set1_epi8(kTextSize);
  __m256i x[kVectors];
  for (auto& v : x) v = _mm256_setzero_si256();
  for (int it = 0; it < c.iterations; ++it) {
    const std::size_t row = static_cast<std::size_t>(it) * kChainLanes;
    for (int v = 0; v < kVectors; ++v) {
      const std::size_t at = row + v * kLanes;
      x[v] = _mm256_blendv_epi8(x[v], LoadLanes(c.heads + at), LoadLanes(c.starts + at));
    }
    for (int pass = 0; pass < c.passes; ++pass) {
      for (int k = 0; k < c.wheelCount; ++k) {
        for (int v = 0; v < kVectors; ++v) {
          __m256i index = _mm256_add_epi8(x[v], lanes.offsets[k][v]);
          if constexpr (kText) {
            index = _mm256_min_epu8(index, _mm256_sub_epi8(index, size));
            const __m256i y = LookupHalf(index, t.wheel[k].rows, kTextRows);
            x[v] = _mm256_blendv_epi8(y, x[v], AtLeast(x[v], kTextSize));
          } else {
            x[v] = Lookup256(index, t.wheel[k]);
          }
        }
      }
      if (c.composite)
        for (auto& v : x) v = Lookup256(v, t.composite);
    }
    for (int v = 0; v < kVectors; ++v) StoreLanes(c.out + row + v * kLanes, x[v]);
    MoveOn<kText>(c, lanes);
  }
  for (int k = 0; k < c.wheelCount; ++k) {
    for (int v = 0; v < kVectors; ++v) {
      StoreLanes(c.offsets + k * kChainLanes + v * kLanes, lanes.offsets[k][v]);
      StoreLanes(c.counters + k * kChainLanes + v * kLanes, lanes.counters[k][v]);
    }
  }
}

}  // namespace

CORVANE_AVX2 void EncryptChainsBinary(const Chains& c) {
  EncryptChains<false>(c);
}

CORVANE_AVX2 void EncryptChainsText(const Chains& c) {
  EncryptChains<true>(c);
}

}  // namespace corvane::cipher::simd::avx2

#else  // no such CPU: the kernels are never chosen

namespace corvane::cipher::simd::avx2 {
void EncryptBinary(const Block&) {}
void DecryptBinary(const Block&) {}
void EncryptText(const Block&) {}
void DecryptText(const Block&) {}
void EncryptChainsBinary(const Chains&) {}
void EncryptChainsText(const Chains&) {}
}  // namespace corvane::cipher::simd::avx2

#endif
