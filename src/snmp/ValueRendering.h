#pragma once

#include "snmp/ReadAccess.h"
#include "snmp/SnmpGetValue.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>

#include <string>

// The settings of every read session: the library's defaults, then the peer, SNMP version 1, the read
// community, and the per-try time-out and retries of access. The session points into peer and
// access.Community, which must live until the session has been opened (opening copies them).
void PrepareReadSession(netsnmp_session &session, std::string &peer, ReadAccess &access);

// Renders the first variable of an answer as the grid shows it: an OCTET STRING byte for byte (at most
// 63 bytes, never ending in the first byte of a two-byte GBK character), an INTEGER in signed decimal,
// an IpAddress in dotted decimal. Any other type gives false. value is zero-filled first; on false it
// holds nothing. Every read of a clock, one at a time or many at once, renders through this.
bool RenderValue(const netsnmp_variable_list &variable, char (&value)[SnmpValueBufferSize]);

// True when an answer's status and error status say success and it carries a variable; the variable
// is then rendered into value.
bool RenderAnswer(int status, const netsnmp_pdu *response, char (&value)[SnmpValueBufferSize]);
