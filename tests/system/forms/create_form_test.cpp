// The Create System window, driven through its controls and handlers as the user would.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>

#include <filesystem>

#include "platform/core/clock.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/forms/create_form.h"
#include "system/records/system_present.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

using namespace corvane;
using forms::Application;
namespace fs = std::filesystem;

namespace {

// Each test starts from a reset application with a fresh Create form, and all forms are destroyed
// afterwards so no state passes between tests.
class CreateWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    Application.ResetForTests();
    Application.CreateForm(system_forms::Create);
  }
  void TearDown() override { Application.DestroyForms(); }

  // Opens the window as the main window does and plays `play` inside it.
  void Open(test::ScriptedUser& user, std::function<void(system_forms::TCreate&)> play) {
    // The callback is registered before ShowModal and runs while the window is shown; the form is
    // cast back to the Create window type.
    user.OnModal([play](forms::TForm& form) { play(static_cast<system_forms::TCreate&>(form)); });
    system_forms::Create->ShowModal();
  }

  test::TempDriveC drive_;
};

// Both overloads return a control's text as a std::string for comparing with literals.
std::string Text(const QLineEdit* box) {
  return box->text().toStdString();
}
std::string Text(const QAbstractButton* button) {
  return button->text().toStdString();
}

// Sets the system name, wheel set count and prefix, and gives Edit3, Edit4 and Edit5 the same
// count; Edit7 keeps whatever it held.
void Fill(system_forms::TCreate& w, const char* name, const char* wheelSets, const char* prefix,
          const char* records) {
  w.Edit1->setText(name);
  w.Edit2->setText(wheelSets);
  w.Edit6->setText(prefix);
  for (QLineEdit* box : {w.Edit3, w.Edit4, w.Edit5}) box->setText(records);
}

std::vector<std::string> SystemFiles(const test::TempDriveC& drive) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(drive.Host(drive::kSystemFolder)))
    names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// Only a mouse press at (5, 5) is sent, with no release, so a box reacting to this acts on the
// press itself.
void Click(QWidget* widget) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                    Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(widget, &press);
}

}  // namespace

TEST_F(CreateWindow, ActivationAndResetValues) {
  test::ScriptedUser user;
  Open(user, [](system_forms::TCreate& w) {
    EXPECT_EQ(w.Caption(), "Create System");
    EXPECT_FALSE(w.CGauge1->isVisible());
    auto values = [&w] {
      return std::vector<std::string>{
          Text(w.Edit1), Text(w.Edit2),   Text(w.Edit6),   Text(w.Edit7),
          Text(w.Edit3), Text(w.Edit4),   Text(w.Button3), Text(w.Button4),
          Text(w.Edit5), Text(w.Button5), Text(w.Button6), w.Label3->text().toStdString()};
    };
    // Values set on activation; Reset below puts different ones (10, Vosk, 100) in the same boxes.
    EXPECT_EQ(values(), (std::vector<std::string>{"", "20", "Jw", "1", "1000", "1000", "Low",
                                                  "None", "1000", "Low", "None", ""}));
    w.Edit1->setText("Mine");
    w.Button3->click();
    w.Button6->click();
    w.Label3->setText("left over");
    w.CGauge1->show();
    w.Button7->click();  // Reset
    EXPECT_EQ(values(), (std::vector<std::string>{"", "10", "Vosk", "1", "100", "100", "Low",
                                                  "None", "100", "Low", "None", ""}));
    // Reset restores the inputs and captions but not the gauge's visibility.
    EXPECT_TRUE(w.CGauge1->isVisible());  // Reset leaves the gauge alone
    EXPECT_EQ(std::vector<std::string>({Text(w.Button1), Text(w.Button7), Text(w.Button2)}),
              std::vector<std::string>({"&Create", "&Reset", "E&xit"}));
    EXPECT_EQ(w.Edit1->maxLength(), 31);
    EXPECT_EQ(w.Edit2->maxLength(), 7);
    w.Button2->click();  // Exit
  });
  EXPECT_FALSE(system_forms::Create->isVisible());
  EXPECT_TRUE(user.Boxes().empty());
}

