#pragma once

// Whether the run may show a message box: not when it is silent, and not
// where no one could see one (a window station that is not visible, as in
// session 0, where a box would wait until the caller gives up). Exit codes
// are the same either way.
bool boxesShown();
