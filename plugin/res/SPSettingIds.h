#pragma once
// Resource ids of SPSetting.dll. The host knows none of them: it gets the texts through the
// contract and the page as a window.
#define IDD_PEN_PAGE 101
#define IDS_PEN_TITLE 104
#define IDS_PEN_DESCRIPTION 105
#define IDC_PEN_LAUNCH_CLIP 1200
#define IDC_PEN_LAUNCH_PAPER 1201
#define IDS_PEN_LAUNCH_CLIP 1202
#define IDS_PEN_LAUNCH_PAPER 1203
#define IDS_PEN_ACTION 1204
#define IDS_PEN_FONT_FACE 1205
