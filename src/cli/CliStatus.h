#pragma once

// What clockadmin-cli returns, for scripts and for the service manager.
namespace CliStatus {

inline constexpr int Success = 0;
inline constexpr int Failure = 1;
inline constexpr int Usage = 2;
// A reading ended, but some clock gave "未知".
inline constexpr int UnknownClocks = 3;

} // namespace CliStatus