// Changes made during one showing are overwritten when the window is activated again.
TEST_F(CreateWindow, EachShowingStartsFromTheActivationValues) {
  test::ScriptedUser user;
  Open(user, [](system_forms::TCreate& w) {
    w.Edit2->setText("3");
    w.Button4->click();
    w.Close();
  });
  Open(user, [](system_forms::TCreate& w) {
    EXPECT_EQ(Text(w.Edit2), "20");
    EXPECT_EQ(Text(w.Button4), "None");
    w.Close();
  });
}

TEST_F(CreateWindow, TriggerAndKeysCaptionsCycle) {
  test::ScriptedUser user;
  Open(user, [](system_forms::TCreate& w) {
    // Each trigger button steps Low → Med → High and back to Low; each keys button steps None →
    // Low → Med → High and back to None.
    for (QPushButton* trigger : {w.Button3, w.Button5}) {
      std::vector<std::string> seen;
      for (int i = 0; i < 3; ++i) {
        trigger->click();
        seen.push_back(Text(trigger));
      }
      EXPECT_EQ(seen, (std::vector<std::string>{"Med", "High", "Low"}));
    }
    for (QPushButton* keys : {w.Button4, w.Button6}) {
      std::vector<std::string> seen;
      for (int i = 0; i < 4; ++i) {
        keys->click();
        seen.push_back(Text(keys));
      }
      EXPECT_EQ(seen, (std::vector<std::string>{"Low", "Med", "High", "None"}));
    }
    // A caption outside the cycle is left unchanged by a click.
    w.Button3->setText("Other");
    w.Button3Click();
    EXPECT_EQ(Text(w.Button3), "Other");
    w.Close();
  });
}

// Clicking any of the number or prefix boxes empties it; the name box keeps its text.
TEST_F(CreateWindow, ClickingANumberOrPrefixBoxEmptiesIt) {
  test::ScriptedUser user;
  Open(user, [](system_forms::TCreate& w) {
    w.Edit1->setText("Name");
    for (QLineEdit* box : {w.Edit2, w.Edit3, w.Edit4, w.Edit5, w.Edit6, w.Edit7}) {
      ASSERT_FALSE(box->text().isEmpty());
      Click(box);
      EXPECT_TRUE(box->text().isEmpty());
    }
    Click(w.Edit1);
    EXPECT_EQ(Text(w.Edit1), "Name");  // the name box has no such handler
    w.Close();
  });
}

// All seven problems are joined into one message box, the window stays open, and no file is
// written.
TEST_F(CreateWindow, EmptyBoxesGiveOneBadDataBoxAndWriteNothing) {
  test::ScriptedUser user;
  user.Ok("Bad Data");
  Open(user, [this](system_forms::TCreate& w) {
    for (QLineEdit* box : std::initializer_list<QLineEdit*>{w.Edit1, w.Edit2, w.Edit3, w.Edit4,
                                                            w.Edit5, w.Edit6, w.Edit7})
      box->clear();
    w.Button1->click();
    EXPECT_TRUE(w.isVisible());  // the window stays open with its inputs
    EXPECT_TRUE(Text(w.Edit6).empty());
    EXPECT_TRUE(SystemFiles(drive_).empty());
    w.Close();
  });
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text,
            "No System Name Entered Error.  "
            "Invalid Number of Key Component 1 (must be in the range 1 - 99).  "
            "Invalid Number of Key Component 2 (must be in the range 1 - 9999).  "
            "Invalid Number of Key Component 3 - Text (must be in the range 1 - 9999).  "
            "Invalid Number of Key Component 3 - Binary (must be in the range 1 - 9999).  "
            "No Number of Passes provided.  "
            "No Prefix Entered.  Define a Prefix from 1 - 6 characters.");
  EXPECT_EQ(user.Boxes()[0].flags, core::MB_OK);
}

