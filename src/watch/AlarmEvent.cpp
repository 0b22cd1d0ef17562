#include "watch/AlarmEvent.h"

#include <array>
#include <utility>

namespace
{
// The names are kept in the store and written into the site log: never change one.
constexpr std::array<std::pair<AlarmEvent::Kind, const char *>, 3> KindNames = {{
    {AlarmEvent::Kind::Raised, "raised"},
    {AlarmEvent::Kind::Cleared, "cleared"},
    {AlarmEvent::Kind::Acknowledged, "acknowledged"},
}};
} // namespace

const char *AlarmEventKindName(AlarmEvent::Kind kind)
{
    for (const auto &[k, name] : KindNames)
        if (k == kind)
            return name;
    return "";
}

std::optional<AlarmEvent::Kind> AlarmEventKindNamed(std::string_view name)
{
    for (const auto &[k, n] : KindNames)
        if (name == n)
            return k;
    return std::nullopt;
}
