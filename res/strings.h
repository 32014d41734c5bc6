#pragma once

#include <QString>
#include <span>

class QWidget;

namespace varnix::res {

// One entry of the string table (UTF-8 text).
struct StringEntry {
    int number;
    const char* text;
};

// Longest text a window gets from the table (the 512-character buffer of the
// loader, less its terminating NUL).
inline constexpr int kMaxStringLength = 511;

// The text of entry `number`, cut to kMaxStringLength characters. A missing
// entry gives an empty text and *ok = false.
QString LoadString(int number, bool* ok = nullptr);

// Makes entry `number` the window's text (res::SetWindowText: a caption, a
// label, a button, a group box...). A missing entry gives "Error Loading String".
// A null window: nothing happens.
void SetTextFromStringTable(int number, QWidget* window);
// A text as drawn: without its mnemonic marker ("&Copies:" is drawn "Copies:",
// with the C underlined; "&&" is one "&").
QString WithoutMnemonic(const QString& text);

// The whole table, ordered by number.
std::span<const StringEntry> StringTable();

// The program's title, the caption of messages that name no other.
QString ApplicationTitle();

}  // namespace varnix::res
