#include "ftp/site_password.h"

#include <sodium.h>

#include <algorithm>
#include <vector>

#include "platform/core/utf8.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/record_file.h"

namespace corvane::ftp {
namespace {

// First byte of each protected form (see site_password.h). The ASCII form's first byte is
// 0x10 to 0x1F: its low four bits carry half of the nonce, so the block keeps room for more
// check bits.
constexpr std::uint8_t kEarlierForm = 0x01;
constexpr std::uint8_t kBytesForm = 0x03;
constexpr std::uint8_t kAsciiForm = 0x10;
constexpr std::uint8_t kAsciiFormMask = 0xF0;

bool IsAsciiForm(std::uint8_t first) {
  return (first & kAsciiFormMask) == kAsciiForm;
}

using Key = std::array<std::uint8_t, 32>;

// site.key: the key, a flag byte and a check over both. An earlier version wrote the bare key.
constexpr std::size_t kCheckSize = 16;
constexpr std::size_t kKeyFileSize = Key().size() + 1 + kCheckSize;
constexpr std::uint8_t kEarlierSlotsFlag = 0x01;
constexpr std::string_view kKeyCheckContext = "corvane site key";

struct SiteKey {
  Key key{};
  bool earlierSlots = false;  // slots of the earlier form were written under this key
  bool checked = false;       // the file carries a check (written by this version)
  ~SiteKey() { sodium_memzero(key.data(), key.size()); }
};

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::array<std::uint8_t, kCheckSize> KeyCheck(const Key& key, std::uint8_t flags) {
  std::vector<std::uint8_t> in(kKeyCheckContext.begin(), kKeyCheckContext.end());
  in.insert(in.end(), key.begin(), key.end());
  in.push_back(flags);
  std::array<std::uint8_t, kCheckSize> check{};
  crypto_generichash(check.data(), check.size(), in.data(), in.size(), nullptr, 0);
  sodium_memzero(in.data(), in.size());
  return check;
}

struct KeyRead {
  SiteKeyState state = SiteKeyState::Missing;
  std::optional<SiteKey> key;
};

KeyRead ReadKey() {
  if (!drive::FileExists(drive::kSiteKey)) return {SiteKeyState::Missing, std::nullopt};
  auto bytes = drive::ReadWholeFile(drive::kSiteKey);
  if (!bytes) return {SiteKeyState::Damaged, std::nullopt};
  KeyRead read{SiteKeyState::Damaged, std::nullopt};
  SiteKey key;
  if (bytes->size() == key.key.size()) {
    std::copy(bytes->begin(), bytes->end(), key.key.begin());
    key.earlierSlots = true;
    read = {SiteKeyState::Present, std::move(key)};
  } else if (bytes->size() == kKeyFileSize) {
    std::copy_n(bytes->begin(), key.key.size(), key.key.begin());
    const std::uint8_t flags = (*bytes)[key.key.size()];
    const auto check = KeyCheck(key.key, flags);
    if (sodium_memcmp(check.data(), bytes->data() + key.key.size() + 1, check.size()) == 0) {
      key.earlierSlots = (flags & kEarlierSlotsFlag) != 0;
      key.checked = true;
      read = {SiteKeyState::Present, std::move(key)};
    }
  }
  sodium_memzero(bytes->data(), bytes->size());
  return read;
}

bool WriteKey(const SiteKey& key) {
  std::vector<std::uint8_t> bytes(key.key.begin(), key.key.end());
  const std::uint8_t flags = key.earlierSlots ? kEarlierSlotsFlag : 0;
  bytes.push_back(flags);
  const auto check = KeyCheck(key.key, flags);
  bytes.insert(bytes.end(), check.begin(), check.end());
  const bool written = drive::WriteWholeFile(drive::kSiteKey, bytes);
  sodium_memzero(bytes.data(), bytes.size());
  return written;
}

// ---- the block cipher: a keyed Feistel network over the 19 bytes after the form byte ----

constexpr std::size_t kBlockSize = kPasswordSlotSize - 1;
constexpr std::size_t kLeftSize = 10;
constexpr std::size_t kRightSize = kBlockSize - kLeftSize;
constexpr int kRounds = 8;
using Block = std::array<std::uint8_t, kBlockSize>;

// XORs into `target` the round function of `round` over `source`; `form` is the slot's first
// byte, so each form (and each nonce half it carries) has a permutation of its own.
void Round(const Key& key, std::uint8_t form, int round, std::span<const std::uint8_t> source,
           std::span<std::uint8_t> target) {
  std::array<std::uint8_t, 2 + kLeftSize> in{};
  in[0] = form;
  in[1] = static_cast<std::uint8_t>(round);
  std::copy(source.begin(), source.end(), in.begin() + 2);
  std::array<std::uint8_t, crypto_generichash_BYTES_MIN> mask{};
  crypto_generichash(mask.data(), mask.size(), in.data(), 2 + source.size(), key.data(),
                     key.size());
  for (std::size_t i = 0; i < target.size(); ++i) target[i] ^= mask[i];
}

void Feistel(Block& block, const Key& key, std::uint8_t form, bool decipher) {
  std::span<std::uint8_t> left(block.data(), kLeftSize);
  std::span<std::uint8_t> right(block.data() + kLeftSize, kRightSize);
  for (int step = 0; step < kRounds; ++step) {
    const int round = decipher ? kRounds - 1 - step : step;
    if (round % 2 == 0) {
      Round(key, form, round, left, right);
    } else {
      Round(key, form, round, right, left);
    }
  }
}

// ---- the two forms' blocks ----

// The block as one little-endian number: n = n * mul + add.
void MultiplyAdd(Block& n, unsigned mul, unsigned add) {
  unsigned carry = add;
  for (auto& byte : n) {
    const unsigned v = byte * mul + carry;
    byte = static_cast<std::uint8_t>(v & 0xFF);
    carry = v >> 8;
  }
}

// n = n / div; returns the remainder.
unsigned DivideBy(Block& n, unsigned div) {
  unsigned rest = 0;
  for (std::size_t i = n.size(); i-- > 0;) {
    const unsigned v = (rest << 8) | n[i];
    n[i] = static_cast<std::uint8_t>(v / div);
    rest = v % div;
  }
  return rest;
}

bool AllZero(std::span<const std::uint8_t> bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](std::uint8_t b) { return b == 0; });
}

