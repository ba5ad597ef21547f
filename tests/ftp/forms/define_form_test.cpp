// Define FTP Sites and the site setups file.
#include "ftp/forms/define_form.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include <QApplication>
#include <QImage>
#include <QTest>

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

class DefineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    forms::Application.ResetForTests();
    form = std::make_unique<ftp_forms::TDefine>();
    form->FormActivate();
  }
  void TearDown() override { forms::Application.ResetForTests(); }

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
    auto items = form->ListBox1->findItems(QString::fromStdString(name), Qt::MatchExactly);
    ASSERT_EQ(items.size(), 1) << name;
    form->ListBox1->clearSelection();
    items.front()->setSelected(true);
  }

  std::vector<std::uint8_t> SetupBytes() const { return drive.Read(drive::kSetupDat); }

  std::vector<std::string> Boxes() const {
    std::vector<std::string> out;
    for (QLineEdit* e :
         {form->Edit6, form->Edit1, form->Edit2, form->Edit3, form->Edit4, form->Edit5})
      out.push_back(e->text().toStdString());
    return out;
  }

  TempDriveC drive;
  ScriptedUser user;
  std::unique_ptr<ftp_forms::TDefine> form;
};

TEST_F(DefineTest, SavesNewSitesAndUpdatesAnExistingOneInPlace) {
  user.Ok("Setup Altered").Ok("Setup Altered").Ok("Setup Altered");
  Type("home", "ftp.example.org", "me", "pw1");
  form->Button2Click();
  Type("work", "ftp.work.example", "me2", "pw2");
  form->Button2Click();
  EXPECT_EQ(SetupBytes().size(), 2 * ftp::SiteSetupRecord::kSize);
  EXPECT_EQ(form->ListBox1->Texts(), (std::vector<std::string>{"home", "work"}));

  // The name in another case updates the first record and takes over the typed case.
  Type("Home", "ftp.new.example", "me", "pw3");
  form->Button2Click();
  ASSERT_EQ(user.Boxes().size(), 3u);
  EXPECT_EQ(user.Boxes()[0].text, "home was Added.");
  EXPECT_EQ(user.Boxes()[1].text, "work was Added.");
  EXPECT_EQ(user.Boxes()[2].text, "Home was Updated.");
  EXPECT_EQ(SetupBytes().size(), 2 * ftp::SiteSetupRecord::kSize);
  auto sites = ftp::ReadSiteSetups();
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
  std::vector<Case> cases = {
      {{"", "", "", "anonymous"}, "No Host Name Defined."},
      {{"n", "h", "", ""}, "No User ID has been defined."},
      {{"n", "h", "u", ""}, "No Password has been defined."},
      {{"", "h", "u", "p"}, "No Setup Name has been defined."},
      // A password too long for its slot is refused after the missing fields.
      {{"", "h", "u", std::string(21, 'p')}, "No Setup Name has been defined."},
      {{"n", "h", "u", std::string(21, 'p')}, "The Password can be at most 20 characters long."},
      {{"n", "h", "u", "\xC3\xA4\xC3\xB6\xC3\xBC\xC3\x9F-pass123"},  // 16 bytes
       "A Password with characters other than plain letters, digits, signs and blanks can be at "
       "most 15 bytes long (such a character takes 2 to 4 bytes)."},
  };
  for (const auto& c : cases) {
    user.Ok("Invalid Setup Data");
    Type(c.boxes[0], c.boxes[1], c.boxes[2], c.boxes[3]);
    form->Button2Click();
    EXPECT_EQ(user.Boxes().back().text, c.message);
  }
  EXPECT_FALSE(drive.Exists(drive::kSetupDat));
}

