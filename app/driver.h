// The program: one run of the dialogue, the drawing and the key wait.
#pragma once

namespace app {

// Loads the font (ending the process with status 1 when it cannot), asks for
// the text and the angle, draws the text turned by the angle from (50, 50),
// waits for one key and leaves graphics mode. Returns the status of a
// normal run, 0.
int run();

}  // namespace app
