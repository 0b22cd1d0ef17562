/*
 * Takes apart and builds SNMPv1 messages, which are nested BER items: a sequence of version,
 * community and one PDU. The two readers share ReadEnvelope for the outer layer and then check the
 * PDU's tag themselves; the two builders share Envelope. Building runs from the innermost item
 * outwards, since each item is appended with its finished content. A request that was read holds
 * views only, so the datagram's buffer must stay unchanged until SnmpGetResponse has used them.
 */
#include "SnmpGetMessage.h"

#include "Ber.h"

namespace {

constexpr long long NoSuchName = 2;

// The message's version and community, and its PDU.
bool ReadEnvelope(std::string_view datagram, std::string_view &community, BerItem &pdu)
{
    BerReader outer(datagram);
    BerItem message, version, communityItem;
    long long versionNumber = -1;
    // The sequence must fill the datagram exactly; bytes after it make the message malformed.
    if (!outer.Next(BerSequence, message) || !outer.AtEnd())
        return false;
    BerReader fields(message.Content);
    // Version 1 is written as 0 on the wire. The PDU is taken with whatever tag it has, for the
    // caller to judge.
    if (!fields.Next(BerInteger, version) || !BerSignedValue(version.Content, versionNumber) || versionNumber != 0
        || !fields.Next(BerOctetString, communityItem) || !fields.Next(pdu) || !fields.AtEnd())
        return false;
    community = communityItem.Content;
    return true;
}

std::string Envelope(std::string_view community, uint8_t pduTag, std::string_view pduContent)
{
    std::string fields;
    AppendBerItem(fields, BerInteger, BerSignedContent(0));
    AppendBerItem(fields, BerOctetString, community);
    AppendBerItem(fields, pduTag, pduContent);
    std::string message;
    AppendBerItem(message, BerSequence, fields);
    return message;
}

} // namespace

bool ReadSnmpGet(std::string_view datagram, SnmpGetRequest &request)
{
    BerItem pdu, requestId, errorStatus, errorIndex, bindings;
    if (!ReadEnvelope(datagram, request.Community, pdu) || pdu.Tag != BerGetRequest)
        return false;
    // Error status and index must be present as integers, but their values are not looked at in a
    // request.
    BerReader fields(pdu.Content);
    if (!fields.Next(BerInteger, requestId) || !fields.Next(BerInteger, errorStatus)
        || !fields.Next(BerInteger, errorIndex) || !fields.Next(BerSequence, bindings) || !fields.AtEnd())
        return false;
    // Keeps tag, length and content together, so the answer repeats the id byte for byte without
    // decoding it.
    request.RequestId = requestId.Whole;
    // Lets a caller reuse one request for many datagrams. After a false return the list may be
    // partly filled.
    request.Oids.clear();
    BerReader list(bindings.Content);
    while (!list.AtEnd()) {
        BerItem binding, name, value;
        if (!list.Next(BerSequence, binding))
            return false;
        BerReader pair(binding.Content);
        if (!pair.Next(BerObjectId, name) || !pair.Next(value) || !pair.AtEnd())
            return false;
        request.Oids.push_back(name.Content);
    }
    return true;
}

std::string SnmpGetResponse(const SnmpGetRequest &request, const std::vector<std::string_view> &values)
{
    // Stops at the first empty value: with the second and third of three empty, failed is 2. Zero
    // means that each value given is there.
    size_t failed = 0; // 1-based, as the error index counts
    for (size_t i = 0; i < values.size() && failed == 0; ++i)
        failed = values[i].empty() ? i + 1 : 0;
    std::string bindings;
    for (size_t i = 0; i < request.Oids.size(); ++i) {
        std::string binding;
        AppendBerItem(binding, BerObjectId, request.Oids[i]);
        // One failure turns each binding into a NULL, including those whose values were found.
        if (failed != 0 || i >= values.size())
            AppendBerItem(binding, BerNull, {});
        else
            binding.append(values[i]);
        AppendBerItem(bindings, BerSequence, binding);
    }
    // Starts the PDU with the id item as received; status, index and bindings must follow in the
    // order in which ReadSnmpGet takes them.
    std::string pdu(request.RequestId);
    AppendBerItem(pdu, BerInteger, BerSignedContent(failed != 0 ? NoSuchName : 0));
    AppendBerItem(pdu, BerInteger, BerSignedContent(static_cast<long long>(failed)));
    AppendBerItem(pdu, BerSequence, bindings);
    return Envelope(request.Community, BerGetResponse, pdu);
}

std::string SnmpGetMessage(std::string_view community, int requestId, std::string_view oidContent)
{
    std::string binding;
    AppendBerItem(binding, BerObjectId, oidContent);
    AppendBerItem(binding, BerNull, {});
    std::string bindings;
    AppendBerItem(bindings, BerSequence, binding);
    std::string pdu;
    AppendBerItem(pdu, BerInteger, BerSignedContent(requestId));
    AppendBerItem(pdu, BerInteger, BerSignedContent(0));
    AppendBerItem(pdu, BerInteger, BerSignedContent(0));
    AppendBerItem(pdu, BerSequence, bindings);
    return Envelope(community, BerGetRequest, pdu);
}

bool ReadSnmpResponse(std::string_view datagram, int &requestId, int &errorStatus)
{
    std::string_view community;
    BerItem pdu, id, status;
    long long idValue = 0, statusValue = 0;
    if (!ReadEnvelope(datagram, community, pdu) || pdu.Tag != BerGetResponse)
        return false;
    // Reads no further than the error status, so the error index and bindings are not checked. The
    // outputs are written only on success.
    BerReader fields(pdu.Content);
    if (!fields.Next(BerInteger, id) || !BerSignedValue(id.Content, idValue) || !fields.Next(BerInteger, status)
        || !BerSignedValue(status.Content, statusValue))
        return false;
    requestId = static_cast<int>(idValue);
    errorStatus = static_cast<int>(statusValue);
    return true;
}
