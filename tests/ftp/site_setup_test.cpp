// The site setups file, c:\quorix\ftp\system\setup.dat, without a window: its record, the
// checks of a typed setup, Save and Delete, and what a failing disk leaves of it.
#include "ftp/site_setup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "ftp/site_password.h"
#include "platform/drive/known_paths.h"
#include "system/records/record_file.h"
#include "tests/support/small_fs.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

namespace fs = std::filesystem;
using records::Bytes;
using test::TempDriveC;

ftp::SiteSetupRecord Site(std::string name, std::string host = "ftp.example.org",
                          std::string password = "pw") {
  return {.SetupName = std::move(name),
          .Host = std::move(host),
          .UserId = "me",
          .Password = std::move(password),
          .ProxyServer = "",
          .ProxyPort = ""};
}

std::vector<std::string> Names() {
  return ftp::ReadSetupNames();
}

// Every text field lies in its slot: zero-padded when shorter, without NUL when it fills the
// slot, cut there when longer; the password between them is protected, never in clear.
TEST(SiteSetupRecord, EveryFieldLiesInItsSlot) {
  TempDriveC drive;
  const struct {
    std::size_t offset, width;
    std::string ftp::SiteSetupRecord::*field;
  } slots[] = {
      {0, 40, &ftp::SiteSetupRecord::SetupName},  {40, 80, &ftp::SiteSetupRecord::Host},
      {120, 40, &ftp::SiteSetupRecord::UserId},   {180, 80, &ftp::SiteSetupRecord::ProxyServer},
      {260, 5, &ftp::SiteSetupRecord::ProxyPort},
  };
  for (const auto& slot : slots) {
    SCOPED_TRACE(slot.offset);
    for (std::size_t length : {std::size_t{1}, slot.width - 1, slot.width, slot.width + 3}) {
      ftp::SiteSetupRecord site = Site("s");
      site.*slot.field = std::string(length, 'q');
      const auto bytes = site.Encode();
      ASSERT_TRUE(bytes);
      ASSERT_EQ(bytes->size(), ftp::SiteSetupRecord::kSize);
      const std::size_t held = std::min(length, slot.width);
      const auto at = bytes->begin() + static_cast<std::ptrdiff_t>(slot.offset);
      EXPECT_EQ(std::string(at, at + static_cast<std::ptrdiff_t>(held)), std::string(held, 'q'));
      EXPECT_TRUE(std::all_of(at + static_cast<std::ptrdiff_t>(held),
                              at + static_cast<std::ptrdiff_t>(slot.width),
                              [](std::uint8_t b) { return b == 0; }));
      EXPECT_EQ(ftp::SiteSetupRecord::Decode(*bytes).*slot.field, std::string(held, 'q'));
    }
  }
  ftp::SiteSetupRecord site = Site("s", "h", "Twenty-Chars-Secret!");
  const auto bytes = site.Encode();
  ASSERT_TRUE(bytes);
  EXPECT_TRUE(ftp::IsProtectedPassword(std::span(*bytes).subspan(160, 20)));
  EXPECT_EQ(std::string(bytes->begin(), bytes->end()).find("Secret"), std::string::npos);
  const ftp::SiteSetupRecord back = ftp::SiteSetupRecord::Decode(*bytes);
  EXPECT_EQ(back.Password, "Twenty-Chars-Secret!");
  EXPECT_FALSE(back.PasswordUnreadable);

  // A password no slot can hold gives no record.
  EXPECT_FALSE(Site("s", "h", std::string(21, 'p')).Encode());
}

TEST(SiteSetupRecord, AnonymousLoginAndProxyAreReadFromTheirFields) {
  const struct {
    std::string password;
    bool anonymous;
  } logins[] = {{"anonymous", true},   {"ANONYMOUS", true}, {"Anonymous", true},
                {"anonymous@", false}, {"anon", false},     {"", false}};
  for (const auto& tc : logins)
    EXPECT_EQ(Site("s", "h", tc.password).IsAnonymous(), tc.anonymous) << tc.password;

  const struct {
    std::string server;
    bool uses;
  } proxies[] = {{"socks.example", true}, {"", false}, {" ", false}, {" socks.example", false}};
  for (const auto& tc : proxies) {
    ftp::SiteSetupRecord site = Site("s");
    site.ProxyServer = tc.server;
    EXPECT_EQ(site.UsesProxy(), tc.uses) << "'" << tc.server << "'";
  }
}

