#include "VendorGlobals.h"

CStopWord g_stopWord;

std::atomic<BromDlHandle> g_hDlHandle{0};
std::atomic<BromDaHandle> g_hDaHandle{0};

const uint32_t g_engConnectTable[kEngTableSize] = {6, 7, 8, 9, 255, 255, 255, 255, 255, 255, 255};
std::atomic<uint32_t> g_engResetTable[kEngTableSize] = {6,   7,   8,   9,   255, 255,
                                                        255, 255, 255, 255, 255};