TEST_F(DefineTest, StoresEmptyProxyAsBlanksAndAFullPortWithoutNul) {
  user.Ok().Ok();
  Type("plain", "h", "u", "p");
  form->Button2Click();
  Type("proxied", "h", "u", "p", "socks.example", "65535");
  form->Button2Click();
  auto bytes = SetupBytes();
  ASSERT_EQ(bytes.size(), 2 * ftp::SiteSetupRecord::kSize);
  // Record 1: a single blank, then NUL padding, in both proxy slots.
  EXPECT_EQ(bytes[180], ' ');
  EXPECT_TRUE(std::all_of(bytes.begin() + 181, bytes.begin() + 260, [](auto b) { return b == 0; }));
  EXPECT_EQ(bytes[260], ' ');
  EXPECT_TRUE(std::all_of(bytes.begin() + 261, bytes.begin() + 265, [](auto b) { return b == 0; }));
  // Record 2: five digits fill the port slot exactly.
  EXPECT_EQ(std::string(bytes.begin() + 265 + 260, bytes.begin() + 2 * 265), "65535");
  EXPECT_FALSE(ftp::ReadSiteSetups()[0].UsesProxy());

  form->FormActivate();
  Select("proxied");
  form->ListBox1Click();
  EXPECT_EQ(Boxes(),
            (std::vector<std::string>{"proxied", "h", "u", "p", "socks.example", "65535"}));
  Select("plain");
  form->ListBox1Click();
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
  drive.Write(drive::kSetupCur, "stale");

  Select("two");
  Type("x", "x", "x", "x", "x", "x");
  form->Button3Click();
  EXPECT_EQ(SetupBytes().size(), 530u);
  auto names = ftp::ReadSetupNames();
  EXPECT_EQ(names, (std::vector<std::string>{"one", "three"}));
  EXPECT_EQ(form->ListBox1->Texts(), names);
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"", "", "", "anonymous", "", ""}));
  EXPECT_FALSE(drive.Exists(drive::kSetupCur));
  EXPECT_FALSE(drive.Exists(drive::kSetupTmp));

  Select("one");
  form->Button3Click();
  Select("three");
  Type("kept", "kept", "kept", "kept");
  user.Ok("No Users Defined");
  form->Button3Click();
  EXPECT_EQ(user.Boxes().back().text,
            "All Setups have been Deleted.  You must define a FTP Setup before you can connect "
            "and transfer files.");
  EXPECT_FALSE(drive.Exists(drive::kSetupDat));
  EXPECT_FALSE(drive.Exists(drive::kSetupTmp));
  EXPECT_EQ(form->ListBox1->Count(), 0);
  EXPECT_EQ(Boxes()[0], "kept");

  // Nothing selected: nothing is deleted.
  form->Button3Click();
}

