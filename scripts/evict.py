#!/usr/bin/env python3
"""Drops files from the page cache, their pages written back first, so that the next read of each
comes from the disk: for timing reads of files not cached (bench/sequence_timer's --evict). Takes
files, and folders for the files directly in them; the rest of the cache stays."""

import os
import sys


def evict(name):
    fd = os.open(name, os.O_RDONLY)
    try:
        os.fdatasync(fd)
        os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
    finally:
        os.close(fd)


def main():
    for name in sys.argv[1:]:
        if os.path.isdir(name):
            for entry in sorted(os.scandir(name), key=lambda e: e.name):
                if entry.is_file():
                    evict(entry.path)
        else:
            evict(name)
    return 0


if __name__ == "__main__":
    sys.exit(main())
