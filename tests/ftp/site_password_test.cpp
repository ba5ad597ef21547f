// Site passwords as setup.dat keeps them: what fits a slot, how it is protected, and what
// becomes of the saved passwords when the installation's key is lost, damaged or replaced.
#include "ftp/site_password.h"

#include <gtest/gtest.h>
#include <sodium.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "ftp/site_setup.h"
#include "platform/drive/known_paths.h"
#include "system/records/record_file.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::TempDriveC;
using Bytes = std::vector<std::uint8_t>;

// ---- what a slot holds --------------------------------------------------------------------

TEST(SitePassword, TheRefusalCountsWhatItsFormLimits) {
  TempDriveC drive;
  const std::string ascii20 = "Sup3r-Secret-Twenty!";
  const std::string other15 = "caf\xC3\xA9-\xE2\x82\xAC-12345";  // é and € among them
  const std::string tooLongAscii = "The Password can be at most 20 characters long.";
  const std::string tooLongOther =
      "A Password with characters other than plain letters, digits, signs and blanks can be at "
      "most 15 bytes long (such a character takes 2 to 4 bytes).";
  const struct {
    std::string clear;
    bool ascii;
    std::optional<std::string> refusal;
  } cases[] = {
      {"p", true, std::nullopt},
      {ascii20, true, std::nullopt},
      {ascii20 + "x", true, tooLongAscii},
      {std::string(20, ' '), true, std::nullopt},
      {std::string(20, '~'), true, std::nullopt},
      {other15, false, std::nullopt},
      {other15 + "x", false, tooLongOther},
      {"tab\there", false, std::nullopt},  // a control character is not plain ASCII
      {std::string(15, 'x') + "\x7F", false, tooLongOther},
      {std::string("nul\0inside", 10), false, "The Password cannot hold a NUL character."},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.clear);
    EXPECT_EQ(ftp::IsAsciiPassword(tc.clear), tc.ascii);
    EXPECT_EQ(ftp::PasswordRefusal(tc.clear), tc.refusal);
    EXPECT_EQ(ftp::ProtectPassword(tc.clear).has_value(), !tc.refusal.has_value());
  }
}

TEST(SitePassword, ProtectsEveryLengthUpToTheLimitAndTellsFormsApart) {
  TempDriveC drive;
  std::vector<std::string> passwords;
  for (size_t length = 1; length <= ftp::kMaxAsciiPassword; ++length) {
    std::string password;
    for (size_t i = 0; i < length; ++i) password += static_cast<char>(' ' + (i * 13 + length) % 95);
    passwords.push_back(password);
  }
  // Both ends of the printable set, every character once across the passwords.
  passwords.push_back(std::string(20, ' '));
  passwords.push_back(std::string(20, '~'));
  for (char c = ' '; c <= '~'; c = static_cast<char>(c + 19))
    passwords.push_back(std::string(1, c) + "x" + std::string(1, c));
  passwords.push_back("\xC3\xA4");                        // ä: other text
  passwords.push_back("caf\xC3\xA9-\xE2\x82\xAC-12345");  // 15 bytes
  passwords.push_back("tab\there");
  for (const auto& password : passwords) {
    auto slot = ftp::ProtectPassword(password);
    ASSERT_TRUE(slot) << password;
    EXPECT_TRUE(ftp::IsProtectedPassword(slot->slot));
    EXPECT_EQ(std::count(slot->slot.begin(), slot->slot.end(), 0), 0)
        << "a slot reads as a full text";
    EXPECT_EQ(ftp::RevealPassword(slot->slot), password);
  }
  EXPECT_FALSE(ftp::ProtectPassword(std::string(ftp::kMaxAsciiPassword + 1, 'x')));
  EXPECT_FALSE(
      ftp::ProtectPassword("\xC3\xA4" + std::string(ftp::kMaxOtherPasswordBytes - 1, 'x')));
  EXPECT_FALSE(ftp::ProtectPassword(""));
  ftp::PasswordSlot clear{};
  std::copy_n("anonymous", 9, clear.begin());
  EXPECT_FALSE(ftp::IsProtectedPassword(clear));
  EXPECT_EQ(ftp::RevealPassword(clear), "anonymous");
}

// ---- the key ------------------------------------------------------------------------------

// A site of the test server's kind: only its name and password matter here.
ftp::SiteSetupRecord Site(std::string name, std::string password) {
  return {.SetupName = std::move(name),
          .Host = "ftp.example.org",
          .UserId = "me",
          .Password = std::move(password),
          .ProxyServer = "",
          .ProxyPort = ""};
}

void FlipOneByte(TempDriveC& drive) {
  Bytes key = drive.Read(drive::kSiteKey);
  ASSERT_FALSE(key.empty());
  key[3] ^= 0x40;
  drive.Write(drive::kSiteKey, key);
}

