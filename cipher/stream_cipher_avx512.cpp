// The SIMD kernels: 64 symbols at a time through each wheel, a 256-entry table lookup being
// two byte permutes and a blend. Built for AVX-512 with byte permutes and called only on a
// CPU that has them (KernelAvailable).
#include "cipher/stream_cipher.h"
#include "system/records/key_records.h"

#if defined(__x86_64__)
#include <immintrin.h>

#define CORVANE_AVX512 __attribute__((target("avx512f,avx512bw,avx512vbmi")))

namespace corvane::cipher::simd::avx512 {

namespace {

constexpr int kTextSize = records::kTextAlphabetSize;

CORVANE_AVX512 inline __mmask64 Lanes(int count) {
  return count >= 64 ? ~__mmask64{0} : ((__mmask64{1} << count) - 1);
}

CORVANE_AVX512 inline __m512i Lookup256(__m512i index, const std::uint8_t* table) {
  const __m512i t0 = _mm512_loadu_si512(table);
  const __m512i t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128);
  const __m512i t3 = _mm512_loadu_si512(table + 192);
  const __m512i low = _mm512_permutex2var_epi8(t0, index, t1);
  const __m512i high = _mm512_permutex2var_epi8(t2, index, t3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(index), low, high);
}

}  // namespace

// Rotation offsets of wheel k for 64 lanes from symbol `at` of the block (before reduction
// modulo the wheel size).
CORVANE_AVX512 inline __m512i RawOffsets(const Block& b, __mmask64 lanes, int at, int k) {
  return _mm512_add_epi8(_mm512_maskz_loadu_epi8(lanes, b.patterns[k] + at),
                         _mm512_set1_epi8(static_cast<char>(b.bases[k])));
}

CORVANE_AVX512 void EncryptBinary(const Block& b) {
  for (int at = 0; at < b.count; at += 64) {
    const __mmask64 lanes = Lanes(b.count - at);
    __m512i x = _mm512_maskz_loadu_epi8(lanes, b.codes + at);
    for (int pass = 0; pass < b.passes; ++pass) {
      for (int k = 0; k < b.wheelCount; ++k)
        x = Lookup256(_mm512_add_epi8(x, RawOffsets(b, lanes, at, k)), b.tables + k * 256);
      if (b.composite) x = Lookup256(x, b.composite);
    }
    _mm512_mask_storeu_epi8(b.codes + at, lanes, x);
  }
}

CORVANE_AVX512 void DecryptBinary(const Block& b) {
  for (int at = 0; at < b.count; at += 64) {
    const __mmask64 lanes = Lanes(b.count - at);
    __m512i x = _mm512_maskz_loadu_epi8(lanes, b.codes + at);
    for (int pass = 0; pass < b.passes; ++pass) {
      if (b.composite) x = Lookup256(x, b.composite);
      for (int k = b.wheelCount - 1; k >= 0; --k)
        x = _mm512_sub_epi8(Lookup256(x, b.tables + k * 256), RawOffsets(b, lanes, at, k));
    }
    _mm512_mask_storeu_epi8(b.codes + at, lanes, x);
  }
}

CORVANE_AVX512 void EncryptText(const Block& b) {
  const __m512i size = _mm512_set1_epi8(kTextSize);
  for (int at = 0; at < b.count; at += 64) {
    const __mmask64 lanes = Lanes(b.count - at);
    __m512i x = _mm512_maskz_loadu_epi8(lanes, b.codes + at);
    for (int pass = 0; pass < b.passes; ++pass) {
      for (int k = 0; k < b.wheelCount; ++k) {
        __m512i offset = RawOffsets(b, lanes, at, k);
        offset = _mm512_min_epu8(offset, _mm512_sub_epi8(offset, size));
        const std::uint8_t* wheel = b.tables + k * 256;
        // (x + offset) mod 94, both below 94.
        __m512i index = _mm512_add_epi8(x, offset);
        index = _mm512_min_epu8(index, _mm512_sub_epi8(index, size));
        const __m512i y = _mm512_permutex2var_epi8(_mm512_loadu_si512(wheel), index,
                                                   _mm512_loadu_si512(wheel + 64));
        // Codes outside the alphabet pass the wheel unchanged.
        x = _mm512_mask_mov_epi8(x, _mm512_cmplt_epu8_mask(x, size), y);
      }
      if (b.composite) x = Lookup256(x, b.composite);
    }
    _mm512_mask_storeu_epi8(b.codes + at, lanes, x);
  }
}

CORVANE_AVX512 void DecryptText(const Block& b) {
  const __m512i size = _mm512_set1_epi8(kTextSize);
  const __m512i absent = _mm512_set1_epi8(static_cast<char>(0xFF));
  for (int at = 0; at < b.count; at += 64) {
    const __mmask64 lanes = Lanes(b.count - at);
    __m512i x = _mm512_maskz_loadu_epi8(lanes, b.codes + at);
    for (int pass = 0; pass < b.passes; ++pass) {
      if (b.composite) x = Lookup256(x, b.composite);
      for (int k = b.wheelCount - 1; k >= 0; --k) {
        __m512i offset = RawOffsets(b, lanes, at, k);
        offset = _mm512_min_epu8(offset, _mm512_sub_epi8(offset, size));
        const __m512i p = Lookup256(x, b.tables + k * 256);
        // (p - offset) mod 94.
        __m512i i = _mm512_sub_epi8(p, offset);
        i = _mm512_min_epu8(i, _mm512_add_epi8(i, size));
        // A code the wheel does not hold passes it unchanged.
        x = _mm512_mask_mov_epi8(x, _mm512_cmpneq_epi8_mask(p, absent), i);
      }
    }
    _mm512_mask_storeu_epi8(b.codes + at, lanes, x);
  }
}

}  // namespace corvane::cipher::simd::avx512

#else  // no such CPU: the kernels are never chosen

namespace corvane::cipher::simd::avx512 {
void EncryptBinary(const Block&) {}
void DecryptBinary(const Block&) {}
void EncryptText(const Block&) {}
void DecryptText(const Block&) {}
}  // namespace corvane::cipher::simd::avx512

#endif
