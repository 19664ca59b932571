/*
 * Packs plain values into byte arrays the caller supplies, each multi-byte field going through the
 * little-endian helpers at a fixed offset, so no struct padding enters the layout. The functions
 * keep no state between calls. For a driver request with a record, fill_display_record or
 * fill_keyboard_record runs first, and build_ppi_request then copies the result in behind its
 * header; the other builders stand alone.
 */
#include "zoom_model.h"

#include <cstring>

#include "le_bytes.h"

namespace {

void clear_bits(uint8_t* rec, size_t at, unsigned bits) { put_le16(rec + at, le16(rec + at) & ~bits); }

}  // namespace

void termio_make_raw(uint8_t rec[kTermioSize]) {
    // The size and parity bits are cleared before CS8 is set: 0x01BD becomes 0x008D, then 0x00BD.
    put_le16(rec + TIO_CFLAG, (le16(rec + TIO_CFLAG) & ~(TIO_CSIZE | TIO_PARENB)) | TIO_CS8);
    clear_bits(rec, TIO_IFLAG,
               TIO_IGNPAR | TIO_ISTRIP | TIO_INPCK | TIO_INLCR | TIO_IGNCR | TIO_ICRNL | TIO_IUCLC |
                   TIO_IXANY | TIO_IXOFF);
    clear_bits(rec, TIO_OFLAG, TIO_OPOST);
    clear_bits(rec, TIO_LFLAG,
               TIO_ISIG | TIO_ICANON | TIO_XCASE | TIO_ECHO | TIO_ECHOE | TIO_ECHOK | TIO_ECHONL);
    // With ICANON cleared above, these two slots act as minimum count and timer: a read waits,
    // without a time limit, for one byte.
    rec[TIO_CC + VMIN_INDEX] = 1;
    rec[TIO_CC + VTIME_INDEX] = 0;
}

namespace {

// Read in both directions by the two functions below; a bit with no row here is dropped.
const struct {
    int dos;
    unsigned con;
} kLeds[] = {{DOS_LED_CAPS, CON_LED_CAP}, {DOS_LED_NUM, CON_LED_NUM}, {DOS_LED_SCROLL, CON_LED_SCR}};

}  // namespace

int dos_leds_to_console(int dos) {
    int con = 0;
    for (const auto& l : kLeds)
        if (dos & l.dos) con |= static_cast<int>(l.con);
    return con;
}

int console_leds_to_dos(int con) {
    int dos = 0;
    for (const auto& l : kLeds)
        if (static_cast<unsigned>(con) & l.con) dos |= l.dos;
    return dos;
}

// Mod1 moves from 8 to 0x10, and other modifiers such as Lock are dropped: Shift, Control and Mod1
// together, 13, give 0x15.
void setzoom_payload(unsigned seq_state, unsigned char scancode, uint8_t out[kSetZoomSize]) {
    uint8_t mods = 0;
    if (seq_state & 1) mods |= 0x01;
    if (seq_state & 4) mods |= 0x04;
    if (seq_state & 8) mods |= 0x10;
    out[0] = mods;
    out[1] = scancode;
}

void fill_display_record(uint8_t rec[kDisplayRecordSize], const VtInfo& vt, uint32_t disp_word,
                         uint32_t mon_word, bool use_ega, int* disptype, int* montype) {
    unsigned disp = disp_word & 0xffff, mon = mon_word & 0xffff;
    // The monitor type changes along with the display type: the pair 5 and 2 is written as 4 and
    // 0.
    if (disp == 5 && use_ega) {
        disp = 4;
        mon = 0;
    }
    std::memset(rec, 0, kDisplayRecordSize);
    put_le16(rec, static_cast<unsigned>(vt.contype) & 0xffff);
    put_le16(rec + 2, disp);
    put_le16(rec + 4, mon);
    put_le32(rec + 8, vt.mc_id);
    put_le32(rec + 12, vt.mc_data);
    *disptype = static_cast<int>(disp);
    *montype = static_cast<int>(mon);
}

void fill_keyboard_record(uint8_t rec[kKeyboardRecordSize], const VtInfo& vt) {
    std::memset(rec, 0, kKeyboardRecordSize);
    put_le16(rec, static_cast<unsigned>(vt.contype) & 0xffff);
    put_le32(rec + 12, 4);
    rec[20] = 1;
    put_le32(rec + 24, vt.mc_id);
    put_le32(rec + 28, vt.mc_data);
}

// The caller keeps record_len within kPpiRequestMax - kPpiRequestSize. With a length of zero the
// record is not read and may be null.
size_t build_ppi_request(uint8_t out[kPpiRequestMax], int v86pid, uint32_t kind, const uint8_t* record,
                         size_t record_len, const uint8_t descriptor[kPpiDescriptorSize]) {
    std::memset(out, 0, kPpiRequestMax);
    put_le32(out, static_cast<uint32_t>(v86pid));
    put_le32(out + 4, kind);
    // Addresses mean nothing to the driver on the other side: the record
    // travels right behind the request, and the field says where.
    put_le32(out + 8, record_len ? static_cast<uint32_t>(kPpiRequestSize) : 0);
    std::memcpy(out + 16, descriptor, kPpiDescriptorSize);
    if (record_len) std::memcpy(out + kPpiRequestSize, record, record_len);
    return kPpiRequestSize + record_len;
}

void vt_mode_record(uint8_t out[kVtModeSize], unsigned mode, unsigned waitv, unsigned relsig,
                    unsigned acqsig, unsigned frsig) {
    out[0] = static_cast<uint8_t>(mode);
    out[1] = static_cast<uint8_t>(waitv);
    put_le16(out + 2, relsig);
    put_le16(out + 4, acqsig);
    put_le16(out + 6, frsig);
}

char display_kind_letter(uint32_t first_word, bool use_ega) {
    switch (first_word) {
    case 1: return 'm';
    case 2: return 'h';
    case 3: return 'c';
    case 4:
    case 6:
    case 7: return 'e';
    case 5:
    case 8: return use_ega ? 'e' : 'v';
    default: return 't';
    }
}
