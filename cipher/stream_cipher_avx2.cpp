// The AVX2 kernels: 32 symbols at a time through each wheel. AVX2 has only in-lane 16-byte
// shuffles, so a 256-entry table is looked up as sixteen rows of 16 entries. The index less
// 16 * i picks from row i exactly when that difference has its top bit clear (a shuffle gives 0
// for an index with its top bit set, and the subtraction leaves the low four bits alone). For
// an index below 128 that holds for every i up to its row, so the low half's row i holds the
// XOR of rows i and i - 1 and the chain of XORs leaves the one row asked for. For an index from
// 128 on, the index less 16 * (i + 1) has its top bit clear exactly for the high half's rows i
// from the index's own on, so there row i holds the XOR of rows i and i + 1. One running
// subtraction thus serves both halves, and its last value, the index less 128, chooses between
// them. Called only on a CPU that has AVX2 (KernelAvailable).
#include <array>
#include <cstring>

#include "cipher/stream_cipher.h"
#include "system/records/key_records.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define CORVANE_AVX2 __attribute__((target("avx2")))
// The lookups, inlined where they run: a call would keep their vectors in memory.
#define CORVANE_AVX2_INLINE __attribute__((target("avx2"), always_inline)) inline

namespace corvane::cipher::simd::avx2 {

namespace {

constexpr int kTextSize = records::kTextAlphabetSize;
constexpr int kLanes = 32;
// Text codes and wheel positions of the alphabet are below 96: the first six rows.
constexpr int kTextRows = 6;

// A table's rows, each in both 128-bit lanes, XOR-chained: a whole table as Chain lays it out,
// or Text mode's first rows in one chain (ChainRows).
struct Chained {
  __m256i rows[16];
};

CORVANE_AVX2 inline __m256i Row(const std::uint8_t* table, int i) {
  return _mm256_broadcastsi128_si256(
      _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * i)));
}

// Rows `first` to `first + count - 1`, each XORed with the one before (the first as it is).
CORVANE_AVX2 inline void ChainRows(const std::uint8_t* table, int first, int count, __m256i* out) {
  __m256i before = Row(table, first);
  out[0] = before;
  for (int i = 1; i < count; ++i) {
    const __m256i row = Row(table, first + i);
    out[i] = _mm256_xor_si256(row, before);
    before = row;
  }
}

// A whole table, for Lookup256: rows 0 to 7 each XORed with the one before, rows 8 to 15 with
// the one after (row 15 as it is).
CORVANE_AVX2 inline void Chain(const std::uint8_t* table, Chained& out) {
  ChainRows(table, 0, 8, out.rows);
  __m256i after = Row(table, 15);
  out.rows[15] = after;
  for (int i = 14; i >= 8; --i) {
    const __m256i row = Row(table, i);
    out.rows[i] = _mm256_xor_si256(row, after);
    after = row;
  }
}

// Holds a value where it stands: the compiler would otherwise fold the running subtractions
// into constants of their own, regroup the XORs and keep the many partial results in memory.
CORVANE_AVX2 inline void Pin(__m256i& x) {
  asm("" : "+x"(x));
}

// Entries 0 to 16 * count - 1 of a table chained in one (ChainRows from row 0), for several
// vectors at once, each row loaded once for all of them; other indices give bytes that mean
// nothing.
template <int kV>
CORVANE_AVX2_INLINE void LookupRows(__m256i (&x)[kV], const __m256i* rows, int count) {
  const __m256i step = _mm256_set1_epi8(16);
  __m256i index[kV];
  for (int v = 0; v < kV; ++v) {
    index[v] = x[v];
    x[v] = _mm256_shuffle_epi8(rows[0], index[v]);
  }
#pragma GCC unroll 8
  for (int i = 1; i < count; ++i) {
    __m256i row = rows[i];
    Pin(row);
    for (int v = 0; v < kV; ++v) {
      index[v] = _mm256_sub_epi8(index[v], step);
      Pin(index[v]);
      x[v] = _mm256_xor_si256(x[v], _mm256_shuffle_epi8(row, index[v]));
      Pin(x[v]);
    }
  }
}

