/*
 * Tests for the Code Book window, which keeps a list of code names, each tied to four key
 * components chosen in ComboBox1–ComboBox4, and stores them as fixed-size records in the code book
 * file. Each test prepares the temporary drive (key set files and code book bytes), then drives
 * the form through FormActivate, ShowModal, button clicks or direct handler calls. Results are
 * checked through the scripted user's recorded message boxes, the combo box contents and the file
 * read back with ReadCodeBook or ReadCodeNames. Message box answers are scripted on the user
 * before the action that raises them.
 */
#include <gtest/gtest.h>

#include <QStringList>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/core/ui.h"
#include "platform/drive/known_paths.h"
#include "system/code_book.h"
#include "system/forms/code_book_form.h"
#include "system/records/key_records.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using records::Bytes;
using test::ScriptedUser;
using test::TempDriveC;

// Concatenates the encoded records in the given order, so the result is exactly what a code book
// file holding those entries looks like; an empty vector gives an empty file.
Bytes Book(const std::vector<system::CodeBookRecord>& entries) {
  Bytes out;
  for (const auto& e : entries) {
    Bytes r = e.Encode();
    out.insert(out.end(), r.begin(), r.end());
  }
  return out;
}

// Collects the item texts of a combo box in list order, for comparing a whole list with one
// expectation.
QStringList Items(const QComboBox* box) {
  QStringList items;
  for (int i = 0; i < box->count(); ++i) items << box->itemText(i);
  return items;
}

class CodeBookWindow : public ::testing::Test {
 protected:
  // Puts the name into ComboBox5 and the four component texts into ComboBox1–ComboBox4 as edit
  // text, as a user typing would; components must hold at least four strings, since indexes 0–3
  // are read unchecked.
  void Type(const std::string& name, const std::vector<std::string>& components) {
    form.ComboBox5->setEditText(QString::fromStdString(name));
    QComboBox* boxes[] = {form.ComboBox1, form.ComboBox2, form.ComboBox3, form.ComboBox4};
    for (std::size_t i = 0; i < 4; ++i)
      boxes[i]->setEditText(QString::fromStdString(components[i]));
  }
  // Checks that every message box so far was shown with the default cursor and that the cursor is
  // back to default afterwards, so a handler that sets a wait cursor must restore it on every
  // path.
  void ExpectDefaultCursorEverywhere() {
    for (const auto& box : user.Boxes()) EXPECT_EQ(box.cursor, core::Cursor::Default) << box.text;
    EXPECT_EQ(core::CurrentCursor(), core::Cursor::Default);
  }

  // Members are built in declaration order, so the form exists only after the temporary drive does
  // and is destroyed before it.
  ScriptedUser user;
  TempDriveC drive;
  system_forms::TCodeBook form;
};

// No key set is installed here: the component lists are empty and Save stores what was typed.
TEST_F(CodeBookWindow, AlphaThenALPHAUpdatesTheOneEntry) {
  // With no key set files, activation leaves the component lists empty; the typed texts below are
  // saved unchanged.
  form.FormActivate();
  EXPECT_EQ(form.ComboBox1->count(), 0);
  // One answer is scripted for each of the two saves' message boxes.
  user.Ok("Code Book Updated").Ok("Code Book Updated");

  Type("Alpha", {"Jw01", "2", "3", "4"});
  form.Button2->click();
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "Alpha was Added.");
  EXPECT_EQ(Items(form.ComboBox5), QStringList{"Alpha"}) << "an append refills the list";
  EXPECT_EQ(form.ComboBox5->currentText(), "");
  EXPECT_EQ(form.ComboBox1->currentText(), "Jw01") << "component boxes keep their texts";

  // Same name in other case: it matches the stored Alpha, so this save overwrites that record
  // instead of appending a second one.
  Type("ALPHA", {"Kx05", "6", "7", "8"});
  form.Button2->click();
  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[1].text, "ALPHA was Updated.");
  EXPECT_EQ(Items(form.ComboBox5), QStringList{"Alpha"}) << "an update does not refill the list";
  EXPECT_EQ(form.ComboBox5->currentText(), "");

  auto book = system::ReadCodeBook();
  // 67 bytes is a single record, so the update rewrote the entry in place and the stored name took
  // the new case, ALPHA.
  ASSERT_EQ(drive.Read(drive::kCodeBookDat).size(), 67u);
  EXPECT_EQ(book[0].CodeName, "ALPHA");
  EXPECT_EQ(book[0].WheelSetName, "Kx05");
  EXPECT_EQ(book[0].SchemeNumber, "6");
  EXPECT_EQ(book[0].TextParameterNumber, "7");
  EXPECT_EQ(book[0].BinaryParameterNumber, "8");
  ExpectDefaultCursorEverywhere();
}

