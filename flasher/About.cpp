/*
 * Builds the about box in code: a bevelled panel holding a stretched program picture and four
 * labels, and an OK button that closes the box. The web and mail labels are drawn as links.
 * Clicking one hands a target to the shell: the page's address as it stands, or a mailto link
 * whose subject is percent-encoded.
 */
#include "About.h"

#include "windows.h"

// The build sets these with -DTORNAVEL_ABOUT_WEB_ADDRESS=... and -DTORNAVEL_ABOUT_MAIL_ADDRESS=...
#ifndef TORNAVEL_ABOUT_WEB_ADDRESS
#define TORNAVEL_ABOUT_WEB_ADDRESS "http://www.example.com/"
#endif
#ifndef TORNAVEL_ABOUT_MAIL_ADDRESS
#define TORNAVEL_ABOUT_MAIL_ADDRESS "support@example.com"
#endif

const char* const AboutWebAddress = TORNAVEL_ABOUT_WEB_ADDRESS;
const char* const AboutMailAddress = TORNAVEL_ABOUT_MAIL_ADDRESS;

TAboutBox* AboutBox = nullptr;

namespace {

// Its letters outside plain ASCII reach the mail link only through PercentEncode, byte by byte.
constexpr char kMailSubject[] = "GSM контроллер ZDU";

// A mail program takes the link as UTF-8 with every byte outside the unreserved characters
// percent-encoded.
AnsiString PercentEncode(const AnsiString& text) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string encoded;
  // Works on bytes, not characters. A space (0x20) becomes %20 and a byte 0xD0 becomes %D0, while
  // letters, digits and -_.~ pass unchanged.
  for (const char c : text.str()) {
    const auto byte = static_cast<unsigned char>(c);
    const bool unreserved = (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') ||
                            (byte >= '0' && byte <= '9') || byte == '-' || byte == '_' ||
                            byte == '.' || byte == '~';
    if (unreserved) {
      encoded += c;
    } else {
      encoded += '%';
      encoded += kHex[byte >> 4];
      encoded += kHex[byte & 0x0F];
    }
  }
  return AnsiString(std::move(encoded));
}

AnsiString MailLink() {
  // Only the subject is encoded; the address goes into the link as it stands.
  return AnsiString("mailto:") + AboutMailAddress + "?subject=" + PercentEncode(kMailSubject);
}

}  // namespace

TAboutBox::TAboutBox(TComponent* Owner) : TForm(Owner) {
  SetCaption("О программе");
  SetClientWidth(345);
  SetClientHeight(205);
  SetBorderStyle(bsDialog);
  SetPosition(poScreenCenter);
  Font->SetName("MS Sans Serif");
  Font->SetSize(8);

  Panel1 = new TPanel(this);
  Panel1->SetParent(this);
  Panel1->SetBounds(8, 8, 329, 153);
  Panel1->SetBevelInner(bvRaised);
  Panel1->SetBevelOuter(bvLowered);

  ProgramIcon = new TImage(this);
  ProgramIcon->SetParent(Panel1);
  ProgramIcon->SetBounds(8, 8, 250, 50);
  ProgramIcon->SetStretch(true);
  ProgramIcon->SetPicture(spProgram);

  // Every label sits 8 pixels in from the panel's left, at the given top. The rows 56, 80, 112 and
  // 128 separate the name, the version and the two links.
  auto newLabel = [this](int top, const AnsiString& caption) {
    TLabel* label = new TLabel(this);
    label->SetParent(Panel1);
    label->SetBounds(8, top, 0, 0);
    label->SetCaption(caption);
    return label;
  };
  auto makeLink = [](TLabel* label) {
    label->Font->SetColor(clBlue);
    label->Font->SetStyle(fsUnderline);
    label->SetCursor(crHandPoint);
  };
  Label1 = newLabel(56, "Загрузчик встроенного программного обеспечения ZDUxxx");
  Label3 = newLabel(80, "Версия 2.14");
  Label4 = newLabel(112, AboutWebAddress);
  makeLink(Label4);
  Label4->OnClick = Handler(this, &TAboutBox::Label4Click);
  Label5 = newLabel(128, AnsiString("E-mail: ") + AboutMailAddress);
  makeLink(Label5);
  Label5->OnClick = Handler(this, &TAboutBox::Label5Click);

  OKButton = new TButton(this);
  OKButton->SetParent(this);
  OKButton->SetBounds(255, 172, 75, 25);
  OKButton->SetCaption("OK");
  OKButton->SetDefault(true);
  // Pressing OK ends a modal showing with mrOk, and Enter presses it because it is the default
  // button.
  OKButton->SetModalResult(mrOk);
  DoCreate();
}

void TAboutBox::Label4Click(TObject*) {
  ShellExecuteA(Handle(), "open", AboutWebAddress, nullptr, nullptr, SW_SHOWNORMAL);
}

void TAboutBox::Label5Click(TObject*) {
  // The temporary link lives until the end of the full expression, so its c_str pointer stays
  // valid for the whole ShellExecuteA call.
  ShellExecuteA(Handle(), "open", MailLink().c_str(), nullptr, nullptr, SW_SHOWNORMAL);
}
