#pragma once

#include <QAction>
#include <QColorDialog>
#include <QFontDialog>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <optional>
#include <string>
#include <string_view>

#include "editor/text_codec.h"
#include "platform/forms/find_dialog.h"
#include "platform/forms/form.h"
#include "platform/forms/widgets.h"

namespace corvane::editor_forms {

// The editor: one local text file at a time, named by edit.dat. Save writes it back and
// signals editdone; Encrypt and Decrypt hand the whole text to the message window through
// crypt.typ and crypt.txt and show what comes back.
class TEditFile : public forms::TForm {
  Q_OBJECT
 public:
  TEditFile();

  void FormActivate() override;

  void Cut1Click();
  void Copy1Click();
  void Paste1Click();
  void Save1Click();
  void Exit1Click();
  void SpeedButton5Click();  // Change Font
  void SpeedButton6Click();  // Background Color
  void SpeedButton7Click();  // Encrypt hand-off
  void SpeedButton8Click();  // Decrypt hand-off
  void SpeedButton9Click();  // Find
  void FindDialog1Find();

  void ShowButtonHint(int left, std::string_view text);
  void Panel1MouseMove();
  void Panel2MouseMove();
  void RichEdit1MouseMove();

  // The background colour of the text.
  QColor TextBackground() const;

  QMenuBar* MainMenu1;
  QMenu* Edit1;
  QAction* Cut1;
  QAction* Copy1;
  QAction* Paste1;
  QAction* Save1;
  QAction* N1;
  QAction* Exit1;

  forms::TPanel* Panel1;
  forms::TPanel* Panel2;
  forms::TSpeedButton* SpeedButton1;
  forms::TSpeedButton* SpeedButton2;
  forms::TSpeedButton* SpeedButton3;
  forms::TSpeedButton* SpeedButton4;
  forms::TSpeedButton* SpeedButton5;
  forms::TSpeedButton* SpeedButton6;
  forms::TSpeedButton* SpeedButton7;
  forms::TSpeedButton* SpeedButton8;
  forms::TSpeedButton* SpeedButton9;
  QLabel* Label1;  // the hint label
  QPlainTextEdit* RichEdit1;
  QFontDialog* FontDialog1;
  QColorDialog* ColorDialog1;
  forms::TFindDialog* FindDialog1;

 protected:
  void resizeEvent(QResizeEvent* e) override;
  bool eventFilter(QObject* watched, QEvent* e) override;

 private:
  void HandOff(std::string_view mode);
  // Shows a file's bytes; remembers how they were encoded for the next write.
  void ShowBytes(std::string_view bytes);
  std::string TextBytes() const;

  editor::FileForm form_;
  // The file the last activation could not read to its end: Save refuses to write it.
  std::optional<std::string> unreadPath_;
};

extern TEditFile* EditFile;

// The path edit.dat names: its first line, at most 254 characters (never cut inside one).
std::string EditedPath();

}  // namespace corvane::editor_forms
