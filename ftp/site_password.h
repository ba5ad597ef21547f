// Site passwords are never stored in clear text. Within its 20-byte slot of setup.dat a
// password is kept under a random key of this installation (site.key in the system folder,
// owner-only, made on first use). A slot is one of:
//
//   byte 0 = 0x1N  a password of printable ASCII, up to 20 characters: the characters as one
//                  base-96 number (132 bits), the other four bits of an 8-bit nonce drawn at
//                  every save (N holds four) and 16 zero check bits, the 152 bits enciphered
//                  as one block under the key
//   byte 0 = 0x03  any other password, up to 15 bytes: the bytes zero-padded to 15, an 8-bit
//                  nonce and 24 zero check bits, enciphered as one block likewise
//   byte 0 = 0x01  the form an earlier version wrote: a 4-byte nonce and up to 15 bytes under
//                  a stream cipher; still read, never written
//   anything else  an older record's clear password, read as it stands
//
// The block cipher is a keyed Feistel network, so a slot read with another key, or a damaged
// slot, fails its check bits instead of reading as another password; the nonce makes two
// saves of one password differ. The nonce is drawn again until no byte of the slot is NUL,
// so the slot reads as a full text slot like every other.
//
// site.key holds the key, a flag and a check over both, so a damaged key file is told apart
// from a whole one. The flag tells whether slots of the earlier form were written under this
// key: a key made anew (the old one lost) does not read them as garbage.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace corvane::ftp {

inline constexpr std::size_t kPasswordSlotSize = 20;
// The longest passwords that can be stored: printable ASCII characters, and bytes of any
// other text (most letters outside ASCII take 2 or 3 bytes).
inline constexpr std::size_t kMaxAsciiPassword = 20;
inline constexpr std::size_t kMaxOtherPasswordBytes = 15;

using PasswordSlot = std::array<std::uint8_t, kPasswordSlotSize>;

// Whether every character is printable ASCII, the blank to the tilde.
bool IsAsciiPassword(std::string_view clear);

// The refusal of a password its slot cannot hold (too long, or holding a NUL), counting what
// it limits; nothing when it fits.
std::optional<std::string> PasswordRefusal(std::string_view clear);

enum class SiteKeyState {
  Present,  // whole, or written by an earlier version (no check to tell)
  Missing,
  Damaged,  // its check fails, or it has a size no version writes
};
SiteKeyState CheckSiteKey();

struct ProtectedPassword {
  PasswordSlot slot{};
  bool newKey = false;  // there was no key, and one has been made for this slot
};

// The protected slot of a password that its slot can hold; nothing when it cannot be held,
// the key is damaged, or no key could be made.
std::optional<ProtectedPassword> ProtectPassword(std::string_view clear);

// The clear password of a slot: a protected slot read with this installation's key, an older
// clear slot as text. Nothing when a protected slot cannot be read: no key, a damaged key,
// another key than the one it was written under, or a damaged slot.
std::optional<std::string> RevealPassword(std::span<const std::uint8_t> slot);

bool IsProtectedPassword(std::span<const std::uint8_t> slot);

}  // namespace corvane::ftp
