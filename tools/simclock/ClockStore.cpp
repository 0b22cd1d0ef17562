/*
 * Holds the raw storage behind a simulated clock's SNMP objects and ties it to the agent library.
 * Register checks and converts each value into a Served and gives the library a watcher on that
 * memory, so later requests are answered from it without passing through this class. Apply writes
 * new values into the same memory, which is how a change shows at the next request. The clock's
 * own time has no stored value: ServeClockTime makes it from the offset, which the library reaches
 * by pointer.
 */
#include "ClockStore.h"

#include "platform/TextCodec.h"

#include <net-snmp/net-snmp-config.h>
#include <net-snmp/net-snmp-includes.h>
#include <net-snmp/agent/net-snmp-agent-includes.h>

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstring>
#include <sstream>

namespace {

// A simulated clock speaks GBK, as the clocks do.
const std::string ClockEncoding = "GBK";

// Appends the parts of a dotted number to out: "1.3.6" gives 1, 3 and 6. An empty part, as a
// leading dot makes, is refused, so callers remove that dot first.
bool ParseOid(const std::string &text, std::vector<oid> &out)
{
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, '.')) {
        if (part.empty() || part.find_first_not_of("0123456789") != std::string::npos)
            return false;
        out.push_back(std::stoul(part));
    }
    return !out.empty() && out.size() <= MAX_OID_LEN;
}

std::string HexBytes(const std::string &hex)
{
    std::string bytes;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        bytes.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    return bytes;
}

} // namespace

// Storage that the agent library reads and writes in place, through the watcher made for it.
struct ClockStore::Served
{
    // Store does not update the value in here, so after a change it is still the one given to
    // Register; only the type and identifier are relied on later.
    ClockObject Definition;
    long Number = 0;
    unsigned char Bytes[ClockTextCapacity] = {};
    // Counts bytes for both Bytes and Oid, never sub-identifiers.
    size_t Length = 0;
    oid Oid[MAX_OID_LEN] = {};
    // Null until Register makes it, and for good on the clock's own time.
    netsnmp_watcher_info *Watcher = nullptr;

    // value has passed CheckClockValue for this object's type.
    void Store(const std::string &value)
    {
        switch (Definition.Type) {
        case 'i':
        case 'c':
        case 'g':
        case 't':
            Number = std::stol(value);
            break;
        case 'a':
            inet_pton(AF_INET, value.c_str(), Bytes);
            break;
        case 's':
        case 'x': {
            const std::string bytes = Definition.Type == 's' ? Utf8ToClockText(value, ClockEncoding) : HexBytes(value);
            // The length must never exceed the array, since the library reads that many bytes from
            // it.
            Length = std::min(bytes.size(), sizeof Bytes);
            std::memcpy(Bytes, bytes.data(), Length);
            break;
        }
        case 'o': {
            std::vector<oid> parts;
            ParseOid(value[0] == '.' ? value.substr(1) : value, parts);
            std::copy(parts.begin(), parts.end(), Oid);
            // The library measures an identifier in bytes: seven parts are 7 * sizeof(oid).
            Length = parts.size() * sizeof(oid);
            // This watcher holds its own copy of the size, unlike the one for texts, so a new
            // identifier of another length must be reported to it. In the first Store there is no
            // watcher yet, and Register passes Length when it makes one.
            if (Watcher)
                Watcher->data_size = Length;
            break;
        }
        }
    }
};

namespace {

// Answers a GET of the clock's own time with this computer's local time plus the offset, read at the
// moment of the request.
int ServeClockTime(netsnmp_mib_handler *, netsnmp_handler_registration *registration, netsnmp_agent_request_info *info,
                   netsnmp_request_info *requests)
{
    if (info->mode != MODE_GET)
        return SNMP_ERR_NOERROR;
    // Points at the store's m_timeOffset, put there by Register, so a changed offset counts from
    // the next request on.
    const long long offset = *static_cast<const long long *>(registration->my_reg_void);
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    const std::string text = ClockTimeText(static_cast<std::time_t>(now + offset));
    // The library passes the requests as a linked list and copies the text into each one, so the
    // local string may go away afterwards.
    for (netsnmp_request_info *request = requests; request; request = request->next)
        snmp_set_var_typed_value(request->requestvb, ASN_OCTET_STR, text.data(), text.size());
    return SNMP_ERR_NOERROR;
}

} // namespace

// Defined here and not in the header because destroying the unique_ptrs needs the complete Served.
ClockStore::ClockStore() = default;
ClockStore::~ClockStore() = default;

