// The wheel engine run over a whole stream of symbols.
//
// The wheels' rotations do not depend on the data: after t symbol steps from counters 0,
// wheel k has moved floor(t / P_k) times, where P_0 = 1 and P_{k+1} = P_k * max(Trigger_k, 1).
// So the rotation of every wheel at each step of a block is known before the block is
// enciphered, and the block can be pushed through one wheel after the other (with SIMD table
// lookups where the CPU has them). The results are those of the symbol operations, step for
// step, and the engine is left as they would leave it.
//
// Symbols are handled as codes: the alphabet's symbols are their positions 0 to Size - 1, the
// other byte values follow in ascending order, so a code is always one byte.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>
#include <vector>

#include "cipher/wheel_engine.h"

namespace corvane::cipher {

enum class Kernel {
  Portable,  // plain C++, any x86-64
  Avx512,    // AVX-512 with byte permutes (VBMI)
  Avx2,      // AVX2, for CPUs without the above
};

// Lower-case name of a kernel ("portable", "avx2", "avx512"), and the kernel of a name.
const char* KernelName(Kernel kernel);
std::optional<Kernel> KernelNamed(std::string_view name);

bool KernelAvailable(Kernel kernel);
// The kernel the file routines use: the fastest available, unless one was forced.
Kernel ChosenKernel();
// Forces a kernel (tests, benchmarks); nothing restores the automatic choice. A kernel that
// the CPU lacks is never chosen.
void ForceKernel(std::optional<Kernel> kernel);

// The SIMD kernels. Up to StreamCipher::kBlock symbols at consecutive steps go through every
// wheel, a vector at a time; wheel k's rotation offset at the i-th of them is
// bases[k] + patterns[k][i] (modulo the wheel size).
namespace simd {
struct Block {
  std::uint8_t* codes;
  int count;
  const std::uint8_t* const* patterns;
  const std::uint8_t* bases;
  const std::uint8_t* tables;  // 256 bytes per wheel: the wheel, or its positions
  int wheelCount;              // wheels looked up one by one
  int passes;
  // The wheels after them, still for the whole block, as one map of the 256 codes (applied
  // after the wheels when encrypting, before them when decrypting); null when none.
  const std::uint8_t* composite;
};
// Chains of fillers, one run of consecutive symbol steps per lane: at each iteration every lane
// enciphers its next step, whose input is the code before it or, where a chain starts, the
// chain's first code. Arrays with a byte per lane hold kChainLanes bytes per iteration (or per
// wheel), lane by lane.
inline constexpr int kChainLanes = 64;
struct Chains {
  const std::uint8_t* starts;  // per iteration: 0xFF where a chain starts, else 0
  const std::uint8_t* heads;   // per iteration: the chain's first code where one starts
  std::uint8_t* out;           // per iteration: the code each lane enciphered
  int iterations;
  const std::uint8_t* tables;  // the wheels looked up one by one, 256 codes each
  int wheelCount;
  int passes;
  int size;                       // positions per wheel: 94 or 256
  const std::uint8_t* composite;  // the still wheels after them as one map; null when none
  std::uint8_t* offsets;          // per wheel: each lane's rotation offset (moved on by the run)
  std::uint8_t* counters;         // per wheel: moves of it since the next wheel last moved
  const std::uint8_t* deltas;     // per wheel: offset change per move
  const std::uint8_t* triggers;   // per wheel: its moves per move of the next, 1 to 255
};
void EncryptChainsPortable(const Chains& chains);
// A wheel's rotation offset at steps `at` from a first one: (base + moves * delta) modulo
// size, where moves = (phase + at) * reciprocal / 2^32 (moves = phase + at when reciprocal is
// 0) and a turned offset t is reduced as t - (t * bySize / 2^32) * size (nothing to reduce when
// size is 256, the byte's own wrap).
struct OffsetRule {
  std::uint32_t phase;
  std::uint32_t reciprocal;
  std::uint32_t base;
  std::uint32_t delta;
  std::uint32_t bySize;
  int size;
};
// One set per kernel, alike in their results.
namespace avx512 {
void EncryptBinary(const Block& block);
void DecryptBinary(const Block& block);
void EncryptText(const Block& block);
void DecryptText(const Block& block);
}  // namespace avx512
namespace avx2 {
void EncryptBinary(const Block& block);
void DecryptBinary(const Block& block);
void EncryptText(const Block& block);
void DecryptText(const Block& block);
void EncryptChainsBinary(const Chains& chains);
void EncryptChainsText(const Chains& chains);
// Each of `count` bytes through a 256-byte map, in place.
void MapBytes(const std::uint8_t* map, std::uint8_t* data, std::size_t count);
// The offsets of whole groups of 32 steps; returns how many were laid out.
int LayOffsets(const std::uint32_t* at, int n, const OffsetRule& rule, std::uint8_t* out);
// Text mode's filter over whole vectors of 32 input bytes: each byte's code through `map`,
// codes of kTextSkipped and above dropped, a line feed right after a carriage return (`prev`
// is the byte before the first) dropped. Stops at the end of the whole vectors or before the
// first vector that holds a code kTextRejected; returns the input bytes taken and adds the codes
// written to `out` to `written`.
std::size_t FilterText(const std::uint8_t* map, const std::uint8_t* in, std::size_t count,
                       std::uint8_t prev, std::uint8_t* out, std::size_t& written);
// Text mode's plain bytes of codes: each code through `byteOf`, a line feed after each code
// `carriageReturn`. Takes whole groups of 8 codes; returns the codes taken and adds the bytes
// written to `lines` to `written`.
std::size_t ExpandLines(const std::uint8_t* byteOf, std::uint8_t carriageReturn,
                        const std::uint8_t* codes, std::size_t count, std::uint8_t* lines,
                        std::size_t& written);
}  // namespace avx2
// Codes Text mode's filter gives a byte it skips (0, 26, 255) and one it cannot carry.
inline constexpr std::uint8_t kTextSkipped = 0xFE;
inline constexpr std::uint8_t kTextRejected = 0xFF;
}  // namespace simd

class StreamCipher {
 public:
  static constexpr int kBlock = 256;  // symbol steps whose rotations are laid out at once