// Printable ASCII: each character a digit 1 to 95 of a base-96 number, the first character
// the lowest digit; 0 ends the text. 20 characters stay below 2^132: bits 132 to 135 hold the
// other half of the nonce and bits 136 to 151 stay zero.
constexpr unsigned kBase = 96;

Block AsciiBlock(std::string_view clear, std::uint8_t nonce) {
  Block n{};
  for (std::size_t i = clear.size(); i-- > 0;)
    MultiplyAdd(n, kBase, static_cast<unsigned char>(clear[i]) - 0x20 + 1);
  n[16] = static_cast<std::uint8_t>(n[16] | ((nonce & 0x0F) << 4));
  return n;
}

std::optional<std::string> FromAsciiBlock(Block n) {
  if (n[17] != 0 || n[18] != 0) return std::nullopt;
  n[16] &= 0x0F;
  std::string clear;
  while (clear.size() < kMaxAsciiPassword) {
    const unsigned digit = DivideBy(n, kBase);
    if (digit == 0) break;
    clear.push_back(static_cast<char>(digit - 1 + 0x20));
  }
  if (clear.empty() || !AllZero(n)) return std::nullopt;
  return clear;
}

// Other text: the bytes zero-padded to 15, the nonce, three zero bytes.
constexpr std::size_t kNonceAt = kMaxOtherPasswordBytes;

Block BytesBlock(std::string_view clear, std::uint8_t nonce) {
  Block n{};
  std::copy(clear.begin(), clear.end(), n.begin());
  n[kNonceAt] = nonce;
  return n;
}

std::optional<std::string> FromBytesBlock(const Block& n) {
  if (!AllZero(std::span(n).subspan(kNonceAt + 1))) return std::nullopt;
  const auto end = std::find(n.begin(), n.begin() + kNonceAt, 0);
  if (end == n.begin() || !AllZero(std::span(end, n.begin() + kNonceAt))) return std::nullopt;
  return std::string(n.begin(), end);
}

std::optional<std::string> RevealEarlierForm(std::span<const std::uint8_t> slot, const Key& key) {
  constexpr std::size_t kNonceSize = 4;
  constexpr std::size_t kCipherOffset = 1 + kNonceSize;
  PasswordSlot plain{};
  std::copy(slot.begin(), slot.end(), plain.begin());
  std::array<std::uint8_t, crypto_stream_xchacha20_NONCEBYTES> nonce{};
  std::copy_n(slot.begin() + 1, kNonceSize, nonce.begin());
  crypto_stream_xchacha20_xor(plain.data() + kCipherOffset, plain.data() + kCipherOffset,
                              plain.size() - kCipherOffset, nonce.data(), key.data());
  const auto text = std::span<const std::uint8_t>(plain).subspan(kCipherOffset);
  std::string clear = records::GetText(text);
  // Read under another key the bytes are noise. The writer zero-padded the password after its
  // end, and a typed password is text without control characters: noise that is neither is
  // not given out as a password.
  const bool padded = std::all_of(text.begin() + static_cast<std::ptrdiff_t>(clear.size()),
                                  text.end(), [](std::uint8_t b) { return b == 0; });
  const bool typed = core::IsValid(clear) && std::none_of(clear.begin(), clear.end(), [](char c) {
                       return static_cast<unsigned char>(c) < 0x20 || c == 0x7F;
                     });
  sodium_memzero(plain.data(), plain.size());
  if (clear.empty() || !padded || !typed) {
    sodium_memzero(clear.data(), clear.size());
    return std::nullopt;
  }
  return clear;
}

}  // namespace

