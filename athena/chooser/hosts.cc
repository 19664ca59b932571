/*
 * Turns host arguments into addresses, builds the XDMCP queries, checks the datagrams that come
 * back and keeps the list of hosts that answered. An answer goes from parse_answer to
 * HostList::add, which composes the row text. sorted_texts then gives the rows, and find_text
 * leads from a picked row back to its Host, whose address goes into reply_record or
 * printed_choice. The list is the one piece of lasting state; the free functions work from their
 * arguments. Arrays that libXdmcp allocates while reading are copied into Bytes and freed here.
 */
#include "hosts.h"

#include <X11/Xdmcp.h>
#include <arpa/inet.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace chooser {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// libXdmcp reads from a buffer it normally fills from a socket; here it is
// pointed at bytes we already hold. It never writes through it when
// reading.
XdmcpBuffer read_buffer(const uint8_t* data, size_t size) {
    XdmcpBuffer b;
    b.data = const_cast<BYTE*>(data);
    // Reading stops at count, so it is set along with size; both are int, hence the cap.
    b.size = b.count = static_cast<int>(std::min<size_t>(size, 0x7fffffff));
    b.pointer = 0;
    return b;
}

// Copies an array that libXdmcp allocated, then frees it. An array that was never read is still
// {0, nullptr} and gives empty Bytes, so parse_answer can call this before it looks at ok.
Bytes take(ARRAY8& a) {
    Bytes out(a.data, a.data + a.length);
    XdmcpDisposeARRAY8(&a);
    return out;
}

}  // namespace

std::optional<Bytes> hex_bytes(const std::string& text) {
    Bytes out;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int hi = hex_digit(text[i]), lo = hex_digit(text[i + 1]);
        if (hi < 0 || lo < 0) return std::nullopt;
        out.push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    // The loop stops short of an odd last character, but it must still be a digit: "abc" gives
    // {0xab}, "abg" gives none.
    if (text.size() % 2 && hex_digit(text.back()) < 0) return std::nullopt;
    return out;
}

HostArg parse_host_arg(const std::string& arg) {
    if (arg == "BROADCAST") return {HostArg::kBroadcast};
    in_addr a;
    // A word made of hex digits alone counts as an address, not a name: "cafe" is 202.254.0.0.
    bool hex = !arg.empty() && arg.size() <= 8 &&
               std::all_of(arg.begin(), arg.end(), [](char c) { return hex_digit(c) >= 0; });
    if (arg.find('.') != std::string::npos && inet_pton(AF_INET, arg.c_str(), &a) == 1) {
        // parsed
    } else if (hex) {
        // Bytes fill from the first and the rest stay zero: "7f000002" gives 7f 00 00 02, which is
        // network order already, so it is copied without a swap.
        uint8_t b[4] = {};
        for (size_t i = 0; i + 1 < arg.size(); i += 2)
            b[i / 2] = static_cast<uint8_t>(hex_digit(arg[i]) << 4 | hex_digit(arg[i + 1]));
        memcpy(&a.s_addr, b, 4);
    } else {
        return {HostArg::kName};
    }
    if (a.s_addr == 0xffffffffu) return {HostArg::kSkip};
    return {HostArg::kAddress, a.s_addr};
}

Bytes query_packet(Opcode op) {
    BYTE data[16];
    XdmcpBuffer b{data, sizeof data, 0, 0};
    ARRAYofARRAY8 names{0, nullptr};
    // The length field is 1, for the single zero byte that counts the names. A Query is thus 00 01
    // 00 02 00 01 00, seven of the sixteen bytes.
    XdmcpHeader h{XDM_PROTOCOL_VERSION, static_cast<CARD16>(op), 1};
    XdmcpWriteHeader(&b, &h);
    XdmcpWriteARRAYofARRAY8(&b, &names);
    return Bytes(data, data + b.pointer);
}

std::optional<Answer> parse_answer(const uint8_t* data, size_t size) {
    XdmcpBuffer b = read_buffer(data, size);
    XdmcpHeader h;
    if (!XdmcpReadHeader(&b, &h) || h.version != XDM_PROTOCOL_VERSION) return std::nullopt;
    Answer out;
    if (h.opcode == WILLING) {
        ARRAY8 auth{0, nullptr}, host{0, nullptr}, status{0, nullptr};
        // An array is a two-byte length and its bytes, so three arrays add 6: an empty auth,
        // "alpha" and "ok" need a length field of 6 + 0 + 5 + 2 = 13.
        bool ok = XdmcpReadARRAY8(&b, &auth) && XdmcpReadARRAY8(&b, &host) &&
                  XdmcpReadARRAY8(&b, &status) &&
                  h.length == 6 + auth.length + host.length + status.length;
        XdmcpDisposeARRAY8(&auth);
        out.hostname = take(host);
        out.status = take(status);
        if (!ok) return std::nullopt;
        out.willing = true;
        return out;
    }
    if (h.opcode == UNWILLING) {
        ARRAY8 host{0, nullptr}, status{0, nullptr};
        bool ok = XdmcpReadARRAY8(&b, &host) && XdmcpReadARRAY8(&b, &status) &&
                  h.length == 4 + host.length + status.length;
        out.hostname = take(host);
        out.status = take(status);
        if (!ok) return std::nullopt;
        return out;
    }
    return std::nullopt;
}

