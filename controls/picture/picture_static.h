// CPictureStatic: a static control that shows one bitmap from the program's resources stretched
// over its whole area, and draws its window text, if any, over the picture.
#pragma once

#include "platform/afx/afxwin.h"

class CPictureStatic : public CStatic {
public:
    CPictureStatic();
    ~CPictureStatic() override;

    // Takes ownership of hBitmap (which may be null) and frees the bitmap held so far. Returns
    // non-zero when hBitmap is a bitmap, 0 for null.
    int ReplaceBitmap(HBITMAP hBitmap);
    // Loads a bitmap of the program's own module with the classic greys mapped to the current 3-D
    // colours; an id names the resource by its low 16 bits. The source is remembered even when
    // the load fails, so that the next colour change tries it again.
    int LoadBitmapResource(int nResourceId);
    int LoadBitmapResource(LPCTSTR lpszResourceName);
    // Loads the remembered source again; 0 when there is none.
    int ReloadBitmapResource();

    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);

protected:
    void PreSubclassWindow() override;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnSysColorChange();
    DECLARE_MESSAGE_MAP()

    HBITMAP m_hBitmap;
    BITMAP m_bmInfo; // filled when a bitmap is taken, so that painting asks nothing about it
    int m_nResourceId;
    CString m_strResourceName;
};
