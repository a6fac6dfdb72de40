// The bitmaps and icons behind their handles, and the resource lookups (layer-internal).
#pragma once

#include <QImage>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "afxresource.h"

struct HBITMAP__ {
  QImage image;
};
struct HICON__ {
  QImage image;
};

namespace afx {

// A new bitmap painted from the resource; null when there is none.
std::unique_ptr<HBITMAP__> LoadBitmapResource(UINT id);
// The resource's icon, kept for the life of the process; null when there is none.
HICON LoadIconResource(UINT id);
std::optional<std::string> FindString(UINT id);
const std::vector<MenuItem>* FindMenu(UINT id);
const std::vector<ACCEL>* FindAccelerators(UINT id);

}  // namespace afx
