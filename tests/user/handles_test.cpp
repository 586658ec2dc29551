// One handle table serves every kind of handle: each call takes only handles of its own kind, a
// handle whose object is gone stays refused when its slot holds a new object of any kind, and the
// live counts of each kind come back to where they began.
#include "tests/support/headless.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace {

class Handles : public test::headless {};

int hook_calls = 0;
LRESULT CALLBACK pass_on(int, WPARAM, LPARAM) {
    ++hook_calls;
    return 0;
}
void CALLBACK ignore(HWINEVENTHOOK, DWORD, HWND, LONG, LONG, DWORD, DWORD) {}

// How a kind of handle is made, released, and seen to be alive, through public calls only.
struct kind_of_handle {
    const char* name;
    std::function<void*()> make;
    std::function<BOOL(void*)> release;
    std::function<bool(void*)> alive;
};

std::vector<kind_of_handle> kinds(HWND parent) {
    return {
        {"window",
         [parent] {
             return static_cast<void*>(
                 CreateWindowEx(0, "Spy", "", WS_CHILD, 0, 0, 4, 4, parent, nullptr, nullptr, nullptr));
         },
         [](void* h) { return DestroyWindow(static_cast<HWND>(h)); },
         [](void* h) { return IsWindow(static_cast<HWND>(h)) != FALSE; }},
        {"brush", [] { return static_cast<void*>(CreateSolidBrush(RGB(9, 8, 7))); },
         [](void* h) { return DeleteObject(h); }, [](void* h) { return GetObjectType(h) == OBJ_BRUSH; }},
        {"memory context", [] { return static_cast<void*>(CreateCompatibleDC(nullptr)); },
         [](void* h) { return DeleteDC(static_cast<HDC>(h)); }, [](void* h) { return GetObjectType(h) == OBJ_MEMDC; }},
        {"creation hook",
         [] { return static_cast<void*>(SetWindowsHookEx(WH_CBT, pass_on, nullptr, GetCurrentThreadId())); },
         [](void* h) { return UnhookWindowsHookEx(static_cast<HHOOK>(h)); },
         // The tests keep one creation hook at a time: it is alive when a window made now reaches it.
         [parent](void*) {
             const int before = hook_calls;
             DestroyWindow(CreateWindowEx(0, "Spy", "", WS_CHILD, 0, 0, 4, 4, parent, nullptr, nullptr, nullptr));
             return hook_calls > before;
         }},
        {"event hook",
         [] {
             return static_cast<void*>(
                 SetWinEventHook(EVENT_MIN, EVENT_MAX, nullptr, ignore, 0, 0, WINEVENT_INCONTEXT));
         },
         [](void* h) { return UnhookWinEvent(static_cast<HWINEVENTHOOK>(h)); }, nullptr},
    };
}

TEST_F(Handles, EachCallTakesOnlyHandlesOfItsOwnKind) {
    HWND top = make_top(20, 20);
    const auto all = kinds(top);
    std::vector<void*> made;
    for (const auto& k : all) made.push_back(k.make());
    const auto cursor = static_cast<void*>(LoadCursor(nullptr, IDC_ARROW));
    for (std::size_t i = 0; i < all.size(); ++i) {
        ASSERT_NE(made[i], nullptr) << all[i].name;
        EXPECT_EQ(IsWindow(static_cast<HWND>(made[i])) != FALSE, i == 0) << all[i].name;
        EXPECT_EQ(GetObjectType(made[i]) != 0, i == 1 || i == 2) << all[i].name;
        // Every other kind's release refuses it, and it lives on.
        for (std::size_t j = 0; j < all.size(); ++j) {
            if (j != i) {
                EXPECT_FALSE(all[j].release(made[i])) << all[j].name << " took a " << all[i].name;
            }
        }
        if (all[i].alive) {
            EXPECT_TRUE(all[i].alive(made[i])) << all[i].name;
        }
    }
    for (const auto& k : all) EXPECT_FALSE(k.release(cursor)) << k.name << " took a cursor";
    // A window's handle is no brush to paint with, and no context to paint on.
    HDC dc = GetDC(top);
    const RECT r{0, 0, 20, 20};
    EXPECT_FALSE(FillRect(dc, &r, static_cast<HBRUSH>(made[0])));
    EXPECT_EQ(SelectObject(dc, made[0]), nullptr);
    EXPECT_FALSE(PatBlt(static_cast<HDC>(made[0]), 0, 0, 1, 1, PATCOPY));
    ReleaseDC(top, dc);
    // And a drawing object's handle is no window.
    EXPECT_EQ(GetParent(static_cast<HWND>(made[1])), nullptr);
    EXPECT_FALSE(SetWindowText(static_cast<HWND>(made[2]), "x"));
    for (std::size_t i = 0; i < all.size(); ++i) EXPECT_TRUE(all[i].release(made[i])) << all[i].name;
    DestroyWindow(top);
}

