// label-gallery on Windows: the window of styled labels on the desktop, until it is closed.
#include "tools/label_gallery/gallery_window.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    CGalleryWnd gallery;
    if (!gallery.Create(80, 60)) return 1;
    MSG msg;
    while (::GetMessage(&msg, nullptr, 0, 0) > 0) {
        if (!gallery.PreTranslateMessage(&msg)) {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
    }
    return 0;
}
