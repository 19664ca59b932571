// The five display adapters an emulated DOS session can have, by the codes
// its command line and state records use.
#pragma once

enum : int { ADAPTER_MONO = 1, ADAPTER_CGA = 2, ADAPTER_EGA = 3, ADAPTER_VGA = 4, ADAPTER_HERC = 5 };
