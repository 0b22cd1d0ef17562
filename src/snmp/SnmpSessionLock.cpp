/*
 * Hands out one process-wide mutex, locked until the returned object goes.
 */
#include "snmp/SnmpSessionLock.h"

std::unique_lock<std::mutex> LockSnmpSessionOpening()
{
    static std::mutex opening;
    return std::unique_lock(opening);
}
