// The file offset of a symbol's value in the driver's ELF object.
#pragma once

// The symbol's value plus the file offset of its section, or -1 when the
// object has no such symbol or is no ELF object.
long drv_symbol_offset(int fd, const char* name);
