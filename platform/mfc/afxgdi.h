// Drawing: colours, rectangles, fonts, brushes, pens, bitmaps, icons and the device context.
// Exports:
//   COLORREF, RGB, GetRValue/GetGValue/GetBValue, GetSysColor, GetSysColorBrush, COLOR_*
//   RECT, LPRECT, LPCRECT, CRect, POINT, SIZE, CSize
//   HBRUSH, HBITMAP, HICON, HFONT (handles), BITMAP
//   CBrush, CPen, CFont, CBitmap, CDC
//   DT_*, TRANSPARENT, OPAQUE, FW_*, *_CHARSET, *_PRECIS, *_QUALITY, *_PITCH, FF_*, PS_*
#pragma once

#include <memory>

#include "afxobj.h"

class QPainter;

using COLORREF = DWORD;
constexpr COLORREF RGB(BYTE r, BYTE g, BYTE b) {
  return static_cast<COLORREF>(r) | (static_cast<COLORREF>(g) << 8) |
         (static_cast<COLORREF>(b) << 16);
}
constexpr BYTE GetRValue(COLORREF c) {
  return static_cast<BYTE>(c & 0xFF);
}
constexpr BYTE GetGValue(COLORREF c) {
  return static_cast<BYTE>((c >> 8) & 0xFF);
}
constexpr BYTE GetBValue(COLORREF c) {
  return static_cast<BYTE>((c >> 16) & 0xFF);
}
constexpr COLORREF CLR_INVALID = 0xFFFFFFFF;

constexpr int COLOR_WINDOW = 5;
constexpr int COLOR_WINDOWTEXT = 8;
constexpr int COLOR_BTNFACE = 15;
constexpr int COLOR_BTNTEXT = 18;

struct RECT {
  LONG left, top, right, bottom;
};
using LPRECT = RECT*;
using LPCRECT = const RECT*;
struct POINT {
  LONG x, y;
};
struct SIZE {
  LONG cx, cy;
};

class CRect : public RECT {
 public:
  CRect() : RECT{0, 0, 0, 0} {}
  CRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}
  CRect(const RECT& r) : RECT(r) {}
  int Width() const { return right - left; }
  int Height() const { return bottom - top; }
  operator LPRECT() { return this; }
  operator LPCRECT() const { return this; }
};

class CSize : public SIZE {
 public:
  CSize() : SIZE{0, 0} {}
  CSize(int x, int y) : SIZE{x, y} {}
};

struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HICON__;
using HICON = HICON__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HPEN__;
using HPEN = HPEN__*;

struct BITMAP {
  LONG bmType;
  LONG bmWidth;
  LONG bmHeight;
  LONG bmWidthBytes;
  WORD bmPlanes;
  WORD bmBitsPixel;
  LPVOID bmBits;
};

// The system's colours, and brushes of them that nobody deletes.
COLORREF GetSysColor(int index);
HBRUSH GetSysColorBrush(int index);

class CBrush : public CObject {
 public:
  CBrush() = default;
  explicit CBrush(COLORREF color) { CreateSolidBrush(color); }
  CBrush(const CBrush&) = delete;
  CBrush& operator=(const CBrush&) = delete;
  ~CBrush() override;
  BOOL CreateSolidBrush(COLORREF color);  // FALSE when the brush exists already
  BOOL DeleteObject();
  HBRUSH GetSafeHandle() const { return m_hBrush; }
  operator HBRUSH() const { return m_hBrush; }

 private:
  HBRUSH m_hBrush = nullptr;
};

constexpr int PS_SOLID = 0;
constexpr int PS_DASH = 1;
constexpr int PS_DOT = 2;

class CPen : public CObject {
 public:
  CPen() = default;
  CPen(const CPen&) = delete;
  CPen& operator=(const CPen&) = delete;
  ~CPen() override;
  BOOL CreatePen(int style, int width, COLORREF color);
  BOOL DeleteObject();
  HPEN GetSafeHandle() const { return m_hPen; }
  operator HPEN() const { return m_hPen; }

 private:
  HPEN m_hPen = nullptr;
};

constexpr int FW_DONTCARE = 0;
constexpr int FW_NORMAL = 400;
constexpr int FW_BOLD = 700;
constexpr int FW_HEAVY = 900;
constexpr BYTE ANSI_CHARSET = 0;
constexpr BYTE DEFAULT_CHARSET = 1;
constexpr BYTE GB2312_CHARSET = 134;
constexpr BYTE OUT_DEFAULT_PRECIS = 0;
constexpr BYTE CLIP_DEFAULT_PRECIS = 0;
constexpr BYTE DEFAULT_QUALITY = 0;
constexpr BYTE ANTIALIASED_QUALITY = 4;
constexpr BYTE DEFAULT_PITCH = 0;
constexpr BYTE FIXED_PITCH = 1;
constexpr BYTE VARIABLE_PITCH = 2;
constexpr BYTE FF_DONTCARE = 0x00;
constexpr BYTE FF_ROMAN = 0x10;
constexpr BYTE FF_SWISS = 0x20;
constexpr BYTE FF_MODERN = 0x30;