bool IsAsciiPassword(std::string_view clear) {
  return std::all_of(clear.begin(), clear.end(), [](char c) { return c >= 0x20 && c <= 0x7E; });
}

std::optional<std::string> PasswordRefusal(std::string_view clear) {
  if (clear.find('\0') != std::string_view::npos)
    return "The Password cannot hold a NUL character.";
  if (IsAsciiPassword(clear)) {
    if (clear.size() <= kMaxAsciiPassword) return std::nullopt;
    return "The Password can be at most " + std::to_string(kMaxAsciiPassword) + " characters long.";
  }
  if (clear.size() <= kMaxOtherPasswordBytes) return std::nullopt;
  return "A Password with characters other than plain letters, digits, signs and blanks can be "
         "at most " +
         std::to_string(kMaxOtherPasswordBytes) +
         " bytes long (such a character takes 2 to 4 bytes).";
}

SiteKeyState CheckSiteKey() {
  if (!SodiumReady()) return SiteKeyState::Damaged;
  return ReadKey().state;
}

bool IsProtectedPassword(std::span<const std::uint8_t> slot) {
  return slot.size() == kPasswordSlotSize &&
         (slot[0] == kEarlierForm || slot[0] == kBytesForm || IsAsciiForm(slot[0]));
}

std::optional<ProtectedPassword> ProtectPassword(std::string_view clear) {
  if (clear.empty() || PasswordRefusal(clear) || !SodiumReady()) return std::nullopt;
  KeyRead read = ReadKey();
  ProtectedPassword out;
  if (read.state == SiteKeyState::Damaged) return std::nullopt;  // kept for a repair
  if (read.state == SiteKeyState::Missing) {
    read.key.emplace();
    randombytes_buf(read.key->key.data(), read.key->key.size());
    if (!WriteKey(*read.key)) return std::nullopt;
    out.newKey = true;
  } else if (!read.key->checked) {
    // The bare key of an earlier version gains its check; its slots stay readable.
    WriteKey(*read.key);
  }
  const Key& key = read.key->key;
  const bool ascii = IsAsciiPassword(clear);
  // A handful of draws finds a slot without NUL (each succeeds 13 times in 14).
  for (int attempt = 0; attempt < 64; ++attempt) {
    const auto nonce = static_cast<std::uint8_t>(randombytes_uniform(256));
    const std::uint8_t form =
        ascii ? static_cast<std::uint8_t>(kAsciiForm | (nonce >> 4)) : kBytesForm;
    Block block = ascii ? AsciiBlock(clear, nonce) : BytesBlock(clear, nonce);
    Feistel(block, key, form, /*decipher=*/false);
    out.slot[0] = form;
    std::copy(block.begin(), block.end(), out.slot.begin() + 1);
    sodium_memzero(block.data(), block.size());
    if (std::find(out.slot.begin(), out.slot.end(), 0) == out.slot.end()) break;
  }
  return out;
}

std::optional<std::string> RevealPassword(std::span<const std::uint8_t> slot) {
  if (!IsProtectedPassword(slot)) return records::GetText(slot);
  if (!SodiumReady()) return std::nullopt;
  KeyRead read = ReadKey();
  if (read.state != SiteKeyState::Present) return std::nullopt;
  const Key& key = read.key->key;
  if (slot[0] == kEarlierForm) {
    // Under a key made after the one it was written with, it would read as garbage.
    if (!read.key->earlierSlots) return std::nullopt;
    return RevealEarlierForm(slot, key);
  }
  Block block{};
  std::copy(slot.begin() + 1, slot.end(), block.begin());
  Feistel(block, key, slot[0], /*decipher=*/true);
  auto clear = IsAsciiForm(slot[0]) ? FromAsciiBlock(block) : FromBytesBlock(block);
  sodium_memzero(block.data(), block.size());
  return clear;
}

}  // namespace corvane::ftp
