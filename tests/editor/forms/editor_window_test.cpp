// The editor with real widgets, shown modally exactly as the FTP window shows it: edit.dat
// written, ShowModal, edit.dat removed, editdone tested. The scripted user plays inside it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QScrollBar>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <vector>

#include "app/win_main.h"
#include "editor/forms/crypt_form.h"
#include "editor/forms/edit_form.h"
#include "editor/forms/tool_pictures.h"
#include "platform/drive/file.h"
#include "platform/drive/known_paths.h"
#include "platform/forms/application.h"
#include "system/code_book.h"
#include "system/forms/restore_form.h"
#include "tests/cipher/key_fixture.h"
#include "tests/support/scripted_user.h"
#include "tests/support/temp_drive.h"

namespace corvane {
namespace {

using forms::Application;
// The path is in the program's drive-letter form; the fixture's temporary drive c maps it to a
// host file, which c.Host gives.
constexpr std::string_view kFile = "c:\\work\\notes.txt";

class EditorWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    // The application is reset before the forms are created, so each test starts from fresh forms
    // rather than those an earlier test left behind.
    Application.ResetForTests();
    app::CreateAllForms();
    // Files under c:\work, kFile among them, can only be written once this folder exists.
    drive::MakeFolder("c:\\work");
  }
  void TearDown() override { Application.DestroyForms(); }

  // The FTP window's way: names the file, shows the editor, removes edit.dat; true when the
  // editor signalled a save (editdone, which is removed then).
  bool Edit(std::string_view path, std::function<void(editor_forms::TEditFile&)> play) {
    // edit.dat carries the path the editor opens when it is shown, so it has to be written before
    // ShowModal.
    c.Write(drive::kEditDat, path);
    // The scripted user runs play once the editor's modal loop has started; every play here ends
    // with the editor closed by a successful Save, by Exit or by Close, and that lets ShowModal
    // return.
    user.OnModal([play](forms::TForm&) { play(*editor_forms::EditFile); });
    editor_forms::EditFile->ShowModal();
    // edit.dat and editdone are removed after every run, so a test that calls Edit several times,
    // as the loops below do, never sees a flag from the run before.
    std::filesystem::remove(c.Host(drive::kEditDat));
    // The editor reports a save only through the editdone file being there.
    const bool saved = c.Exists(drive::kEditDone);
    std::filesystem::remove(c.Host(drive::kEditDone));
    return saved;
  }

  // The message window's part: the three components of the key set, a shift and an expansion
  // choice, then its action button.
  void PlayMessage(std::string expansion = "No") {
    // OnModal applies to the next modal form, so PlayMessage is called before the click that opens
    // the message window; ComboBox5 gets the shift "09" and ComboBox6 gets the expansion answer.
    user.OnModal([expansion](forms::TForm&) {
      editor_forms::Crypt->ComboBox5->setEditText("09");
      editor_forms::Crypt->ComboBox6->setEditText(QString::fromStdString(expansion));
      QTest::mouseClick(editor_forms::Crypt->Button4, Qt::LeftButton);
    });
  }

  // toPlainText reports each line end as a single "\n", which is why the expectations compare
  // against LF-only text; the form lives until TearDown, so Text still works after Edit has
  // returned.
  std::string Text() const {
    return editor_forms::EditFile->RichEdit1->toPlainText().toStdString();
  }

  // c is the temporary drive behind every path; user holds the queued answers and records each
  // message box shown, which Boxes returns.
  test::TempDriveC c;
  test::ScriptedUser user;
};

TEST_F(EditorWindow, LoadsTheFileWholeAndSavesItBack) {
  // Each file is loaded, saved unchanged with the Save button, and read back. UTF-8 text and NUL
  // bytes return as they were, Latin-1 keeps its single bytes, and only LF and a lone CR become CR
  // LF.
  const struct {
    const char* name;
    std::string bytes;
    std::string saved;  // after Save without a change
  } cases[] = {
      {"UTF-8",
       "Gr\xc3\xbc\xc3\x9f"
       "e\r\nzwei\r\n",
       "Gr\xc3\xbc\xc3\x9f"
       "e\r\nzwei\r\n"},
      {"Latin-1", "caf\xe9\xa0ol\xe9\nsecond\n", "caf\xe9\xa0ol\xe9\r\nsecond\r\n"},
      {"NUL bytes", std::string("before\0after\r\nmore", 18),
       std::string("before\0after\r\nmore", 18)},
      {"lone CR and no end", "one\rtwo", "one\r\ntwo"},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    c.Write(kFile, tc.bytes);
    // The answer is queued for the box that Save shows; that box's text is checked below.
    user.Ok("Saved");
    // SpeedButton4 is Save; play does nothing else, so the successful Save itself closes the
    // editor and Edit reports true.
    EXPECT_TRUE(Edit(kFile, [](editor_forms::TEditFile& e) {
      QTest::mouseClick(e.SpeedButton4, Qt::LeftButton);
    }));
    EXPECT_EQ(c.ReadText(kFile), tc.saved);
    EXPECT_EQ(user.Boxes().back().text, "File " + std::string(kFile) + " was Saved.");
  }
}