// The slot a handle names: its low 20 bits, as the handle table lays handles out.
std::uintptr_t slot_of(const void* handle) { return reinterpret_cast<std::uintptr_t>(handle) & 0xFFFFF; }

TEST_F(Handles, AHandleIsRefusedOnceItsSlotHoldsAnotherObjectOfAnyKind) {
    HWND top = make_top(20, 20);
    const auto all = kinds(top);
    const auto& window = all[0];
    const auto& brush = all[1];
    const auto& context = all[2];
    const auto& hook = all[3];
    struct pair {
        const kind_of_handle& old_kind;
        const kind_of_handle& new_kind;
    } cases[] = {{window, window}, {window, brush}, {brush, window}, {hook, context}, {context, hook}};
    for (const pair& c : cases) {
        const std::string what = std::string(c.old_kind.name) + " then " + c.new_kind.name;
        void* old = c.old_kind.make();
        // Slots are reused only once many are free: free enough, the old one among the first.
        std::vector<void*> batch(1100);
        for (void*& b : batch) b = brush.make();
        ASSERT_TRUE(c.old_kind.release(old)) << what;
        for (void* b : batch) ASSERT_TRUE(brush.release(b)) << what;
        bool reused = false;
        for (int i = 0; i < 20000 && !reused; ++i) {
            void* fresh = c.new_kind.make();
            ASSERT_NE(fresh, nullptr) << what;
            reused = slot_of(fresh) == slot_of(old);
            EXPECT_FALSE(c.old_kind.release(old)) << what;
            EXPECT_FALSE(c.old_kind.alive(old)) << what;
            EXPECT_TRUE(c.new_kind.alive(fresh)) << what;
            ASSERT_TRUE(c.new_kind.release(fresh)) << what;
        }
        EXPECT_TRUE(reused) << what << ": the old slot never came round again";
    }
    DestroyWindow(top);
}

TEST_F(Handles, EachKindIsCountedApartAndComesBackToWhereItBegan) {
    const DWORD objects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
    HWND top = make_top(30, 30);
    HWND child = make_child(top, "Static", {0, 0, 10, 10});
    HHOOK hook = SetWindowsHookEx(WH_CBT, pass_on, nullptr, GetCurrentThreadId());
    LoadCursor(nullptr, IDC_HAND);
    EXPECT_EQ(live_windows(), std::size_t{2});
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects) << "windows are no drawing objects";
    HDC dc = GetDC(child);
    HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects + 2);
    EXPECT_EQ(live_windows(), std::size_t{2}) << "drawing objects are no windows";
    DeleteObject(brush);
    ReleaseDC(child, dc);
    UnhookWindowsHookEx(hook);
    DestroyWindow(top);
    EXPECT_EQ(live_windows(), std::size_t{0});
    EXPECT_EQ(GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS), objects);
}

} // namespace
