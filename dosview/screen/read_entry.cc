// The five readers as the loop calls them: one read of the record from the
// display descriptor, then the common handling.
#include "rondel.h"
#include "readers.h"
#include "valo.h"

namespace {

int read_and_handle(int adapter, uint8_t* rec, unsigned char* base) {
    const RecordLayout& l = *record_layout(adapter);
    ssize_t got = rdl_read(vscreen_fd, rec, l.size);
    return handle_record(l, rec, got, base, program_reader_ops());
}

}  // namespace

int vmono_update(unsigned char* base) {
    static uint8_t rec[52];
    return read_and_handle(ADAPTER_MONO, rec, base);
}
int vcga_update(unsigned char* base) {
    static uint8_t rec[52];
    return read_and_handle(ADAPTER_CGA, rec, base);
}
int vherc_update(unsigned char* base) {
    static uint8_t rec[52];
    return read_and_handle(ADAPTER_HERC, rec, base);
}
int vega_update(unsigned char* base) {
    static uint8_t rec[120];
    return read_and_handle(ADAPTER_EGA, rec, base);
}
int vvga_update(unsigned char* base) {
    static uint8_t rec[896];
    return read_and_handle(ADAPTER_VGA, rec, base);
}
