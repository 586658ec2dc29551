// Owning handles for the FreeType objects behind fonts. The library is shared by every face made
// from it, so it outlives them whatever order static and handle-table objects are destroyed in.
#pragma once

#include <ft2build.h>
#include FT_FREETYPE_H

#include <memory>

namespace gdi {

class freetype_library {
public:
    // Null when FreeType cannot start.
    static std::shared_ptr<freetype_library> get();
    ~freetype_library();
    freetype_library(const freetype_library&) = delete;
    freetype_library& operator=(const freetype_library&) = delete;

    FT_Library handle() const { return library_; }

private:
    explicit freetype_library(FT_Library l) : library_(l) {}
    FT_Library library_;
};

struct face_closer {
    void operator()(FT_Face face) const { FT_Done_Face(face); }
};
using face_handle = std::unique_ptr<FT_FaceRec_, face_closer>;

} // namespace gdi
