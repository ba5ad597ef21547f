/*
 * Builds the Create System window in code, with inputs laid out in three columns kColumn apart.
 * The number and prefix boxes are TClickEdits that empty themselves when clicked; the Trigger and
 * Keys buttons carry their setting as a caption and step it on each click. Create gathers every
 * box and caption into CreateInputs, lets ValidateCreateInputs collect all errors, and only when
 * none are found runs GenerateKeySet with the status label and gauge as its callbacks.
 * FormActivate and Reset both refill the inputs through SetInputs, with different defaults.
 */
#include "system/forms/create_form.h"

#include "platform/core/ui.h"
#include "platform/forms/application.h"

namespace corvane::system_forms {

TCreate* Create = nullptr;

using forms::Guard;

namespace {

constexpr int kLeft = 16;
// With a box width of 89, the columns leave a gap of 15 between boxes; three columns span 2 * 104
// + 89 = 297, the width of the name box, status line and gauge.
constexpr int kColumn = 104;  // distance between the inputs of one row
constexpr int kBoxWidth = 89;

QLabel* AddLabel(QWidget* parent, const char* text, int x, int y) {
  auto* label = new QLabel(text, parent);
  label->move(x, y);
  return label;
}

QLabel* AddHeading(QWidget* parent, const char* text, int y) {
  QLabel* label = AddLabel(parent, text, kLeft, y);
  QFont font = label->font();
  font.setBold(true);
  label->setFont(font);
  return label;
}

QPushButton* AddButton(QWidget* parent, const char* caption, int x, int y,
                       std::function<void()> click) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(x, y, kBoxWidth, 25);
  // The button is the connection's context object, so the connection goes away with the button.
  QObject::connect(button, &QPushButton::clicked, button, Guard(std::move(click)));
  return button;
}

std::string Text(const QLineEdit* box) {
  return box->text().toStdString();
}
std::string Text(const QPushButton* button) {
  return button->text().toStdString();
}

// A setting button carries its setting as its caption; a click moves it on.
void Cycle(QPushButton* button, std::string (*next)(std::string_view)) {
  // The caption goes round trip as a std::string; a caption the step function does not know comes
  // back as it was.
  button->setText(forms::ToQ(next(Text(button))));
}

}  // namespace

void TCreate::TClickEdit::mousePressEvent(QMouseEvent* e) {
  // The base handler runs first so the cursor is placed as usual; an empty OnClick adds nothing.
  QLineEdit::mousePressEvent(e);
  if (OnClick) forms::RunGuarded(OnClick);
}

TCreate::TCreate() : TForm("Create System") {
  setWindowFlag(Qt::Tool, true);
  setFixedSize(330, 425);
  CenterOnScreen();

  // A maxLength of 0 leaves the box's own limit in place, and a null click member leaves OnClick
  // empty.
  auto addEdit = [this](int column, int y, int maxLength, void (TCreate::*click)()) {
    auto* box = new TClickEdit(this);
    box->setGeometry(kLeft + column * kColumn, y, kBoxWidth, 21);
    if (maxLength > 0) box->setMaxLength(maxLength);
    if (click) box->OnClick = [this, click] { (this->*click)(); };
    return box;
  };

  AddLabel(this, "System Name", kLeft, 12);
  Edit1 = new QLineEdit(this);
  // A plain QLineEdit: clicking the name does not clear it. The limit counts characters, while
  // validation counts the UTF-8 bytes of the name.
  Edit1->setGeometry(kLeft, 30, 2 * kColumn + kBoxWidth, 21);
  Edit1->setMaxLength(system::kSystemNameMaxBytes);

  const int number = system::kNumberBoxMaxLength;
  Label2 = AddHeading(this, "Key Component 1", 60);
  AddLabel(this, "Number", kLeft, 80);
  AddLabel(this, "Prefix", kLeft + kColumn, 80);
  AddLabel(this, "Passes", kLeft + 2 * kColumn, 80);
  Edit2 = addEdit(0, 96, number, &TCreate::Edit2Click);
  // The Prefix box takes any length: a Prefix over 6 characters is refused by the checks.
  Edit6 = addEdit(1, 96, 0, &TCreate::Edit6Click);
  Edit7 = addEdit(2, 96, number, &TCreate::Edit7Click);

  Label4 = AddHeading(this, "Key Component 2", 128);
  AddLabel(this, "Number", kLeft, 148);
  Edit3 = addEdit(0, 164, number, &TCreate::Edit3Click);

  Label5 = AddHeading(this, "Key Component 3 - Text", 196);
  AddLabel(this, "Number", kLeft, 216);
  AddLabel(this, "Trigger", kLeft + kColumn, 216);
  AddLabel(this, "Keys", kLeft + 2 * kColumn, 216);
  Edit4 = addEdit(0, 232, number, &TCreate::Edit4Click);
  Button3 = AddButton(this, "Low", kLeft + kColumn, 230, [this] { Button3Click(); });
  Button4 = AddButton(this, "None", kLeft + 2 * kColumn, 230, [this] { Button4Click(); });

  Label6 = AddHeading(this, "Key Component 3 - Binary", 264);
  AddLabel(this, "Number", kLeft, 284);
  AddLabel(this, "Trigger", kLeft + kColumn, 284);
  AddLabel(this, "Keys", kLeft + 2 * kColumn, 284);
  Edit5 = addEdit(0, 300, number, &TCreate::Edit5Click);
  Button5 = AddButton(this, "Low", kLeft + kColumn, 298, [this] { Button5Click(); });
  Button6 = AddButton(this, "None", kLeft + 2 * kColumn, 298, [this] { Button6Click(); });

  Label3 = new QLabel(this);
  Label3->setGeometry(kLeft, 334, 2 * kColumn + kBoxWidth, 18);
  Label3->setAlignment(Qt::AlignCenter);

  CGauge1 = new forms::TCGauge(this);
  CGauge1->setGeometry(kLeft, 356, 2 * kColumn + kBoxWidth, 20);
  CGauge1->hide();

  Button1 = AddButton(this, "&Create", kLeft, 388, [this] { Button1Click(); });
  Button7 = AddButton(this, "&Reset", kLeft + kColumn, 388, [this] { Button7Click(); });
  Button2 = AddButton(this, "E&xit", kLeft + 2 * kColumn, 388, [this] { Button2Click(); });
}