// What can happen to site.key after site "a" was saved, and what the key then is.
struct KeyEvent {
  const char* what;
  std::function<void(TempDriveC&)> act;
  ftp::SiteKeyState state;
};
const std::vector<KeyEvent>& KeyEvents() {
  static const std::vector<KeyEvent> events = {
      {"removed", [](TempDriveC& d) { std::filesystem::remove(d.Host(drive::kSiteKey)); },
       ftp::SiteKeyState::Missing},
      {"one byte changed", FlipOneByte, ftp::SiteKeyState::Damaged},
      {"cut short",
       [](TempDriveC& d) {
         Bytes key = d.Read(drive::kSiteKey);
         key.resize(20);
         d.Write(drive::kSiteKey, key);
       },
       ftp::SiteKeyState::Damaged},
      {"replaced by another installation's whole key",
       [](TempDriveC& d) {
         Bytes other;
         {
           TempDriveC elsewhere;
           EXPECT_EQ(ftp::SaveSiteSetup(Site("x", "x")), ftp::SiteSave::Added);
           other = elsewhere.Read(drive::kSiteKey);
         }
         d.Write(drive::kSiteKey, other);
       },
       ftp::SiteKeyState::Present},
  };
  return events;
}

// A saved password that cannot be read with the key at hand reads as no password, is
// flagged, and the site is never connected with it; never as some other password.
TEST(SiteKey, AProtectedPasswordIsNeverReadUnderAKeyItWasNotWrittenWith) {
  for (const auto& event : KeyEvents()) {
    SCOPED_TRACE(event.what);
    TempDriveC drive;
    ASSERT_EQ(ftp::SaveSiteSetup(Site("a", "alpha-pass")), ftp::SiteSave::Added);
    ASSERT_EQ(ftp::CheckSiteKey(), ftp::SiteKeyState::Present);
    event.act(drive);
    EXPECT_EQ(ftp::CheckSiteKey(), event.state);

    auto site = ftp::LoadSiteSetup("a");
    ASSERT_TRUE(site);
    EXPECT_TRUE(site->PasswordUnreadable);
    EXPECT_EQ(site->Password, "");
    EXPECT_EQ(site->Host, "ftp.example.org");
    try {
      ftp::FindSiteSetup("a");
      ADD_FAILURE() << "a site whose password cannot be read is handed out to connect";
    } catch (const ftp::UnreadablePasswordError& e) {
      EXPECT_EQ(std::string(e.what()),
                "The saved password of a cannot be read.  Open Define FTP Sites and enter the "
                "password again.");
    }
  }
}

// A damaged key is kept for a repair and protects nothing meanwhile; a missing one is made
// anew at the next save, which tells that the passwords saved before are lost with it.
TEST(SiteKey, SavingAfterTheKeyWasLostOrDamaged) {
  for (const auto& event : KeyEvents()) {
    SCOPED_TRACE(event.what);
    TempDriveC drive;
    ASSERT_EQ(ftp::SaveSiteSetup(Site("a", "alpha-pass")), ftp::SiteSave::Added);
    event.act(drive);
    const Bytes setup = drive.Read(drive::kSetupDat);
    const Bytes key = drive.Read(drive::kSiteKey);

    const ftp::SiteSaveResult saved = ftp::SaveSiteSetup(Site("b", "beta-pass"));
    switch (event.state) {
      case ftp::SiteKeyState::Damaged:
        EXPECT_EQ(saved.status, ftp::SiteSave::KeyDamaged);
        EXPECT_EQ(drive.Read(drive::kSetupDat), setup);
        EXPECT_EQ(drive.Read(drive::kSiteKey), key);
        continue;
      case ftp::SiteKeyState::Missing:
        EXPECT_EQ(saved.status, ftp::SiteSave::Added);
        EXPECT_TRUE(saved.earlierPasswordsLost);
        break;
      case ftp::SiteKeyState::Present:
        EXPECT_EQ(saved.status, ftp::SiteSave::Added);
        EXPECT_FALSE(saved.earlierPasswordsLost);
        break;
    }
    EXPECT_EQ(ftp::CheckSiteKey(), ftp::SiteKeyState::Present);
    EXPECT_EQ(ftp::LoadSiteSetup("b")->Password, "beta-pass");
    EXPECT_TRUE(ftp::LoadSiteSetup("a")->PasswordUnreadable) << "not garbage under the new key";
    // Saving "a" again with its password mends it; nothing else is lost by that save.
    const ftp::SiteSaveResult again = ftp::SaveSiteSetup(Site("a", "alpha-pass"));
    EXPECT_EQ(again.status, ftp::SiteSave::Updated);
    EXPECT_FALSE(again.earlierPasswordsLost);
    EXPECT_EQ(ftp::LoadSiteSetup("a")->Password, "alpha-pass");
    EXPECT_EQ(ftp::LoadSiteSetup("b")->Password, "beta-pass");
  }
}