// Code names are one without regard to case in any alphabet, not only in ASCII, and by
// Unicode's folding: a Greek name ends in final sigma in small letters and in sigma in capitals.
TEST_F(CodeBookWindow, AccentedNamesDifferingOnlyInCaseAreOneEntry) {
  const struct {
    std::string first, second;
  } pairs[] = {
      {"\xC3\x84pfel", "\xC3\xA4PFEL"},                                          // Äpfel, äPFEL
      {"\xCE\xBF\xCE\xB4\xCE\xBF\xCF\x82", "\xCE\x9F\xCE\x94\xCE\x9F\xCE\xA3"},  // οδος, ΟΔΟΣ
  };
  // The code book is removed each pass so both pairs start from an empty file and the first save
  // of each pair is an append.
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair.second);
    std::filesystem::remove(drive.Host(drive::kCodeBookDat));
    const std::size_t before = user.Boxes().size();
    form.FormActivate();
    user.Ok("Code Book Updated").Ok("Code Book Updated");
    Type(pair.first, {"Jw01", "2", "3", "4"});
    form.Button2->click();
    Type(pair.second, {"Jw02", "5", "6", "7"});
    form.Button2->click();
    // Counting from before keeps the check right when boxes from the earlier pair are still
    // recorded.
    ASSERT_EQ(user.Boxes().size(), before + 2);
    EXPECT_EQ(user.Boxes().back().text, pair.second + " was Updated.");
    auto book = system::ReadCodeBook();
    ASSERT_EQ(book.size(), 1u);
    EXPECT_EQ(book[0].CodeName, pair.second);
    EXPECT_EQ(book[0].WheelSetName, "Jw02");
  }
}

// For each component in turn, that box is emptied: on the update of the stored Alpha the emptied
// field keeps its stored value, while the new Beta entry stores an empty string there.
TEST_F(CodeBookWindow, EmptiedBoxKeepsStoredFieldOnUpdateAndStoresEmptyOnAppend) {
  // Pointers to members let one loop compare each of the four fields by index.
  std::string system::CodeBookRecord::*fields[] = {
      &system::CodeBookRecord::WheelSetName, &system::CodeBookRecord::SchemeNumber,
      &system::CodeBookRecord::TextParameterNumber, &system::CodeBookRecord::BinaryParameterNumber};
  const std::vector<std::string> stored = {"Jw01", "2", "3", "4"};
  const std::vector<std::string> typed = {"Kx09", "12", "13", "14"};
  for (std::size_t emptied = 0; emptied < 4; ++emptied) {
    SCOPED_TRACE(emptied);
    drive.Write(drive::kCodeBookDat, Book({{"Alpha", stored[0], stored[1], stored[2], stored[3]}}));
    user.Ok("Code Book Updated").Ok("Code Book Updated");
    std::vector<std::string> texts = typed;
    texts[emptied] = "";
    Type("alpha", texts);
    form.Button2Click();
    Type("Beta", texts);
    form.Button2Click();

    auto book = system::ReadCodeBook();
    ASSERT_EQ(book.size(), 2u);
    for (std::size_t f = 0; f < 4; ++f) {
      // book[0] is the updated Alpha record, book[1] the appended Beta.
      EXPECT_EQ(book[0].*fields[f], f == emptied ? stored[f] : typed[f]);
      EXPECT_EQ(book[1].*fields[f], f == emptied ? "" : typed[f]);
    }
  }
}

// The 40-character name is cut to its first 29 characters when stored, when reported in the
// message box and when matched for Delete, so typing all 40 still finds and deletes the stored
// entry.
TEST_F(CodeBookWindow, FortyCharacterNameIsStoredReportedAndDeletedAsItsFirst29) {
  const std::string typed = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789abcd";
  const std::string stored = typed.substr(0, 29);
  user.Ok("Code Book Updated").Ok("Deleted");
  Type(typed, {"Jw01", "1", "1", "1"});
  form.Button2Click();
  EXPECT_EQ(system::ReadCodeNames(), std::vector<std::string>{stored});
  EXPECT_EQ(Items(form.ComboBox5), QStringList{QString::fromStdString(stored)});

  form.ComboBox5->setEditText(QString::fromStdString(typed));
  form.Button3->click();
  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[0].text, stored + " was Added.");
  EXPECT_EQ(user.Boxes()[1].text, stored + " was Deleted.");
  EXPECT_TRUE(system::ReadCodeNames().empty());
}

