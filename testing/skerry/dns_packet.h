// Hand-built DNS messages: answers for resolver tests and the test responder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct DnsRecord {
    std::string owner;
    int type;         // ns_t_a, ns_t_cname, ns_t_mx, ...
    std::string data; // a name (CNAME, MX) or a dotted IPv4 address (A)
    int pref = 0;     // MX preference
};

struct DnsAnswer {
    int rcode = 0;
    std::vector<DnsRecord> answers;
};

// A response to the question (qname, qtype) with the given records.
std::vector<unsigned char> dns_build_answer(uint16_t id, const std::string &qname, int qtype,
                                            const DnsAnswer &answer);
// The id, name and type of a query's first question; false when malformed.
bool dns_parse_query(const unsigned char *msg, size_t len, uint16_t *id, std::string *name,
                     int *type);
