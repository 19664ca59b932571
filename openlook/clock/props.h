// The properties window and the settings it changes.
#pragma once

#include "faces.h"

// The home directory's ".clockrc"; exits with status 1 when the real user
// has no password entry.
std::string clockrc_path();
void write_clockrc(const Settings& s);

// Creates the window on first use; each open shows the current settings.
void open_properties(ClockContext* ctx);
// The minute timer, ticking once now (seconds off), or every second.
void start_timer(ClockContext* ctx, const TimerStart& t);
