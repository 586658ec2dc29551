#include "platform/gdi/dialog_face.h"

// The build names the four style files; they are assembled into read-only data as they are.
#define NOTICE_EMBED_FACE(symbol, path)                                                                                \
    asm(".section .rodata\n.balign 16\n.globl " #symbol "\n.hidden " #symbol "\n" #symbol ":\n.incbin \"" path         \
        "\"\n.globl " #symbol "_end\n.hidden " #symbol "_end\n" #symbol "_end:\n.previous\n")

NOTICE_EMBED_FACE(notice_dialog_face_regular, NOTICE_DIALOG_FACE_REGULAR);
NOTICE_EMBED_FACE(notice_dialog_face_bold, NOTICE_DIALOG_FACE_BOLD);
NOTICE_EMBED_FACE(notice_dialog_face_italic, NOTICE_DIALOG_FACE_ITALIC);
NOTICE_EMBED_FACE(notice_dialog_face_bold_italic, NOTICE_DIALOG_FACE_BOLD_ITALIC);

#define NOTICE_DECLARE_FACE(symbol)                                                                                    \
    extern "C" __attribute__((visibility("hidden"))) const unsigned char symbol[];                                     \
    extern "C" __attribute__((visibility("hidden"))) const unsigned char symbol##_end[]

NOTICE_DECLARE_FACE(notice_dialog_face_regular);
NOTICE_DECLARE_FACE(notice_dialog_face_bold);
NOTICE_DECLARE_FACE(notice_dialog_face_italic);
NOTICE_DECLARE_FACE(notice_dialog_face_bold_italic);

namespace gdi {

std::span<const unsigned char> dialog_face(bool bold, bool italic) {
    if (bold && italic) return {notice_dialog_face_bold_italic, notice_dialog_face_bold_italic_end};
    if (bold) return {notice_dialog_face_bold, notice_dialog_face_bold_end};
    if (italic) return {notice_dialog_face_italic, notice_dialog_face_italic_end};
    return {notice_dialog_face_regular, notice_dialog_face_regular_end};
}

} // namespace gdi
