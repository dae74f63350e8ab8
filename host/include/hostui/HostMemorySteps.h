#pragma once

// Opening or drawing a position of 100,000 marks makes the host ask for some hundreds of megabytes.
// Fresh memory reaches a program a page of 4 KB at a time, and on a virtual machine each first touch
// of a page can cost tens of microseconds: two thirds of opening such a drawing went there. The
// host asks the C library to grow its heap in steps of 64 MB backed by huge pages of 2 MB, where the
// system gives them on request (transparent huge pages in "madvise" mode, Debian's default).
// Setting the pad fixes the library's threshold above which a block gets pages of its own at
// 128 KB (it would otherwise rise as such blocks are freed): each list of 100,000 marks or grid
// nodes would be mapped afresh, its pages touched first and given back when freed, and the next
// one mapped afresh again; the heap's free top, too, would go back beyond the pad, to be touched
// afresh as the heap grows again. The threshold is therefore set at its largest, 32 MB, and the
// heap gives back its free top only beyond 256 MB, so that blocks freed are taken again instead
// of fresh pages (the deformation map of 100,000 marks spends a quarter of a second less in the
// system, a tenth of its processor time; the peak memory is the same).
//
// The C library reads these settings only when a program starts, so the program starts itself once
// more with them (same process, same arguments and open files) before doing anything else. Programs
// it starts in turn (the database tools, the office suite) get the environment as it was.
// Nothing happens where GLIBC_TUNABLES already sets the heap's huge pages (the user's choice) or
// when CADHOST_PLAIN_MEMORY is set.
void useLargeMemorySteps(char** argv);
