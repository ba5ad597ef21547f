/*
 * Builds the key-generation generator on libsodium: the key comes from randombytes_buf or a given
 * seed, and output is made in 4096-byte blocks of ChaCha20 keystream. Next32 takes four bytes at a
 * time from the current block and refills it when it runs out; Draw turns those words into a
 * uniform value in a range by rejection. Key and block are zeroed on destruction, and a move
 * zeroes the source's key.
 */
#include "system/random_source.h"

#include <sodium.h>

#include <cstring>
#include <stdexcept>

namespace corvane::system {
namespace {

void EnsureSodium() {
  // sodium_init returns 0 or 1 on success (1 when already initialised) and a negative value on
  // failure, so construction throws instead of drawing from an uninitialised library.
  if (sodium_init() < 0) throw std::runtime_error("The random number generator is not available.");
}

}  // namespace

RandomSource::RandomSource() {
  EnsureSodium();
  randombytes_buf(key_.data(), key_.size());
}

RandomSource::RandomSource(const Seed& seed) : key_(seed) {
  EnsureSodium();
}

RandomSource RandomSource::FromSeedForTests(const Seed& seed) {
  return RandomSource(seed);
}

RandomSource::~RandomSource() {
  sodium_memzero(key_.data(), key_.size());
  sodium_memzero(block_.data(), block_.size());
}

RandomSource::RandomSource(RandomSource&& other) noexcept
    : key_(other.key_),
      blockCounter_(other.blockCounter_),
      block_(other.block_),
      used_(other.used_) {
  sodium_memzero(other.key_.data(), other.key_.size());
  // Forces the moved-from object to refill before its next draw instead of handing out block bytes
  // that the new owner also holds.
  other.used_ = kBlockSize;
}

void RandomSource::Refill() {
  // Each block is the keystream under its own nonce, so no block repeats within one key.
  std::uint8_t nonce[crypto_stream_chacha20_ietf_NONCEBYTES] = {};
  std::uint64_t counter = blockCounter_++;
  // The counter goes little-endian into the first 8 of the 12 nonce bytes, the rest staying zero:
  // block 5 uses nonce 05 00 00 ....
  for (int i = 0; i < 8; ++i) nonce[i] = static_cast<std::uint8_t>(counter >> (8 * i));
  crypto_stream_chacha20_ietf(block_.data(), block_.size(), nonce, key_.data());
  used_ = 0;
}

std::uint32_t RandomSource::Next32() {
  // used_ starts at kBlockSize, so the first call refills; 4096 is a multiple of 4, so no bytes
  // are skipped at the end of a block.
  if (used_ + 4 > kBlockSize) Refill();
  std::uint32_t v;
  std::memcpy(&v, block_.data() + used_, 4);
  used_ += 4;
  return v;
}

int RandomSource::Draw(int a, int b) {
  // An empty or reversed range returns a without using the stream.
  if (b <= a) return a;
  const std::uint64_t span64 = static_cast<std::uint64_t>(static_cast<std::int64_t>(b) - a) + 1;
  // Only a = INT_MIN and b = INT_MAX give a span of 2^32, which every 32-bit word already covers
  // evenly.
  if (span64 > 0xFFFFFFFFu) return static_cast<int>(static_cast<std::int64_t>(a) + Next32());
  const auto span = static_cast<std::uint32_t>(span64);
  // Values below 2^32 mod span would make the low results more likely: draw again.
  const std::uint32_t threshold = static_cast<std::uint32_t>(-span) % span;
  std::uint32_t v;
  do {
    v = Next32();
  } while (v < threshold);
  return static_cast<int>(static_cast<std::int64_t>(a) + v % span);
}

}  // namespace corvane::system
