// The 88-byte identity record that a controller returns for command 5.
#pragma once

#include "Firmwarefile.h"

#pragma pack(push, 1)
struct DeviceIdentity {
  // The first 56 bytes have the layout of FirmwareHeader, so the checks compare like fields.
  char DeviceName[9];
  char Modification[9];
  WORD HardVer;
  WORD SoftVer;
  WORD BLVer;  // the controller's loader
  char Date[12];
  char CountryCode[4];
  BYTE Reserved[16];
  char GSMIMEI[16];
  DWORD DevSN[4];  // unique identifier
};
#pragma pack(pop)
static_assert(sizeof(DeviceIdentity) == 88);

// The unique identifier's label when all four numbers are 0.
constexpr char kDevSNDashes[] =
    "- - - - - - - -  - - - - - - - -\r\n  - - - - - - - -  - - - - - - - -";

// What the identity display shows when identification failed.
DeviceIdentity EmptyDeviceIdentity();
