#pragma once

struct ReadAccess;

inline constexpr int SnmpValueBufferSize = 64;

// Reads one object from one clock with one SNMPv1 GET and renders it as text into value, a buffer
// of SnmpValueBufferSize bytes that the caller has zeroed. OCTET STRING values arrive byte for byte
// in the clock's encoding; INTEGER in signed decimal; IpAddress in dotted decimal. Any other type,
// an error answer or no answer gives false and leaves the buffer as it was.
// Asks as access says; blocks for at most its time-out and retries, so never on the user-interface thread.
bool SnmpGetValue(const char *peer, const char *objectId, char *value, const ReadAccess &access);
