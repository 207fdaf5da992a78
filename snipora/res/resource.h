#pragma once
// Resource ids of Snipora. Dialog ids are fixed; control ids are numbered from their dialog.

#define IDD_CLIP_WINDOW 102

#define IDS_APP_NAME 100
