// Define FTP Sites and the site setups file.
#include "ftp/define_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ftp/site_password.h"
#include "ftp/site_setup.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/records/record_file.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using test::ScriptedUser;
using test::TempDriveC;

// Each test runs on a fresh temporary drive, with a ScriptedUser that answers the form's message
// boxes in the order they were queued by Ok, and with a newly activated form; offsets used below
// give a 265-byte record with name at 0, host at 40, user at 120, password at 160, proxy at 180
// and port at 260.
class DefineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Application state is reset before the form is built, so lists or boxes from an earlier test
    // cannot show up in this one.
    forms::Application.ResetForTests();
    form = std::make_unique<TDefine>();
    // Activation fills ListBox1 from the setups file; tests call it again after saving to reload
    // the list from disk.
    form->FormActivate();
  }
  void TearDown() override { forms::Application.ResetForTests(); }

  // The six boxes are filled in the order name, host, user, password, proxy, port, which is also
  // the order Boxes returns, so the two can be compared directly.
  void Type(const std::string& name, const std::string& host, const std::string& user,
            const std::string& password, const std::string& proxy = "",
            const std::string& port = "") {
    form->Edit6->setText(QString::fromStdString(name));
    form->Edit1->setText(QString::fromStdString(host));
    form->Edit2->setText(QString::fromStdString(user));
    form->Edit3->setText(QString::fromStdString(password));
    form->Edit4->setText(QString::fromStdString(proxy));
    form->Edit5->setText(QString::fromStdString(port));
  }

  void Select(const std::string& name) {
    // An exact match must find exactly one item; with a duplicate or missing name the assertion
    // fails and the helper returns without selecting anything.
    auto items = form->ListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name;
    // Clearing first leaves only the named item selected, since the form acts on whatever is
    // selected.
    form->ListBox1->clearSelection();
    items.front()->setSelected(true);
  }

  std::vector<std::uint8_t> SetupBytes() const { return drive.Read(paths::kSetupDat); }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (QLineEdit* e :
         {form->Edit6, form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5})
      out.push_back(e->text().toStdString());
    return out;
  }

  TempDriveC drive;
  ScriptedUser user;
  std::unique_ptr<TDefine> form;
};

TEST_F(DefineTest, SavesNewSitesAndUpdatesAnExistingOneInPlace) {
  user.Ok("Setup Altered").Ok("Setup Altered").Ok("Setup Altered");
  Type("home", "ftp.example.org", "me", "pw1");
  form->Button2Click();
  Type("work", "ftp.work.example", "me2", "pw2");
  form->Button2Click();
  // The file holds nothing but records, so two sites make exactly two records.
  EXPECT_EQ(SetupBytes().size(), 2 * SiteSetupRecord::kSize);
  EXPECT_EQ(form->ListBox1->Texts(), (std::vector<std::string>{"home", "work"}));

  // The name in another case updates the first record and takes over the typed case.
  Type("Home", "ftp.new.example", "me", "pw3");
  form->Button2Click();
  // Each save shows one box, so three saves leave three messages in order.
  ASSERT_EQ(user.Boxes().size(), 3u);
  EXPECT_EQ(user.Boxes()[0].text, "home was Added.");
  EXPECT_EQ(user.Boxes()[1].text, "work was Added.");
  EXPECT_EQ(user.Boxes()[2].text, "Home was Updated.");
  EXPECT_EQ(SetupBytes().size(), 2 * SiteSetupRecord::kSize);
  auto sites = ReadSiteSetups();
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0].SetupName, "Home");
  EXPECT_EQ(sites[0].Host, "ftp.new.example");
  EXPECT_EQ(sites[0].Password, "pw3");
  EXPECT_EQ(sites[1].SetupName, "work");
  // After an update the list is left as it was.
  EXPECT_EQ(form->ListBox1->Texts(), (std::vector<std::string>{"home", "work"}));
  EXPECT_EQ(Boxes()[0], "Home");
}