// All 256 entries of a table (Chain), for several vectors at once.
template <int kV>
CORVANE_AVX2_INLINE void Lookup256(__m256i (&x)[kV], const Chained& t) {
  const __m256i step = _mm256_set1_epi8(16);
  __m256i index[kV], low[kV], high[kV];
  {
    __m256i row = t.rows[0];
    Pin(row);
    for (int v = 0; v < kV; ++v) {
      index[v] = x[v];
      low[v] = _mm256_shuffle_epi8(row, index[v]);
    }
  }
#pragma GCC unroll 8
  for (int i = 1; i <= 8; ++i) {
    for (int v = 0; v < kV; ++v) {
      index[v] = _mm256_sub_epi8(index[v], step);
      Pin(index[v]);
    }
    if (i < 8) {
      __m256i row = t.rows[i];
      Pin(row);
      for (int v = 0; v < kV; ++v) {
        low[v] = _mm256_xor_si256(low[v], _mm256_shuffle_epi8(row, index[v]));
        Pin(low[v]);
      }
    }
    __m256i row = t.rows[7 + i];
    Pin(row);
    for (int v = 0; v < kV; ++v) {
      const __m256i y = _mm256_shuffle_epi8(row, index[v]);
      high[v] = i == 1 ? y : _mm256_xor_si256(high[v], y);
      Pin(high[v]);
    }
  }
  // The last index is the first less 128: its top bit is set for the low half's indices.
  for (int v = 0; v < kV; ++v) x[v] = _mm256_blendv_epi8(high[v], low[v], index[v]);
}

CORVANE_AVX2 inline __m256i Lookup256(__m256i x, const Chained& t) {
  __m256i v[1] = {x};
  Lookup256(v, t);
  return v[0];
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

// A table chained for the lookups, kept from one block to the next: the wheels stay the same
// through a run and the composite for thousands of steps, so a table is chained again only when
// its entries differ from those it was chained from.
struct KeptTable {
  alignas(32) std::uint8_t entries[256];
  int rows = 0;  // rows chained (16: Chain's layout); 0 before the first
  Chained chained;
};

// Each thread's tables, by place: wheel k at k, the composite after them.
thread_local KeptTable keptTables[kMaxWheels + 1];

CORVANE_AVX2 inline bool SameEntries(const std::uint8_t* a, const std::uint8_t* b) {
  __m256i differ = _mm256_setzero_si256();
  for (int at = 0; at < 256; at += kLanes)
    differ = _mm256_or_si256(
        differ, _mm256_xor_si256(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(a + at)),
                                 _mm256_loadu_si256(reinterpret_cast<const __m256i*>(b + at))));
  return _mm256_testz_si256(differ, differ);
}

// `table` chained whole (rows 16), or its first `rows` rows in one chain (Text mode's wheels).
CORVANE_AVX2 const Chained& KeptChain(int place, const std::uint8_t* table, int rows) {
  KeptTable& kept = keptTables[place];
  if (kept.rows != rows || !SameEntries(kept.entries, table)) {
    std::memcpy(kept.entries, table, sizeof kept.entries);
    if (rows == 16)
      Chain(table, kept.chained);
    else
      ChainRows(table, 0, rows, kept.chained.rows);
    kept.rows = rows;
  }
  return kept.chained;
}

// The block's tables, chained: one per wheel, then the composite map; and each wheel's base
// offset in every lane.
struct Tables {
  const Chained* wheel[kMaxWheels];
  const Chained* composite;
  __m256i bases[kMaxWheels];
};

