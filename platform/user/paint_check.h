// A developer's check on the paints of a program: every paint is to put back what it changes on
// its context, and with the check on, EndPaint names on stderr each one that forgets. It is off
// unless a test or a debugging session turns it on; programs read no switch for it.
#pragma once

namespace user {

void check_paints_restore_context(bool on);

} // namespace user
