/* The least an X program can do to show a dialog-sized picture: connect, make one window, map it
 * and put one image of the notice's client size into it, in one flush; then wait for the server
 * to close the connection. The start-up benchmark measures programs against it: what this costs
 * is the server's and the loader's share, which no program can go below. */
#include <stdint.h>
#include <stdlib.h>
#include <xcb/xcb.h>

enum { width = 450, height = 284 };

int main(void) {
    xcb_connection_t* c = xcb_connect(NULL, NULL);
    if (xcb_connection_has_error(c)) return 1;
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;

    xcb_window_t window = xcb_generate_id(c);
    uint32_t events = XCB_EVENT_MASK_KEY_PRESS;
    xcb_create_window(c, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, width, height, 0,
                      XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_EVENT_MASK, &events);
    xcb_gcontext_t gc = xcb_generate_id(c);
    xcb_create_gc(c, gc, window, 0, NULL);
    xcb_map_window(c, window);

    /* 32 bits a pixel, as every depth-24 server stores them; a grey. */
    static uint32_t pixels[width * height];
    for (size_t i = 0; i < (size_t)width * height; ++i) pixels[i] = 0x00c0c0c0u;
    /* One request if it fits, else in bands of rows under the server's largest request. */
    size_t max_rows = ((size_t)xcb_get_maximum_request_length(c) * 4 - 64) / (width * 4);
    for (size_t y = 0; y < height; y += max_rows) {
        size_t rows = height - y < max_rows ? height - y : max_rows;
        xcb_put_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, window, gc, width, (uint16_t)rows, 0, (int16_t)y, 0,
                      screen->root_depth, (uint32_t)(rows * width * 4), (const uint8_t*)(pixels + y * width));
    }
    xcb_flush(c);

    xcb_generic_event_t* e;
    while ((e = xcb_wait_for_event(c)) != NULL) free(e);
    xcb_disconnect(c);
    return 0;
}
