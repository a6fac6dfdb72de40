/*
 * Builds the port dialog in code: a drop-down list bound to the main form's port and filled with
 * the registered port names, plus OK and Cancel buttons. OK tries to open the chosen port and
 * reports the result in the main form's port panel. However the dialog is closed, the main form
 * then tests its port again.
 */
#include "Comportconfig.h"

#include "Main.h"
#include "windows.h"

TFormCOMPortConfig* FormCOMPortConfig = nullptr;

TFormCOMPortConfig::TFormCOMPortConfig(TComponent* Owner) : TForm(Owner) {
  SetCaption("Выбор COM порта");
  SetClientWidth(197);
  SetClientHeight(130);
  SetBorderStyle(bsDialog);
  SetPosition(poDesktopCenter);
  OnClose = Handler(this, &TFormCOMPortConfig::FormClose);

  Bevel1 = new TBevel(this);
  Bevel1->SetParent(this);
  Bevel1->SetAlign(alClient);
  Bevel1->SetShape(bsBox);
  Bevel1->SetStyle(bsRaised);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBounds(8, 8, 181, 81);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);

  // Lists the registered ports when it is bound; a missing registry key throws from here.
  ComComboBox1 = new TComComboBox(this);
  ComComboBox1->SetParent(Panel1);
  ComComboBox1->SetBounds(16, 24, 145, 21);
  ComComboBox1->SetStyle(csDropDownList);
  ComComboBox1->SetComProperty(cpPort);
  ComComboBox1->SetComPort(Form1->ComPort1);

  auto newButton = [this](int left, const AnsiString& caption,
                          void (TFormCOMPortConfig::*click)(TObject*)) {
    TButton* button = new TButton(this);
    button->SetParent(this);
    button->SetBounds(left, 96, 75, 25);
    button->SetCaption(caption);
    button->OnClick = Handler(this, click);
    return button;
  };
  Button1 = newButton(16, "OK", &TFormCOMPortConfig::Button1Click);
  Button2 = newButton(108, "Отмена", &TFormCOMPortConfig::Button2Click);
  DoCreate();
}

void TFormCOMPortConfig::Button1Click(TObject*) {
  TComPort* port = Form1->ComPort1;
  // The choice is set on the main form's port itself, so it stays set even when the open below
  // fails.
  port->SetPort(ComComboBox1->Text());
  try {
    port->Open();
  } catch (const std::exception&) {
    Application->MessageBox(
        "Не возможно открыть указанный COM порт, возможно он занят другим приложением.",
        "Выбор COM порта", MB_OK | MB_ICONEXCLAMATION);
  }
  Form1->SetPortPanel(port->Connected() ? port->Port() : AnsiString("NC"));
  // After a failed open the dialog stays up for another choice, and the panel shows NC.
  if (port->Connected()) Close();  // FormClose closes the port again
}

void TFormCOMPortConfig::Button2Click(TObject*) {
  Close();
}

void TFormCOMPortConfig::FormClose(TObject*, TCloseAction&) {
  // Runs for OK, for Cancel and for the window's own close button alike.
  Form1->TestPort();
}
