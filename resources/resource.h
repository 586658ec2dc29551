// The identifiers of the notice's resources and of the controls in its dialog, shared by the
// program and the resource script (which reads the #define lines).
#pragma once

#define IDD_NOTICE 102
#define IDB_BANNER 139
#define IDC_BANNER 1003
#define IDC_FOOTER 1004
#define IDC_MESSAGE 1005
