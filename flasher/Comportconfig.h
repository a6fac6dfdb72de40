// The port choice dialog: lists the registered serial ports and tests the chosen one by
// opening it before it takes it.
#pragma once

#include "ComComboBox.h"
#include "ComPort.h"
#include "vcl.h"

class TFormCOMPortConfig : public TForm {
 public:
  explicit TFormCOMPortConfig(TComponent* Owner);

  TBevel* Bevel1;
  TPanel* Panel1;
  TComComboBox* ComComboBox1;
  TButton* Button1;
  TButton* Button2;

  void Button1Click(TObject* Sender);
  void Button2Click(TObject* Sender);
  void FormClose(TObject* Sender, TCloseAction& Action);
};

extern TFormCOMPortConfig* FormCOMPortConfig;