// Wheel tables chained whole, or (Text mode) their first `rows` rows in one chain.
CORVANE_AVX2 void ChainTables(const Block& b, int rows, Tables& t) {
  for (int k = 0; k < b.wheelCount; ++k) {
    t.wheel[k] = &KeptChain(k, b.tables + k * 256, rows);
    t.bases[k] = _mm256_set1_epi8(static_cast<char>(b.bases[k]));
  }
  t.composite = b.composite ? &KeptChain(kMaxWheels, b.composite, 16) : nullptr;
}

// Whether a text wheel's positions hold no code from 16 * kTextRows on.
CORVANE_AVX2 bool OnlyFirstRows(const std::uint8_t* positions) {
  const __m128i absent = _mm_set1_epi8(static_cast<char>(0xFF));
  __m128i all = absent;
  for (int at = 16 * kTextRows; at < 256; at += 16)
    all = _mm_and_si128(all, _mm_loadu_si128(reinterpret_cast<const __m128i*>(positions + at)));
  return _mm_movemask_epi8(_mm_cmpeq_epi8(all, absent)) == 0xFFFF;
}

// Several vectors of a block go through each wheel side by side, so that one's lookups run
// while another's wait for theirs, and each row of a table is loaded once for all of them.
constexpr int kSide = 4;

// kV vectors of a block from symbol `at`: `n` symbols (fewer than kV * 32 only at the block's
// end, where lanes past it hold 0 and are not stored).
template <int kV>
struct Vectors {
  const Block& b;
  const Tables& t;
  int at;
  int n;
  __m256i x[kV];

  CORVANE_AVX2 void LoadCodes() {
    for (int v = 0; v < kV; ++v) x[v] = Load(b.codes + at + v * kLanes, n - v * kLanes);
  }
  CORVANE_AVX2 void StoreCodes() const {
    for (int v = 0; v < kV; ++v) Store(b.codes + at + v * kLanes, n - v * kLanes, x[v]);
  }
  // Wheel k's rotation offsets for vector v (before reduction modulo the wheel size).
  CORVANE_AVX2 __m256i Offsets(int k, int v) const {
    return _mm256_add_epi8(Load(b.patterns[k] + at + v * kLanes, n - v * kLanes), t.bases[k]);
  }
};

template <int kV>
CORVANE_AVX2 inline void EncryptBinaryVectors(Vectors<kV>& s) {
  const Block& b = s.b;
  s.LoadCodes();
  for (int pass = 0; pass < b.passes; ++pass) {
    for (int k = 0; k < b.wheelCount; ++k) {
      for (int v = 0; v < kV; ++v) s.x[v] = _mm256_add_epi8(s.x[v], s.Offsets(k, v));
      Lookup256(s.x, *s.t.wheel[k]);
    }
    if (b.composite) Lookup256(s.x, *s.t.composite);
  }
  s.StoreCodes();
}

template <int kV>
CORVANE_AVX2 inline void DecryptBinaryVectors(Vectors<kV>& s) {
  const Block& b = s.b;
  s.LoadCodes();
  for (int pass = 0; pass < b.passes; ++pass) {
    if (b.composite) Lookup256(s.x, *s.t.composite);
    for (int k = b.wheelCount - 1; k >= 0; --k) {
      Lookup256(s.x, *s.t.wheel[k]);
      for (int v = 0; v < kV; ++v) s.x[v] = _mm256_sub_epi8(s.x[v], s.Offsets(k, v));
    }
  }
  s.StoreCodes();
}

// Runs `work` on the block's whole groups of kV vectors, then vector by vector on the rest.
template <template <int> class Work, int kV>
CORVANE_AVX2 inline void OverBlock(const Block& b, const Tables& t) {
  int at = 0;
  for (; at + kV * kLanes <= b.count; at += kV * kLanes) {
    Vectors<kV> s{b, t, at, kV * kLanes, {}};
    Work<kV>::Run(s);
  }
  for (; at < b.count; at += kLanes) {
    Vectors<1> s{b, t, at, b.count - at, {}};
    Work<1>::Run(s);
  }
}

