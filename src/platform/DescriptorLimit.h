#pragma once

// The process's limit on open file descriptors. Every clock that a reading has in flight holds a socket,
// so the limit bounds how many clocks can be read at once.
namespace DescriptorLimit {

// Raises the soft limit to the hard one; called once at start-up.
void Raise();

// Descriptors that can still be opened under the soft limit; 0 when that cannot be told.
int Spare();

} // namespace DescriptorLimit
