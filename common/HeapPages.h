#pragma once

// Asks for the main heap in transparent huge pages, where the system grants them on request
// (Debian's default). A large import fills the heap with tens of megabytes of small strings and
// rows; in 2 MiB pages it takes one page fault where 4 KiB pages take 512, which on a virtual
// machine was a third of the import's time. The heap is grown once by a large reserve of address
// space, marked, and never trimmed below it; memory is committed only as it is touched. Call it
// early on the main thread; without huge pages it changes nothing.
void preferHugeHeapPages();
