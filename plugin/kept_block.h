#pragma once

// The one block of memory the module keeps between calls: the buffer of a frame's image data,
// its largest allocation by far, lent to the decoder (hdr/image/data_block.h). Windows' heap
// takes blocks of that size straight from the system and returns them on release, so without it
// every frame faults the pages of its data in anew.
//
// The block is kept only while a handle of the module is open, and released with the last one.
// It serves one call at a time: a call that finds it in use allocates its own, so a second thread
// never shares it. It is reused only where it is at least the size asked and at most a sixteenth
// larger; otherwise it is replaced by one of exactly the size asked, so it is never larger than
// one frame's working memory. Its bytes are only ever read after the call wrote them.
//
// The threads among which a large frame's rows are split (hdr/decode/team.h) are kept alike:
// started by the first frame that needs them while a handle is open, waiting between frames,
// ended and joined with the last close (or, where a call holds them then, when it returns),
// never while the module loads or unloads. They serve one call at a time: a call that finds them
// in use starts threads of its own.

#include <cstddef>

#include "hdr/decode/team.h"
#include "hdr/image/data_block.h"

// The module's kept block, to hand to the decoder; it lends nothing while no handle is open.
DataBlockSource& ModuleKeptBlock();

// The module's kept threads, to hand to the decoder; it lends none while no handle is open.
ThreadSource& ModuleKeptThreads();

// The module's open handles: the block and the threads are kept while there is one.
void KeptBlockHandleOpened();
void KeptBlockHandleClosed();

// Between calls, the bytes of the block kept; 0 for none.
size_t KeptBlockBytes();

// Between calls, how many threads are kept; 0 for none.
int KeptThreadCount();
