#!/usr/bin/python3
"""What an importer watching an upload's server folder sees (inotify, every folder as it appears).

upload_watch.py ROOT SECONDS [--live]

For each final name (not starting with '.'): how it appeared (created in place or renamed into
place) and whether the file at its first sight was shorter than at the end (a partial frame).
With --live, how late each name appeared after its stamp (its yymmddHHMMSS, local time): p50,
p99 and the largest. Prints one summary line; stops after SECONDS.
"""
import ctypes
import os
import struct
import sys
import time

IN_CREATE, IN_MOVED_TO, IN_CLOSE_WRITE, IN_ISDIR = 0x100, 0x80, 0x8, 0x40000000
libc = ctypes.CDLL("libc.so.6", use_errno=True)
root, seconds = sys.argv[1], float(sys.argv[2])
live = "--live" in sys.argv[3:]
fd = libc.inotify_init1(os.O_NONBLOCK)
watches = {}


def watch(path):
    wd = libc.inotify_add_watch(fd, path.encode(), IN_CREATE | IN_MOVED_TO)
    if wd >= 0:
        watches[wd] = path
    for entry in os.scandir(path):  # what appeared before the watch
        if entry.is_dir():
            watch(entry.path)
        elif not entry.name.startswith("."):
            seen(entry.path, "found")


first = {}  # path -> (how, size at first sight, time)


def seen(path, how):
    if path in first:
        return
    try:
        size = os.stat(path).st_size
    except OSError:
        size = -1
    first[path] = (how, size, time.time())


watch(root)
end = time.time() + seconds
while time.time() < end:
    try:
        data = os.read(fd, 1 << 16)
    except BlockingIOError:
        time.sleep(0.0005)
        continue
    at = 0
    while at < len(data):
        wd, mask, _, length = struct.unpack_from("iIII", data, at)
        name = data[at + 16:at + 16 + length].rstrip(b"\0").decode()
        at += 16 + length
        path = os.path.join(watches.get(wd, root), name)
        if mask & IN_ISDIR:
            watch(path)
        elif not name.startswith("."):
            seen(path, "renamed" if mask & IN_MOVED_TO else "created")

partial = sum(1 for p, (how, size, _) in first.items() if size < os.stat(p).st_size)
hows = {}
for how, _, _ in first.values():
    hows[how] = hows.get(how, 0) + 1
line = "%d names, %d partial at first sight, %s" % (len(first), partial, hows)
if live:
    late = sorted(t - time.mktime(time.strptime(os.path.basename(p)[:12], "%y%m%d%H%M%S"))
                  for p, (_, _, t) in first.items())
    if late:
        pick = lambda q: late[min(len(late) - 1, int(q * len(late)))] * 1000
        line += "; after the stamp: p50 %.1f ms, p99 %.1f ms, max %.1f ms" % (
            pick(0.5), pick(0.99), late[-1] * 1000)
print(line)
