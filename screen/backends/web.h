// The browser display's one call from the program above it.
#pragma once

// hook runs at the start of a wait once input came or the screen changed since
// its last run, so it sees every step the editor finished (the web build keeps
// the font then).
void px_web_set_step_hook(void (*hook)());
