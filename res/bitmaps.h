#pragma once

#include <QColor>
#include <QIcon>
#include <QList>
#include <QPixmap>
#include <QRectF>
#include <QSize>
#include <span>

namespace varnix::res {

// The program's pictures, drawn for it and compiled in. Each bitmap has a fixed
// size in pixels (the size the templates give it); on a screen of device pixel
// ratio above 1 it is drawn with that many more pixels and carries the ratio.

// The bitmap with that number at its own size; a null pixmap when there is none,
// so callers can fall back to text.
QPixmap LoadBitmap(int number);
// Its size; an invalid size when there is none.
QSize BitmapSize(int number);
// Every bitmap number, ascending.
std::span<const int> BitmapNumbers();

// Icon 128, the program's icon (16, 32 and 48 pixels); a null icon for other numbers.
QIcon LoadIcon(int number);

// The pictures of an image-list bitmap (133: document, folder, musical note),
// each `width` pixels wide, with the mask colour made transparent. Empty when
// there is no such bitmap.
QList<QPixmap> LoadImageList(int number, int width, QColor mask = QColor(255, 0, 255));

// The bitmaps that the picture buttons of each window are given: SetBitmaps
// (normal, disabled, hover) of dialog `dialog`'s control `control`.
struct ButtonBitmaps {
    int dialog;
    int control;
    int normal;
    int disabled;
    int hover;
    const char* words;  // the words the pictures show, with a mnemonic marker
};
std::span<const ButtonBitmaps> AllButtonBitmaps();
// nullptr when that control has no pictures.
const ButtonBitmaps* FindButtonBitmaps(int dialog, int control);
// Where the picture underlines the mnemonic letter of the words it shows, in
// the picture's units; empty when it shows no mnemonic.
QRectF MnemonicUnderline(int number);
// The words a picture of a static control shows ("Data Job" under the Data
// button); empty for a picture without words.
QString PictureWords(int number);

}  // namespace varnix::res