// Unusual texts opened and saved without a change come back byte for byte, but for line ends
// that become CR LF.
TEST_F(EditorWindow, SaveWithoutAChangeChangesNothingButLineEnds) {
  using namespace std::string_literals;
  // 300,000 characters on one line, written twice with CR LF between them, check that a very long
  // line comes back unbroken.
  const std::string longLine(300 * 1000, 'w');
  // Byte-order marks, Unicode separators, noncharacters, control characters and invalid UTF-8 all
  // return byte for byte; only the two LF-ended cases list a result, and in it LF becomes CR LF.
  const struct {
    const char* name;
    std::string bytes;
    std::string saved;  // empty: the bytes themselves
  } cases[] = {
      {"byte-order mark",
       "\xEF\xBB\xBF"
       "first\r\nsecond\r\n",
       ""},
      {"byte-order mark alone", "\xEF\xBB\xBF", ""},
      {"byte-order mark, LF ends",
       "\xEF\xBB\xBF"
       "a\nb",
       "\xEF\xBB\xBF"
       "a\r\nb"},
      {"two marks", "\xEF\xBB\xBF\xEF\xBB\xBFtext", ""},
      {"line separator U+2028", "one\xE2\x80\xA8two\r\n", ""},
      {"paragraph separator U+2029", "one\xE2\x80\xA9two\r\nthree\xE2\x80\xA9\r\n", ""},
      {"U+2029 beside a noncharacter", "\xEF\xB7\x90\xE2\x80\xA9\xEF\xB7\x91", ""},
      {"the control's own marks U+FDD0, U+FDD1", "a\xEF\xB7\x90 b\xEF\xB7\x91\xEF\xB7\x92\r\n", ""},
      {"object replacement U+FFFC, mark U+FEFF", "a\xEF\xBF\xBC b\xEF\xBB\xBF c\r\n", ""},
      {"form feed, vertical tab, tab", "a\fb\vc\td\r\n", ""},
      {"next line U+0085", "one\xC2\x85two\r\n", ""},
      {"next line byte in Latin-1", "one\x85two\n", "one\x85two\r\n"},
      {"NUL", "a\0b\r\n\0"s, ""},
      {"Latin-1",
       "Stra\xDF"
       "e \xA0\xFF\r\n",
       ""},
      {"invalid UTF-8", "\xC3\x28 \xE2\x82 \xF0\x9F\x98 end\r\n", ""},
      {"mark then invalid UTF-8", "\xEF\xBB\xBF\xFF\r\n", ""},
      {"a 300 kB line", longLine + "\r\n" + longLine, ""},
  };
  for (const auto& tc : cases) {
    SCOPED_TRACE(tc.name);
    c.Write(kFile, tc.bytes);
    user.Ok("Saved");
    // Save1 is the menu's Save action, triggered directly rather than through the tool button.
    EXPECT_TRUE(Edit(kFile, [](editor_forms::TEditFile& e) { e.Save1->trigger(); }));
    const std::string saved = c.ReadText(kFile);
    const std::string& expected = tc.saved.empty() ? tc.bytes : tc.saved;
    // The sizes are compared on their own and a mismatch prints only the first 80 bytes, so a
    // failing 300 kB case still gives a short report.
    EXPECT_EQ(saved.size(), expected.size());
    EXPECT_TRUE(saved == expected) << saved.substr(0, 80);
  }
}

TEST_F(EditorWindow, ActivationShowsThePathAndTheText) {
  c.Write(kFile, "alpha\r\nbeta");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    // The caption is "Editing " followed by the path exactly as edit.dat gave it.
    EXPECT_EQ(e.Caption(), "Editing " + std::string(kFile));
    EXPECT_EQ(Text(), "alpha\nbeta");
    e.Exit1->trigger();
  });
  // A path longer than 254 characters is cut to its first 254.
  const std::string longPath = "c:\\work\\" + std::string(260, 'n');
  // This answer is queued for the box saying the cut name cannot be opened; that box's text must
  // contain the cut path.
  user.Ok();  // the file cannot be opened under the cut name
  Edit(longPath, [&longPath](editor_forms::TEditFile& e) {
    EXPECT_EQ(e.Caption(), "Editing " + longPath.substr(0, 254));
    // A file that failed to open leaves the text empty.
    EXPECT_TRUE(e.RichEdit1->toPlainText().isEmpty());
    e.Close();
  });
  EXPECT_NE(user.Boxes().back().text.find(longPath.substr(0, 254)), std::string::npos);
}

