#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <functional>

#include "platform/forms/form.h"
#include "platform/forms/widgets.h"
#include "system/key_generation.h"

namespace corvane::system_forms {

// Create System: generates a whole new key set from the user's inputs, with a status line
// and a gauge, logs it and closes.
class TCreate : public forms::TForm {
  Q_OBJECT
 public:
  // An edit box that reports a click into it.
  class TClickEdit : public QLineEdit {
   public:
    explicit TClickEdit(QWidget* parent) : QLineEdit(parent) {}
    std::function<void()> OnClick;

   protected:
    void mousePressEvent(QMouseEvent* e) override;
  };

  TCreate();

  void FormActivate() override;
  void Button1Click();
  void Button2Click();
  void Button3Click();
  void Button4Click();
  void Button5Click();
  void Button6Click();
  void Button7Click();
  void Edit2Click();
  void Edit3Click();
  void Edit4Click();
  void Edit5Click();
  void Edit6Click();
  void Edit7Click();

  QLineEdit* Edit1;
  QLabel* Label2;
  TClickEdit* Edit2;
  TClickEdit* Edit6;
  TClickEdit* Edit7;
  QLabel* Label4;
  TClickEdit* Edit3;
  QLabel* Label5;
  TClickEdit* Edit4;
  QPushButton* Button3;
  QPushButton* Button4;
  QLabel* Label6;
  TClickEdit* Edit5;
  QPushButton* Button5;
  QPushButton* Button6;
  QLabel* Label3;
  forms::TCGauge* CGauge1;
  QPushButton* Button1;
  QPushButton* Button7;
  QPushButton* Button2;

 private:
  system::CreateInputs ReadInputs() const;
  void SetInputs(const char* wheelSets, const char* prefix, const char* records);
};

extern TCreate* Create;

}  // namespace corvane::system_forms
