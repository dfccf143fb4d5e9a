#!/usr/bin/env python3
"""Trees made with --names, read back by a walker of their own: os.walk over the tree and
strptime of each frame's path under it, against the stamps the schedule has, worked out here.

    names_walker.py BINARY            every row at disk speed, in each format
    names_walker.py BINARY --live     three rows live, a few seconds each, near now
"""
import csv
import datetime as dt
import os
import re
import signal
import subprocess
import sys
import tempfile
import time
import zoneinfo

MAGIC = {"bmp": b"BM", "jpeg": b"\xff\xd8\xff", "png": b"\x89PNG"}
EXT = {"bmp": ".bmp", "jpeg": ".jpg", "png": ".png"}

# name, pattern, zone, extra options, date, days, start, end, interval
ROWS = [
    ("flat (image2)", "%Y%m%d-%H%M%S", "Asia/Tokyo", [], "2024-03-15", 1, 9, 10, 15),
    ("motion style", "%Y%m%d/%H%M%S-00", "Asia/Tokyo", [], "2024-03-15", 2, 23, 24, 10),
    ("event tree", "%Y/%m/%d/%H/%M/%S", "Asia/Tokyo", [], "2024-02-28", 2, 23, 24, 15),
    ("six levels", "cam/%Y/%m/%d/%H/%M/%S", "Asia/Tokyo", [], "2024-12-31", 2, 23, 24, 15),
    ("UTC, ending in Z", "%Y%m%dT%H%M%SZ", "Asia/Tokyo", ["--utc"], "2024-03-15", 1, 0, 1, 15),
    ("IP camera", "%Y-%m-%d/%H/%M-%S", "Europe/Berlin", [], "2024-03-15", 1, 8, 10, 15),
    ("two-digit year", "%y%m%d_%H%M%S", "America/New_York", [], "2024-03-15", 1, 5, 6, 15),
    ("day of year", "%Y/%j/%H%M%S", "UTC", [], "2024-12-31", 2, 0, 1, 15),
    ("epoch seconds", "%s", "UTC", [], "2024-03-15", 1, 0, 1, 15),
    ("a counter", "seq/%6N", "Asia/Tokyo", [], "2024-03-15", 1, 0, 1, 15),
    ("offset, a fall-back day", "%Y%m%d%H%M%S%z", "Europe/Berlin", ["--names-charset=any"],
     "2024-10-27", 1, 1, 4, 15),
    ("six levels with gaps", "cam/%Y/%m/%d/%H/%M/%S", "Asia/Tokyo",
     ["--off", "23:10-23:20", "--drop", "10", "--seed", "3"], "2024-12-31", 2, 23, 24, 15),
]
LIVE_ROWS = ["six levels", "UTC, ending in Z", "IP camera"]


def schedule(date, days, start, end, interval):
    """The clock readings of the schedule, each once."""
    first = dt.date.fromisoformat(date)
    for day in range(days):
        d = first + dt.timedelta(days=day)
        for hour in range(start, end):
            for minute in range(60):
                for second in range(0, 60, interval):
                    yield dt.datetime(d.year, d.month, d.day, hour, minute, second)


def reading_of(relative, pattern, extension, zone):
    """The stamp a frame's path names, by strptime."""
    if pattern == "%s":
        return dt.datetime.fromtimestamp(int(relative[: -len(extension)]), zone).replace(
            tzinfo=None)
    stamp = dt.datetime.strptime(relative, pattern + extension)
    if stamp.tzinfo is not None:
        # The offset is the zone's at the first pass of the reading.
        assert stamp.utcoffset() == stamp.replace(tzinfo=zone).utcoffset(), relative
        stamp = stamp.replace(tzinfo=None)
    return stamp


def frames_under(root):
    found = []
    for folder, subfolders, files in os.walk(root):
        for name in files:
            found.append(os.path.relpath(os.path.join(folder, name), root))
        if not files and not subfolders:
            raise AssertionError(f"an empty folder: {folder}")
    return found