// The typed name as its 40-byte field holds it, never cut inside a character.
TEST(SiteSetupNames, AreHeldAsTheFieldHoldsThemAndComparedWithoutRegardToCase) {
  const struct {
    std::string typed, stored;
  } cuts[] = {
      {"home", "home"},
      {std::string(40, 'n'), std::string(40, 'n')},
      {"A site name that runs past its forty-byte field",
       "A site name that runs past its forty-byt"},
      {std::string(39, 'x') + "\xC3\xA9", std::string(39, 'x')},
      {std::string(38, 'x') + "\xC3\xA9", std::string(38, 'x') + "\xC3\xA9"},
  };
  for (const auto& tc : cuts) EXPECT_EQ(ftp::StoredSetupName(tc.typed), tc.stored) << tc.typed;

  EXPECT_TRUE(ftp::SameSetupName("Home", "HOME"));
  EXPECT_TRUE(ftp::SameSetupName("\xC3\x84pfel", "\xC3\xA4PFEL"));
  EXPECT_FALSE(ftp::SameSetupName("Home", "Home "));
}

// The boxes are checked in the window's order: the missing fields first, then a password its
// slot cannot hold.
TEST(SiteSetupChecks, TheFirstFailureIsTheOneReported) {
  const struct {
    std::string name, host, user, password;
    std::optional<std::string> message;
  } cases[] = {
      {"", "", "", "anonymous", "No Host Name Defined."},
      {"n", "h", "", "", "No User ID has been defined."},
      {"n", "h", "u", "", "No Password has been defined."},
      {"", "h", "u", "p", "No Setup Name has been defined."},
      {"", "h", "u", std::string(21, 'p'), "No Setup Name has been defined."},
      {"n", "h", "u", std::string(21, 'p'), "The Password can be at most 20 characters long."},
      {"n", "h", "u", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F-pass12", std::nullopt},  // 15 bytes
      {"n", "h", "u", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F-pass123",
       "A Password with characters other than plain letters, digits, signs and blanks can be at "
       "most 15 bytes long (such a character takes 2 to 4 bytes)."},
      {"n", "h", "u", "anonymous", std::nullopt},
  };
  for (const auto& tc : cases) {
    ftp::SiteSetupRecord typed = Site(tc.name, tc.host, tc.password);
    typed.UserId = tc.user;
    EXPECT_EQ(ftp::CheckSiteSetup(typed), tc.message) << tc.name << "/" << tc.password;
  }
}

class SiteSetups : public ::testing::Test {
 protected:
  Bytes SetupBytes() const { return drive.Read(drive::kSetupDat); }
  TempDriveC drive;
};

TEST_F(SiteSetups, SaveAppendsANewNameAndUpdatesTheFirstRecordOfAKnownOne) {
  EXPECT_TRUE(ftp::ReadSiteSetups().empty());
  EXPECT_EQ(ftp::LoadSiteSetup("home"), std::nullopt);
  ASSERT_EQ(ftp::SaveSiteSetup(Site("home", "h1")), ftp::SiteSave::Added);
  ASSERT_EQ(ftp::SaveSiteSetup(Site("work", "h2")), ftp::SiteSave::Added);
  // Another record of the same name, as an older writer may have left one: never reached.
  Bytes twice = SetupBytes();
  const Bytes first(twice.begin(), twice.begin() + ftp::SiteSetupRecord::kSize);
  twice.insert(twice.end(), first.begin(), first.end());
  drive.Write(drive::kSetupDat, twice);

  // The name in another case updates the first record and takes over the typed case.
  ASSERT_EQ(ftp::SaveSiteSetup(Site("HOME", "h3", "pw3")), ftp::SiteSave::Updated);
  EXPECT_EQ(SetupBytes().size(), 3 * ftp::SiteSetupRecord::kSize);
  EXPECT_EQ(Names(), (std::vector<std::string>{"HOME", "work", "home"}));
  auto site = ftp::LoadSiteSetup("Home");
  ASSERT_TRUE(site);
  EXPECT_EQ(site->SetupName, "HOME");
  EXPECT_EQ(site->Host, "h3");
  EXPECT_EQ(site->Password, "pw3");
  EXPECT_EQ(ftp::ReadSiteSetups()[2].Host, "h1");
  // Empty proxy boxes are stored as a single blank each.
  EXPECT_EQ(site->ProxyServer, " ");
  EXPECT_EQ(site->ProxyPort, " ");
  EXPECT_EQ(ftp::FindSiteSetup("WORK")->Host, "h2");
}

TEST_F(SiteSetups, OnlyWholeRecordsCountAndANewOneTakesThePlaceOfAPartOne) {
  ASSERT_EQ(ftp::SaveSiteSetup(Site("one")), ftp::SiteSave::Added);
  Bytes cut = SetupBytes();
  const std::string tail = "a record cut short";
  cut.insert(cut.end(), tail.begin(), tail.end());
  drive.Write(drive::kSetupDat, cut);
  EXPECT_EQ(Names(), std::vector<std::string>{"one"});
  ASSERT_EQ(ftp::SaveSiteSetup(Site("two")), ftp::SiteSave::Added);
  EXPECT_EQ(SetupBytes().size(), 2 * ftp::SiteSetupRecord::kSize);
  EXPECT_EQ(Names(), (std::vector<std::string>{"one", "two"}));
}

TEST_F(SiteSetups, DeleteDropsEveryRecordOfTheNameAndTheLastTakesTheFile) {
  for (const char* name : {"one", "two", "three"})
    ASSERT_EQ(ftp::SaveSiteSetup(Site(name)), ftp::SiteSave::Added);
  Bytes twice = SetupBytes();
  const Bytes first(twice.begin(), twice.begin() + ftp::SiteSetupRecord::kSize);
  twice.insert(twice.end(), first.begin(), first.end());
  drive.Write(drive::kSetupDat, twice);
  drive.Write(drive::kSetupCur, "stale");

  EXPECT_EQ(ftp::DeleteSiteSetup("ONE"), 2u);
  EXPECT_EQ(Names(), (std::vector<std::string>{"two", "three"}));
  EXPECT_EQ(ftp::LoadSiteSetup("three")->Password, "pw") << "the records kept stay readable";
  EXPECT_FALSE(drive.Exists(drive::kSetupCur));
  EXPECT_FALSE(drive.Exists(drive::kSetupTmp));
  EXPECT_EQ(ftp::DeleteSiteSetup("nobody"), 2u);

  EXPECT_EQ(ftp::DeleteSiteSetup("two"), 1u);
  EXPECT_EQ(ftp::DeleteSiteSetup("Three"), 0u);
  EXPECT_FALSE(drive.Exists(drive::kSetupDat));
  EXPECT_FALSE(drive.Exists(drive::kSetupTmp));
}

// A setup.dat that cannot be written is reported, and left as it was.
TEST_F(SiteSetups, WhatCannotBeWrittenIsReportedAndChangesNothing) {
  ASSERT_EQ(ftp::SaveSiteSetup(Site("one")), ftp::SiteSave::Added);
  const Bytes setup = SetupBytes();
  drive.Write(drive::kSetupCur, "current");

  // setup.tmp's name is taken by a folder: no Delete.
  fs::create_directories(drive.Host(drive::kSetupTmp) / "inside");
  EXPECT_EQ(ftp::DeleteSiteSetup("one"), std::nullopt);
  EXPECT_EQ(SetupBytes(), setup);
  EXPECT_TRUE(drive.Exists(drive::kSetupCur)) << "nothing was deleted";
  fs::remove_all(drive.Host(drive::kSetupTmp));

  // setup.dat's name is taken by a folder: no Save.
  fs::rename(drive.Host(drive::kSetupDat), drive.Root() / "setup.kept");
  fs::create_directories(drive.Host(drive::kSetupDat) / "inside");
  EXPECT_EQ(ftp::SaveSiteSetup(Site("two")), ftp::SiteSave::Failed);
  EXPECT_TRUE(fs::is_directory(drive.Host(drive::kSetupDat)));
}

// A full disk takes no new site; the ones saved before stay as they were.
TEST_F(SiteSetups, AFullDiskTakesNoNewSiteAndKeepsTheOthers) {
  const fs::path system = drive.Host(drive::kSystemFolder);
  fs::remove_all(system);
  MOUNT_OR_SKIP(disk, system, "64k");
  ASSERT_EQ(ftp::SaveSiteSetup(Site("one")), ftp::SiteSave::Added);
  ASSERT_EQ(ftp::SaveSiteSetup(Site("kept")), ftp::SiteSave::Added);
  // setup.dat fills its page but for a few bytes: the next record does not fit.
  Bytes full = SetupBytes();
  const Bytes last(full.end() - ftp::SiteSetupRecord::kSize, full.end());
  while (full.size() + last.size() <= 4096) full.insert(full.end(), last.begin(), last.end());
  drive.Write(drive::kSetupDat, full);
  disk.Fill();

  EXPECT_EQ(ftp::SaveSiteSetup(Site("two")), ftp::SiteSave::Failed);
  EXPECT_EQ(ftp::ReadSetupNames().size(), full.size() / ftp::SiteSetupRecord::kSize);
  EXPECT_EQ(ftp::LoadSiteSetup("two"), std::nullopt);
  EXPECT_EQ(ftp::DeleteSiteSetup("one"), std::nullopt);
  ASSERT_TRUE(ftp::LoadSiteSetup("one"));
  EXPECT_EQ(ftp::LoadSiteSetup("one")->Password, "pw");
  EXPECT_EQ(disk.Names(), (std::vector<std::string>{"setup.dat", "site.key"}));
}

}  // namespace
}  // namespace corvane
