// Inside gfx/ only: the trace file named by SHXTEXT_TRACE and the call log.
#pragma once

#include <initializer_list>

namespace gfx {

// Appends one call, e.g. "line 50 48 58 48", to the trace file and the call
// log. The first call after program start (or reset) opens the trace file.
// A trace file that cannot be opened or written: one line on standard error
// and the process ends with status 2.
void trace_call(const char* name, std::initializer_list<int> arguments);

// Closes the trace file; the next call reads SHXTEXT_TRACE again.
void close_trace();

}  // namespace gfx
