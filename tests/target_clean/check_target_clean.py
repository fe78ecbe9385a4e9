#!/usr/bin/env python3
"""Fails when firmware code includes a header that only a host has.

Firmware is everything the chip runs: lib/, targets/ and applications/.
It may use the freestanding C and C++ headers, the C library functions
the chip's C library also has, and the platform interfaces' headers; it
may not reach host threads, files, sockets, signals or the host's clock.
"""
import pathlib
import re
import sys

FIRMWARE_DIRS = ("lib", "targets", "applications")
SOURCE_SUFFIXES = {".c", ".cc", ".cpp", ".h", ".hpp", ".inc"}

HOST_ONLY_C = {
    "pthread.h", "unistd.h", "fcntl.h", "signal.h", "dlfcn.h", "semaphore.h",
    "poll.h", "termios.h", "pty.h", "netdb.h", "dirent.h", "spawn.h", "sched.h",
    "execinfo.h", "ucontext.h", "syslog.h", "pwd.h", "grp.h", "link.h",
    "threads.h", "mqueue.h", "aio.h", "ifaddrs.h", "glob.h", "ftw.h",
}
HOST_ONLY_PREFIXES = ("sys/", "netinet/", "arpa/", "linux/", "asm/", "net/")
ALLOWED_SYS = {"sys/types.h"}
HOST_ONLY_CXX = {
    "thread", "mutex", "shared_mutex", "condition_variable", "future",
    "semaphore", "latch", "barrier", "stop_token", "iostream", "istream",
    "ostream", "fstream", "sstream", "filesystem", "chrono", "random",
    "exception", "stdexcept", "system_error", "typeinfo", "any", "regex",
    "locale", "csignal", "ctime",
}

INCLUDE = re.compile(r'^\s*#\s*include\s*[<"]([^>"]+)[>"]')


def violations(root: pathlib.Path):
    for top in FIRMWARE_DIRS:
        base = root / top
        if not base.is_dir():
            continue
        for path in sorted(base.rglob("*")):
            if path.suffix not in SOURCE_SUFFIXES or not path.is_file():
                continue
            for number, line in enumerate(path.read_text(errors="replace").splitlines(), 1):
                match = INCLUDE.match(line)
                if not match:
                    continue
                header = match.group(1)
                bad = (header in HOST_ONLY_C or header in HOST_ONLY_CXX
                       or (header.startswith(HOST_ONLY_PREFIXES) and header not in ALLOWED_SYS))
                if bad:
                    yield f"{path.relative_to(root)}:{number}: host-only header <{header}>"


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else ".").resolve()
    found = list(violations(root))
    for line in found:
        print(line)
    if found:
        print(f"{len(found)} host-only include(s) in firmware code")
        return 1
    print("firmware code is target-clean")
    return 0


if __name__ == "__main__":
    sys.exit(main())