  // Takes the engine as a run starts: wheels, rotation offsets, Shift, counts, triggers and
  // directions; its counters must be 0. `decrypt` says which way the run goes.
  StreamCipher(const WheelEngine& engine, bool decrypt, Kernel kernel);

  std::uint8_t CodeOf(std::uint8_t byte) const { return codeOf_[byte]; }
  std::uint8_t ByteOf(std::uint8_t code) const { return byteOf_[code]; }
  int Size() const { return size_; }
  // CodeOf and ByteOf over `count` bytes in place (nothing to do where codes are the bytes).
  void ToCodes(std::uint8_t* data, std::size_t count) const;
  void ToBytes(std::uint8_t* data, std::size_t count) const;
  // Whether the kernel in use runs on vectors (the helpers of simd::avx2 are there for it).
  bool Vectors() const { return kernel_ != Kernel::Portable; }

  // Enciphers or deciphers codes in place, one symbol step each.
  void Encrypt(std::uint8_t* codes, std::size_t count);
  void Decrypt(std::uint8_t* codes, std::size_t count);
  // One symbol step on one code.
  std::uint8_t EncryptOne(std::uint8_t code);
  std::uint8_t DecryptOne(std::uint8_t code);
  // Encryption with fillers: chain i is codes[i] followed by lengths[i] - 1 fillers, each
  // the encryption of the symbol before it. Writes the sum of the lengths (totalSteps) codes
  // to `out` in stream order. Chains are independent of one another, so several are
  // enciphered side by side, in windows of at most kWindow steps (a chain longer than that
  // goes on from one window to the next).
  static constexpr std::size_t kWindow = 16384;
  void EncryptChains(const std::uint8_t* codes, const std::uint32_t* lengths, std::size_t count,
                     std::size_t totalSteps, std::uint8_t* out);
  // Symbol steps without a symbol (skipped fillers).
  void Skip(std::uint64_t steps);
  // Decryption with fillers: codes[i] is deciphered in place at the current step, then
  // skips[i] steps go by without a symbol. Symbols between which the still wheels stay still
  // are deciphered side by side.
  void DecryptHeads(std::uint8_t* codes, const std::uint32_t* skips, std::size_t count);