template <int kV>
struct EncryptBinaryWork {
  CORVANE_AVX2 static void Run(Vectors<kV>& s) { EncryptBinaryVectors(s); }
};
template <int kV>
struct DecryptBinaryWork {
  CORVANE_AVX2 static void Run(Vectors<kV>& s) { DecryptBinaryVectors(s); }
};

}  // namespace

CORVANE_AVX2 void EncryptBinary(const Block& b) {
  Tables t;
  ChainTables(b, 16, t);
  OverBlock<EncryptBinaryWork, kSide>(b, t);
}

CORVANE_AVX2 void DecryptBinary(const Block& b) {
  Tables t;
  ChainTables(b, 16, t);
  OverBlock<DecryptBinaryWork, kSide>(b, t);
}

namespace {

template <int kV>
CORVANE_AVX2 inline void EncryptTextVectors(Vectors<kV>& s) {
  const Block& b = s.b;
  const __m256i size = _mm256_set1_epi8(kTextSize);
  s.LoadCodes();
  for (int pass = 0; pass < b.passes; ++pass) {
    for (int k = 0; k < b.wheelCount; ++k) {
      __m256i y[kV];
      for (int v = 0; v < kV; ++v) {
        __m256i offset = s.Offsets(k, v);
        offset = _mm256_min_epu8(offset, _mm256_sub_epi8(offset, size));
        // (x + offset) mod 94, both below 94.
        y[v] = _mm256_add_epi8(s.x[v], offset);
        y[v] = _mm256_min_epu8(y[v], _mm256_sub_epi8(y[v], size));
      }
      LookupRows(y, s.t.wheel[k]->rows, kTextRows);
      // Codes outside the alphabet pass the wheel unchanged.
      for (int v = 0; v < kV; ++v)
        s.x[v] = _mm256_blendv_epi8(y[v], s.x[v], AtLeast(s.x[v], kTextSize));
    }
    if (b.composite) Lookup256(s.x, *s.t.composite);
  }
  s.StoreCodes();
}

// kShortRows: every wheel holds only alphabet codes, so the first rows of its positions are
// all there is to look up.
template <int kV, bool kShortRows>
CORVANE_AVX2 inline void DecryptTextVectors(Vectors<kV>& s) {
  const Block& b = s.b;
  const __m256i size = _mm256_set1_epi8(kTextSize);
  const __m256i absent = _mm256_set1_epi8(static_cast<char>(0xFF));
  s.LoadCodes();
  for (int pass = 0; pass < b.passes; ++pass) {
    if (b.composite) Lookup256(s.x, *s.t.composite);
    for (int k = b.wheelCount - 1; k >= 0; --k) {
      __m256i p[kV];
      for (int v = 0; v < kV; ++v) p[v] = s.x[v];
      if constexpr (kShortRows) {
        LookupRows(p, s.t.wheel[k]->rows, kTextRows);
        for (int v = 0; v < kV; ++v) p[v] = _mm256_or_si256(p[v], AtLeast(s.x[v], 16 * kTextRows));
      } else {
        Lookup256(p, *s.t.wheel[k]);
      }
      for (int v = 0; v < kV; ++v) {
        __m256i offset = s.Offsets(k, v);
        offset = _mm256_min_epu8(offset, _mm256_sub_epi8(offset, size));
        // (p - offset) mod 94.
        __m256i i = _mm256_sub_epi8(p[v], offset);
        i = _mm256_min_epu8(i, _mm256_add_epi8(i, size));
        // A code the wheel does not hold passes it unchanged.
        s.x[v] = _mm256_blendv_epi8(i, s.x[v], _mm256_cmpeq_epi8(p[v], absent));
      }
    }
  }
  s.StoreCodes();
}

template <int kV>
struct EncryptTextWork {
  CORVANE_AVX2 static void Run(Vectors<kV>& s) { EncryptTextVectors(s); }
};
template <int kV>
struct DecryptTextShortWork {
  CORVANE_AVX2 static void Run(Vectors<kV>& s) { DecryptTextVectors<kV, true>(s); }
};
template <int kV>
struct DecryptTextWholeWork {
  CORVANE_AVX2 static void Run(Vectors<kV>& s) { DecryptTextVectors<kV, false>(s); }
};

}  // namespace