// Deleting the last entry rewrites the code book as an empty file rather than removing it, and the
// temporary file used for the rewrite is gone afterwards.
TEST_F(CodeBookWindow, DeletingTheOnlyEntryLeavesAnEmptyFile) {
  drive.Write(drive::kCodeBookDat, Book({{"Solo", "Jw01", "1", "2", "3"}}));
  form.FormActivate();
  ASSERT_EQ(Items(form.ComboBox5), QStringList{"Solo"});
  user.Ok("Deleted");
  Type("SOLO", {"Jw01", "1", "2", "3"});
  form.Button3Click();

  EXPECT_EQ(user.Boxes().at(0).text, "SOLO was Deleted.");
  ASSERT_TRUE(drive.Exists(drive::kCodeBookDat));
  EXPECT_EQ(drive.Read(drive::kCodeBookDat).size(), 0u);
  EXPECT_FALSE(drive.Exists(drive::kCodeBookTmp));
  EXPECT_EQ(form.ComboBox5->count(), 0);
  EXPECT_EQ(form.ComboBox5->currentText(), "");
  EXPECT_EQ(form.ComboBox1->currentText(), "Jw01") << "component boxes keep their texts";
  ExpectDefaultCursorEverywhere();
}

// Delete matches without regard to case, so "alpha" drops both Alpha and ALPHA; the remaining
// entries keep their order and contents, as Gamma's wheel set D at index 1 shows.
TEST_F(CodeBookWindow, DeleteDropsEveryMatchingEntry) {
  drive.Write(drive::kCodeBookDat, Book({{"Alpha", "A", "1", "1", "1"},
                                         {"Beta", "B", "2", "2", "2"},
                                         {"ALPHA", "C", "3", "3", "3"},
                                         {"Gamma", "D", "4", "4", "4"}}));
  user.Ok("Deleted");
  form.ComboBox5->setEditText("alpha");
  form.Button3Click();
  EXPECT_EQ(system::ReadCodeNames(), (std::vector<std::string>{"Beta", "Gamma"}));
  EXPECT_EQ(system::ReadCodeBook()[1].WheelSetName, "D");
  EXPECT_EQ(Items(form.ComboBox5), (QStringList{"Beta", "Gamma"}));
}

// Two 67-byte records plus 6 stray bytes make 140 bytes: 2 × 67 = 134, + 6 = 140.
TEST_F(CodeBookWindow, A140ByteCodeBookHoldsTwoEntries) {
  Bytes whole = Book({{"Zulu", "Jw01", "1", "1", "1"}, {"alpha", "Jw02", "2", "2", "2"}});
  Bytes file = whole;
  for (char c : std::string("tail!!")) file.push_back(static_cast<std::uint8_t>(c));
  ASSERT_EQ(file.size(), 140u);

  // Listed (sorted without regard to case) and found: the trailing bytes are ignored.
  drive.Write(drive::kCodeBookDat, file);
  form.FormActivate();
  EXPECT_EQ(Items(form.ComboBox5), (QStringList{"alpha", "Zulu"}));
  ASSERT_TRUE(system::FindCodeBookEntry("ZULU"));
  EXPECT_EQ(system::FindCodeBookEntry("ZULU")->WheelSetName, "Jw01");

  // A new entry goes where the partial record was.
  user.Ok("Code Book Updated");
  Type("Mike", {"Jw03", "3", "3", "3"});
  form.Button2Click();
  Bytes after = drive.Read(drive::kCodeBookDat);
  // 201 = 3 × 67: the new record is written at offset 134, over the 6 stray bytes, so the file
  // holds whole records again.
  ASSERT_EQ(after.size(), 201u);
  EXPECT_TRUE(std::equal(whole.begin(), whole.end(), after.begin()));
  EXPECT_EQ(system::ReadCodeNames(), (std::vector<std::string>{"Zulu", "alpha", "Mike"}));

  // A Delete drops the trailing bytes, even when no entry matches.
  drive.Write(drive::kCodeBookDat, file);
  user.Ok("Deleted");
  form.ComboBox5->setEditText("Nobody");
  form.Button3Click();
  EXPECT_EQ(user.Boxes().back().text, "Nobody was Deleted.");
  EXPECT_EQ(drive.Read(drive::kCodeBookDat), whole);
}

