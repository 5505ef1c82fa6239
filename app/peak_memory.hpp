#pragma once
// The peak memory of this process, as the soak watches it for growth.

namespace fk {

// The most memory this process has held so far, in KiB: the peak resident
// set, from getrusage. In a build under AddressSanitizer the resident set
// also holds the freed blocks that the sanitizer keeps in quarantine to catch
// late uses (up to 256 MiB), and grows with them however little the game
// holds; there it is the peak of the heap in use, counted at every
// allocation and free from the start of the process.
long processPeakMemoryKiB();

// Which of the two processPeakMemoryKiB reads, for a report.
const char* peakMemoryMeaning();

}  // namespace fk