// A font by face name; "宋体" and "MS Sans Serif" become installed faces of the same kind.
class CFont : public CObject {
 public:
  CFont() = default;
  CFont(const CFont&) = delete;
  CFont& operator=(const CFont&) = delete;
  ~CFont() override;
  // Size in tenths of a point.
  BOOL CreatePointFont(int pointSize, LPCTSTR faceName, class CDC* dc = nullptr);
  // Height in pixels: negative the character height, positive the cell height; 0 a default.
  BOOL CreateFont(int height, int width, int escapement, int orientation, int weight, BYTE italic,
                  BYTE underline, BYTE strikeOut, BYTE charSet, BYTE outPrecision,
                  BYTE clipPrecision, BYTE quality, BYTE pitchAndFamily, LPCTSTR faceName);
  BOOL DeleteObject();
  HFONT GetSafeHandle() const { return m_hFont; }
  operator HFONT() const { return m_hFont; }

 private:
  HFONT m_hFont = nullptr;
};

// A bitmap of the program's resources (see afxresource.h).
class CBitmap : public CObject {
 public:
  CBitmap() = default;
  CBitmap(const CBitmap&) = delete;
  CBitmap& operator=(const CBitmap&) = delete;
  ~CBitmap() override;
  // FALSE, and the object stays empty, when the resource does not exist; nothing is shown.
  BOOL LoadBitmap(UINT resourceId);
  BOOL DeleteObject();
  int GetBitmap(BITMAP* info) const;  // 0 for an empty object
  HBITMAP GetSafeHandle() const { return m_hBitmap; }
  operator HBITMAP() const { return m_hBitmap; }

 private:
  HBITMAP m_hBitmap = nullptr;
};

constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;
constexpr UINT DT_BOTTOM = 0x8;
constexpr UINT DT_WORDBREAK = 0x10;
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOPREFIX = 0x800;
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// A device context: draws into a bitmap while the layer paints one, or carries only the
// colours that a control-colour handler chooses; a context with nothing behind it (printing)
// draws nothing.
class CDC : public CObject {
 public:
  CDC() = default;
  explicit CDC(QPainter* painter);  // the layer's own drawing surfaces
  CDC(const CDC&) = delete;
  CDC& operator=(const CDC&) = delete;
  ~CDC() override;

  COLORREF SetTextColor(COLORREF color);  // each returns the previous value
  COLORREF GetTextColor() const { return m_textColor; }
  COLORREF SetBkColor(COLORREF color);
  COLORREF GetBkColor() const { return m_bkColor; }
  int SetBkMode(int mode);
  int GetBkMode() const { return m_bkMode; }

  CFont* SelectObject(CFont* font);  // returns the font selected before
  CBrush* SelectObject(CBrush* brush);
  CPen* SelectObject(CPen* pen);

  void FillSolidRect(LPCRECT rect, COLORREF color);
  void FillSolidRect(int x, int y, int cx, int cy, COLORREF color);
  int FillRect(LPCRECT rect, CBrush* brush);
  BOOL Rectangle(int x1, int y1, int x2, int y2);  // outline in the pen, filled with the brush
  BOOL Ellipse(int x1, int y1, int x2, int y2);
  POINT MoveTo(int x, int y);
  BOOL LineTo(int x, int y);
  COLORREF SetPixel(int x, int y, COLORREF color);
  BOOL TextOut(int x, int y, const CString& text);
  BOOL TextOut(int x, int y, LPCTSTR text, int count);
  int DrawText(const CString& text, LPRECT rect, UINT format);  // returns the text height
  int DrawText(LPCTSTR text, int count, LPRECT rect, UINT format);
  CSize GetTextExtent(const CString& text) const;

  // What a control-colour handler changed (the layer applies it to the control).
  BOOL TextColorChosen() const { return m_textColorChosen; }
  BOOL BkColorChosen() const { return m_bkColorChosen; }

 private:
  void ApplyFont() const;

  QPainter* m_pPainter = nullptr;
  COLORREF m_textColor = RGB(0, 0, 0);
  COLORREF m_bkColor = RGB(255, 255, 255);
  int m_bkMode = OPAQUE;
  BOOL m_textColorChosen = FALSE;
  BOOL m_bkColorChosen = FALSE;
  CFont* m_pFont = nullptr;
  CBrush* m_pBrush = nullptr;
  CPen* m_pPen = nullptr;
  POINT m_position{0, 0};
};