// Both Save (Button2Click) and Delete (Button3Click) refuse an empty name with their own text and
// caption, and neither creates the code book file.
TEST_F(CodeBookWindow, EmptyCodeNameIsRefused) {
  struct Case {
    void (system_forms::TCodeBook::*handler)();
    const char* text;
    const char* caption;
  };
  // Each case pairs a handler, called through a member-function pointer, with the exact message
  // and caption it must show.
  for (Case c :
       {Case{&system_forms::TCodeBook::Button2Click,
             "You must select a Code Name or enter a new Code Name.", "No Code Name Given"},
        Case{&system_forms::TCodeBook::Button3Click, "Code Book Name is not selected.",
             "No Code Name"}}) {
    SCOPED_TRACE(c.caption);
    user.Ok(c.caption);
    Type("", {"Jw01", "1", "1", "1"});
    (form.*c.handler)();
    EXPECT_EQ(user.Boxes().back().text, c.text);
    EXPECT_EQ(user.Boxes().back().flags, core::MB_OK);
    EXPECT_FALSE(drive.Exists(drive::kCodeBookDat));
  }
  ExpectDefaultCursorEverywhere();
}

TEST_F(CodeBookWindow, EveryActivationFillsTheFiveBoxesAfresh) {
  // Two wheel set records form the key set's first file; the 8-character name fills its field with
  // no terminating NUL and must still list as "Abcdef01".
  Bytes k1 = records::WheelSetRecord{"Abcdef01"}.Encode();  // 8 characters: no NUL
  Bytes k1b = records::WheelSetRecord{"Jw02"}.Encode();
  k1.insert(k1.end(), k1b.begin(), k1b.end());
  drive.Write(drive::kK1Dat, k1);
  // 210 bytes holding two schemes and 2 stray bytes means the stray tail is ignored and the scheme
  // list holds "1" and "2".
  drive.Write(drive::kK2Dat, Bytes(210, 1));  // two schemes and 2 stray bytes
  drive.Write(drive::kK3Txt, Bytes(110, 1));
  // No binary parameter file is written, so ComboBox4 must come up empty while the other three
  // lists are filled.
  drive.Write(
      drive::kCodeBookDat,
      Book({{"Zulu", "", "", "", ""}, {"alpha", "", "", "", ""}, {"Mike", "", "", "", ""}}));

  // Runs while the window is shown: each list is filled, the first item is selected, and the code
  // names come sorted without regard to case.
  user.OnModal([&](forms::TForm& shown) {
    EXPECT_EQ(Items(form.ComboBox1), (QStringList{"Abcdef01", "Jw02"}));
    EXPECT_EQ(form.ComboBox1->currentText(), "Abcdef01");
    EXPECT_EQ(Items(form.ComboBox2), (QStringList{"1", "2"}));
    EXPECT_EQ(form.ComboBox2->currentText(), "1");
    EXPECT_EQ(Items(form.ComboBox3), QStringList{"1"});
    EXPECT_EQ(form.ComboBox3->currentText(), "1");
    EXPECT_EQ(form.ComboBox4->count(), 0);
    EXPECT_EQ(form.ComboBox4->currentText(), "");
    EXPECT_EQ(Items(form.ComboBox5), (QStringList{"alpha", "Mike", "Zulu"}));
    EXPECT_EQ(form.ComboBox5->currentText(), "");
    EXPECT_EQ(core::CurrentCursor(), core::Cursor::Default);
    // Texts left in the boxes here must not survive into the next showing.
    form.ComboBox5->setEditText("left over");
    form.ComboBox4->setEditText("9");
    shown.Close();
  });
  form.ShowModal();

  // The key set is killed and the code book changes between two showings.
  for (auto path : {drive::kK1Dat, drive::kK2Dat, drive::kK3Txt})
    std::filesystem::remove(drive.Host(path));
  drive.Write(drive::kCodeBookDat, Book({{"Yankee", "", "", "", ""}}));
  // With the key set removed, the next activation empties all four component boxes, including the
  // "9" left in ComboBox4, and rereads the changed code book.
  user.OnModal([&](forms::TForm& shown) {
    for (QComboBox* box : {form.ComboBox1, form.ComboBox2, form.ComboBox3, form.ComboBox4}) {
      EXPECT_EQ(box->count(), 0);
      EXPECT_EQ(box->currentText(), "");
    }
    EXPECT_EQ(Items(form.ComboBox5), QStringList{"Yankee"});
    EXPECT_EQ(form.ComboBox5->currentText(), "");
    shown.Close();
  });
  form.ShowModal();
  EXPECT_EQ(user.ModalCaptions(), (std::vector<std::string>{"Code Book", "Code Book"}));
}