TEST_F(DefineTest, PasswordIsNeverStoredInClearAndTheBoxMasksIt) {
  EXPECT_EQ(form->Edit3->echoMode(), QLineEdit::Password);
  const std::string secret = "Sup3r-Secret-Twenty!";
  ASSERT_EQ(secret.size(), ftp::kMaxAsciiPassword);
  const std::vector<std::string> names = {"a", "b", "c", "d", "e", "f", "g", "h"};
  for (const auto& name : names) {
    user.Ok();
    Type(name, "h", "u", secret);
    form->Button2Click();
  }
  auto bytes = SetupBytes();
  std::string text(bytes.begin(), bytes.end());
  EXPECT_EQ(text.find(secret), std::string::npos);
  EXPECT_EQ(text.find("Sup3r"), std::string::npos);
  // The same password is not stored the same way every time: a fresh nonce at each save.
  std::vector<std::string> stored;
  for (std::size_t i = 0; i < names.size(); ++i) stored.push_back(text.substr(i * 265 + 160, 20));
  std::sort(stored.begin(), stored.end());
  EXPECT_GT(std::unique(stored.begin(), stored.end()) - stored.begin(), 1);
  // The key is this installation's own, owner-only.
  struct stat st {};
  ASSERT_EQ(::stat(drive.Host(drive::kSiteKey).c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  EXPECT_EQ(st.st_size, 49) << "the key, a flag and a check";

  form->FormActivate();
  Select("b");
  form->ListBox1Click();
  EXPECT_EQ(Boxes()[3], secret);

  // Without the key the password cannot be recovered from setup.dat: another key does not
  // read it as some other password either.
  drive.Write(drive::kSiteKey, std::string(32, 'k'));
  auto site = ftp::LoadSiteSetup("a");
  ASSERT_TRUE(site);
  EXPECT_TRUE(site->PasswordUnreadable);
  EXPECT_EQ(site->Password, "");
}

// Pixels of a box drawn in the selection's colour, as the window shows it.
int HighlightedPixels(QWidget* box) {
  const QImage image = box->grab().toImage();
  const QRgb highlight = box->palette().color(QPalette::Active, QPalette::Highlight).rgb();
  int count = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) count += image.pixel(x, y) == highlight;
  return count;
}

// What the user types into the Password box replaces the default "anonymous" whether the box
// took the focus by Tab or by a click: it selects its whole text as it takes the focus.
TEST_F(DefineTest, ThePasswordBoxSelectsItsWholeTextWhenItTakesTheFocus) {
  form->show();
  QApplication::setActiveWindow(form.get());
  ASSERT_TRUE(form->isActiveWindow());
  auto type = [](QWidget* to, const QString& text) { QTest::keyClicks(to, text); };
  auto click = [](QWidget* on, QPoint at) {
    QTest::mouseClick(on, Qt::LeftButton, Qt::NoModifier, at);
  };

  // By Tab from the User ID box.
  form->Edit2->setFocus(Qt::OtherFocusReason);
  ASSERT_TRUE(form->Edit2->hasFocus());
  QTest::keyClick(form->Edit2, Qt::Key_Tab);
  ASSERT_TRUE(form->Edit3->hasFocus());
  EXPECT_EQ(form->Edit3->selectedText().toStdString(), "anonymous");
  type(form->Edit3, "S3cret");
  EXPECT_EQ(form->Edit3->text().toStdString(), "S3cret");

  // By a click, wherever in the box it lands; the window shows the box's text selected.
  const std::vector<QPoint> spots = {form->Edit3->rect().center(),
                                     QPoint(form->Edit3->width() - 4, 5), QPoint(4, 5)};
  for (QPoint at : spots) {
    form->Edit1->setFocus(Qt::OtherFocusReason);
    form->Edit3->setText("anonymous");
    form->Edit3->deselect();
    click(form->Edit3, at);
    ASSERT_TRUE(form->Edit3->hasFocus());
    EXPECT_EQ(form->Edit3->selectedText().toStdString(), "anonymous") << at.x();
    EXPECT_GT(HighlightedPixels(form->Edit3), 0) << "the selection shows";
    type(form->Edit3, "pw");
    EXPECT_EQ(form->Edit3->text().toStdString(), "pw") << at.x();
  }
  // A click into the box that has the focus already places the cursor, as in any box.
  click(form->Edit3, QPoint(4, 5));
  EXPECT_EQ(form->Edit3->selectedText().toStdString(), "");
  EXPECT_EQ(HighlightedPixels(form->Edit3), 0);
  type(form->Edit3, "x");
  EXPECT_EQ(form->Edit3->text().toStdString(), "xpw");
}

TEST_F(DefineTest, AnOlderRecordWithAClearPasswordStillLoads) {
  records::Bytes record(ftp::SiteSetupRecord::kSize, 0);
  auto put = [&](size_t offset, size_t width, std::string_view text) {
    records::PutText(std::span(record).subspan(offset, width), text);
  };
  put(0, 40, "old site");
  put(40, 80, "ftp.old.example");
  put(120, 40, "olduser");
  put(160, 20, "twenty-chars-secret!");  // fills the slot: no NUL
  put(180, 80, " ");
  put(260, 5, " ");
  drive.Write(drive::kSetupDat, record);
  form->FormActivate();
  Select("old site");
  form->ListBox1Click();
  EXPECT_EQ(Boxes(), (std::vector<std::string>{"old site", "ftp.old.example", "olduser",
                                               "twenty-chars-secret!", " ", " "}));

  // Only the host changes: the site is saved again, its 20-character password now protected.
  user.Ok("Setup Altered");
  form->Edit1->setText("ftp.new.example");
  form->Button2Click();
  EXPECT_EQ(user.Boxes().back().text, "old site was Updated.");
  auto bytes = SetupBytes();
  ASSERT_EQ(bytes.size(), ftp::SiteSetupRecord::kSize);
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()).find("twenty"), std::string::npos);
  EXPECT_TRUE(ftp::IsProtectedPassword(std::span(bytes).subspan(160, 20)));
  auto site = ftp::FindSiteSetup("old site");
  ASSERT_TRUE(site);
  EXPECT_EQ(site->Host, "ftp.new.example");
  EXPECT_EQ(site->Password, "twenty-chars-secret!");
}