// A loaded file is shown from its top, with the cursor on its first character, also when
// the message window's text replaces it.
TEST_F(EditorWindow, TheCursorStartsAtTheTopOfTheText) {
  // 300 lines make the text taller than the view, so a scroll position of 0 shows that the window
  // really opened at the top.
  std::string lines;
  for (int i = 0; i < 300; ++i) lines += "line " + std::to_string(i) + "\r\n";
  c.Write(kFile, lines);
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    EXPECT_EQ(e.RichEdit1->textCursor().position(), 0);
    EXPECT_EQ(e.RichEdit1->verticalScrollBar()->value(), 0);
    QTest::keyClicks(e.RichEdit1, "> ");
    EXPECT_TRUE(Text().starts_with("> line 0\nline 1\n")) << Text().substr(0, 40);
    e.Exit1->trigger();
  });
}

TEST_F(EditorWindow, ExitAfterChangesWritesNothing) {
  c.Write(kFile, "as it was\r\n");
  // Exit after typing writes nothing and creates no editdone, so Edit is false and the file keeps
  // its bytes.
  EXPECT_FALSE(Edit(kFile, [](editor_forms::TEditFile& e) {
    QTest::keyClicks(e.RichEdit1, "changed ");
    e.Exit1->trigger();
  }));
  EXPECT_EQ(c.ReadText(kFile), "as it was\r\n");
}

TEST_F(EditorWindow, ASaveThatCannotWriteLeavesTheWindowOpen) {
  // The folder "gone" does not exist, so the file can be neither opened on load nor created on
  // Save.
  const std::string path = "c:\\work\\gone\\notes.txt";
  // The two answers are queued in the order the boxes appear: the load failure first, then the
  // Save failure.
  user.Ok();  // the file cannot be opened
  user.Ok();  // nor created
  EXPECT_FALSE(Edit(path, [](editor_forms::TEditFile& e) {
    QTest::keyClicks(e.RichEdit1, "text");
    QTest::mouseClick(e.SpeedButton4, Qt::LeftButton);
    // After the failed Save the editor is still modal, so Close is needed to end ShowModal.
    EXPECT_TRUE(e.IsModal());
    e.Close();
  }));
  ASSERT_EQ(user.Boxes().size(), 2u);
  EXPECT_EQ(user.Boxes()[1].text, "Cannot create file \"" + path + "\".");
}

TEST_F(EditorWindow, FindMatchesCaseAndMovesOn) {
  // In the editor CR LF becomes a single "\n", so the text reads apple at 0–5, a blank, Apple at
  // 6–11, the newline at 11, and apple at 12–17.
  c.Write(kFile, "apple Apple\r\napple");
  // This answer is queued for the "No occurrences found." box that the third search brings up.
  user.Ok("");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    QTest::mouseClick(e.SpeedButton9, Qt::LeftButton);
    ASSERT_TRUE(e.FindDialog1->isVisible());
    e.FindDialog1->FindWhat->setText("apple");
    // Match case starts unchecked, yet the second search passes over the capitalised Apple at 6
    // and selects the word at 12.
    EXPECT_FALSE(e.FindDialog1->MatchCaseBox->isChecked());
    auto selected = [&e] {
      auto cursor = e.RichEdit1->textCursor();
      return std::pair{cursor.selectionStart(), cursor.selectionEnd()};
    };
    QTest::mouseClick(e.FindDialog1->FindNextButton, Qt::LeftButton);
    EXPECT_EQ(selected(), (std::pair{0, 5})) << "a match at the very first character";
    QTest::mouseClick(e.FindDialog1->FindNextButton, Qt::LeftButton);
    EXPECT_EQ(selected(), (std::pair{12, 17})) << "Apple in capitals is passed over";
    // The third search starts after position 17 and finds nothing: a box appears, the dialog
    // hides, and the selection stays on the last match.
    QTest::mouseClick(e.FindDialog1->FindNextButton, Qt::LeftButton);
    EXPECT_EQ(user.Boxes().back().text, "No occurrences found.");
    EXPECT_FALSE(e.FindDialog1->isVisible());
    EXPECT_EQ(selected(), (std::pair{12, 17}));
    e.Close();
  });
}

