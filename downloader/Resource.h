// Resource numbers of mirandol: the shell's resources, the two dialog templates, the bitmaps
// and every control of the form.
#pragma once

// Dialog templates.
#define IDD_ABOUTBOX 100
#define IDD_PANTREL_FORM 101

// The document template's string, menu, accelerator table, icon and tool-bar template.
#define IDR_MAINFRAME 128

// Bitmaps. The slots' PASS and FAIL pictures are numbered as the per-port table lists them.
#define IDB_PASS_FIRST 135  // 135 to 142, then 144 to 153
#define IDB_NONE 143        // no such bitmap
#define IDB_FAIL_FIRST 154  // 154, then 156 to 172
#define IDB_IDLE 155
#define IDB_FAIL_LAST 172
#define IDB_LOGO 232

// About dialog.
#define IDC_LOGO 1205
#define IDC_PRODUCT_TITLE 1210

// Form: information, config and files.
#define IDC_MODEL_NAME 1209
#define IDC_BB_CHIP 1208
#define IDC_FLASH_TYPE 1207
#define IDC_OPERATION 1083
#define IDC_PORT 1199
#define IDC_BAUDRATE 1179
#define IDC_DEBUG_LOG 1206
#define IDC_DA_FILE 1021
#define IDC_SCAT_FILE 1032
#define IDC_SET_SCAT 1042
#define IDC_ROM_LIST 1177
#define IDC_BOOT_LOADER_LABEL 1211
#define IDC_BOOT_LOADER_FILE 1046
#define IDC_SET_BL 1048
#define IDC_STATUS_EDIT 1181
#define IDC_STOP 1043

// Form: the visible port's cells (slot 3 of the per-port table).
#define IDC_START 1002
#define IDC_PROGRESS 1012
#define IDC_SECONDS 1059
#define IDC_RESULT 1025
#define IDC_PICTURE 1132
#define IDC_CLEAR_PORT3 1157

// Form: hidden options.
#define IDC_ALL_START 1020
#define IDC_DA_SET 1022
#define IDC_CLOCK 1066
#define IDC_CHECK_ECO 1069
#define IDC_POLLING_FIRST 1070  // 1070 to 1078
#define IDC_POLLING_LAST 1078
#define IDC_POLLING_ALL 1079
#define IDC_FORMAT_AUTO 1084
#define IDC_FORMAT_MANUAL 1085
#define IDC_FORMAT_BEGIN 1086
#define IDC_FORMAT_LENGTH 1087
#define IDC_POLLING2_FIRST 1123  // 1123 to 1131, no handler
#define IDC_POLLING2_LAST 1131
#define IDC_FORMAT_TIMES 1150
#define IDC_FORMAT_TIMES_LABEL 1154
#define IDC_DATABASE 1155
#define IDC_BROWSE_DATABASE 1156
#define IDC_DATABASE2 1175
#define IDC_BROWSE_DATABASE2 1176
#define IDC_CRYSTAL_AFC 1178
#define IDC_MOBILE_TYPE 1180
#define IDC_STATUS_TEXT 1200
#define IDC_MULTI_CHIP 1201
#define IDC_READ_INFO 1202
#define IDC_CHECK_FLASH 1203
#define IDC_NO_CHECK 1204

// Commands.
#define ID_ALL_START IDC_ALL_START  // also the Enter key
#define ID_ROM_FILE 1044            // sent by nothing on the form
