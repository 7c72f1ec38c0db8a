#pragma once

namespace qv::test {

// Drops one capability (such as CAP_NET_RAW) from the calling thread's
// effective set; other threads keep theirs. For running a probe as an
// unprivileged caller would, on a thread that ends afterwards.
bool dropCapabilityOfThisThread(int capability);

}  // namespace qv::test