TEST_F(EditorWindow, HintsFollowThePointer) {
  c.Write(kFile, "x");
  c.Write(drive::kK1Dat, "Gd01");  // a system, so that Encrypt is enabled too
  Edit(kFile, [](editor_forms::TEditFile& e) {
    // left is the hint label's x coordinate: the first eight buttons step by 24 from 0, and Find
    // stands at 191.
    const struct {
      forms::TSpeedButton* button;
      const char* hint;
      int left;
    } cases[] = {{e.SpeedButton1, " Cut ", 0},          {e.SpeedButton2, " Copy ", 24},
                 {e.SpeedButton3, " Paste ", 48},       {e.SpeedButton4, " Save ", 72},
                 {e.SpeedButton5, " Change Font ", 96}, {e.SpeedButton6, " Background Color ", 120},
                 {e.SpeedButton7, " Encrypt ", 144},    {e.SpeedButton8, " Decrypt ", 168},
                 {e.SpeedButton9, " Find ", 191}};
    // The pointer itself moves over the window.
    auto moveOver = [](QWidget* w, QPoint at) { QTest::mouseMove(w, at); };
    for (const auto& tc : cases) {
      // The pointer moves onto each button's centre to show its hint and then over the text area
      // to hide it, so every hint is checked from a hidden start.
      moveOver(tc.button, tc.button->rect().center());
      EXPECT_TRUE(e.Label1->isVisible()) << tc.hint;
      EXPECT_EQ(e.Label1->text().toStdString(), tc.hint);
      EXPECT_EQ(e.Label1->x(), tc.left) << tc.hint;
      moveOver(e.RichEdit1->viewport(), QPoint(40, 40));
      EXPECT_FALSE(e.Label1->isVisible()) << tc.hint;
    }
    // The panels hide the hint too; a point 5 pixels from the right edge and 8 pixels down lies
    // inside each panel.
    for (QWidget* away : {static_cast<QWidget*>(e.Panel1), static_cast<QWidget*>(e.Panel2)}) {
      moveOver(e.SpeedButton1, e.SpeedButton1->rect().center());
      EXPECT_TRUE(e.Label1->isVisible());
      moveOver(away, QPoint(away->width() - 5, 8));
      EXPECT_FALSE(e.Label1->isVisible());
    }
    // Grabbing the whole window after these hint changes checks that it still draws.
    const QImage drawn = e.grab().toImage();
    EXPECT_FALSE(drawn.isNull());
    e.Close();
  });
}

namespace pictures {

int Saturation(QRgb pixel) {
  // HSV saturation, which is 0 for every grey whatever its lightness.
  return QColor::fromRgba(pixel).hsvSaturation();
}

// Pixels of a drawn outline: opaque and dark.
int DarkPixels(const QImage& image) {
  int dark = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const QRgb pixel = image.pixel(x, y);
      // An outline pixel counts as dark only when it is nearly opaque (alpha above 200) and dark
      // (grey below 80).
      if (qAlpha(pixel) > 200 && qGray(pixel) < 80) ++dark;
    }
  return dark;
}

// Clearly coloured pixels, which a greyed picture has none of.
int ColouredPixels(const QImage& image) {
  int coloured = 0;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if (Saturation(image.pixel(x, y)) > 90) ++coloured;
  return coloured;
}

QImage Grab(QWidget* button) {
  // The grab is converted to ARGB32 so that pixel reads and image comparisons always use one
  // format, whatever format the grab returns.
  return button->grab().toImage().convertToFormat(QImage::Format_ARGB32);
}

}  // namespace pictures

// Every tool button shows its own picture, drawn whether or not the desktop has an icon theme;
// Encrypt without a system shows its picture greyed.
TEST_F(EditorWindow, ToolButtonsShowTheirPictures) {
  c.Write(kFile, "x");
  // The first Edit runs without k1.dat, so Encrypt is disabled; its greyed picture is kept to
  // compare with the enabled one.
  QImage disabledEncrypt;
  Edit(kFile, [&disabledEncrypt](editor_forms::TEditFile& e) {
    ASSERT_FALSE(e.SpeedButton7->isEnabled());
    disabledEncrypt = pictures::Grab(e.SpeedButton7);
    e.Close();
  });
  // With k1.dat written, the second Edit opens with Encrypt enabled.
  c.Write(drive::kK1Dat, "Gd01");
  Edit(kFile, [&disabledEncrypt](editor_forms::TEditFile& e) {
    const struct {
      forms::TSpeedButton* button;
      const char* name;
    } buttons[] = {
        {e.SpeedButton1, "Cut"},     {e.SpeedButton2, "Copy"},    {e.SpeedButton3, "Paste"},
        {e.SpeedButton4, "Save"},    {e.SpeedButton5, "Font"},    {e.SpeedButton6, "Background"},
        {e.SpeedButton7, "Encrypt"}, {e.SpeedButton8, "Decrypt"}, {e.SpeedButton9, "Find"}};
    std::vector<QImage> drawn;
    for (const auto& b : buttons) {
      ASSERT_TRUE(b.button->isEnabled()) << b.name;
      drawn.push_back(pictures::Grab(b.button));
      // A button with fewer than 12 dark outline pixels or fewer than 4 clearly coloured pixels
      // shows no real picture.
      EXPECT_GE(pictures::DarkPixels(drawn.back()), 12) << b.name << ": no outline drawn";
      EXPECT_GE(pictures::ColouredPixels(drawn.back()), 4) << b.name << ": no colour";
    }
    // Every pair of the nine grabs must differ, so no two buttons share a picture.
    for (std::size_t i = 0; i < drawn.size(); ++i)
      for (std::size_t j = i + 1; j < drawn.size(); ++j)
        EXPECT_NE(drawn[i], drawn[j]) << buttons[i].name << " looks like " << buttons[j].name;

    // Index 6 is Encrypt in the order of buttons.
    const QImage& enabledEncrypt = drawn[6];
    ASSERT_EQ(disabledEncrypt.size(), enabledEncrypt.size());
    EXPECT_NE(disabledEncrypt, enabledEncrypt);
    EXPECT_EQ(pictures::ColouredPixels(disabledEncrypt), 0) << "the disabled padlock is not grey";
    e.Close();
  });
}

