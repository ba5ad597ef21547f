#include "app/about_form.h"

#include <QFont>

#include "app/notice.h"
#include "platform/forms/application.h"

namespace corvane {

TAbout* About = nullptr;

TAbout::TAbout() : TForm("About Skarvolin FTP") {
  setWindowFlags(Qt::Tool);
  setFixedSize(427, 348);
  setAutoFillBackground(true);
  setStyleSheet("TAbout { background-color: grey; } QLabel { color: white; }");

  Label1 = new QLabel("Quorix Encryption FTP", this);
  QFont title("Times New Roman");
  title.setPixelSize(37);
  title.setBold(true);
  title.setItalic(true);
  Label1->setFont(title);
  Label1->setStyleSheet("color: yellow;");
  Label1->move(32, 24);
  Label1->adjustSize();

  Label2 = new QLabel(this);
  Label2->setGeometry(0, 72, 427, 16);
  Label2->setAlignment(Qt::AlignHCenter);
  Label3 = new QLabel(kSecondNoticeLine, this);
  Label3->setGeometry(0, 90, 427, 16);
  Label3->setAlignment(Qt::AlignHCenter);

  const char* contact[] = {"Trennic", "Encryption Software", "Customer Service",
                           "support@trennic.example", "www.trennic.example", ""};
  QLabel** labels[] = {&Label5, &Label6, &Label7, &Label8, &Label9, &Label10};
  int top = 152;
  for (int i = 0; i < 6; ++i) {
    *labels[i] = new QLabel(contact[i], this);
    (*labels[i])->setStyleSheet("color: white; font-weight: bold;");
    (*labels[i])->setGeometry(0, top, 427, 16);
    (*labels[i])->setAlignment(Qt::AlignHCenter);
    top += 16;
  }

  Button1 = new QPushButton("Done", this);
  QFont bold = Button1->font();
  bold.setBold(true);
  Button1->setFont(bold);
  Button1->setGeometry(176, 280, 73, 33);
  QObject::connect(Button1, &QPushButton::clicked, this, forms::Guard([this] { Button1Click(); }));
}

void TAbout::FormActivate() { Label2->setText(QString::fromUtf8(kNoticeLine)); }

void TAbout::Button1Click() { Close(); }

}  // namespace corvane
