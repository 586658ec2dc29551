// Dialog data exchange: binding the dialog's controls to the objects that stand for them.
#include "platform/afx/afxwin.h"

void AFXAPI DDX_Control(CDataExchange* dx, int id, CWnd& control) {
    if (control.m_hWnd != nullptr) return; // bound at the first exchange
    HWND hwnd = dx->PrepareCtrl(id);
    if (hwnd != nullptr) control.SubclassWindow(hwnd);
}
