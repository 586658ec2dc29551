#include "platform/gdi/dialog_face.h"

namespace gdi {

// The build names the four style files where fonts-liberation2 installs them.
const char* dialog_face(bool bold, bool italic) {
    if (bold && italic) return NOTICE_DIALOG_FACE_BOLD_ITALIC;
    if (bold) return NOTICE_DIALOG_FACE_BOLD;
    if (italic) return NOTICE_DIALOG_FACE_ITALIC;
    return NOTICE_DIALOG_FACE_REGULAR;
}

} // namespace gdi