// The clock is fixed so the log line's time is known; one wheel set with prefix Jw gives the Jw01
// pair of files.
TEST_F(CreateWindow, SmallestKeySetIsCreatedLoggedAndTheWindowCloses) {
  core::SetClockForTests([] { return core::LocalDateTime{2026, 3, 5, 0, 30, 0}; });
  test::ScriptedUser user;
  user.Ok("New System in Place");
  Open(user, [](system_forms::TCreate& w) {
    Fill(w, "My System", "1", "Jw", "1");
    w.Button1->click();
  });
  EXPECT_FALSE(system_forms::Create->isVisible());
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "System has been Created.");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
  EXPECT_EQ(SystemFiles(drive_),
            (std::vector<std::string>{"Jw01.bin", "Jw01.txt", "k1.dat", "k2.dat", "k3.bin",
                                      "k3.txt", "log.dat", "sysname.dat"}));
  EXPECT_EQ(drive_.ReadText(drive::kSysnameDat), "My System");
  // One wheel set gives a k1.dat of 8 bytes.
  EXPECT_EQ(drive_.Read(drive::kK1Dat).size(), 8u);
  // The log text fills a 40-character column and is followed by the clock's time in month/day/year
  // form: 40 + 19 = 59 characters.
  EXPECT_EQ(drive_.ReadText(drive::kLogDat).substr(0, 59),
            "New System Created                      03/05/2026 00:30:00");
  EXPECT_TRUE(records::IsSystemPresent());
  // The gauge ended full, hidden, and repainted once per whole percent at most.
  EXPECT_FALSE(system_forms::Create->CGauge1->isVisible());
  EXPECT_EQ(system_forms::Create->CGauge1->Progress(), 100);
  // Repaints are capped at one per whole percent of progress, so at most 100.
  EXPECT_LE(system_forms::Create->CGauge1->RepaintCount(), 100);
  EXPECT_EQ(system_forms::Create->Label3->text().toStdString(), "");
}

// A folder where k3.txt goes makes that write fail; the message names the file, and only the
// folder remains, so no other key set file and no log entry is left behind.
TEST_F(CreateWindow, AFileThatCannotBeWrittenIsNamedAndNotCalledSuccess) {
  fs::create_directory(drive_.Host(drive::kK3Txt));  // a folder stands where k3.txt goes
  test::ScriptedUser user;
  user.Ok("Create Failed");
  Open(user, [](system_forms::TCreate& w) {
    Fill(w, "Name", "2", "Ab", "10");
    w.Button1->click();
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(w.CGauge1->isVisible());
    w.Close();
  });
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text,
            "The file c:\\quorix\\ftp\\system\\k3.txt could not be written.  The System has not "
            "been Created.");
  EXPECT_EQ(user.Boxes()[0].cursor, core::Cursor::Default);
  EXPECT_EQ(SystemFiles(drive_), std::vector<std::string>{"k3.txt"});  // no log, no half key set
  EXPECT_FALSE(records::IsSystemPresent());
}

// Each run's key set files are read and removed so the next run writes them afresh; k1.dat is
// removed too but not compared.
TEST_F(CreateWindow, TwoRunsWithTheSameInputsDiffer) {
  // The clock is held still: the difference must come from the random source alone.
  core::SetClockForTests([] { return core::LocalDateTime{2026, 3, 5, 10, 0, 0}; });
  std::vector<std::vector<std::uint8_t>> runs[2];
  const std::string_view files[] = {drive::kK2Dat, drive::kK3Txt, drive::kK3Bin,
                                    "c:\\quorix\\ftp\\system\\Jw01.txt",
                                    "c:\\quorix\\ftp\\system\\Jw01.bin"};
  for (auto& run : runs) {
    test::ScriptedUser user;
    user.Ok("New System in Place");
    Open(user, [](system_forms::TCreate& w) {
      Fill(w, "Same", "1", "Jw", "20");
      w.Button1->click();
    });
    for (auto file : files) {
      run.push_back(drive_.Read(file));
      // Asserting the removal also checks that each file was written.
      ASSERT_TRUE(fs::remove(drive_.Host(file)));
    }
    fs::remove(drive_.Host(drive::kK1Dat));
  }
  // Each file must have the same size in both runs but different bytes.
  for (std::size_t i = 0; i < std::size(files); ++i) {
    EXPECT_EQ(runs[0][i].size(), runs[1][i].size());
    EXPECT_NE(runs[0][i], runs[1][i]) << files[i];
  }
}