  std::uint64_t Steps() const { return blockStart_ + pos_; }
  // Leaves the engine's rotation offsets and counters as the symbol operations would.
  void Finish(WheelEngine& engine);

 private:
  void AdvanceOdometer(std::uint64_t steps);  // moves blockStart_ and the per-wheel state
  void LayOutBlock();                         // finds each wheel's place in its pattern
  // Rotation offsets of wheel k for `take` steps from the current one.
  void LayOffsets(int k, int take, std::uint8_t* out) const;
  // Rotation offset of wheel k at step blockStart_ + j.
  std::uint32_t Offset(int k, int j) const {
    std::uint32_t v = offset_[k] + pattern_[k][start_[k] + j];
    return v >= static_cast<std::uint32_t>(size_) ? v - size_ : v;
  }
  void Step();  // after one symbol step
  void BuildDecryptMaps();
  // Whether the slow wheels stay still through the current block; if so, composite_ is made
  // to hold them.
  bool CompositeForBlock();
  // Makes composite_ hold the slow wheels at the given offsets (one per wheel from
  // slowStart_), unless it holds them already.
  void MakeComposite(const std::uint32_t* slowOffsets);
  // Rotation offset of wheel k after `steps` steps of the run, and how many steps from then
  // on the slow wheels stand still.
  std::uint32_t OffsetAtStep(int k, std::uint64_t steps) const;
  std::uint64_t StillSteps(std::uint64_t steps) const;
  // Where chain encryption stands: the chain at the current step, and how many of its steps
  // are done (0 when it starts there).
  struct ChainCursor {
    const std::uint8_t* codes;
    const std::uint32_t* lengths;
    std::size_t chain;
    std::uint32_t done;
  };
  // The chains of a window that spans at most one stretch of still slow wheels, from the
  // cursor on; `carry` is the code before the window (where a chain goes on from it).
  void EncryptChainWindow(ChainCursor& cursor, std::uint8_t carry, std::size_t steps,
                          std::uint8_t* out);
  // The codes of a chain window's lanes (chainOut_) to their places in the stream.
  void LanesToStream(std::uint32_t iterations, const std::uint32_t* laneStart,
                     const std::uint32_t* laneLength, std::uint8_t* out);
  // Lays out in heads_ the rotation offsets of fast wheel k at steps first + at[j], j < n.
  void LayHeadOffsets(int k, std::uint64_t first, const std::uint32_t* at, int n);
  // Decrypts `count` codes at their offsets laid out per fast wheel in heads_.
  void DecryptLaidOut(std::uint8_t* codes, int count, bool composite);
  // Runs `work(codes, take)` on the stretches of codes that lie in one block each.
  template <typename Work>
  void InBlocks(std::uint8_t* codes, std::size_t count, const Work& work);
  template <bool kText>
  void PortableEncrypt(std::uint8_t* codes, int take, bool composite);
  template <bool kText>
  void PortableDecrypt(std::uint8_t* codes, int take, bool composite);
  simd::Block SimdBlock(std::uint8_t* codes, int count, const std::uint8_t* tables, bool composite);

