#include "ftp/site_password.h"

#include <sodium.h>

#include <algorithm>

#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "system/records/record_file.h"

namespace corvane {
namespace {

constexpr std::uint8_t kProtectedMark = 0x01;
constexpr std::size_t kNonceSize = 4;
constexpr std::size_t kCipherOffset = 1 + kNonceSize;
static_assert(kCipherOffset + kMaxSitePassword == kPasswordSlotSize);

using Key = std::array<std::uint8_t, crypto_stream_xchacha20_KEYBYTES>;

bool SodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

std::optional<Key> ReadKey() {
  auto bytes = drive::ReadWholeFile(paths::kSiteKey);
  if (!bytes || bytes->size() != Key().size()) return std::nullopt;
  Key key;
  std::copy(bytes->begin(), bytes->end(), key.begin());
  sodium_memzero(bytes->data(), bytes->size());
  return key;
}

// The installation's key; made when there is none yet. A key file of the wrong size is left
// alone (it may be repaired from a backup) and no password can be protected meanwhile.
std::optional<Key> KeyForWriting() {
  if (auto key = ReadKey()) return key;
  if (drive::FileExists(paths::kSiteKey)) return std::nullopt;
  Key key;
  randombytes_buf(key.data(), key.size());
  if (!drive::WriteWholeFile(paths::kSiteKey, std::span<const std::uint8_t>(key)))
    return std::nullopt;
  return key;
}

void Crypt(std::span<std::uint8_t> data, std::span<const std::uint8_t> shortNonce, const Key& key) {
  std::array<std::uint8_t, crypto_stream_xchacha20_NONCEBYTES> nonce{};
  std::copy(shortNonce.begin(), shortNonce.end(), nonce.begin());
  crypto_stream_xchacha20_xor(data.data(), data.data(), data.size(), nonce.data(), key.data());
}

}  // namespace

bool IsProtectedPassword(std::span<const std::uint8_t> slot) {
  return slot.size() == kPasswordSlotSize && slot[0] == kProtectedMark;
}

std::optional<PasswordSlot> ProtectPassword(std::string_view clear) {
  if (clear.size() > kMaxSitePassword || clear.find('\0') != std::string_view::npos)
    return std::nullopt;
  if (!SodiumReady()) return std::nullopt;
  auto key = KeyForWriting();
  if (!key) return std::nullopt;
  PasswordSlot slot{};
  slot[0] = kProtectedMark;
  do {
    std::fill(slot.begin() + 1, slot.end(), 0);
    randombytes_buf(slot.data() + 1, kNonceSize);
    std::copy(clear.begin(), clear.end(), slot.begin() + kCipherOffset);
    Crypt(std::span(slot).subspan(kCipherOffset),
          std::span<const std::uint8_t>(slot).subspan(1, kNonceSize), *key);
  } while (std::find(slot.begin(), slot.end(), 0) != slot.end());
  sodium_memzero(key->data(), key->size());
  return slot;
}

std::string RevealPassword(std::span<const std::uint8_t> slot) {
  if (!IsProtectedPassword(slot)) return records::GetText(slot);
  if (!SodiumReady()) return {};
  auto key = ReadKey();
  if (!key) return {};
  PasswordSlot plain{};
  std::copy(slot.begin(), slot.end(), plain.begin());
  Crypt(std::span(plain).subspan(kCipherOffset), slot.subspan(1, kNonceSize), *key);
  sodium_memzero(key->data(), key->size());
  std::string clear = records::GetText(std::span<const std::uint8_t>(plain).subspan(kCipherOffset));
  sodium_memzero(plain.data(), plain.size());
  return clear;
}

}  // namespace corvane
