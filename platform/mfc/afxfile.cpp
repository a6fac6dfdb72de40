#include "afxfile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "win32/files.h"

CStdioFile::~CStdioFile() {
  Close();
}

BOOL CStdioFile::Open(LPCTSTR fileName, UINT openFlags) {
  Close();
  // Only reading is offered; text mode is the default.
  if (fileName == nullptr || (openFlags & ~static_cast<UINT>(typeText)) != modeRead) return FALSE;
  // Only a regular file: a FIFO in a set-up file's place would block the first read.
  const int fd = win32::OpenRegularFile(win32::HostPath(fileName), O_RDONLY);
  if (fd < 0) return FALSE;
  m_file = ::fdopen(fd, "r");
  if (m_file == nullptr) ::close(fd);
  return m_file != nullptr;
}

void CStdioFile::SeekToBegin() {
  if (m_file == nullptr) throw CFileException(EBADF);
  if (std::fseek(m_file, 0, SEEK_SET) != 0) throw CFileException(errno);
}

// The next character in text mode, EOF at the end; throws when the read fails.
int CStdioFile::NextChar() {
  int c = std::getc(m_file);
  if (c == '\r') {
    const int next = std::getc(m_file);
    if (next == '\n') {
      c = '\n';
    } else if (next != EOF) {
      std::ungetc(next, m_file);
    }
  }
  if (std::ferror(m_file)) throw CFileException(errno);
  return c;
}

LPTSTR CStdioFile::ReadString(LPTSTR buffer, UINT maxChars) {
  if (m_file == nullptr) throw CFileException(EBADF);
  if (buffer == nullptr || maxChars == 0) return nullptr;
  UINT count = 0;
  while (count + 1 < maxChars) {
    const int c = NextChar();
    if (c == EOF) break;
    buffer[count++] = static_cast<char>(c);
    if (c == '\n') break;
  }
  buffer[count] = '\0';
  if (count == 0 && std::feof(m_file)) return nullptr;
  return buffer;
}

void CStdioFile::Close() {
  if (m_file != nullptr) std::fclose(m_file);
  m_file = nullptr;
}
