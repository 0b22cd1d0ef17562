#pragma once

#include <mutex>

// Held while Net-SNMP opens a session, and while it initialises itself, anywhere in this program: one
// thread at a time is inside the library's session opening.
//
// Why: opening a session (snmp_sess_open, snmp_open) runs the library's session-init callbacks
// (snmp_call_callbacks) under a "lock" that is a plain int per kind of callback (snmplib/callback.c,
// Net-SNMP 5.9.3): incremented and decremented without an atomic operation, and waited for by polling
// it with 1 ms sleeps, up to 100 ms. Threads that open sessions at once wait for each other that way, and
// can lose an update of the counter, after which opens sleep their 100 ms, log "lock in _callback_lock
// sleeps more than 100 milliseconds in snmp_call_callbacks" and fail an assertion. With a reading of
// hundreds of clocks in flight, each opening a session of its own, that happens.
//
// Closing a single session (snmp_sess_close) touches no such counter: it only walks the callback lists
// (netsnmp_callback_clear_client_arg, which a read session never matches) and closes its own socket, so
// it runs without this lock. The global session list of snmp_open and snmp_close has no lock of its own
// either: SnmpGetValue holds this one for both.
std::unique_lock<std::mutex> LockSnmpSessionOpening();
