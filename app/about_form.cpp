/*
 * Builds the About window as a fixed 427 by 348 tool window of white text on grey, with a yellow
 * title, two centred notice lines, a bold contact block and a Done button that closes it.
 * Everything is laid out here except the first notice line, which FormActivate writes.
 */
#include "app/about_form.h"

#include "app/notice.h"
#include "platform/forms/application.h"
#include "platform/forms/look.h"
#include "platform/qtcore/qt_string.h"

namespace corvane::app {

TAbout* About = nullptr;

using namespace forms;

TAbout::TAbout() : TForm("About Skarvolin FTP") {
  setWindowFlags(Qt::Tool);
  setFixedSize(427, 348);
  // Through the palette, so that the labels' white stands on the grey whatever the style.
  SetGround(this, clGray);
  SetInk(this, clWhite);

  Label1 = new QLabel("Quorix Encryption FTP", this);
  Label1->setFont(PixelFont("Times New Roman", 37, /*bold=*/true, /*italic=*/true));
  SetInk(Label1, clYellow);
  Label1->move(32, 24);
  Label1->adjustSize();

  // Left empty here; FormActivate fills it.
  Label2 = new QLabel(this);
  Label2->setGeometry(0, 72, 427, 16);
  Label2->setAlignment(Qt::AlignHCenter);
  Label3 = new QLabel(kSecondNoticeLine, this);
  Label3->setGeometry(0, 90, 427, 16);
  Label3->setAlignment(Qt::AlignHCenter);

  const char* contact[] = {"Trennic",
                           "Encryption Software",
                           "Customer Service",
                           "support@trennic.example",
                           "www.trennic.example",
                           ""};
  // Addresses of the six label fields, paired by index with contact, so the loop both creates each
  // label and stores it in its field.
  QLabel** labels[] = {&Label5, &Label6, &Label7, &Label8, &Label9, &Label10};
  QFont bold = font();
  bold.setBold(true);
  // Rows start at 152 and step down by 16: 152, 168 and so on to 232 for the sixth.
  int top = 152;
  for (int i = 0; i < 6; ++i) {
    *labels[i] = new QLabel(contact[i], this);
    (*labels[i])->setFont(bold);
    (*labels[i])->setGeometry(0, top, 427, 16);
    (*labels[i])->setAlignment(Qt::AlignHCenter);
    top += 16;
  }

  Button1 = new QPushButton("Done", this);
  Button1->setFont(bold);
  Button1->setGeometry(176, 280, 73, 33);
  QObject::connect(Button1, &QPushButton::clicked, this, Guard([this] { Button1Click(); }));

  CenterOnScreen();
}

void TAbout::FormActivate() {
  Label2->setText(qtcore::ToQ(kNoticeLine));
}

void TAbout::Button1Click() {
  Close();
}

}  // namespace corvane::app