// A typed name longer than its 40-byte field is compared, stored and reported as the field
// holds it, never cut inside a character: saving it twice updates the one record.
TEST_F(DefineTest, SiteNamesAreComparedStoredAndReportedAsTheFieldHoldsThem) {
  const std::string longName = "A site name that runs past its forty-byte field";  // 47
  const std::string held = longName.substr(0, 40);
  const std::string accented = std::string(39, 'x') + "\xC3\xA9";  // 41 bytes
  struct Case {
    std::string typed, stored;
  } cases[] = {{longName, held}, {accented, std::string(39, 'x')}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.typed);
    const std::size_t before = drive.Read(drive::kSetupDat).size();
    user.Ok("Setup Altered").Ok("Setup Altered");
    Type(c.typed, "h", "u", "pw");
    form->Button2Click();
    Type(c.typed, "h", "u", "pw2");
    form->Button2Click();
    ASSERT_GE(user.Boxes().size(), 2u);
    EXPECT_EQ(user.Boxes()[user.Boxes().size() - 2].text, c.stored + " was Added.");
    EXPECT_EQ(user.Boxes().back().text, c.stored + " was Updated.");
    EXPECT_EQ(drive.Read(drive::kSetupDat).size(), before + ftp::SiteSetupRecord::kSize);
    auto site = ftp::LoadSiteSetup(c.stored);
    ASSERT_TRUE(site);
    EXPECT_EQ(site->SetupName, c.stored);
    EXPECT_EQ(site->Password, "pw2");
  }
  EXPECT_EQ(form->ListBox1->Texts(), (std::vector<std::string>{held, std::string(39, 'x')}));
}

TEST_F(DefineTest, TheUserIsToldWhatBecameOfTheKeyAndThePasswords) {
  user.Ok("Setup Altered");
  Type("a", "ftp.example.org", "me", "alpha-pass");
  form->Button2Click();

  // Lost key: loading the site says so and leaves the box empty, so Save asks for one.
  std::filesystem::remove(drive.Host(drive::kSiteKey));
  user.Ok("Password Not Read");
  form->FormActivate();
  Select("a");
  form->ListBox1Click();
  EXPECT_EQ(user.Boxes().back().text,
            "The saved password of a cannot be read.  Enter the password again.");
  EXPECT_EQ(form->Edit3->text().toStdString(), "");
  EXPECT_EQ(form->Edit1->text().toStdString(), "ftp.example.org");

  // Saving another site makes a new key and says what it means for the others.
  user.Ok("Setup Altered").Ok("Site Passwords");
  Type("b", "ftp.example.org", "me", "beta-pass");
  form->Button2Click();
  EXPECT_EQ(user.Boxes().back().text,
            "The key that protected the passwords saved before was missing, so a new key has "
            "been made.  The passwords of the other sites cannot be read with it: enter the "
            "password of each site again.");

  // A damaged key: nothing is saved, and the message says why.
  auto key = drive.Read(drive::kSiteKey);
  key[3] ^= 0x40;
  drive.Write(drive::kSiteKey, key);
  const auto setup = drive.Read(drive::kSetupDat);
  user.Ok("Setup Not Saved");
  Type("c", "ftp.example.org", "me", "gamma-pass");
  form->Button2Click();
  EXPECT_EQ(user.Boxes().back().text,
            "c could not be saved.  The key that protects the site passwords, " +
                std::string(drive::kSiteKey) +
                ", is damaged: put back a whole copy of it, or remove it and enter the password "
                "of every site again.");
  EXPECT_EQ(drive.Read(drive::kSetupDat), setup);
}

}  // namespace
}  // namespace corvane