  int size_ = 0;
  int wheels_ = 0;
  int passes_ = 0;
  bool decrypt_ = false;
  Kernel kernel_ = Kernel::Portable;
  // Every wheel in use holds no code twice, so a code's one position in it decrypts it.
  bool oneToOne_ = false;
  // Codes are the bytes themselves (Binary mode's alphabet is the byte values in order).
  bool sameCodes_ = false;
  // Every wheel in use turns the alphabet's codes into codes of the alphabet, so no code
  // passes a wheel unchanged on its way from a plain symbol.
  bool closed_ = false;
  // A chain window's fast wheels, the last with the slow wheels' map after it.
  alignas(64) std::array<std::array<std::uint8_t, 256>, kMaxWheels> foldedTables_{};

  std::array<std::uint8_t, 256> codeOf_{};
  std::array<std::uint8_t, 256> byteOf_{};
  // Wheels in codes; and where each code first stands in a wheel (0xFF: nowhere, text only).
  alignas(64) std::array<std::array<std::uint8_t, 256>, kMaxWheels> wheelCodes_{};
  alignas(64) std::array<std::array<std::uint8_t, 256>, kMaxWheels> wheelPositions_{};
  // Decryption through damaged wheels: per wheel and rotation offset, the map of the 256 codes
  // (shared by the copies of a cipher: made once, never changed).
  std::shared_ptr<const std::vector<std::uint8_t>> maps_;

  // Odometer: per wheel the step period of its moves, the offset change per move, the
  // offset at blockStart_ and blockStart_ modulo the period.
  std::array<std::uint64_t, kMaxWheels> period_{};
  std::array<std::uint32_t, kMaxWheels> delta_{};
  std::array<std::uint32_t, kMaxWheels> offset_{};
  std::array<std::uint64_t, kMaxWheels> phase_{};
  // Offset changes over 2 * kBlock steps from a move boundary, per wheel.
  std::array<std::array<std::uint8_t, 2 * kBlock>, kMaxWheels> pattern_{};
  std::uint64_t blockStart_ = 0;
  int pos_ = 0;  // current step within the block
  // Wheels from slowStart_ on move at most once in kComposeAfter steps; while they stand
  // still they act as one map, composite_, made for the offsets in compositeOffsets_.
  static constexpr std::uint64_t kComposeAfter = 2048;
  static constexpr std::uint64_t kChainComposeAfter = 8192;
  int slowStart_ = 0;
  // Makes the wheels whose period is at least `period` the slow ones.
  void ComposeAfter(std::uint64_t period);
  // Whether each wheel's trigger fits a byte.
  std::array<bool, kMaxWheels> byteTrigger_{};
  bool compositeMade_ = false;
  alignas(64) std::array<std::uint8_t, 256> composite_{};
  std::array<std::uint32_t, kMaxWheels> compositeOffsets_{};
  // Offsets of the engine's wheels as the run started.
  std::array<std::uint32_t, kMaxWheels> initial_{};
  // The fast wheels' triggers (taken as 1 when lower) fit a byte, so lanes of chains count
  // their moves in bytes; and those triggers.
  bool byteTriggers_ = false;
  std::array<std::uint8_t, kMaxWheels> triggers_{};
  // Staging of a chain window, kChainLanes bytes per iteration.
  std::vector<std::uint8_t> chainStarts_, chainHeads_, chainOut_;
  // Decryption with fillers: per fast wheel, the offsets of the symbols gathered.
  static constexpr int kHeadBatch = 1024;
  static constexpr std::uint64_t kHeadSpan = std::uint64_t{1} << 18;  // steps of a batch at most
  std::vector<std::uint8_t> heads_;
  // Where the block at blockStart_ begins in each wheel's pattern.
  std::array<std::uint32_t, kMaxWheels> start_{};
  // For the SIMD kernels: each wheel's pattern from the current step, and its offset.
  std::array<const std::uint8_t*, kMaxWheels> patternAt_{};
  alignas(64) std::array<std::uint8_t, kMaxWheels> base_{};
};

}  // namespace corvane::cipher