def check_tree(row, fmt, root, expected, manifest):
    name, pattern, zone_name, extra, *_ = row
    zone = dt.timezone.utc if "--utc" in extra else zoneinfo.ZoneInfo(zone_name)
    frames = frames_under(root)
    leftovers = [f for f in frames if os.path.basename(f).startswith(".")]
    assert not leftovers, f"temporary names left: {leftovers[:3]}"
    for f in frames[:1] + frames[-1:]:
        with open(os.path.join(root, f), "rb") as data:
            assert data.read(4).startswith(MAGIC[fmt]), f"{f} is no {fmt}"
    if "%" in pattern and "N" in pattern.split("%")[-1]:
        # A counter: the manifest says which stamp each number is.
        rows = {r["path"]: r["stamp"] for r in manifest if r["status"] == "written"}
        assert sorted(frames) == sorted(rows), "the tree is not the manifest's"
        numbers = sorted(int(re.findall(r"\d+", f)[-1]) for f in frames)
        assert numbers == list(range(1, len(expected) + 1)), "the counter skips or repeats"
        seen = [dt.datetime.fromisoformat(rows[f][:19]) for f in sorted(frames)]
        assert seen == expected, "the counter does not follow the schedule"
        return len(frames)
    seen = sorted(reading_of(f, pattern, EXT[fmt], zone) for f in frames)
    assert len(seen) == len(set(seen)), "two frames of one stamp"
    assert seen == expected, (f"{name}/{fmt}: {len(seen)} frames, {len(expected)} stamps; "
                              f"first extra {sorted(set(seen) - set(expected))[:2]}, "
                              f"first missing {sorted(set(expected) - set(seen))[:2]}")
    return len(frames)


def read_manifest(path):
    with open(path, newline="") as f:
        return list(csv.DictReader(f))


def disk_speed(binary):
    failures = 0
    for row in ROWS:
        name, pattern, zone, extra, date, days, start, end, interval = row
        stamps = sorted(schedule(date, days, start, end, interval))
        for fmt, jobs in (("bmp", 1), ("bmp", 4), ("jpeg", 4), ("png", 2)):
            with tempfile.TemporaryDirectory() as tmp:
                root, manifest = os.path.join(tmp, "out"), os.path.join(tmp, "m.csv")
                args = [binary, f"--names={pattern}", "--date", date, "--days", str(days),
                        "--start", str(start), "--end", str(end), "--interval", str(interval),
                        "--format", fmt, "--jobs", str(jobs), "--output", root,
                        "--manifest", manifest, "-y"] + extra
                run = subprocess.run(args, env=dict(os.environ, TZ=zone),
                                     capture_output=True, text=True)
                try:
                    assert run.returncode == 0, run.stderr
                    rows = read_manifest(manifest)
                    # Every stamp has its row; the gaps' frames are not written.
                    assert [dt.datetime.fromisoformat(r["stamp"][:19]) for r in rows] == stamps
                    expected = [dt.datetime.fromisoformat(r["stamp"][:19]) for r in rows
                                if r["status"] == "written"]
                    assert len(expected) < len(stamps) or "--off" not in extra
                    count = check_tree(row, fmt, root, expected, rows)
                    print(f"ok   {name:26} {fmt:4} jobs={jobs} {count} frames")
                except AssertionError as e:
                    failures += 1
                    print(f"FAIL {name:26} {fmt:4} jobs={jobs}: {e}")
    return failures


def live(binary):
    failures = 0
    for row in (r for r in ROWS if r[0] in LIVE_ROWS):
        name, pattern, zone, extra = row[:4]
        # To the end of this hour only: the disk is held to the margin for the run's frames.
        clock = dt.datetime.now(dt.timezone.utc if "--utc" in extra else zoneinfo.ZoneInfo(zone))
        end = str(min(clock.hour + 1, 24)) if clock.minute < 59 else str(min(clock.hour + 2, 24))
        with tempfile.TemporaryDirectory() as tmp:
            root, manifest = os.path.join(tmp, "out"), os.path.join(tmp, "m.csv")
            args = [binary, "--live", f"--names={pattern}", "--interval", "1", "--end", end,
                    "--output", root, "--manifest", manifest, "-y"] + extra
            camera = subprocess.Popen(args, env=dict(os.environ, TZ=zone), text=True,
                                      stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
            deadline = time.monotonic() + 30
            while time.monotonic() < deadline:
                if os.path.exists(manifest) and sum(
                        r["status"] == "written" for r in read_manifest(manifest)) >= 5:
                    break
                time.sleep(0.2)
            camera.send_signal(signal.SIGTERM)
            _, errors = camera.communicate()
            if not os.path.exists(manifest):
                failures += 1
                print(f"FAIL {name:26} live: {errors.strip()}")
                continue
            rows = [r for r in read_manifest(manifest) if r["status"] == "written"]
            try:
                assert rows, "no frame written"
                first = dt.datetime.fromisoformat(rows[0]["stamp"][:19])
                last = dt.datetime.fromisoformat(rows[-1]["stamp"][:19])
                expected = [first + dt.timedelta(seconds=i)
                            for i in range(int((last - first).total_seconds()) + 1)]
                count = check_tree(row, "bmp", root, expected, rows)
                print(f"ok   {name:26} live {count} frames, {first.time()} to {last.time()}")
            except AssertionError as e:
                failures += 1
                print(f"FAIL {name:26} live: {e}")
    return failures


if __name__ == "__main__":
    binary = sys.argv[1]
    failed = live(binary) if "--live" in sys.argv[2:] else disk_speed(binary)
    sys.exit(1 if failed else 0)
