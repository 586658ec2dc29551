// The face that stands in for the classic dialog and system faces is built into the program, so
// that dialog layouts, which are measured in that face, come out the same wherever it runs, and
// so that the first dialog needs no font configuration read at all.
#pragma once

#include <cstddef>
#include <span>

namespace gdi {

// The face file (TrueType) of the given style.
std::span<const unsigned char> dialog_face(bool bold, bool italic);

} // namespace gdi