std::string host_text(const Bytes& hostname, const Bytes& status) {
    int hl = static_cast<int>(hostname.size()), sl = static_cast<int>(status.size());
    std::string h(hostname.begin(), hostname.end()), s(status.begin(), status.end());
    // The first pass only measures; the second writes into n + 1 bytes, and the terminator is then
    // dropped. "beta" and "full" give 30 + 1 + 4 = 35 characters. A longer hostname is not cut at
    // 30.
    int n = snprintf(nullptr, 0, "%-30.*s %*.*s", hl, h.c_str(), sl, sl, s.c_str());
    if (n < 0) return "Unknown";
    std::string out(static_cast<size_t>(n) + 1, '\0');
    snprintf(&out[0], out.size(), "%-30.*s %*.*s", hl, h.c_str(), sl, sl, s.c_str());
    out.pop_back();
    return out;
}

bool HostList::add(std::optional<uint32_t> ipv4, const Answer& a, const AddrToName& name_of) {
    int type = ipv4 ? 0 : 256;
    Bytes addr;
    if (ipv4) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(&*ipv4);
        addr.assign(p, p + 4);
    }
    // Type and address identify a host. A repeat with the same status returns false, so the caller
    // need not redraw; a new status rebuilds the text around the hostname kept from the first
    // answer.
    for (Host& h : hosts_) {
        if (h.connection_type != type || h.connection_address != addr) continue;
        if (h.status == a.status) return false;
        h.status = a.status;
        h.willing = a.willing;
        h.text = host_text(h.hostname, h.status);
        return true;
    }
    Host h;
    h.willing = a.willing;
    h.hostname = a.hostname;
    h.status = a.status;
    h.connection_type = type;
    h.connection_address = addr;
    // The looked-up name replaces the one the host gave. An empty name_of skips the lookup, and a
    // failed lookup leaves the host's own name.
    if (!a.hostname.empty() && ipv4 && name_of) {
        if (std::optional<std::string> name = name_of(*ipv4)) h.hostname.assign(name->begin(), name->end());
    }
    h.text = host_text(h.hostname, h.status);
    hosts_.push_back(std::move(h));
    return true;
}

std::vector<std::string> HostList::sorted_texts() const {
    std::vector<std::string> out;
    for (const Host& h : hosts_) out.push_back(h.text);
    std::sort(out.begin(), out.end());
    return out;
}

// The pointer goes into hosts_, so it holds only until the next add or clear.
const Host* HostList::find_text(const std::string& text) const {
    for (const Host& h : hosts_)
        if (h.text == text) return &h;
    return nullptr;
}

Bytes reply_record(const Bytes& client_address, int connection_type, const Bytes& host_address) {
    BYTE data[1024];
    XdmcpBuffer b{data, sizeof data, 0, 0};
    ARRAY8 client{static_cast<CARD16>(client_address.size()), const_cast<CARD8*>(client_address.data())};
    ARRAY8 host{static_cast<CARD16>(host_address.size()), const_cast<CARD8*>(host_address.data())};
    // A record that does not fit in data comes back empty. Two IPv4 addresses need 2 + 4 + 2 + 2 +
    // 4 = 14 bytes.
    if (!XdmcpWriteARRAY8(&b, &client) || !XdmcpWriteCARD16(&b, connection_type) ||
        !XdmcpWriteARRAY8(&b, &host))
        return {};
    return Bytes(data, data + b.pointer);
}

std::string printed_choice(const Host& h) {
    std::string out = std::to_string(static_cast<unsigned>(h.connection_type)) + "\n";
    for (size_t i = 0; i < h.connection_address.size(); ++i) {
        if (i) out += ' ';
        out += std::to_string(h.connection_address[i]);
    }
    return out + "\n";
}

std::optional<XdmAddress> parse_xdm_address(const Bytes& b) {
    // 00 02 1b bc 7f 00 00 01 is family 2, port 0x1bbc = 7100, address 127.0.0.1. Bytes past the
    // eighth are ignored.
    if (b.size() < 8 || (b[0] << 8 | b[1]) != 2) return std::nullopt;
    XdmAddress a;
    memcpy(&a.port_net, &b[2], 2);
    memcpy(&a.addr_net, &b[4], 4);
    return a;
}

}  // namespace chooser
