// Site passwords are never stored in clear text. Within its 20-byte slot of setup.dat a
// password is kept encrypted under a random key of this installation (site.key in the system
// folder, owner-only, made on first use):
//
//   byte 0       0x01, which no typed password begins with: tells the protected form apart
//   bytes 1-4    a random nonce
//   bytes 5-19   the password, zero-padded to 15 bytes, XChaCha20-encrypted
//
// The nonce is drawn again until no byte of the slot is NUL, so the slot reads as a full text
// slot like every other. A slot that does not begin with 0x01 is an older record's clear
// password and reads as it stands.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane {

inline constexpr std::size_t kPasswordSlotSize = 20;
// The longest password that can be stored, in bytes (characters for plain ASCII).
inline constexpr std::size_t kMaxSitePassword = 15;

using PasswordSlot = std::array<std::uint8_t, kPasswordSlotSize>;

// The protected slot of a password of at most kMaxSitePassword bytes without NUL; nothing
// when the password is too long or the installation's key can be neither read nor made.
std::optional<PasswordSlot> ProtectPassword(std::string_view clear);

// The clear password of a slot: a protected slot is decrypted (empty when this installation's
// key is missing), an older clear slot is read as text.
std::string RevealPassword(std::span<const std::uint8_t> slot);

bool IsProtectedPassword(std::span<const std::uint8_t> slot);

}  // namespace corvane
