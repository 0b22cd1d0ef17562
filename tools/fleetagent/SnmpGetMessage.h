#pragma once

#include <string>
#include <string_view>
#include <vector>

// SNMPv1 GET requests and their responses as bytes: what the fleet agent reads and answers, and what
// the flood benchmark sends and reads back. Views point into the datagram they were read from.

struct SnmpGetRequest
{
    std::string_view Community;
    std::string_view RequestId;         // the whole INTEGER item, answered as it came
    std::vector<std::string_view> Oids; // each object identifier's content, in the request's order
};

// Reads a version-1 GetRequest; false for anything else (another version or PDU, a malformed message).
bool ReadSnmpGet(std::string_view datagram, SnmpGetRequest &request);

// The response to request: values[i] the whole item that answers Oids[i]. An empty one makes the answer
// noSuchName at that object, with every object as it was asked, as a version-1 agent answers.
std::string SnmpGetResponse(const SnmpGetRequest &request, const std::vector<std::string_view> &values);

// A GetRequest of one object (its identifier's content) with this request id.
std::string SnmpGetMessage(std::string_view community, int requestId, std::string_view oidContent);

// A response's request id and error status; false when the datagram is no version-1 GetResponse.
bool ReadSnmpResponse(std::string_view datagram, int &requestId, int &errorStatus);