// Stops at the first object that fails. Those before it stay registered and stay in m_objects, so
// the store must outlive the library's use of them even then.
bool ClockStore::Register(const std::vector<ClockObject> &objects, std::string &error)
{
    for (const ClockObject &object : objects) {
        std::vector<oid> name;
        // ParseOid refuses an empty list, so back() has an element to look at.
        if (!ParseOid(object.Oid, name) || name.back() != 0) {
            error = "object identifier must be numeric and end in .0: " + object.Oid;
            return false;
        }
        // Store converts without checking, and std::stol would throw on a bad number, so the value
        // is tested first.
        if (!CheckClockValue(object.Type, object.Value, error)) {
            error = object.Oid + ": " + error;
            return false;
        }
        // For "1.3.6.1.0" the name registered is 1.3.6.1.
        name.pop_back(); // the scalar helpers serve instance .0 below the registered name

        // Each Served has its own allocation, so its address stays the same while m_objects grows;
        // the library keeps pointers to its fields.
        Served &served = *m_objects.emplace_back(std::make_unique<Served>());
        served.Definition = object;
        // Must come before the watcher is made, which takes its starting size from Length.
        served.Store(object.Value);
        const int modes = object.Writable ? HANDLER_CAN_RWRITE : HANDLER_CAN_RONLY;
        if (object.Type == 'd') {
            netsnmp_handler_registration *registration = netsnmp_create_handler_registration(object.Oid.c_str(),
                                                                                             ServeClockTime,
                                                                                             name.data(), name.size(),
                                                                                             HANDLER_CAN_RONLY);
            registration->my_reg_void = &m_timeOffset;
            if (netsnmp_register_read_only_scalar(registration) != MIB_REGISTERED_OK) {
                error = "cannot register " + object.Oid;
                return false;
            }
            continue;
        }

        switch (object.Type) {
        case 'i':
        case 'c':
        case 'g':
        case 't': {
            const u_char type = object.Type == 'i' ? ASN_INTEGER
                : object.Type == 'c'               ? ASN_COUNTER
                : object.Type == 'g'               ? ASN_GAUGE
                                                   : ASN_TIMETICKS;
            served.Watcher = netsnmp_create_watcher_info(&served.Number, sizeof served.Number, type,
                                                         WATCHER_FIXED_SIZE);
            break;
        }
        case 'a':
            served.Watcher = netsnmp_create_watcher_info(served.Bytes, 4, ASN_IPADDRESS, WATCHER_FIXED_SIZE);
            break;
        case 's':
        case 'x':
            // Gets a pointer to Length as well, so Store and an SNMP SET can both change the size;
            // a SET may fill at most the whole of Bytes.
            served.Watcher = netsnmp_create_watcher_info6(served.Bytes, served.Length, ASN_OCTET_STR, WATCHER_MAX_SIZE,
                                                          sizeof served.Bytes, &served.Length);
            break;
        case 'o':
            served.Watcher = netsnmp_create_watcher_info(served.Oid, served.Length, ASN_OBJECT_ID, WATCHER_FIXED_SIZE);
            break;
        }
        netsnmp_handler_registration *registration = netsnmp_create_handler_registration(object.Oid.c_str(), nullptr,
                                                                                         name.data(), name.size(),
                                                                                         modes);
        if (netsnmp_register_watched_scalar2(registration, served.Watcher) != MIB_REGISTERED_OK) {
            error = "cannot register " + object.Oid;
            return false;
        }
    }
    return true;
}

// Compares spelling and not numbers, so "1.3.06" does not find "1.3.6". Both parsers drop a
// leading dot, which makes their texts comparable.
ClockStore::Served *ClockStore::Find(const std::string &oid) const
{
    for (const auto &served : m_objects)
        if (served->Definition.Oid == oid)
            return served.get();
    return nullptr;
}

// Whether the object is writable plays no part: that limits SNMP SETs, while a change made here
// may also set a read-only object.
bool ClockStore::Check(const ClockChange &change, std::string &error) const
{
    if (change.What != ClockChange::Kind::Set)
        return true;
    const Served *served = Find(change.Oid);
    if (!served) {
        error = "the clock has no object " + change.Oid;
        return false;
    }
    if (served->Definition.Type == 'd') {
        error = "the clock's own time follows this computer's: change its offset instead";
        return false;
    }
    if (!CheckClockValue(served->Definition.Type, change.Value, error)) {
        error = change.Oid + ": " + error;
        return false;
    }
    return true;
}

bool ClockStore::Apply(const ClockChange &change, std::string &error)
{
    if (!Check(change, error))
        return false;
    switch (change.What) {
    case ClockChange::Kind::Set:
        // Find cannot return null here, because Check has just found the same object.
        Find(change.Oid)->Store(change.Value);
        break;
    case ClockChange::Kind::Silent:
    case ClockChange::Kind::Answer:
        // Only records the state; whoever handles requests has to ask Silent().
        m_silent = change.What == ClockChange::Kind::Silent;
        break;
    case ClockChange::Kind::Offset:
        m_timeOffset = change.Seconds;
        break;
    }
    return true;
}
