// The face that stands in for the classic dialog and system faces is one fixed face, Liberation
// Sans from the system's fonts-liberation2, opened by its file rather than found through font
// configuration: dialog layouts, which are measured in that face, come out the same wherever the
// program runs, and the first dialog needs no font configuration read at all.
#pragma once

namespace gdi {

// The face file (TrueType) of the given style.
const char* dialog_face(bool bold, bool italic);

} // namespace gdi
