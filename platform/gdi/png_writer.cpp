// PNG output through libpng. The image is written to a temporary file beside the target and
// renamed over it, so a reader never sees a half-written PNG and a failure leaves nothing behind.
#include "platform/gdi/png_writer.h"

#include "platform/gdi/object_handles.h"

#include <png.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <new>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace gdi {

namespace {

// Encodes into an open stream. libpng reports errors by longjmp back here, so this frame holds
// nothing that needs destroying after the setjmp, and nothing is modified between the setjmp and
// a possible jump except through pointers.
bool encode(std::FILE* out, const surface& pixels, std::vector<png_byte>& row) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    if (png == nullptr) return false;
    png_infop info = png_create_info_struct(png);
    if (info == nullptr) {
        png_destroy_write_struct(&png, nullptr);
        return false;
    }
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, out);
    png_set_IHDR(png, info, static_cast<png_uint_32>(pixels.width()), static_cast<png_uint_32>(pixels.height()), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (int y = 0; y < pixels.height(); ++y) {
        const pixel* in = pixels.row(y);
        png_byte* o = row.data();
        for (int x = 0; x < pixels.width(); ++x, o += 3) {
            o[0] = static_cast<png_byte>(in[x] >> 16);
            o[1] = static_cast<png_byte>(in[x] >> 8);
            o[2] = static_cast<png_byte>(in[x]);
        }
        png_write_row(png, row.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return true;
}

// A new file beside `path` that nobody else is using; its permissions follow the umask, as the
// target's would. -1 when the directory does not take new files.
int create_temporary(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = path + ".tmp-" + std::to_string(::getpid()) + "-" + std::to_string(attempt);
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

} // namespace

bool write_png(const surface& pixels, const std::string& path) {
    if (pixels.width() <= 0 || pixels.height() <= 0) return false;
    std::vector<png_byte> row;
    try {
        row.resize(static_cast<std::size_t>(pixels.width()) * 3);
    } catch (const std::bad_alloc&) {
        return false;
    }
    std::string temporary;
    const int fd = create_temporary(path, temporary);
    if (fd < 0) return false;
    std::FILE* out = ::fdopen(fd, "wb");
    if (out == nullptr) {
        ::close(fd);
        ::unlink(temporary.c_str());
        return false;
    }
    bool ok = encode(out, pixels, row);
    // A full disk may only show when the buffered tail is flushed.
    ok = std::fflush(out) == 0 && ok;
    ok = std::fclose(out) == 0 && ok;
    ok = ok && std::rename(temporary.c_str(), path.c_str()) == 0;
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool write_png(HBITMAP bitmap, const std::string& path) {
    const bitmap_object* b = find_bitmap(bitmap);
    return b != nullptr && write_png(b->pixels, path);
}

} // namespace gdi
