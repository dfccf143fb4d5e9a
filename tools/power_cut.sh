#!/usr/bin/env bash
# What a power cut leaves of a rerun and of a live run, on real file systems: each in an image on
# a loop device, a tree written and synced, the same frames written again with other bytes (a
# rerun at another depth), and a point-in-time copy of the image taken a few seconds later, as a
# cut leaves the disk. The copy is mounted (its journal replayed, as at the next boot) and every
# frame must be the old one whole or the new one whole. Then a live run into a fresh folder,
# copied likewise: every name there must have its whole frame behind it.
#   sudo bash tools/power_cut.sh [ext4 xfs btrfs]      (root: loop devices and mounts)
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "power_cut.sh: needs root (loop devices, mounts)" >&2; exit 1; }
bash tools/setup.sh power-cut
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
program=$PWD/build/default/app/dayframes

systems=("$@")
[ ${#systems[@]} -gt 0 ] || systems=(ext4 xfs btrfs)
work=$(mktemp -d)
mounted=()
cleanup() {
  for m in "${mounted[@]}"; do umount "$m" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

run() { "$program" --date 2024-03-15 --start 10 --end 11 --interval 15 --size 320x240 "$@" -y \
  >/dev/null 2>>"$work/errors"; }

# Reference trees of both depths, on the host's own disk.
run --depth 24 --output "$work/old"
run --depth 32 --output "$work/new"

mount_image() {  # image mountpoint
  mkdir -p "$2"
  mount -o loop "$1" "$2"
  mounted+=("$2")
}
unmount() { umount "$1"; mounted=("${mounted[@]/$1}"); }

# Counts the frames of tree $1 that are neither $2's nor $3's frame of the same name, whole.
check_tree() {
  python3 - "$@" <<'PY'
import os, sys
tree, old, new = sys.argv[1:4]
counts = {"old": 0, "new": 0, "empty": 0, "partial": 0, "missing": 0}
for hour in sorted(os.listdir(old)):
    for date_hour, _, names in os.walk(os.path.join(old, hour)):
        for name in names:
            rel = os.path.relpath(os.path.join(date_hour, name), old)
            path = os.path.join(tree, rel)
            if not os.path.exists(path):
                counts["missing"] += 1
                continue
            data = open(path, "rb").read()
            if data == open(os.path.join(old, rel), "rb").read():
                counts["old"] += 1
            elif data == open(os.path.join(new, rel), "rb").read():
                counts["new"] += 1
            elif len(data) == 0:
                counts["empty"] += 1
            else:
                counts["partial"] += 1
hidden = sum(n.startswith(".") for _, _, ns in os.walk(tree) for n in ns)
print(" ".join(f"{k} {v}" for k, v in counts.items()), f"hidden {hidden}")
sys.exit(1 if counts["empty"] or counts["partial"] or counts["missing"] else 0)
PY
}

# Every frame name in tree $1 has a whole frame behind it: the right size and the ground of a
# frame ($2, any frame of the same format) in its bottom rows.
check_live() {
  python3 - "$@" <<'PY'
import os, sys
tree, sample = sys.argv[1:3]
ref = open(sample, "rb").read()
good = bad = 0
for folder, _, names in os.walk(tree):
    for name in names:
        if name.startswith("."):
            continue
        data = open(os.path.join(folder, name), "rb").read()
        if len(data) == len(ref) and data[:20000] == ref[:20000]:
            good += 1
        else:
            bad += 1
print(f"whole {good} empty-or-partial {bad}")
sys.exit(1 if bad or good < 3 else 0)
PY
}

failed=0
for fs in "${systems[@]}"; do
  for delay in 2 8 20; do
    image=$work/$fs.img
    rm -f "$image"
    truncate -s 4G "$image"
    case $fs in
      ext4) mkfs.ext4 -q "$image" ;;
      xfs) mkfs.xfs -q "$image" ;;
      btrfs) mkfs.btrfs -q "$image" >/dev/null ;;
    esac
    disk=$work/disk
    mount_image "$image" "$disk"
    run --depth 24 --output "$disk"
    sync
    run --depth 32 --output "$disk"
    sleep "$delay"
    cp --sparse=always "$image" "$work/cut.img"
    unmount "$disk"
    mount_image "$work/cut.img" "$work/cut"
    printf '%-5s rerun, cut %2d s after it: ' "$fs" "$delay"
    check_tree "$work/cut" "$work/old" "$work/new" || failed=1
    unmount "$work/cut"
    rm -f "$work/cut.img"
  done

  # Live: six seconds of a camera at one frame a second, cut ten seconds later.
  image=$work/$fs.img
  mount_image "$image" "$disk"
  rm -rf "$disk/live"
  mkdir "$disk/live"
  sync
  end=$((10#$(date +%H) + 1))
  timeout -s INT 6 "$program" --live --interval 1 --end "$end" --output "$disk/live" -y \
    >/dev/null 2>>"$work/errors" || true
  sleep 10
  cp --sparse=always "$image" "$work/cut.img"
  unmount "$disk"
  mount_image "$work/cut.img" "$work/cut"
  printf '%-5s live, cut 10 s after it: ' "$fs"
  check_live "$work/cut/live" "$(find "$work/old" -name '*.bmp' | head -n 1)" || failed=1
  unmount "$work/cut"
  rm -f "$work/cut.img" "$image"
done
exit "$failed"