// Choosing a name loads the first entry that matches it without regard to case, so Alpha's
// components win over the later ALPHA's.
TEST_F(CodeBookWindow, ChoosingANameShowsTheFirstMatchingEntry) {
  drive.Write(drive::kCodeBookDat, Book({{"Beta", "Jw09", "9", "9", "9"},
                                         {"Alpha", "Jw01", "1", "2", "3"},
                                         {"ALPHA", "Jw05", "5", "6", "7"}}));
  form.FormActivate();
  Type("", {"x", "x", "x", "x"});
  // The lists were filled by activation; the activated signal is emitted by hand because setting
  // the index alone does not emit it.
  int alpha = form.ComboBox5->findText("Alpha");
  ASSERT_GE(alpha, 0);
  form.ComboBox5->setCurrentIndex(alpha);
  emit form.ComboBox5->activated(alpha);
  EXPECT_EQ(form.ComboBox1->currentText(), "Jw01");
  EXPECT_EQ(form.ComboBox2->currentText(), "1");
  EXPECT_EQ(form.ComboBox3->currentText(), "2");
  EXPECT_EQ(form.ComboBox4->currentText(), "3");

  // A name no entry has, or none, changes nothing.
  for (const char* name : {"Gamma", ""}) {
    // ComboBox5Click is called directly with a name in the edit text; an unknown or empty name
    // leaves the typed components untouched.
    Type(name, {"a", "b", "c", "d"});
    form.ComboBox5Click();
    EXPECT_EQ(form.ComboBox1->currentText(), "a");
    EXPECT_EQ(form.ComboBox4->currentText(), "d");
  }
  EXPECT_EQ(core::CurrentCursor(), core::Cursor::Default);
}

// A folder at the code book's path makes opening it for writing fail, so Save must report failure
// and keep the name typed in ComboBox5.
TEST_F(CodeBookWindow, FailedWritesAreNotReportedAsSuccess) {
  // Save: the code book's name is taken by a folder, so it cannot be opened for writing.
  std::filesystem::create_directories(drive.Host(drive::kCodeBookDat) / "inside");
  user.Ok("Code Book Not Updated");
  Type("Alpha", {"Jw01", "1", "1", "1"});
  form.Button2Click();
  EXPECT_EQ(user.Boxes().back().text, "Alpha was not Saved.  The Code Book could not be written.");
  EXPECT_EQ(form.ComboBox5->currentText(), "Alpha") << "kept for another try";
  std::filesystem::remove_all(drive.Host(drive::kCodeBookDat));

  // Delete: codebook.tmp cannot be made, so the code book stays as it was.
  Bytes book = Book({{"Alpha", "Jw01", "1", "1", "1"}, {"Beta", "Jw02", "2", "2", "2"}});
  drive.Write(drive::kCodeBookDat, book);
  // A folder at the temporary file's path stops Delete before the code book is touched, so its
  // bytes stay the same.
  std::filesystem::create_directories(drive.Host(drive::kCodeBookTmp) / "inside");
  user.Ok("Not Deleted");
  form.ComboBox5->setEditText("Alpha");
  form.Button3Click();
  EXPECT_EQ(user.Boxes().back().text,
            "Alpha was not Deleted.  The Code Book could not be written.");
  EXPECT_EQ(drive.Read(drive::kCodeBookDat), book);
  ExpectDefaultCursorEverywhere();
}

// Button1 closes the window while ShowModal is running, so it is no longer showing once ShowModal
// returns.
TEST_F(CodeBookWindow, ExitClosesTheModalWindow) {
  user.OnModal([&](forms::TForm&) { form.Button1->click(); });
  form.ShowModal();
  EXPECT_FALSE(form.Showing());
}

}  // namespace
}  // namespace corvane
