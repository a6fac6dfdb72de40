// The downloader's class library. Exports:
//   afxstr.h   TCHAR, LPTSTR, LPCTSTR, CString
//   afxfile.h  CFile (open flags), CFileException, CStdioFile
#pragma once

#include <windows.h>

#include "afxfile.h"
#include "afxstr.h"
