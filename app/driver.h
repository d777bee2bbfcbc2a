#pragma once

namespace app {

// One run of the program: the dialogue, the drawing and the key wait.
// Returns the process status of a normal run.
int run();

}  // namespace app
