// Image lists of the pictures that actions, menus and buttons show.
#pragma once

#include <vector>

#include "Controls.h"

class QIcon;

// The pictures this library draws itself.
enum TStockPicture { spBlank, spFileOpen, spDownload, spIdentify, spPortSettings, spProgram };

class TImageList : public TComponent {
 public:
  explicit TImageList(TComponent* owner);
  // Returns the index of the added picture.
  int Add(TStockPicture picture);
  int Count() const { return static_cast<int>(pictures_.size()); }
  // A null icon for an index outside the list.
  QIcon Icon(int index) const;

 private:
  std::vector<TStockPicture> pictures_;
};

// Draws one of the stock pictures at the given size.
class QPixmap;
QPixmap StockPixmap(TStockPicture picture, int width, int height);
