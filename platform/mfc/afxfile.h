// The class library's files: open flags, the file error and the text file.
#pragma once

#include <cstdio>

#include "afxstr.h"

// Thrown when reading an open file fails; carries the system's error number.
class CFileException {
 public:
  explicit CFileException(LONG osError) : m_lOsError(osError) {}

  LONG m_lOsError;
};

class CFile {
 public:
  enum OpenFlags : UINT {
    modeRead = 0x0000,
    typeText = 0x4000,
  };

  virtual ~CFile() = default;
};

// A text file read line by line. Text mode turns each CR LF into LF. Reads that fail throw
// CFileException.
class CStdioFile : public CFile {
 public:
  CStdioFile() = default;
  CStdioFile(const CStdioFile&) = delete;
  CStdioFile& operator=(const CStdioFile&) = delete;
  ~CStdioFile() override;

  // Opens a Windows-style path for reading; FALSE when the file cannot be opened.
  BOOL Open(LPCTSTR fileName, UINT openFlags);
  void SeekToBegin();
  // Reads up to maxChars - 1 characters, stopping after a line end, which is kept, and
  // terminates them with NUL; a longer line arrives over several calls. Null at the end of
  // the file.
  LPTSTR ReadString(LPTSTR buffer, UINT maxChars);
  void Close();

 private:
  int NextChar();

  std::FILE* m_file = nullptr;
};
