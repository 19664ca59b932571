#pragma once
// The core protocol's name of an event code ("unknown" for others).
const char* xtrap_event_name(int code);
