#pragma once

// Opening or drawing a position of 100,000 marks makes the host ask for some hundreds of megabytes.
// Fresh memory reaches a program a page of 4 KB at a time, and on a virtual machine each first touch
// of a page can cost tens of microseconds: two thirds of opening such a drawing went there. The
// host asks the C library to grow its heap in steps of 64 MB backed by huge pages of 2 MB, where the
// system gives them on request (transparent huge pages in "madvise" mode, Debian's default).
//
// The C library reads these settings only when a program starts, so the program starts itself once
// more with them (same process, same arguments and open files) before doing anything else. Programs
// it starts in turn (the database tools, the office suite) get the environment as it was.
// Nothing happens where GLIBC_TUNABLES already sets the heap's huge pages (the user's choice) or
// when CADHOST_PLAIN_MEMORY is set.
void useLargeMemorySteps(char** argv);
