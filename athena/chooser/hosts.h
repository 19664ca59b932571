// The chooser's engine: host arguments, the XDMCP packets it sends and the
// answers it reads, the list of answering hosts, and the reply record for
// the display manager. No X display here; packets go through libXdmcp.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace chooser {

using Bytes = std::vector<uint8_t>;

constexpr int kXdmcpPort = 177;
enum Opcode { kBroadcastQuery = 1, kQuery = 2, kWilling = 5, kUnwilling = 6 };

// Hexadecimal text as bytes, two digits a byte ("0"-"9", "a"-"f"); a last
// odd digit is ignored. None on any other character.
std::optional<Bytes> hex_bytes(const std::string& text);

// What a host argument names.
struct HostArg {
    enum Kind { kBroadcast, kAddress, kName, kSkip } kind;
    uint32_t address = 0;  // kAddress: IPv4, network byte order
};
// "BROADCAST" exactly; a dotted IPv4 address; up to 8 hexadecimal digits
// (two a byte from the first); anything else is a name to look up. An
// address of all bits set is skipped.
HostArg parse_host_arg(const std::string& arg);

// BroadcastQuery or Query with an empty authentication-name list.
Bytes query_packet(Opcode op);

struct Answer {
    bool willing = false;
    Bytes hostname, status;
};
// A datagram from the network; none unless it is a well-formed Willing or
// Unwilling of version 1 whose length field matches its arrays.
std::optional<Answer> parse_answer(const uint8_t* data, size_t size);

struct Host {
    std::string text;  // as the list shows it
    bool willing = false;
    Bytes hostname, status;
    int connection_type = 0;  // 0 IPv4, 256 anything else
    Bytes connection_address;
};

// "%-30.*s %*.*s" of hostname and status.
std::string host_text(const Bytes& hostname, const Bytes& status);

// The name of an IPv4 address (network order), when it has one.
using AddrToName = std::function<std::optional<std::string>(uint32_t)>;

class HostList {
  public:
    // An answer from an IPv4 sender (ipv4 set) or another family. True when
    // the list changed.
    bool add(std::optional<uint32_t> ipv4, const Answer& a, const AddrToName& name_of);
    void clear() { hosts_.clear(); }
    // The texts in byte order, as the list widget shows them.
    std::vector<std::string> sorted_texts() const;
    const Host* find_text(const std::string& text) const;
    size_t size() const { return hosts_.size(); }

  private:
    std::vector<Host> hosts_;
};

// The record written to the display manager: ARRAY8 client address,
// CARD16 connection type, ARRAY8 the chosen host's address.
Bytes reply_record(const Bytes& client_address, int connection_type, const Bytes& host_address);

// The printed form of a choice, without a display manager to tell.
std::string printed_choice(const Host& h);

// The display manager's address: {family 2 bytes big-endian, port 2 bytes
// in network order, IPv4 4 bytes}; none unless at least 8 bytes of
// family 2 (Internet).
struct XdmAddress {
    uint16_t port_net;
    uint32_t addr_net;
};
std::optional<XdmAddress> parse_xdm_address(const Bytes& b);

}  // namespace chooser
