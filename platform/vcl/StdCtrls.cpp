/*
 * Implements labels, group boxes, buttons and combo boxes on top of Qt widgets. User input reaches
 * the library objects through Application->HandleEvent: a left-button release inside a label, or a
 * button's clicked signal, runs Click. A label keeps its caption in the object and shows it with
 * CRLF turned into LF, while group boxes and buttons read their captions back from the widget.
 * TStrings reports each change to its owner through OnChange, which TComboBox uses to rebuild its
 * entries.
 */
#include "StdCtrls.h"

#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>

#include "Forms.h"
#include "GuiThread.h"
#include "QtBridge.h"

namespace {

class LabelWidget : public QLabel {
 public:
  explicit LabelWidget(TLabel* label) : label_(label) { setTextFormat(Qt::PlainText); }

 protected:
  // Counts as a click only when the left button is released over the label, so a press dragged off
  // the label does nothing.
  void mouseReleaseEvent(QMouseEvent* event) override {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
      Application->HandleEvent([this] { label_->Click(); });
    }
  }

 private:
  TLabel* label_;
};

// Windows breaks lines at "\r\n"; Qt at "\n".
QString DisplayText(const AnsiString& caption) {
  return vcl::ToQString(caption).replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

TForm* FormOf(TControl* control) {
  // Starts at the control itself and walks up through its parents; returns null when no form lies
  // above it.
  for (TControl* c = control; c; c = c->Parent()) {
    if (auto* form = dynamic_cast<TForm*>(c)) return form;
  }
  return nullptr;
}

}  // namespace

TLabel::TLabel(TComponent* owner) : TControl(owner, new LabelWidget(this)) {}

AnsiString TLabel::Caption() const {
  return vcl::OnGuiThread([&] { return caption_; });
}

void TLabel::SetCaption(const AnsiString& caption) {
  vcl::OnGuiThread([&] {
    caption_ = caption;
    static_cast<QLabel*>(Widget())->setText(DisplayText(caption));
    // Resizes only after the new text is in place, so the new size fits it.
    FitSize();
  });
}

bool TLabel::AutoSize() const {
  return vcl::OnGuiThread([&] { return autoSize_; });
}

void TLabel::SetAutoSize(bool autoSize) {
  vcl::OnGuiThread([&] {
    autoSize_ = autoSize;
    FitSize();
  });
}

void TLabel::SetWordWrap(bool wrap) {
  vcl::OnGuiThread([&] { static_cast<QLabel*>(Widget())->setWordWrap(wrap); });
}

void TLabel::SetAlignment(TAlignment alignment) {
  vcl::OnGuiThread([&] {
    const Qt::Alignment horizontal = alignment == taRightJustify ? Qt::AlignRight
                                     : alignment == taCenter     ? Qt::AlignHCenter
                                                                 : Qt::AlignLeft;
    // Vertical placement is always at the top; for example, taCenter gives AlignHCenter |
    // AlignTop.
    static_cast<QLabel*>(Widget())->setAlignment(horizontal | Qt::AlignTop);
  });
}

void TLabel::Click() {
  if (OnClick) OnClick(this);
}

void TLabel::FitSize() {
  if (autoSize_) Widget()->adjustSize();
}

TGroupBox::TGroupBox(TComponent* owner) : TWinControl(owner, new QGroupBox) {}

AnsiString TGroupBox::Caption() const {
  return vcl::OnGuiThread(
      [&] { return vcl::FromQString(static_cast<QGroupBox*>(Widget())->title()); });
}

void TGroupBox::SetCaption(const AnsiString& caption) {
  vcl::OnGuiThread([&] { static_cast<QGroupBox*>(Widget())->setTitle(vcl::ToQString(caption)); });
}

TButton::TButton(TComponent* owner) : TWinControl(owner, new QPushButton) {
  auto* button = static_cast<QPushButton*>(Widget());
  // Turned off so that focus alone does not make the button the default in Qt; only setDefault
  // makes it the default.
  button->setAutoDefault(false);
  QObject::connect(button, &QPushButton::clicked,
                   [this] { Application->HandleEvent([this] { Click(); }); });
}

AnsiString TButton::Caption() const {
  return vcl::OnGuiThread(
      [&] { return vcl::FromQString(static_cast<QPushButton*>(Widget())->text()); });
}

void TButton::SetCaption(const AnsiString& caption) {
  vcl::OnGuiThread([&] { static_cast<QPushButton*>(Widget())->setText(vcl::ToQString(caption)); });
}

bool TButton::Default() const {
  return vcl::OnGuiThread([&] { return default_; });
}

void TButton::SetDefault(bool isDefault) {
  vcl::OnGuiThread([&] {
    default_ = isDefault;
    static_cast<QPushButton*>(Widget())->setDefault(isDefault);
  });
}

bool TButton::Cancel() const {
  return vcl::OnGuiThread([&] { return cancel_; });
}

void TButton::SetCancel(bool isCancel) {
  vcl::OnGuiThread([&] { cancel_ = isCancel; });
}

void TButton::SetModalResult(TModalResult result) {
  vcl::OnGuiThread([&] { modalResult_ = result; });
}

void TButton::Click() {
  if (OnClick) OnClick(this);
  // The result goes to the form only after OnClick has run, and only when a result has been set.
  if (modalResult_ != mrNone) {
    if (TForm* form = FormOf(this)) form->SetModalResult(modalResult_);
  }
}

int TStrings::IndexOf(const AnsiString& text) const {
  for (int i = 0; i < Count(); ++i) {
    // Returns the first exact match, so any later duplicate is never found.
    if (strings_[i] == text) return i;
  }
  return -1;
}

int TStrings::Add(const AnsiString& text) {
  strings_.push_back(text);
  if (OnChange) OnChange();
  return Count() - 1;
}

void TStrings::Clear() {
  strings_.clear();
  if (OnChange) OnChange();
}

TComboBox::TComboBox(TComponent* owner) : TWinControl(owner, new QComboBox), Items(new TStrings) {
  // Each change rebuilds the whole list and leaves no entry selected, so ItemIndex is -1 after Add
  // or Clear.
  Items->OnChange = [this] {
    auto* box = static_cast<QComboBox*>(Widget());
    box->clear();
    for (int i = 0; i < Items->Count(); ++i) box->addItem(vcl::ToQString(Items->Strings(i)));
    box->setCurrentIndex(-1);
  };
}

TComboBox::~TComboBox() {
  // Items was created with new in the constructor and is freed here.
  delete Items;
}

void TComboBox::SetStyle(TComboBoxStyle style) {
  vcl::OnGuiThread([&] { static_cast<QComboBox*>(Widget())->setEditable(style == csDropDown); });
}

int TComboBox::ItemIndex() const {
  return vcl::OnGuiThread([&] { return static_cast<QComboBox*>(Widget())->currentIndex(); });
}

void TComboBox::SetItemIndex(int index) {
  vcl::OnGuiThread([&] { static_cast<QComboBox*>(Widget())->setCurrentIndex(index); });
}

AnsiString TComboBox::Text() const {
  return vcl::OnGuiThread([&] {
    auto* box = static_cast<QComboBox*>(Widget());
    // Reads as empty whenever no entry is selected, even if an editable box shows typed text.
    return box->currentIndex() < 0 ? AnsiString() : vcl::FromQString(box->currentText());
  });
}
