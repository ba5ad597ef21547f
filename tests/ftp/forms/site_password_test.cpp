// Site names as their field holds them, and what becomes of the saved passwords when the
// installation's key is lost, damaged or replaced.
#include <gtest/gtest.h>
#include <sodium.h>

#include <QListWidgetItem>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "ftp/forms/ftp_form.h"
#include "ftp/site_password.h"
#include "ftp/site_setup.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/records/record_file.h"
#include "tests/support/ftp_server.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::ScriptedUser;
using test::TempDriveC;
using Bytes = std::vector<std::uint8_t>;

// A site of the test server's kind: only its name and password matter here.
SiteSetupRecord Site(std::string name, std::string password) {
  return {.SetupName = std::move(name),
          .Host = "ftp.example.org",
          .UserId = "me",
          .Password = std::move(password),
          .ProxyServer = "",
          .ProxyPort = ""};
}

// ---- the key ------------------------------------------------------------------------------

void FlipOneByte(TempDriveC& drive) {
  Bytes key = drive.Read(paths::kSiteKey);
  ASSERT_FALSE(key.empty());
  key[3] ^= 0x40;
  drive.Write(paths::kSiteKey, key);
}

// What can happen to site.key after site "a" was saved, and what the key then is.
struct KeyEvent {
  const char* what;
  std::function<void(TempDriveC&)> act;
  SiteKeyState state;
};
const std::vector<KeyEvent>& KeyEvents() {
  static const std::vector<KeyEvent> events = {
      {"removed", [](TempDriveC& d) { std::filesystem::remove(d.Host(paths::kSiteKey)); },
       SiteKeyState::Missing},
      {"one byte changed", FlipOneByte, SiteKeyState::Damaged},
      {"cut short",
       [](TempDriveC& d) {
         Bytes key = d.Read(paths::kSiteKey);
         key.resize(20);
         d.Write(paths::kSiteKey, key);
       },
       SiteKeyState::Damaged},
      {"replaced by another installation's whole key",
       [](TempDriveC& d) {
         Bytes other;
         {
           TempDriveC elsewhere;
           EXPECT_EQ(SaveSiteSetup(Site("x", "x")), SiteSave::Added);
           other = elsewhere.Read(paths::kSiteKey);
         }
         d.Write(paths::kSiteKey, other);
       },
       SiteKeyState::Present},
  };
  return events;
}