TEST_F(DefineTest, ChecksReportTheFirstMissingFieldAndWriteNothing) {
  struct Case {
    std::vector<std::string> boxes;  // name, host, user, password
    std::string message;
  };
  // The first case leaves both name and host empty yet reports the host, so the host is checked
  // before the name. The sixteen-character password is one past the limit of fifteen.
  std::vector<Case> cases = {
      {{"", "", "", "anonymous"}, "No Host Name Defined."},
      {{"n", "h", "", ""}, "No User ID has been defined."},
      {{"n", "h", "u", ""}, "No Password has been defined."},
      {{"n", "h", "u", "0123456789abcdef"}, "The Password can be at most 15 characters long."},
      {{"", "h", "u", "p"}, "No Setup Name has been defined."},
  };
  for (const auto& c : cases) {
    user.Ok("Invalid Setup Data");
    Type(c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3]);
    form->Button2Click();
    EXPECT_EQ(user.Boxes().back().text, c.message);
  }
  // No failing check may create the setups file.
  EXPECT_FALSE(drive.Exists(paths::kSetupDat));
}

TEST_F(DefineTest, StoresEmptyProxyAsBlanksAndAFullPortWithoutNul) {
  user.Ok().Ok();
  Type("plain", "h", "u", "p");
  form->Button2Click();
  Type("proxied", "h", "u", "p", "socks.example", "65535");
  form->Button2Click();
  auto bytes = SetupBytes();
  ASSERT_EQ(bytes.size(), 2 * SiteSetupRecord::kSize);
  // Record 1: a single blank, then NUL padding, in both proxy slots.
  EXPECT_EQ(bytes[180], ' ');
  EXPECT_TRUE(std::all_of(bytes.begin() + 181, bytes.begin() + 260, [](auto b) { return b == 0; }));
  EXPECT_EQ(bytes[260], ' ');
  EXPECT_TRUE(std::all_of(bytes.begin() + 261, bytes.begin() + 265, [](auto b) { return b == 0; }));
  // Record 2: five digits fill the port slot exactly.
  EXPECT_EQ(std::string(bytes.begin() + 265 + 260, bytes.begin() + 2 * 265), "65535");
  // A proxy stored as a blank counts as no proxy.
  EXPECT_FALSE(ReadSiteSetups()[0].UsesProxy());

  form->FormActivate();
  Select("proxied");
  form->ListBox1Click();
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"proxied", "h", "u", "p", "socks.example", "65535"}));
  Select("plain");
  form->ListBox1Click();
  // The stored blank comes back into the box as it is, not as an empty box.
  EXPECT_EQ(Boxes()[4], " ");
  EXPECT_EQ(Boxes()[5], " ");
}

TEST_F(DefineTest, DeleteKeepsTheOthersInOrderAndTheLastGoesWithAMessage) {
  user.Ok().Ok().Ok();
  Type("one", "h1", "u", "p");
  form->Button2Click();
  Type("two", "h2", "u", "p");
  form->Button2Click();
  Type("three", "h3", "u", "p");
  form->Button2Click();
  // A stale current-setup file is planted to show that a delete removes it.
  drive.Write(paths::kSetupCur, "stale");

  Select("two");
  // The boxes are filled with other text to show that delete goes by the list selection and not by
  // the name box.
  Type("x", "x", "x", "x", "x", "x");
  form->Button3Click();
  // 530 = 2 × 265: one record of three is gone.
  EXPECT_EQ(SetupBytes().size(), 530u);
  auto names = ReadSetupNames();
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(form->ListBox1->Texts(), names);
  // After a delete the boxes return to their start values, with "anonymous" as the password.
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"", "", "", "anonymous", "", ""}));
  EXPECT_FALSE(drive.Exists(paths::kSetupCur));
  EXPECT_FALSE(drive.Exists(paths::kSetupTmp));

  Select("one");
  form->Button3Click();
  Select("three");
  Type("kept", "kept", "kept", "kept");
  // Deleting the last setup removes the file and shows a warning, but the boxes keep what was
  // typed.
  user.Ok("No Users Defined");
  form->Button3Click();
  EXPECT_EQ(user.Boxes().back().text,
            "All Setups have been Deleted.  You must define a FTP Setup before you can connect "
            "and transfer files.");
  EXPECT_FALSE(drive.Exists(paths::kSetupDat));
  EXPECT_FALSE(drive.Exists(paths::kSetupTmp));
  EXPECT_EQ(form->ListBox1->Count(), 0);
  EXPECT_EQ(Boxes()[0], "kept");

  // Nothing selected: nothing is deleted.
  form->Button3Click();
}

