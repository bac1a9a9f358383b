#pragma once

// The blocks of memory the module keeps between calls: buffers of a frame's image data, its
// largest allocation by far, lent to the decoder (hdr/image/data_block.h). Windows' heap takes
// blocks of that size straight from the system and returns them on release, so without them
// every frame faults the pages of its data in anew.
//
// Two blocks at most: the one frames take, and a second that the next image of a sequence is read
// ahead into (plugin/read_ahead.h) while a frame decodes in the first. Each lender takes its own
// block where it is free, else the other where that is, else lends nothing (the caller then
// allocates its own): the frame that takes the bytes read ahead decodes in their block, the next
// read goes to the other, and the two change roles frame by frame. A block serves one call at a
// time, so a second thread never shares it. The blocks are kept only while a handle of the module
// is open, and released with the last one. A block is reused only where it is at least the size
// asked and at most a sixteenth larger; otherwise it is replaced by one of exactly the size asked,
// so it is never larger than one frame's working memory. Its bytes are only ever read after the
// call wrote them.
//
// The threads among which a large frame's rows are split (hdr/decode/team.h) are kept alike:
// started by the first frame that needs them while a handle is open, waiting between frames,
// ended and joined with the last close (or, where a call holds them then, when it returns),
// never while the module loads or unloads. They serve one call at a time: a call that finds them
// in use starts threads of its own.

#include <cstddef>

#include "hdr/decode/team.h"
#include "hdr/image/data_block.h"

// The module's blocks for frames and surveys, to hand to the decoder: the first where it is free,
// else the second; it lends nothing while no handle is open.
DataBlockSource& ModuleKeptBlock();

// The module's blocks for reads ahead: the second where it is free, else the first; it lends
// nothing while no handle is open.
DataBlockSource& ModuleAheadBlock();

// The module's kept threads, to hand to the decoder; it lends none while no handle is open.
ThreadSource& ModuleKeptThreads();

// The module's open handles: the blocks and the threads are kept while there is one.
void KeptBlockHandleOpened();
void KeptBlockHandleClosed();

// Whether one of the module's handles is open.
bool HandleOpen();

// Between calls, the bytes of the blocks kept, those a call or a read ahead holds left out; 0 for
// none.
size_t KeptBlockBytes();

// Between calls, how many threads are kept; 0 for none.
int KeptThreadCount();
