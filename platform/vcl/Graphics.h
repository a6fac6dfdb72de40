// Colours and fonts.
#pragma once

#include <cstdint>
#include <functional>

#include "System.h"

// 0x00BBGGRR as on Windows; values with the top byte 0xFF name a system colour.
using TColor = std::int32_t;

constexpr TColor RGBColor(int red, int green, int blue) {
  return static_cast<TColor>((blue & 0xFF) << 16 | (green & 0xFF) << 8 | (red & 0xFF));
}

constexpr TColor clBlack = RGBColor(0, 0, 0);
constexpr TColor clRed = RGBColor(255, 0, 0);
constexpr TColor clGreen = RGBColor(0, 128, 0);
constexpr TColor clBlue = RGBColor(0, 0, 255);
constexpr TColor clWhite = RGBColor(255, 255, 255);
constexpr TColor clWindowText = static_cast<TColor>(0xFF000008u);
constexpr TColor clBtnFace = static_cast<TColor>(0xFF00000Fu);

using TFontStyles = unsigned;
constexpr TFontStyles fsBold = 1;
constexpr TFontStyles fsItalic = 2;
constexpr TFontStyles fsUnderline = 4;

// The font of a control. Changes reach the control at once, from any thread.
class TFont {
 public:
  AnsiString Name() const;
  int Size() const;  // points
  TColor Color() const;
  TFontStyles Style() const;
  void SetName(const AnsiString& name);
  void SetSize(int points);
  void SetColor(TColor color);
  void SetStyle(TFontStyles style);
  void Assign(const TFont& other);

  // Called on the GUI thread after every change (set by the owning control).
  std::function<void()> OnChange;

 private:
  template <class F>
  void Change(F&& apply);

  AnsiString name_ = "MS Sans Serif";
  int size_ = 8;
  TColor color_ = clWindowText;
  TFontStyles style_ = 0;
};