TEST_F(DefineTest, PasswordIsNeverStoredInClearAndTheBoxMasksIt) {
  EXPECT_EQ(form->Edit3->echoMode(), QLineEdit::Password);
  const std::string secret = "Sup3r-Secret15!";
  // The secret is exactly the longest password allowed.
  ASSERT_EQ(secret.size(), kMaxSitePassword);
  user.Ok().Ok();
  Type("a", "h", "u", secret);
  form->Button2Click();
  Type("b", "h", "u", secret);
  form->Button2Click();
  auto bytes = SetupBytes();
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find(secret), std::string::npos);
  EXPECT_EQ(text.find("Sup3r"), std::string::npos);
  // The same password twice is stored differently (a fresh nonce each time).
  EXPECT_NE(std::string(text.substr(160, 20)), std::string(text.substr(265 + 160, 20)));
  // The key is this installation's own, owner-only.
  struct stat st {};
  // The key file must be 32 bytes long and readable and writable by its owner only.
  ASSERT_EQ(::stat(drive.Host(paths::kSiteKey).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 32);

  form->FormActivate();
  Select("b");
  form->ListBox1Click();
  EXPECT_EQ(Boxes()[3], secret);

  // Without the key the password cannot be recovered from setup.dat.
  drive.Write(paths::kSiteKey, std::string(32, 'k'));
  // Any other 32-byte key gives back something other than the secret.
  EXPECT_NE(FindSiteSetup("a")->Password, secret);
}

TEST_F(DefineTest, AnOlderRecordWithAClearPasswordStillLoads) {
  // One record is built by hand with a clear password, as older files hold it, so loading must
  // tell clear slots from protected ones.
  records::Bytes record(SiteSetupRecord::kSize, 0);
  auto put = [&](size_t offset, size_t width, std::string_view text) {
    records::PutText(std::span(record).subspan(offset, width), text);
  };
  put(0, 40, "old site");
  put(40, 80, "ftp.old.example");
  put(120, 40, "olduser");
  put(160, 20, "twenty-chars-secret!");  // fills the slot: no NUL
  put(180, 80, " ");
  put(260, 5, " ");
  // A file of a single record, with no key having been written first.
  drive.Write(paths::kSetupDat, record);
  form->FormActivate();
  Select("old site");
  form->ListBox1Click();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"old site", "ftp.old.example", "olduser",
                                               "twenty-chars-secret!", " ", " "}));
}

TEST(SitePassword, ProtectsEveryLengthUpToTheLimitAndTellsFormsApart) {
  TempDriveC drive;
  // Every length from 1 to the limit is tried. Each character is '!' plus (i*13+length)%90, which
  // always lies between '!' and 'z'; for example length 1 gives '"'.
  for (size_t length = 1; length <= kMaxSitePassword; ++length) {
    std::string password;
    for (size_t i = 0; i < length; ++i) password += static_cast<char>('!' + (i * 13 + length) % 90);
    auto slot = ProtectPassword(password);
    ASSERT_TRUE(slot) << length;
    EXPECT_TRUE(IsProtectedPassword(*slot));
    // A protected slot has no NUL byte, so old code reading it as text sees all 20 bytes.
    EXPECT_EQ(std::count(slot->begin(), slot->end(), 0), 0) << "a slot reads as a full text";
    EXPECT_EQ(RevealPassword(*slot), password);
  }
  // Sixteen characters are refused rather than cut down.
  EXPECT_FALSE(ProtectPassword(std::string(kMaxSitePassword + 1, 'x')));
  // A NUL-padded clear password is not taken for a protected one and comes back unchanged.
  PasswordSlot clear{};
  std::copy_n("anonymous", 9, clear.begin());
  EXPECT_FALSE(IsProtectedPassword(clear));
  EXPECT_EQ(RevealPassword(clear), "anonymous");
}

}  // namespace
}  // namespace corvane