// Empties the name and status line, sets Passes to "1", every Trigger to "Low" and every Keys to
// "None"; the scheme count and both parameter counts take the same value.
void TCreate::SetInputs(const char* wheelSets, const char* prefix, const char* records) {
  Edit1->setText("");
  Edit2->setText(wheelSets);
  Edit6->setText(prefix);
  Edit7->setText("1");
  for (QLineEdit* box : {Edit3, Edit4, Edit5}) box->setText(records);
  for (QPushButton* trigger : {Button3, Button5}) trigger->setText("Low");
  for (QPushButton* keys : {Button4, Button6}) keys->setText("None");
  Label3->setText("");
}

void TCreate::FormActivate() {
  CGauge1->hide();
  // Runs whenever FormActivate does, so values typed before are replaced by these defaults.
  SetInputs("20", "Jw", "1000");
}

void TCreate::Button7Click() {
  // Reset uses other defaults than activation: 10 wheel sets, prefix "Vosk" and 100 records per
  // file.
  SetInputs("10", "Vosk", "100");
}

system::CreateInputs TCreate::ReadInputs() const {
  // The eleven values are placed by position, so their order must follow the field order of
  // CreateInputs; the boxes are not in numeric order because Edit6 and Edit7 hold Prefix and
  // Passes.
  return {Text(Edit1), Text(Edit2),   Text(Edit6),   Text(Edit7),   Text(Edit3),  Text(Edit4),
          Text(Edit5), Text(Button3), Text(Button4), Text(Button5), Text(Button6)};
}

void TCreate::Button1Click() {
  const system::CreateValidation checked = system::ValidateCreateInputs(ReadInputs());
  // Every error found is in one string, so a single box reports them all.
  if (!checked.Ok()) {
    core::MessageBox(checked.Errors, "Bad Data", core::MB_OK);
    return;
  }

  system::CreateResult result;
  {
    core::HourGlass hourGlass;
    // Reset to 0 before showing, so a value from an earlier run does not appear for a moment.
    CGauge1->SetProgress(0);
    CGauge1->show();
    system::RandomSource random;
    system::CreateCallbacks callbacks;
    callbacks.Status = [this](std::string_view text) { forms::ShowStatus(Label3, text); };
    callbacks.Progress = [this](std::int64_t done, std::int64_t total) {
      // Whole percentages only: the gauge repaints when that number changes.
      CGauge1->SetProgress(std::min(100, forms::TCGauge::Percent(done, total)));
    };
    result = system::GenerateKeySet(checked.Settings, random, callbacks);
    // The gauge is hidden and the status line emptied whether or not the run succeeded.
    CGauge1->hide();
    Label3->setText("");
  }

  // On failure GenerateKeySet has already removed the files it wrote; the window stays open with
  // the inputs unchanged.
  if (!result.Ok) {
    core::MessageBox("The file " + result.FailedFile +
                         " could not be written.  The System has not been Created.",
                     "Create Failed", core::MB_OK);
    return;
  }
  core::MessageBox("System has been Created.", "New System in Place", core::MB_OK);
  Close();
}

void TCreate::Button2Click() {
  Close();
}

void TCreate::Button3Click() {
  Cycle(Button3, system::NextTriggerCaption);
}
void TCreate::Button5Click() {
  Cycle(Button5, system::NextTriggerCaption);
}
void TCreate::Button4Click() {
  Cycle(Button4, system::NextKeysCaption);
}
void TCreate::Button6Click() {
  Cycle(Button6, system::NextKeysCaption);
}

// Clicking a number or prefix box empties it so a new value can be typed.
void TCreate::Edit2Click() {
  Edit2->clear();
}
void TCreate::Edit3Click() {
  Edit3->clear();
}
void TCreate::Edit4Click() {
  Edit4->clear();
}
void TCreate::Edit5Click() {
  Edit5->clear();
}
void TCreate::Edit6Click() {
  Edit6->clear();
}
void TCreate::Edit7Click() {
  Edit7->clear();
}

}  // namespace corvane::system_forms
