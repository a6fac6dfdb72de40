/*
 * Keeps every registered resource in one process-wide set of maps keyed by resource number and
 * guarded by one mutex. Register calls store or replace an entry, and Find calls return a pointer
 * into a map or a copy. Bitmaps and icons are kept as a size and a paint callback and are rendered
 * into an image when loaded: a bitmap afresh for each caller, an icon once and then cached until
 * it is registered again. The dialog-unit helpers turn template coordinates into pixels from the
 * font's base units.
 */
#include "afxresource.h"

#include <QFontMetrics>
#include <QPainter>
#include <map>
#include <mutex>

#include "afxgdiobjects.h"
#include "afxqt.h"

namespace afx {

namespace {

struct Picture {
  int width;
  int height;
  PaintFunction paint;
};

// Registered at start, read afterwards; the lock covers registration from any thread.
struct Resources {
  std::mutex mutex;
  std::map<UINT, DialogTemplate> dialogs;
  std::map<UINT, std::string> strings;
  std::map<UINT, Picture> bitmaps;
  std::map<UINT, Picture> icons;
  // Icons already painted, owned here. LoadIconResource fills an entry on first load, and
  // RegisterIcon drops it so the next load repaints.
  std::map<UINT, std::unique_ptr<HICON__>> loadedIcons;
  std::map<UINT, std::vector<MenuItem>> menus;
  std::map<UINT, std::vector<ACCEL>> accelerators;
};

Resources& Registry() {
  static Resources* const resources = new Resources;  // outlives static destruction
  return *resources;
}

// Rounded half away from zero, as Windows' MulDiv rounds.
LONG MulDiv(LONG value, int numerator, int denominator) {
  const long long product = static_cast<long long>(value) * numerator;
  const long long rounded = product >= 0 ? (product + denominator / 2) / denominator
                                         : -((-product + denominator / 2) / denominator);
  return static_cast<LONG>(rounded);
}

// Unpainted pixels stay white, and a picture with no paint function loads as a plain white image.
QImage Paint(const Picture& picture) {
  QImage image(picture.width, picture.height, QImage::Format_RGB888);
  image.fill(Qt::white);
  QPainter painter(&image);
  CDC dc(&painter);
  if (picture.paint) picture.paint(dc, picture.width, picture.height);
  return image;
}

}  // namespace

void RegisterDialog(DialogTemplate dialog) {
  std::lock_guard lock(Registry().mutex);
  const UINT id = dialog.id;
  Registry().dialogs.insert_or_assign(id, std::move(dialog));
}

const DialogTemplate* FindDialog(UINT id) {
  std::lock_guard lock(Registry().mutex);
  const auto it = Registry().dialogs.find(id);
  return it == Registry().dialogs.end() ? nullptr : &it->second;
}

void RegisterString(UINT id, std::string text) {
  std::lock_guard lock(Registry().mutex);
  Registry().strings.insert_or_assign(id, std::move(text));
}

std::optional<std::string> FindString(UINT id) {
  std::lock_guard lock(Registry().mutex);
  const auto it = Registry().strings.find(id);
  if (it == Registry().strings.end()) return std::nullopt;
  return it->second;
}

void RegisterBitmap(UINT id, int width, int height, PaintFunction paint) {
  std::lock_guard lock(Registry().mutex);
  Registry().bitmaps.insert_or_assign(id, Picture{width, height, std::move(paint)});
}

void RegisterIcon(UINT id, int width, int height, PaintFunction paint) {
  std::lock_guard lock(Registry().mutex);
  Registry().icons.insert_or_assign(id, Picture{width, height, std::move(paint)});
  Registry().loadedIcons.erase(id);
}

// The picture is copied under the lock and painted after the lock is released, so the paint
// function runs without the registry lock held. Each call returns a new bitmap owned by the
// caller.
std::unique_ptr<HBITMAP__> LoadBitmapResource(UINT id) {
  std::optional<Picture> picture;
  {
    std::lock_guard lock(Registry().mutex);
    const auto it = Registry().bitmaps.find(id);
    if (it == Registry().bitmaps.end()) return nullptr;
    picture = it->second;
  }
  return std::make_unique<HBITMAP__>(HBITMAP__{Paint(*picture)});
}

// The returned pointer stays owned by the cache, and the icon is painted with the lock held.
HICON LoadIconResource(UINT id) {
  std::lock_guard lock(Registry().mutex);
  // operator[] inserts an empty slot for an unknown id, so a miss must erase that slot again
  // before returning nullptr.
  auto& loaded = Registry().loadedIcons[id];
  if (!loaded) {
    const auto it = Registry().icons.find(id);
    if (it == Registry().icons.end()) {
      Registry().loadedIcons.erase(id);
      return nullptr;
    }
    loaded = std::make_unique<HICON__>(HICON__{Paint(it->second)});
  }
  return loaded.get();
}

void RegisterMenu(UINT id, std::vector<MenuItem> popups) {
  std::lock_guard lock(Registry().mutex);
  Registry().menus.insert_or_assign(id, std::move(popups));
}

const std::vector<MenuItem>* FindMenu(UINT id) {
  std::lock_guard lock(Registry().mutex);
  const auto it = Registry().menus.find(id);
  return it == Registry().menus.end() ? nullptr : &it->second;
}

void RegisterAccelerators(UINT id, std::vector<ACCEL> table) {
  std::lock_guard lock(Registry().mutex);
  Registry().accelerators.insert_or_assign(id, std::move(table));
}

const std::vector<ACCEL>* FindAccelerators(UINT id) {
  std::lock_guard lock(Registry().mutex);
  const auto it = Registry().accelerators.find(id);
  return it == Registry().accelerators.end() ? nullptr : &it->second;
}

DialogBaseUnits DialogFontBaseUnits(const std::string& fontName, int pointSize) {
  const QFontMetrics metrics(MapFont(fontName, PointsToPixels(pointSize)));
  const int width = metrics.horizontalAdvance(
      QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz"));
  // width / 26 is twice the average over the 52 letters, so (x + 1) / 2 halves it rounding half
  // up. For example, 390 pixels gives 15, then 8 (7.5 rounded).
  return DialogBaseUnits{(width / 26 + 1) / 2, metrics.height()};
}

RECT DialogUnitsToPixels(const RECT& dialogUnits, DialogBaseUnits base) {
  return RECT{MulDiv(dialogUnits.left, base.baseX, 4), MulDiv(dialogUnits.top, base.baseY, 8),
              MulDiv(dialogUnits.right, base.baseX, 4), MulDiv(dialogUnits.bottom, base.baseY, 8)};
}

// With baseX 7, x 3 and cx 3, the left edge is 21/4 → 5 and the width is 5, so the right edge is
// 10. Mapping a right edge of 6 the way DialogUnitsToPixels does would give 42/4 → 11 instead.
RECT DialogItemToPixels(int x, int y, int cx, int cy, DialogBaseUnits base) {
  const LONG left = MulDiv(x, base.baseX, 4);
  const LONG top = MulDiv(y, base.baseY, 8);
  return RECT{left, top, left + MulDiv(cx, base.baseX, 4), top + MulDiv(cy, base.baseY, 8)};
}

}  // namespace afx

BOOL CString::LoadString(UINT id) {
  // A missing id empties the string rather than leaving its old text, and the return value says
  // whether the id was found.
  const std::optional<std::string> text = afx::FindString(id);
  *this = text ? text->c_str() : "";
  return text.has_value();
}
