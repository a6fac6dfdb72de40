// The Windows API subset that the programs call.
#pragma once

#include "win32/clock.h"
#include "win32/dialogs.h"
#include "win32/files.h"
#include "win32/profile.h"
#include "win32/registry.h"
#include "win32/serialports.h"
#include "win32/shell.h"
#include "win32/threads.h"
#include "win32/types.h"
#include "win32/windows_messages.h"