CORVANE_AVX2 void EncryptText(const Block& b) {
  Tables t;
  ChainTables(b, kTextRows, t);
  OverBlock<EncryptTextWork, kSide>(b, t);
}

CORVANE_AVX2 void DecryptText(const Block& b) {
  // A wheel that holds only alphabet codes (the usual case) needs the first rows of its
  // positions alone; one that holds other bytes is looked up whole.
  bool shortRows = true;
  for (int k = 0; k < b.wheelCount && shortRows; ++k) shortRows = OnlyFirstRows(b.tables + k * 256);
  Tables t;
  ChainTables(b, shortRows ? kTextRows : 16, t);
  if (shortRows)
    OverBlock<DecryptTextShortWork, kSide>(b, t);
  else
    OverBlock<DecryptTextWholeWork, kSide>(b, t);
}

}  // namespace corvane::cipher::simd::avx2

namespace corvane::cipher::simd::avx2 {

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
  struct {
    Chained wheel[kMaxWheels];
    Chained composite;
  } t;
  for (int k = 0; k < c.wheelCount; ++k) {
    if constexpr (kText)
      ChainRows(c.tables + k * 256, 0, kTextRows, t.wheel[k].rows);
    else
      Chain(c.tables + k * 256, t.wheel[k]);
  }
  // Without still wheels the composite is never looked up; cleared all the same, since an
  // optimising compiler cannot see that and warns of a read of it.
  if (c.composite)
    Chain(c.composite, t.composite);
  else
    t.composite = Chained{};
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
        __m256i index[kVectors];
        for (int v = 0; v < kVectors; ++v) {
          index[v] = _mm256_add_epi8(x[v], lanes.offsets[k][v]);
          if constexpr (kText)
            index[v] = _mm256_min_epu8(index[v], _mm256_sub_epi8(index[v], size));
        }
        if constexpr (kText) {
          LookupRows(index, t.wheel[k].rows, kTextRows);
          for (int v = 0; v < kVectors; ++v)
            x[v] = _mm256_blendv_epi8(index[v], x[v], AtLeast(x[v], kTextSize));
        } else {
          Lookup256(index, t.wheel[k]);
          for (int v = 0; v < kVectors; ++v) x[v] = index[v];
        }
      }
      if (c.composite) Lookup256(x, t.composite);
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

// Rotation offsets of one wheel at many steps, 8 quotients to a vector.
namespace {

// (x * m) >> 32 for each 32-bit lane.
CORVANE_AVX2 inline __m256i HighProduct(__m256i x, __m256i m) {
  const __m256i even = _mm256_srli_epi64(_mm256_mul_epu32(x, m), 32);
  const __m256i odd = _mm256_mul_epu32(_mm256_srli_epi64(x, 32), m);
  return _mm256_blend_epi32(even, odd, 0xAA);
}

}  // namespace

