// A recording stand-in for the platform layer's file system calls: each call
// is made for real and written down ("fsync .123456.txt.tmp"; temporary
// names are shown without their unique suffix), and one call can be made to
// fail.
#pragma once

#include <string>
#include <vector>

namespace recording {

// The calls since the last clear, in order.
std::vector<std::string>& calls();
void clear();

// Makes the `nth` (from 1) call whose record starts with `prefix` (for
// example "rename") fail with EIO instead of running; 0 fails none.
void failCall(const std::string& prefix, int nth);

// Makes the process stop (SIGSTOP) just before the `nth` (from 1) call whose
// record starts with `prefix`, as a machine that dies there would be seen
// by the others once it is killed; 0 stops at none.
void stopBefore(const std::string& prefix, int nth);

}  // namespace recording
