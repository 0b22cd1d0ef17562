#pragma once

inline constexpr int SnmpValueBufferSize = 64;

// Reads one object from one clock with one SNMPv1 GET and renders it as text into value, a buffer
// of SnmpValueBufferSize bytes that the caller has zeroed. OCTET STRING values arrive byte for byte
// in the clock's encoding; INTEGER in signed decimal; IpAddress in dotted decimal. Any other type,
// an error answer or no answer gives false and leaves the buffer as it was.
// Blocks for at most the library's timeout and retries; call it from the polling worker only.
bool SnmpGetValue(const char *peer, const char *objectId, char *value);
