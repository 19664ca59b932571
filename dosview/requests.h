// Names of the core X requests, for X error reports.
#pragma once

// The request's name by major opcode: "?" for opcodes without one and for
// every extension opcode (128 and above).
const char* request_name(int major);