// On a double-density screen a button gets the picture drawn at that density, not the small
// one enlarged.
TEST(ToolPictures, DrawnSharpAtDoubleDensity) {
  using editor_forms::Kind;
  for (Kind kind : {Kind::Cut, Kind::Copy, Kind::Paste, Kind::Save, Kind::Font, Kind::Colour,
                    Kind::Encrypt, Kind::Decrypt, Kind::Find}) {
    const QSize size(editor_forms::kSize, editor_forms::kSize);
    // A pixmap asked for at device pixel ratio 2.0 comes out at twice kSize in each direction.
    const QImage shown = editor_forms::Icon(kind).pixmap(size, 2.0).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    // Draw at ratio 2.0 makes the picture at that density; both images are converted to the
    // premultiplied format, so equality compares pixels in one format.
    const QImage sharp = editor_forms::Draw(kind, 2.0).toImage().convertToFormat(
        QImage::Format_ARGB32_Premultiplied);
    EXPECT_EQ(shown.size(), size * 2) << static_cast<int>(kind);
    EXPECT_EQ(shown, sharp) << static_cast<int>(kind);
    // At double density there are four times as many pixels, so the limit is four times the 12
    // dark pixels required at single density.
    EXPECT_GE(pictures::DarkPixels(sharp), 4 * 12) << static_cast<int>(kind);
  }
}

TEST_F(EditorWindow, FontAndBackgroundColour) {
  c.Write(kFile, "x");
  Edit(kFile, [](editor_forms::TEditFile& e) {
    const QColor before = e.TextBackground();
    EXPECT_EQ(before, QColor(0xC0, 0xC0, 0xC0));
    // The colour dialog is modal and blocks inside the click, so its answer is queued with a
    // zero-delay timer that fires in the dialog's own event loop; tying the timer to the dialog
    // drops it if the dialog is destroyed first.
    QTimer::singleShot(0, e.ColorDialog1, [&e] { e.ColorDialog1->reject(); });
    QTest::mouseClick(e.SpeedButton6, Qt::LeftButton);
    // A rejected dialog keeps the old silver background.
    EXPECT_EQ(e.TextBackground(), before) << "cancelled";
    QTimer::singleShot(0, e.ColorDialog1, [&e] {
      e.ColorDialog1->setCurrentColor(QColor(10, 120, 200));
      e.ColorDialog1->accept();
    });
    QTest::mouseClick(e.SpeedButton6, Qt::LeftButton);
    EXPECT_EQ(e.TextBackground(), QColor(10, 120, 200));
    QFont chosen("Monospace", 17);
    // The font dialog is answered the same way and accepted with 17-point Monospace.
    QTimer::singleShot(0, e.FontDialog1, [&e, chosen] {
      e.FontDialog1->setCurrentFont(chosen);
      e.FontDialog1->accept();
    });
    QTest::mouseClick(e.SpeedButton5, Qt::LeftButton);
    EXPECT_EQ(e.RichEdit1->font().pointSize(), 17);
    e.Close();
  });
}

// The file keeps its permissions although Save replaces it whole.
TEST_F(EditorWindow, SaveKeepsTheFilesPermissions) {
  c.Write(kFile, "shared");
  // The mode 0644 is set explicitly, so the check afterwards compares against a known value
  // whatever the process umask is.
  std::filesystem::permissions(c.Host(kFile), std::filesystem::perms(0644));
  user.Ok("Saved");
  EXPECT_TRUE(Edit(kFile, [](editor_forms::TEditFile& e) { e.Save1->trigger(); }));
  EXPECT_EQ(std::filesystem::status(c.Host(kFile)).permissions(), std::filesystem::perms(0644));
}

// Save through a link writes the document the link names, and the link stays a link.
TEST_F(EditorWindow, SaveThroughALinkKeepsTheLink) {
  c.Write("c:\\work\\document.txt", "before\r\n");
  // The link's target is relative, so it resolves in the link's own folder, c:\work.
  std::filesystem::create_symlink("document.txt", c.Host(kFile));
  user.Ok("Saved");
  EXPECT_TRUE(Edit(kFile, [](editor_forms::TEditFile& e) {
    // The text is typed at the cursor on the first character, which is why the target reads "after
    // before".
    QTest::keyClicks(e.RichEdit1, "after ");
    QTest::mouseClick(e.SpeedButton4, Qt::LeftButton);
  }));
  EXPECT_TRUE(std::filesystem::is_symlink(c.Host(kFile)));
  EXPECT_EQ(c.ReadText("c:\\work\\document.txt"), "after before\r\n");
}

