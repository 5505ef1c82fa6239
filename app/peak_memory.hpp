#pragma once
// The peak memory of this process, as the soak watches it for growth: the
// most heap the game has held at once, not the resident set. The resident
// set also grows with pages of code run for the first time and, under
// AddressSanitizer, with the freed blocks the sanitizer keeps in quarantine
// to catch late uses (up to 256 MiB), however little the game holds.

namespace fk {

// Takes a reading of the heap in use now; the peak keeps the highest. Under
// AddressSanitizer every allocation and free is counted and this does
// nothing; elsewhere the soak calls it after every frame.
void sampleMemory();

// The peak of the heap in use so far, in KiB, or -1 when it cannot be read.
long processPeakMemoryKiB();

}  // namespace fk
