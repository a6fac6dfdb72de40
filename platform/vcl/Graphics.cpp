/*
 * Keeps a font's fields and reads and writes them only on the GUI thread. Every setter goes
 * through Change, which applies the new value and then calls OnChange within the same GUI-thread
 * call. So the owning control shows the change before the setter returns.
 */
#include "Graphics.h"

#include "GuiThread.h"

template <class F>
void TFont::Change(F&& apply) {
  vcl::OnGuiThread([&] {
    apply();
    // Runs after every setter, even when the value is unchanged, and is skipped when no control
    // has set it.
    if (OnChange) OnChange();
  });
}

AnsiString TFont::Name() const {
  return vcl::OnGuiThread([&] { return name_; });
}
int TFont::Size() const {
  return vcl::OnGuiThread([&] { return size_; });
}
TColor TFont::Color() const {
  return vcl::OnGuiThread([&] { return color_; });
}
TFontStyles TFont::Style() const {
  return vcl::OnGuiThread([&] { return style_; });
}
void TFont::SetName(const AnsiString& name) {
  Change([&] { name_ = name; });
}
void TFont::SetSize(int points) {
  Change([&] { size_ = points; });
}
void TFont::SetColor(TColor color) {
  Change([&] { color_ = color; });
}
void TFont::SetStyle(TFontStyles style) {
  Change([&] { style_ = style; });
}
void TFont::Assign(const TFont& other) {
  Change([&] {
    // The source's fields are read directly on the GUI thread, and a single OnChange call follows
    // all four assignments.
    name_ = other.name_;
    size_ = other.size_;
    color_ = other.color_;
    style_ = other.style_;
  });
}
