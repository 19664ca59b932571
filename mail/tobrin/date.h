// Dates of mail headers: RFC 822 and the C library's ctime form.
#pragma once

#include <cstdint>
#include <ctime>

// Seconds since 1970 GMT, or -1 when unreadable or outside the index's 32
// bits. now gives the local zone's offset for the ctime form.
int64_t parsedate(const char *text, time_t now);
// "dd Mon yy" from the local-time ctime text; out holds 9 bytes, no NUL.
void datetext(time_t t, char out[9]);