// Without a system Decrypt is still offered; the message window's lists are empty and its
// action ends in the setup failure with the window still open.
TEST_F(EditorWindow, DecryptWithoutASystem) {
  c.Write(kFile, "abc_\r\n");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    // Without k1.dat Encrypt is disabled, while Decrypt can still be clicked.
    EXPECT_FALSE(e.SpeedButton7->isEnabled());
    user.OnModal([this](forms::TForm&) {
      // The system list is empty, and the caption ends in a blank where the system name would
      // stand.
      EXPECT_EQ(editor_forms::Crypt->ComboBox1->count(), 0);
      EXPECT_EQ(editor_forms::Crypt->Caption(), "Decrypt using System ");
      // This answer is queued for the setup failure box that Button4 brings up.
      user.Ok("Bad Setup");
      QTest::mouseClick(editor_forms::Crypt->Button4, Qt::LeftButton);
      // After the failure the message window stays modal and the cursor is back to Default;
      // Button1 then closes the window.
      EXPECT_TRUE(editor_forms::Crypt->IsModal());
      EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
      QTest::mouseClick(editor_forms::Crypt->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(e.SpeedButton8, Qt::LeftButton);
    // Closing without a result leaves the text as it was loaded, with CR LF read as "\n".
    EXPECT_EQ(Text(), "abc_\n");
    e.Close();
  });
}

// Restore System from the message window fills its lists from the restored set, and the
// editor's Encrypt button is enabled as soon as the editor is active again.
TEST_F(EditorWindow, RestoreSystemFromTheMessageWindow) {
  // The key set is written and its system folder is then moved whole to c:\backup, leaving an
  // empty folder behind; the editor therefore starts without a system, but a backup exists to
  // restore from.
  cipher_test::MakeKeySet(3, 3, 2).Write();
  std::filesystem::rename(c.Host(drive::kSystemFolder), c.Host("c:\\backup"));
  drive::MakeFolder(drive::kSystemFolder);
  c.Write(kFile, "x");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    EXPECT_FALSE(e.SpeedButton7->isEnabled());
    user.OnModal([this](forms::TForm&) {
      EXPECT_EQ(editor_forms::Crypt->ComboBox2->count(), 0);
      // This is registered inside the message window's play, so it answers the restore window that
      // Button2 opens from there.
      user.OnModal([](forms::TForm& restore) {
        auto& form = static_cast<system_forms::TResSys&>(restore);
        ASSERT_TRUE(form.DirectoryListBox1->SetDirectory("C:\\backup"));
        // Button1Click restores from the chosen folder; the "System Files Restored" box, queued
        // next, follows.
        form.Button1Click();
      });
      user.Ok("System Files Restored");
      QTest::mouseClick(editor_forms::Crypt->Button2, Qt::LeftButton);
      // The lists now come from the restored set: system Gd01, with three entries in one list and
      // two in the other.
      EXPECT_EQ(editor_forms::Crypt->ComboBox1->currentText(), "Gd01");
      EXPECT_EQ(editor_forms::Crypt->ComboBox2->count(), 3);
      EXPECT_EQ(editor_forms::Crypt->ComboBox3->count(), 2);
      EXPECT_EQ(user.CurrentCursor(), core::Cursor::Default);
      QTest::mouseClick(editor_forms::Crypt->Button1, Qt::LeftButton);
    });
    QTest::mouseClick(e.SpeedButton8, Qt::LeftButton);
    // Once the message window closes and the editor is active again, Encrypt is enabled.
    EXPECT_TRUE(e.SpeedButton7->isEnabled());
    e.Close();
  });
}

// A key set whose first parameter record has no keys leaves Use Expansion disabled at "No".
TEST_F(EditorWindow, ExpansionChoiceFollowsTheFirstRecordsKeys) {
  // The test runs once without keys in the first record and once with them; the expansion list is
  // enabled only with keys, and it starts at "No" either way.
  for (bool keys : {false, true}) {
    cipher_test::MakeKeySet(4, 1, 1, keys).Write();
    c.Write(kFile, "x");
    Edit(kFile, [this, keys](editor_forms::TEditFile& e) {
      user.OnModal([keys](forms::TForm&) {
        EXPECT_EQ(editor_forms::Crypt->ComboBox6->isEnabled(), keys);
        EXPECT_EQ(editor_forms::Crypt->ComboBox6->currentText(), "No");
        QTest::mouseClick(editor_forms::Crypt->Button1, Qt::LeftButton);
      });
      QTest::mouseClick(e.SpeedButton8, Qt::LeftButton);
      e.Close();
    });
  }
}