CORVANE_AVX2 int LayOffsets(const std::uint32_t* at, int n, const OffsetRule& rule,
                            std::uint8_t* out) {
  const __m256i phase = _mm256_set1_epi32(static_cast<int>(rule.phase));
  const __m256i reciprocal = _mm256_set1_epi32(static_cast<int>(rule.reciprocal));
  const __m256i base = _mm256_set1_epi32(static_cast<int>(rule.base));
  const __m256i delta = _mm256_set1_epi32(static_cast<int>(rule.delta));
  const __m256i bySize = _mm256_set1_epi32(static_cast<int>(rule.bySize));
  const __m256i size = _mm256_set1_epi32(rule.size);
  const __m256i low = _mm256_set1_epi32(0xFF);
  int j = 0;
  for (; j + 32 <= n; j += 32) {
    __m256i v[4];
    for (int g = 0; g < 4; ++g) {
      const __m256i x = _mm256_add_epi32(
          _mm256_loadu_si256(reinterpret_cast<const __m256i*>(at + j + 8 * g)), phase);
      const __m256i moves = rule.reciprocal != 0 ? HighProduct(x, reciprocal) : x;
      __m256i turned = _mm256_add_epi32(base, _mm256_mullo_epi32(moves, delta));
      if (rule.size != 256)
        turned = _mm256_sub_epi32(turned, _mm256_mullo_epi32(HighProduct(turned, bySize), size));
      v[g] = _mm256_and_si256(turned, low);
    }
    // Dwords to bytes: the packs work within 128-bit lanes, leaving the groups of four in
    // the order 0, 2, 4, 6, 1, 3, 5, 7.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packus_epi32(v[0], v[1]), _mm256_packus_epi32(v[2], v[3]));
    _mm256_storeu_si256(
        reinterpret_cast<__m256i*>(out + j),
        _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 4, 1, 5, 2, 6, 3, 7)));
  }
  return j;
}

// Byte maps, and the packing and spreading of Text mode's line ends, on vectors.
namespace {

// For each mask of 8 bits: the positions of the set bits, in order, then "nothing" (0x80).
constexpr std::array<std::array<std::uint8_t, 16>, 256> kPack = [] {
  std::array<std::array<std::uint8_t, 16>, 256> t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int i = 0; i < 8; ++i)
      if (mask & (1 << i)) t[mask][n++] = static_cast<std::uint8_t>(i);
    while (n < 16) t[mask][n++] = 0x80;
  }
  return t;
}();

// For each mask of 8 bits: positions 0 to 7 in order, each whose bit is set followed by
// position 8 (where the line feed waits).
constexpr std::array<std::array<std::uint8_t, 16>, 256> kSpread = [] {
  std::array<std::array<std::uint8_t, 16>, 256> t{};
  for (int mask = 0; mask < 256; ++mask) {
    int n = 0;
    for (int i = 0; i < 8; ++i) {
      t[mask][n++] = static_cast<std::uint8_t>(i);
      if (mask & (1 << i)) t[mask][n++] = 8;
    }
    while (n < 16) t[mask][n++] = 0x80;
  }
  return t;
}();

CORVANE_AVX2 inline __m128i Shuffle(__m128i x, const std::array<std::uint8_t, 16>& control) {
  return _mm_shuffle_epi8(x, _mm_loadu_si128(reinterpret_cast<const __m128i*>(control.data())));
}

}  // namespace

CORVANE_AVX2 void MapBytes(const std::uint8_t* map, std::uint8_t* data, std::size_t count) {
  Chained t;
  Chain(map, t);
  std::size_t at = 0;
  for (; at + kSide * kLanes <= count; at += kSide * kLanes) {
    __m256i x[kSide];
    for (int v = 0; v < kSide; ++v) x[v] = Load(data + at + v * kLanes, kLanes);
    Lookup256(x, t);
    for (int v = 0; v < kSide; ++v) Store(data + at + v * kLanes, kLanes, x[v]);
  }
  for (; at + kLanes <= count; at += kLanes)
    Store(data + at, kLanes, Lookup256(Load(data + at, kLanes), t));
  if (at < count) {
    const int n = static_cast<int>(count - at);
    Store(data + at, n, Lookup256(Load(data + at, n), t));
  }
}

