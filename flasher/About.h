// The about box: program name and version, a link to the maker's web page and one that
// starts a mail to the maker's support.
#pragma once

#include "vcl.h"

// Settings of the program; the build may replace them (see About.cpp).
extern const char* const AboutWebAddress;
extern const char* const AboutMailAddress;

class TAboutBox : public TForm {
 public:
  explicit TAboutBox(TComponent* Owner);

  TPanel* Panel1;
  TImage* ProgramIcon;
  TLabel* Label1;
  TLabel* Label3;
  TLabel* Label4;
  TLabel* Label5;
  TButton* OKButton;

  void Label4Click(TObject* Sender);
  void Label5Click(TObject* Sender);
};

extern TAboutBox* AboutBox;