class EditorWithSystem : public EditorWindow {
 protected:
  void SetUp() override {
    EditorWindow::SetUp();
    // A key set built from 5, 2 and 2 is written, and "Harbour" becomes the system name that the
    // captions show.
    set = cipher_test::MakeKeySet(5, 2, 2);
    set.Write();
    c.Write(drive::kSysnameDat, "Harbour");
  }
  cipher_test::KeySet set;
};

// Plain text, armoured in the editor, decrypted again, is the same text; with and without
// expansion, and with a signature line typed under the block.
TEST_F(EditorWithSystem, HandOffRoundTrips) {
  // The plain text holds a V and an LF, both of which the armour writes in special forms.
  const std::string plain = "Meet me at the V-shaped pier.\nBring 3 copies {signed}.";
  for (const char* expansion : {"No", "Yes"}) {
    SCOPED_TRACE(expansion);
    c.Write(kFile, plain);
    Edit(kFile, [this, expansion](editor_forms::TEditFile& e) {
      PlayMessage(expansion);
      // Encrypt replaces the editor text with the armoured block; the block must end with its
      // closing underscore and two line ends, and no plaintext word may show.
      QTest::mouseClick(e.SpeedButton7, Qt::LeftButton);
      const std::string armoured = Text();
      EXPECT_TRUE(armoured.ends_with("_\n\n")) << armoured;
      EXPECT_EQ(armoured.find("pier"), std::string::npos);
      // A greeting and a signature are put around the block, so Decrypt has to find the block
      // among other lines.
      e.RichEdit1->setPlainText(QString::fromStdString("Hello Ann,\n" + armoured + "-- \nBob"));
      PlayMessage(expansion);
      QTest::mouseClick(e.SpeedButton8, Qt::LeftButton);
      e.Exit1->trigger();
    });
    EXPECT_EQ(c.ReadText(kFile), plain) << "the file itself is not touched";
    // The last text shown was the decryption, with the lines around the block.
    EXPECT_EQ(Text(), "Hello Ann,\n" + plain + "\n-- \nBob\n");
    // After each message the crypt-done file holds "Done" and the crypt-type file is gone.
    EXPECT_EQ(c.ReadText(drive::kCryptDneTxt), "Done");
    EXPECT_FALSE(c.Exists(drive::kCryptTyp));
  }
  const auto log = c.Read(drive::kLogDat);
  // Two rounds of encrypt and decrypt leave four 60-byte log records; the first is the round's
  // encryption and the second its decryption, each beginning with 40 blank-padded characters.
  ASSERT_EQ(log.size(), 4 * 60u);
  EXPECT_EQ(std::string(log.begin(), log.begin() + 40), "Msg Enc Gd01.txt 1 1                    ");
  EXPECT_EQ(std::string(log.begin() + 60, log.begin() + 100),
            "Msg Dec Gd01.txt 1 1                    ");
}

TEST_F(EditorWithSystem, EncryptThenExitLeavesTheTextAsItWas) {
  c.Write(kFile, "unchanged");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    user.OnModal([&e](forms::TForm&) {
      // The caption names the system read from the sysname file.
      EXPECT_EQ(editor_forms::Crypt->Caption(), "Encrypt using System Harbour");
      EXPECT_EQ(editor_forms::Crypt->Button4->text(), "Encrypt");
      // The editor's text under the message window stays readable: dark ink
      // on its silver ground, not the grey of a disabled control.
      const QImage shown = e.RichEdit1->viewport()->grab().toImage();
      int darkest = 255;
      for (int y = 0; y < shown.height(); ++y)
        for (int x = 0; x < shown.width(); ++x)
          darkest = std::min(darkest, shown.pixelColor(x, y).lightness());
      // A lightness below 64 somewhere in the view shows that the text is still drawn dark.
      EXPECT_LT(darkest, 64);
      // Button1 closes the message window without encrypting.
      QTest::mouseClick(editor_forms::Crypt->Button1, Qt::LeftButton);
    });
    QTest::keyClicks(e.RichEdit1, "typed ");
    const std::string before = Text();
    QTest::mouseClick(e.SpeedButton7, Qt::LeftButton);
    // The cancelled Encrypt leaves the typed text as it was.
    EXPECT_EQ(Text(), before);
    e.Close();
  });
  // The crypt-type file still holds "Encrypt" after the cancel.
  EXPECT_EQ(c.ReadText(drive::kCryptTyp), "Encrypt");
}

TEST_F(EditorWithSystem, UnsupportedCharactersAreReportedOnce) {
  // The tab, the one-byte quarter sign and the underscore each cause one error.
  c.Write(kFile, "a\tb\xbc_c");  // Latin-1: the quarter sign is one byte
  user.Ok("Errors Detected");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    PlayMessage();
    QTest::mouseClick(e.SpeedButton7, Qt::LeftButton);
    e.Close();
  });
  // Each error kind is listed once with a count of 1, one line per offending character.
  EXPECT_TRUE(user.Boxes().back().text.ends_with(
      "The Errors found were:\n. # errors 1 / Tab Key Invalid     \n"
      ". # errors 1 / Invalid Character   \n_ # errors 1 / Not in Character Set\n"));
}