// A saved password that cannot be read with the key at hand reads as no password, is
// flagged, and the site is never connected with it; never as some other password.
TEST(SiteKey, AProtectedPasswordIsNeverReadUnderAKeyItWasNotWrittenWith) {
  for (const auto& event : KeyEvents()) {
    SCOPED_TRACE(event.what);
    TempDriveC drive;
    ASSERT_EQ(SaveSiteSetup(Site("a", "alpha-pass")), SiteSave::Added);
    ASSERT_EQ(CheckSiteKey(), SiteKeyState::Present);
    event.act(drive);
    EXPECT_EQ(CheckSiteKey(), event.state);

    auto site = LoadSiteSetup("a");
    ASSERT_TRUE(site);
    EXPECT_TRUE(site->PasswordUnreadable);
    EXPECT_EQ(site->Password, "");
    EXPECT_EQ(site->Host, "ftp.example.org");
    try {
      FindSiteSetup("a");
      ADD_FAILURE() << "a site whose password cannot be read is handed out to connect";
    } catch (const UnreadablePasswordError& e) {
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
    ASSERT_EQ(SaveSiteSetup(Site("a", "alpha-pass")), SiteSave::Added);
    event.act(drive);
    const Bytes setup = drive.Read(paths::kSetupDat);
    const Bytes key = drive.Read(paths::kSiteKey);

    const SiteSaveResult saved = SaveSiteSetup(Site("b", "beta-pass"));
    switch (event.state) {
      case SiteKeyState::Damaged:
        EXPECT_EQ(saved.status, SiteSave::KeyDamaged);
        EXPECT_EQ(drive.Read(paths::kSetupDat), setup);
        EXPECT_EQ(drive.Read(paths::kSiteKey), key);
        continue;
      case SiteKeyState::Missing:
        EXPECT_EQ(saved.status, SiteSave::Added);
        EXPECT_TRUE(saved.earlierPasswordsLost);
        break;
      case SiteKeyState::Present:
        EXPECT_EQ(saved.status, SiteSave::Added);
        EXPECT_FALSE(saved.earlierPasswordsLost);
        break;
    }
    EXPECT_EQ(CheckSiteKey(), SiteKeyState::Present);
    EXPECT_EQ(LoadSiteSetup("b")->Password, "beta-pass");
    EXPECT_TRUE(LoadSiteSetup("a")->PasswordUnreadable) << "not garbage under the new key";
    // Saving "a" again with its password mends it; nothing else is lost by that save.
    const SiteSaveResult again = SaveSiteSetup(Site("a", "alpha-pass"));
    EXPECT_EQ(again.status, SiteSave::Updated);
    EXPECT_FALSE(again.earlierPasswordsLost);
    EXPECT_EQ(LoadSiteSetup("a")->Password, "alpha-pass");
    EXPECT_EQ(LoadSiteSetup("b")->Password, "beta-pass");
  }
}

// Without other protected passwords a missing key is simply made: nothing is lost.
TEST(SiteKey, TheFirstKeyOrOneOverClearPasswordsLosesNothing) {
  TempDriveC drive;
  records::Bytes record(SiteSetupRecord::kSize, 0);
  records::PutText(std::span(record).first(40), "old");
  records::PutText(std::span(record).subspan(160, 20), "clear-pass");
  drive.Write(paths::kSetupDat, record);
  const SiteSaveResult saved = SaveSiteSetup(Site("new", "n"));
  EXPECT_EQ(saved.status, SiteSave::Added);
  EXPECT_FALSE(saved.earlierPasswordsLost);
  EXPECT_EQ(LoadSiteSetup("old")->Password, "clear-pass");
}

// The slot an earlier version wrote: a 0x01 byte, a 4-byte nonce and up to 15 bytes under a
// stream cipher with the bare 32-byte key that version kept in site.key.
PasswordSlot EarlierSlot(const std::array<std::uint8_t, 32>& key, std::string_view clear) {
  PasswordSlot slot{};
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
  drive.Write(paths::kSiteKey, Bytes(key.begin(), key.end()));
  records::Bytes record(SiteSetupRecord::kSize, 0);
  records::PutText(std::span(record).first(40), "earlier");
  const PasswordSlot slot = EarlierSlot(key, "fifteen-chars!!");
  std::copy(slot.begin(), slot.end(), record.begin() + 160);
  drive.Write(paths::kSetupDat, record);

  EXPECT_EQ(LoadSiteSetup("earlier")->Password, "fifteen-chars!!");
  // A save under the bare key gives it its check; the earlier slot still reads.
  ASSERT_EQ(SaveSiteSetup(Site("b", "b")), SiteSave::Added);
  EXPECT_EQ(drive.Read(paths::kSiteKey).size(), 49u);
  EXPECT_EQ(LoadSiteSetup("earlier")->Password, "fifteen-chars!!");
  // Under another installation's bare key, the earlier slots are unreadable, not garbage:
  // neither a short password (its padding is noise) nor one that fills the slot.
  {
    std::array<std::uint8_t, 32> other;
    randombytes_buf(other.data(), other.size());
    drive.Write(paths::kSiteKey, Bytes(other.begin(), other.end()));
    records::Bytes two(2 * SiteSetupRecord::kSize, 0);
    for (const auto& [index, name, clear] :
         {std::tuple{0, "full", "fifteen-chars!!"}, std::tuple{1, "short", "pw"}}) {
      const auto at = static_cast<std::size_t>(index) * SiteSetupRecord::kSize;
      records::PutText(std::span(two).subspan(at, 40), name);
      const PasswordSlot written = EarlierSlot(key, clear);
      std::copy(written.begin(), written.end(),
                two.begin() + static_cast<std::ptrdiff_t>(at + 160));
    }
    const Bytes setup = drive.Read(paths::kSetupDat);
    drive.Write(paths::kSetupDat, two);
    for (const char* name : {"full", "short"}) {
      SCOPED_TRACE(name);
      const auto site = LoadSiteSetup(name);
      ASSERT_TRUE(site);
      EXPECT_TRUE(site->PasswordUnreadable);
      EXPECT_EQ(site->Password, "");
    }
    drive.Write(paths::kSetupDat, setup);
    drive.Write(paths::kSiteKey, Bytes(key.begin(), key.end()));
    EXPECT_EQ(LoadSiteSetup("earlier")->Password, "fifteen-chars!!");
  }
  // Under a key made after it was lost, the earlier slot is unreadable, not garbage.
  std::filesystem::remove(drive.Host(paths::kSiteKey));
  EXPECT_TRUE(SaveSiteSetup(Site("c", "c")).earlierPasswordsLost);
  EXPECT_TRUE(LoadSiteSetup("earlier")->PasswordUnreadable);
}

// ---- what the user meets ------------------------------------------------------------------

// The FTP window never logs in with a password it could not read: picking the site shows
// why, and no connection is made.
TEST(SiteKey, TheFtpWindowDoesNotConnectWithAnUnreadablePassword) {
  forms::Application.ResetForTests();
  TempDriveC drive;
  ScriptedUser user;
  test::FtpServer server;
  ASSERT_EQ(SaveSiteSetup({.SetupName = "Mine",
                           .Host = server.Address(),
                           .UserId = test::FtpServer::kUser,
                           .Password = test::FtpServer::kPassword,
                           .ProxyServer = "",
                           .ProxyPort = ""}),
            SiteSave::Added);
  auto window = std::make_unique<TFTPCon>();
  window->Show();
  std::filesystem::remove(drive.Host(paths::kSiteKey));

  auto items = window->ListBox3->findItems("Mine", Qt::MatchExactly);
  ASSERT_EQ(items.size(), 1);
  items.front()->setSelected(true);
  user.Ok();
  emit window->ListBox3->itemClicked(items.front());  // as the list reports a click
  ASSERT_FALSE(user.Boxes().empty());
  EXPECT_EQ(user.Boxes().back().text,
            "The saved password of Mine cannot be read.  Open Define FTP Sites and enter the "
            "password again.");
  EXPECT_FALSE(window->IsConnected());
  EXPECT_EQ(window->Label3->text().toStdString(), "Select Defined Setup to Connect.");
  EXPECT_EQ(window->Label14->text().toStdString(), "<Not Connected>");
  window.reset();
  forms::Application.ResetForTests();
}

}  // namespace
}  // namespace corvane
