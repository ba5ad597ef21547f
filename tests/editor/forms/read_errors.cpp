// Windows that load a file from a disk that fails part way through it (EIO, injected under
// the program by the preloaded read-error library): the editor and the stats viewer say which
// file they could not read and show none of it, and the editor's Save never writes the cut
// text over the whole file.
#include <gtest/gtest.h>

#include <QTest>

#include <filesystem>
#include <string>

#include "app/win_main.h"
#include "editor/forms/edit_form.h"
#include "ftp/forms/stats_form.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "tests/support/read_error.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using forms::Application;
using test::ReadErrorAfter;
constexpr std::string_view kFile = "c:\\work\\long notes.txt";

std::string Lines(std::size_t bytes) {
  std::string text;
  for (int i = 0; text.size() < bytes; ++i) text += "line " + std::to_string(i) + "\r\n";
  return text;
}

class WindowReadErrors : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(ReadErrorAfter::Loaded()) << "the library is not preloaded";
    Application.ResetForTests();
    app::CreateAllForms();
    std::filesystem::create_directories(c.Host("c:\\work"));
  }
  void TearDown() override { Application.DestroyForms(); }
  test::TempDriveC c;
  test::ScriptedUser user;
};

TEST_F(WindowReadErrors, TheEditorShowsNoCutTextAndSavesNothingOverTheFile) {
  const std::string whole = Lines(300 * 1000);
  c.Write(kFile, whole);
  const std::string cannotRead = "Cannot read file \"" + std::string(kFile) + "\".";
  for (std::size_t after : {std::size_t{0}, std::size_t{65536}, whole.size() - 1}) {
    SCOPED_TRACE(after);
    c.Write(drive::kEditDat, kFile);
    user.Ok();  // the load fails
    user.Ok();  // and so does Save
    user.OnModal([&](forms::TForm&) {
      EXPECT_EQ(editor_forms::EditFile->Caption(), "Editing " + std::string(kFile));
      EXPECT_TRUE(editor_forms::EditFile->RichEdit1->toPlainText().isEmpty());
      QTest::keyClicks(editor_forms::EditFile->RichEdit1, "typed ");
      QTest::mouseClick(editor_forms::EditFile->SpeedButton4, Qt::LeftButton);
      EXPECT_TRUE(editor_forms::EditFile->IsModal());
      editor_forms::EditFile->Exit1->trigger();
    });
    {
      ReadErrorAfter failing(c.Host(kFile), after);
      editor_forms::EditFile->ShowModal();
    }
    ASSERT_GE(user.Boxes().size(), 2u);
    EXPECT_EQ(user.Boxes()[user.Boxes().size() - 2].text, cannotRead);
    EXPECT_EQ(user.Boxes().back().text, cannotRead);
    EXPECT_FALSE(c.Exists(drive::kEditDone));
    EXPECT_TRUE(c.ReadText(kFile) == whole) << "the file was written over";
  }
  // Read whole, the same file loads and saves as it is.
  user.Ok("Saved");
  user.OnModal([](forms::TForm&) { editor_forms::EditFile->Save1->trigger(); });
  editor_forms::EditFile->ShowModal();
  EXPECT_TRUE(c.Exists(drive::kEditDone));
  EXPECT_TRUE(c.ReadText(kFile) == whole);
}

TEST_F(WindowReadErrors, TheStatsViewerSaysTheReportCouldNotBeRead) {
  c.Write(drive::kStatsDat, Lines(200 * 1000));
  ftp_forms::TStats stats;
  user.Ok();
  {
    ReadErrorAfter failing(c.Host(drive::kStatsDat), 4096);
    forms::RunGuarded([&] { stats.FormActivate(); });
  }
  ASSERT_EQ(user.Boxes().size(), 1u);
  EXPECT_EQ(user.Boxes()[0].text, "Cannot read file \"" + std::string(drive::kStatsDat) + "\".");
  EXPECT_TRUE(stats.Memo1->toPlainText().isEmpty());
}

}  // namespace
}  // namespace corvane
