// A small modal-looking dialog on the window manager, standing in for the notice in the X11
// end-to-end tests until the real program exists: a captioned, fixed-size "Warning" window with
// a message and one button, centred on the work area. Its exit status says how it was closed:
// 1 Enter, 2 Escape, 3 a close request (the desktop's or Alt+F4) or the window destroyed by another
// program, 10 the button (click or Alt+N).
//
//   x11-test-dialog                    shows it on $DISPLAY
//   x11-test-dialog --snapshot OUT.png renders it on the headless display into OUT.png
#include "platform/accessibility/bridge.h"
#include "platform/display/headless/headless_display.h"
#include "platform/display/process_start.h"
#include "platform/display/x11/x11_display.h"
#include "platform/gdi/png_writer.h"
#include "platform/user/start.h"
#include "platform/user/winuser.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr int button_id = 10;
constexpr int exit_enter = 1, exit_escape = 2, exit_close = 3;

HWND button = nullptr;

LRESULT dialog_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_KEYDOWN:
        if (wparam == VK_RETURN) PostQuitMessage(exit_enter);
        if (wparam == VK_ESCAPE) PostQuitMessage(exit_escape);
        return 0;
    case WM_SYSCHAR:
        // The button's mnemonic.
        if (std::tolower(static_cast<unsigned char>(wparam)) == 'n') {
            SendMessage(button, BM_CLICK, 0, 0);
            return 0;
        }
        break;
    case WM_COMMAND:
        if (LOWORD(wparam) == button_id && HIWORD(wparam) == BN_CLICKED) PostQuitMessage(button_id);
        return 0;
    case WM_CLOSE: PostQuitMessage(exit_close); return 0;
    case WM_DESTROY: PostQuitMessage(exit_close); return 0;
    default: break;
    }
    return DefWindowProc(hwnd, message, wparam, lparam);
}

int scaled(int pixels_at_96, int dpi) { return pixels_at_96 * dpi / 96; }

HWND make_dialog(HFONT& font) {
    WNDCLASS wc{};
    wc.lpfnWndProc = dialog_proc;
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    wc.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<std::uintptr_t>(COLOR_3DFACE + 1));
    wc.lpszClassName = "X11TestDialog";
    if (RegisterClass(&wc) == 0) return nullptr;

    display::backend* b = display::current();
    const int dpi = b->dpi();
    const int width = scaled(320, dpi), height = scaled(120, dpi);
    // Centred on the work area, the way the framework centres a dialog, and kept on it with the
    // top-left corner first.
    RECT work{};
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    const int centre_x = work.left + ((work.right - work.left) - width) / 2;
    const int centre_y = work.top + ((work.bottom - work.top) - height) / 2;
    const int x = std::max<int>(std::min<int>(centre_x, work.right - width), work.left);
    const int y = std::max<int>(std::min<int>(centre_y, work.bottom - height), work.top);
    HWND dialog = CreateWindowEx(0, "X11TestDialog", "Warning", WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME, x,
                                 y, width, height, nullptr, nullptr, nullptr, nullptr);
    if (dialog == nullptr) return nullptr;

    LOGFONT lf{};
    lf.lfHeight = -scaled(11, dpi);
    std::strcpy(lf.lfFaceName, "Liberation Sans");
    font = CreateFontIndirect(&lf);
    const int margin = scaled(12, dpi);
    HWND text = CreateWindowEx(0, "Static", "The disk is almost full. Old files can be removed to make room.",
                               WS_CHILD | WS_VISIBLE | SS_LEFT, margin, margin, width - 2 * margin, scaled(40, dpi),
                               dialog, nullptr, nullptr, nullptr);
    const int bw = scaled(75, dpi), bh = scaled(23, dpi);
    button = CreateWindowEx(0, "Button", "&Next", WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON,
                            width - margin - bw, height - margin - bh, bw, bh, dialog,
                            reinterpret_cast<HMENU>(static_cast<std::intptr_t>(button_id)), nullptr, nullptr);
    if (text == nullptr || button == nullptr) return nullptr;
    SendMessage(text, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    SendMessage(button, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
    return dialog;
}

int snapshot(const char* path) {
    user::start();
    auto owned = std::make_unique<display::headless_display>();
    display::headless_display* screen = owned.get();
    display::install(std::move(owned));
    HFONT font = nullptr;
    HWND dialog = make_dialog(font);
    if (dialog == nullptr) return 1;
    ShowWindow(dialog, SW_SHOW);
    MSG m;
    while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
    const auto* shown = screen->window(reinterpret_cast<display::window_id>(dialog));
    const bool ok = shown != nullptr && gdi::write_png(shown->shown, path);
    DestroyWindow(dialog);
    DeleteObject(font);
    user::end();
    display::install(nullptr);
    if (!ok) std::fprintf(stderr, "%s: cannot write %s\n", program_invocation_short_name, path);
    return ok ? 0 : 1;
}

int show() {
    std::string error;
    auto x11 = display::connect_x11(error);
    if (!x11) {
        std::fprintf(stderr, "%s: %s\n", program_invocation_short_name, error.c_str());
        return 1;
    }
    user::start();
    display::install(std::move(x11));
    HFONT font = nullptr;
    HWND dialog = make_dialog(font);
    if (dialog == nullptr) {
        std::fprintf(stderr, "%s: cannot make the dialog\n", program_invocation_short_name);
        return 1;
    }
    int status = 0;
    {
        // Screen readers read it as they read the programs, and can click its button.
        const accessibility::bridge readers;
        ShowWindow(dialog, SW_SHOW);
        MSG m;
        for (;;) {
            const BOOL got = GetMessage(&m, nullptr, 0, 0);
            if (got == 0) {
                status = static_cast<int>(m.wParam);
                break;
            }
            if (got < 0) return 1;
            TranslateMessage(&m);
            DispatchMessage(&m);
        }
        DestroyWindow(dialog);
    }
    DeleteObject(font);
    user::end();
    if (display::say_if_display_lost()) status = 1;
    display::install(nullptr);
    return status;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::strcmp(argv[1], "--snapshot") == 0) return snapshot(argv[2]);
    display::open_standard_descriptors();
    return display::run_with_enough_stack(show);
}
