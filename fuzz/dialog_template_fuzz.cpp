// Fuzz target for the extended dialog-template reader: any bytes either read as a template or are
// refused, never read out of bounds, and what is read is no larger than the bytes could hold.
#include "fuzz/check.h"
#include "platform/user/dialog_template.h"

#include <cstddef>
#include <cstdint>

namespace {

// Each string needs at least one unit per character plus its terminator in the input (a pair
// of surrogates gives one character), and creation data its own bytes.
void check_fits(const user::name_or_ordinal& n, std::size_t size) {
    FUZZ_CHECK(!n.ordinal || n.text.empty());
    FUZZ_CHECK(n.text.size() * 2 + 2 <= size);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const auto t = user::parse_dialog_template({data, size});
    if (!t) return 0;
    FUZZ_CHECK(t->version == 1 && t->signature == 0xFFFF);
    check_fits(t->menu, size);
    check_fits(t->window_class, size);
    FUZZ_CHECK(t->title.size() * 2 + 2 <= size && t->typeface.size() * 2 + 2 <= size);
    // The smallest item is 30 bytes: its fixed fields, a one-unit class and title, and its count.
    FUZZ_CHECK(t->items.size() * 30 <= size);
    for (const user::dialog_item& item : t->items) {
        check_fits(item.window_class, size);
        check_fits(item.title, size);
        FUZZ_CHECK(item.creation_data.size() <= size);
    }
    return 0;
}
