#pragma once

#include "watch/Alarm.h"

#include <optional>
#include <string_view>

// The fixed name of each kind of event, as the store keeps it: "raised", "cleared", "acknowledged".
const char *AlarmEventKindName(AlarmEvent::Kind kind);
std::optional<AlarmEvent::Kind> AlarmEventKindNamed(std::string_view name);