// Kill System from the message window: the log records it, and the editor's Encrypt button is
// disabled as soon as the editor is active again; Decrypt stays.
TEST_F(EditorWithSystem, KillSystemFromTheMessageWindowDisablesEncrypt) {
  c.Write(kFile, "x");
  Edit(kFile, [this](editor_forms::TEditFile& e) {
    user.OnModal([this](forms::TForm&) {
      // The user answers yes to the confirmation, then Ok to the "System Files Killed" box;
      // Button3 is the kill button.
      user.Answer(core::IDYES, "Are you Sure?").Ok("System Files Killed");
      QTest::mouseClick(editor_forms::Crypt->Button3, Qt::LeftButton);
      QTest::mouseClick(editor_forms::Crypt->Button1, Qt::LeftButton);
    });
    // Encrypt stays enabled until the editor is active again.
    EXPECT_TRUE(e.SpeedButton7->isEnabled());
    QTest::mouseClick(e.SpeedButton8, Qt::LeftButton);
    // After the message window closes, Encrypt is disabled and Decrypt stays enabled.
    EXPECT_FALSE(e.SpeedButton7->isEnabled());
    EXPECT_TRUE(e.SpeedButton8->isEnabled());
    e.Close();
  });
  const auto log = c.Read(drive::kLogDat);
  ASSERT_GE(log.size(), 60u);
  // The kill is logged as a record starting with "System Killed".
  EXPECT_EQ(std::string(log.begin(), log.begin() + 13), "System Killed");
}

TEST_F(EditorWithSystem, MessageWindowListsAndPreselection) {
  // Two code book entries name this key set: "Harbour Run" with 2 and 2, and "Alpha" with 1 and 1.
  ASSERT_EQ(system::SaveCodeBookEntry({"Harbour Run", set.name, "2", "2", "1"}),
            system::CodeBookSave::Added);
  ASSERT_EQ(system::SaveCodeBookEntry({"Alpha", set.name, "1", "1", "1"}),
            system::CodeBookSave::Added);
  // The to-file names the entry in other letter case, and the window still preselects "Harbour
  // Run".
  c.Write(drive::kToDat, "hARBOUR rUN");
  c.Write(kFile, "x");
  auto play = [this](forms::TForm&) {
    // This answer is queued for the box that Restore shows while a system is in place.
    user.Ok("System in Place");
    EXPECT_EQ(editor_forms::Crypt->ComboBox4->currentText(), "Harbour Run");
    EXPECT_EQ(editor_forms::Crypt->ComboBox1->currentText().toStdString(), "Gd01");
    EXPECT_EQ(editor_forms::Crypt->ComboBox2->currentText(), "2");
    EXPECT_EQ(editor_forms::Crypt->ComboBox3->currentText(), "2");
    // Alpha is listed first although it was added second.
    EXPECT_EQ(editor_forms::Crypt->ComboBox4->itemText(0), "Alpha");
    EXPECT_EQ(editor_forms::Crypt->ComboBox2->count(), 2);
    // There are 93 shift choices starting at "01", and "01" is chosen.
    EXPECT_EQ(editor_forms::Crypt->ComboBox5->count(), 93);
    EXPECT_EQ(editor_forms::Crypt->ComboBox5->itemText(0), "01");
    EXPECT_EQ(editor_forms::Crypt->ComboBox5->currentText(), "01");
    EXPECT_EQ(editor_forms::Crypt->ComboBox6->currentText(), "No");
    EXPECT_TRUE(editor_forms::Crypt->ComboBox6->isEnabled());
    EXPECT_FALSE(editor_forms::Crypt->Memo1->isVisible());
    // Selecting Alpha and calling its click handler directly loads the entry's values into the
    // lists, so ComboBox2 becomes "1".
    editor_forms::Crypt->ComboBox4->setCurrentIndex(0);
    editor_forms::Crypt->ComboBox4Click();
    EXPECT_EQ(editor_forms::Crypt->ComboBox2->currentText(), "1");
    // With a system in place Restore only says so; the lists stay as they are.
    QTest::mouseClick(editor_forms::Crypt->Button2, Qt::LeftButton);
    EXPECT_EQ(editor_forms::Crypt->ComboBox2->currentText(), "1");
    EXPECT_EQ(editor_forms::Crypt->ComboBox4->count(), 2);
    QTest::mouseClick(editor_forms::Crypt->Button1, Qt::LeftButton);
  };
  Edit(kFile, [this, play](editor_forms::TEditFile& e) {
    // play is registered before the Decrypt click, so it runs inside the message window that the
    // click opens.
    user.OnModal(play);
    QTest::mouseClick(e.SpeedButton8, Qt::LeftButton);
    e.Close();
  });
}

}  // namespace
}  // namespace corvane
