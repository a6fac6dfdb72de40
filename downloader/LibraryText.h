// Texts handed to the vendor libraries travel in the libraries' 256-byte buffers: at most 255
// bytes of UTF-8 and the zero, whatever that is in characters. A longer text is refused
// before the call: never cut (a cut path could name another file) and never sent empty.
#pragma once

#include <afx.h>
#include <brom.h>
#include <engdll.h>

#include <cstddef>

constexpr std::size_t kLibraryTextSize = 256;
static_assert(kLibraryTextSize == BROM_PATH_SIZE && kLibraryTextSize == ENG_TEXT_SIZE);

// Copies the text into the zero-filled buffer; false, with the buffer all zero, when it
// does not fit.
bool CopyLibraryText(const CString& text, char (&buffer)[kLibraryTextSize]);

// The text of the box that refuses such a path, naming it.
CString PathTooLongText(const CString& path);