CORVANE_AVX2 std::size_t FilterText(const std::uint8_t* map, const std::uint8_t* in,
                                    std::size_t count, std::uint8_t prev, std::uint8_t* out,
                                    std::size_t& written) {
  Chained t;
  Chain(map, t);
  const __m256i lineFeed = _mm256_set1_epi8('\n');
  const __m256i carriageReturn = _mm256_set1_epi8('\r');
  const __m256i rejected = _mm256_set1_epi8(static_cast<char>(kTextRejected));
  std::size_t at = 0;
  std::size_t m = written;
  for (; at + kLanes <= count; at += kLanes) {
    const __m256i b = Load(in + at, kLanes);
    const __m256i c = Lookup256(b, t);
    if (!_mm256_testz_si256(_mm256_cmpeq_epi8(c, rejected), _mm256_set1_epi8(-1))) break;
    // The byte before each: the previous vector's last one for the first.
    const __m256i before = _mm256_alignr_epi8(b, _mm256_permute2x128_si256(b, b, 0x08),
                                              15);  // bytes shifted up by one, 0 first
    __m256i shifted = _mm256_insert_epi8(before, static_cast<char>(at > 0 ? in[at - 1] : prev), 0);
    const __m256i follows = _mm256_and_si256(_mm256_cmpeq_epi8(b, lineFeed),
                                             _mm256_cmpeq_epi8(shifted, carriageReturn));
    const __m256i dropped = _mm256_or_si256(follows, AtLeast(c, kTextSkipped));
    const auto keep = ~static_cast<std::uint32_t>(_mm256_movemask_epi8(dropped));
    alignas(32) std::uint8_t codes[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(codes), c);
    for (int g = 0; g < 4; ++g) {
      const unsigned mask = (keep >> (8 * g)) & 0xFF;
      const __m128i group = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(codes + 8 * g));
      _mm_storel_epi64(reinterpret_cast<__m128i*>(out + m), Shuffle(group, kPack[mask]));
      m += static_cast<std::size_t>(__builtin_popcount(mask));
    }
  }
  written = m;
  return at;
}

CORVANE_AVX2 std::size_t ExpandLines(const std::uint8_t* byteOf, std::uint8_t carriageReturn,
                                     const std::uint8_t* codes, std::size_t count,
                                     std::uint8_t* lines, std::size_t& written) {
  Chained t;
  Chain(byteOf, t);
  const __m256i cr = _mm256_set1_epi8(static_cast<char>(carriageReturn));
  const __m128i lineFeeds = _mm_set1_epi8('\n');
  std::size_t at = 0;
  std::size_t m = written;
  for (; at + kLanes <= count; at += kLanes) {
    const __m256i c = Load(codes + at, kLanes);
    const auto ends = static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(c, cr)));
    alignas(32) std::uint8_t bytes[kLanes];
    _mm256_store_si256(reinterpret_cast<__m256i*>(bytes), Lookup256(c, t));
    for (int g = 0; g < 4; ++g) {
      const unsigned mask = (ends >> (8 * g)) & 0xFF;
      const __m128i group = _mm_unpacklo_epi64(
          _mm_loadl_epi64(reinterpret_cast<const __m128i*>(bytes + 8 * g)), lineFeeds);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(lines + m), Shuffle(group, kSpread[mask]));
      m += 8 + static_cast<std::size_t>(__builtin_popcount(mask));
    }
  }
  written = m;
  return at;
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
void MapBytes(const std::uint8_t*, std::uint8_t*, std::size_t) {}
std::size_t FilterText(const std::uint8_t*, const std::uint8_t*, std::size_t, std::uint8_t,
                       std::uint8_t*, std::size_t&) {
  return 0;
}
std::size_t ExpandLines(const std::uint8_t*, std::uint8_t, const std::uint8_t*, std::size_t,
                        std::uint8_t*, std::size_t&) {
  return 0;
}
int LayOffsets(const std::uint32_t*, int, const OffsetRule&, std::uint8_t*) {
  return 0;
}
}  // namespace corvane::cipher::simd::avx2

#endif