// Without other protected passwords a missing key is simply made: nothing is lost.
TEST(SiteKey, TheFirstKeyOrOneOverClearPasswordsLosesNothing) {
  TempDriveC drive;
  records::Bytes record(ftp::SiteSetupRecord::kSize, 0);
  records::PutText(std::span(record).first(40), "old");
  records::PutText(std::span(record).subspan(160, 20), "clear-pass");
  drive.Write(drive::kSetupDat, record);
  const ftp::SiteSaveResult saved = ftp::SaveSiteSetup(Site("new", "n"));
  EXPECT_EQ(saved.status, ftp::SiteSave::Added);
  EXPECT_FALSE(saved.earlierPasswordsLost);
  EXPECT_EQ(ftp::LoadSiteSetup("old")->Password, "clear-pass");
}

// The slot an earlier version wrote: a 0x01 byte, a 4-byte nonce and up to 15 bytes under a
// stream cipher with the bare 32-byte key that version kept in site.key.
ftp::PasswordSlot EarlierSlot(const std::array<std::uint8_t, 32>& key, std::string_view clear) {
  ftp::PasswordSlot slot{};
  slot[0] = 0x01;
  for (;;) {
    randombytes_buf(slot.data() + 1, 4);
    std::fill(slot.begin() + 5, slot.end(), 0);
    std::copy(clear.begin(), clear.end(), slot.begin() + 5);
    std::array<std::uint8_t, crypto_stream_xchacha20_NONCEBYTES> nonce{};
    std::copy_n(slot.begin() + 1, 4, nonce.begin());
    crypto_stream_xchacha20_xor(slot.data() + 5, slot.data() + 5, 15, nonce.data(), key.data());
    if (std::find(slot.begin(), slot.end(), 0) == slot.end()) return slot;
  }
}

TEST(SiteKey, SlotsOfTheEarlierFormReadOnlyUnderTheKeyTheyWereWrittenWith) {
  ASSERT_GE(sodium_init(), 0);
  TempDriveC drive;
  std::array<std::uint8_t, 32> key;
  randombytes_buf(key.data(), key.size());
  drive.Write(drive::kSiteKey, Bytes(key.begin(), key.end()));
  records::Bytes record(ftp::SiteSetupRecord::kSize, 0);
  records::PutText(std::span(record).first(40), "earlier");
  const ftp::PasswordSlot slot = EarlierSlot(key, "fifteen-chars!!");
  std::copy(slot.begin(), slot.end(), record.begin() + 160);
  drive.Write(drive::kSetupDat, record);

  EXPECT_EQ(ftp::LoadSiteSetup("earlier")->Password, "fifteen-chars!!");
  // A save under the bare key gives it its check; the earlier slot still reads.
  ASSERT_EQ(ftp::SaveSiteSetup(Site("b", "b")), ftp::SiteSave::Added);
  EXPECT_EQ(drive.Read(drive::kSiteKey).size(), 49u);
  EXPECT_EQ(ftp::LoadSiteSetup("earlier")->Password, "fifteen-chars!!");
  // Under another installation's bare key, the earlier slots are unreadable, not garbage:
  // neither a short password (its padding is noise) nor one that fills the slot.
  {
    std::array<std::uint8_t, 32> other;
    randombytes_buf(other.data(), other.size());
    drive.Write(drive::kSiteKey, Bytes(other.begin(), other.end()));
    records::Bytes two(2 * ftp::SiteSetupRecord::kSize, 0);
    for (const auto& [index, name, clear] :
         {std::tuple{0, "full", "fifteen-chars!!"}, std::tuple{1, "short", "pw"}}) {
      const auto at = static_cast<std::size_t>(index) * ftp::SiteSetupRecord::kSize;
      records::PutText(std::span(two).subspan(at, 40), name);
      const ftp::PasswordSlot written = EarlierSlot(key, clear);
      std::copy(written.begin(), written.end(),
                two.begin() + static_cast<std::ptrdiff_t>(at + 160));
    }
    const Bytes setup = drive.Read(drive::kSetupDat);
    drive.Write(drive::kSetupDat, two);
    for (const char* name : {"full", "short"}) {
      SCOPED_TRACE(name);
      const auto site = ftp::LoadSiteSetup(name);
      ASSERT_TRUE(site);
      EXPECT_TRUE(site->PasswordUnreadable);
      EXPECT_EQ(site->Password, "");
    }
    drive.Write(drive::kSetupDat, setup);
    drive.Write(drive::kSiteKey, Bytes(key.begin(), key.end()));
    EXPECT_EQ(ftp::LoadSiteSetup("earlier")->Password, "fifteen-chars!!");
  }
  // Under a key made after it was lost, the earlier slot is unreadable, not garbage.
  std::filesystem::remove(drive.Host(drive::kSiteKey));
  EXPECT_TRUE(ftp::SaveSiteSetup(Site("c", "c")).earlierPasswordsLost);
  EXPECT_TRUE(ftp::LoadSiteSetup("earlier")->PasswordUnreadable);
}

}  // namespace
}  // namespace corvane
