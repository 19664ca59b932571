/*
 * Encodes DNS replies and decodes queries as raw bytes in network order. A reply is appended front
 * to back into one vector: the header, the question repeated, then the answer records, with names
 * spelled out in full instead of compressed. Decoding takes just the first question and
 * lower-cases its name, so a caller can look it up in a table with lower-case keys.
 */
#include "dns_packet.h"

#include <arpa/inet.h>
#include <arpa/nameser.h>

#include <cctype>

namespace {
void put16(std::vector<unsigned char> &m, unsigned v) {
    m.push_back(static_cast<unsigned char>(v >> 8));
    m.push_back(static_cast<unsigned char>(v));
}

// Writes each label behind its length and ends with a zero byte: "mx.test" becomes 2 "mx" 4 "test"
// 0. A final dot adds no label, and an empty name is the zero byte alone.
void put_name(std::vector<unsigned char> &m, const std::string &name) {
    size_t start = 0;
    while (start < name.size()) {
        size_t dot = name.find('.', start);
        if (dot == std::string::npos)
            dot = name.size();
        size_t len = dot - start;
        // A length byte has six usable bits, as the top two mark a compression pointer; longer
        // labels are cut.
        if (len > 63)
            len = 63;
        m.push_back(static_cast<unsigned char>(len));
        m.insert(m.end(), name.begin() + static_cast<long>(start),
                 name.begin() + static_cast<long>(start + len));
        start = dot + 1;
    }
    m.push_back(0);
}
} // namespace

std::vector<unsigned char> dns_build_answer(uint16_t id, const std::string &qname, int qtype,
                                            const DnsAnswer &answer) {
    std::vector<unsigned char> m;
    put16(m, id);
    // The low four bits carry the result code: rcode 3 gives 0x8183.
    put16(m, 0x8180 | (answer.rcode & 0xF)); // response, recursion desired and available
    put16(m, 1);
    put16(m, static_cast<unsigned>(answer.answers.size()));
    put16(m, 0);
    put16(m, 0);
    put_name(m, qname);
    put16(m, static_cast<unsigned>(qtype));
    put16(m, ns_c_in);
    for (const DnsRecord &r : answer.answers) {
        put_name(m, r.owner);
        put16(m, static_cast<unsigned>(r.type));
        put16(m, ns_c_in);
        // The time to live is 32 bits wide, sent as a zero high half and then 300 seconds.
        put16(m, 0);
        put16(m, 300);
        // Built apart from the message because its length has to be written before it.
        std::vector<unsigned char> data;
        if (r.type == ns_t_a) {
            unsigned char a[4] = {};
            inet_pton(AF_INET, r.data.c_str(), a);
            data.assign(a, a + 4);
        } else if (r.type == ns_t_mx) {
            put16(data, static_cast<unsigned>(r.pref));
            put_name(data, r.data);
        } else {
            put_name(data, r.data);
        }
        put16(m, static_cast<unsigned>(data.size()));
        m.insert(m.end(), data.begin(), data.end());
    }
    return m;
}

bool dns_parse_query(const unsigned char *msg, size_t len, uint16_t *id, std::string *name,
                     int *type) {
    if (len < 12)
        return false;
    *id = static_cast<uint16_t>((msg[0] << 8) | msg[1]);
    if (((msg[4] << 8) | msg[5]) < 1)
        return false;
    size_t p = 12;
    name->clear();
    while (p < len && msg[p] != 0) {
        size_t l = msg[p++];
        // The limit of 63 also turns away compression pointers, whose first byte is at least 192.
        if (l > 63 || p + l > len)
            return false;
        if (!name->empty())
            *name += '.';
        for (size_t i = 0; i < l; i++)
            *name += static_cast<char>(std::tolower(msg[p + i]));
        p += l;
    }
    // Five bytes must remain: the zero that ends the name, two of type and two of class. The class
    // is not examined.
    if (p + 5 > len)
        return false;
    p++;
    *type = (msg[p] << 8) | msg[p + 1];
    return true;
}
