#!/usr/bin/env bash
# What a power cut leaves of a run, on real file systems. Each disk is an image file on a loop
# device; the image itself lies on an xfs of this script's own, so that a reflink copy of it
# (`cp --reflink`, one atomic clone) is a point-in-time copy of what the loop driver has written
# so far: what the file system had put on the disk at that instant, nothing synced for it. That
# is what a cut leaves. Each copy is mounted afterwards (its journal replayed, as at the next
# boot) and every frame is compared with the run's frames before and after:
#   old / new       the frame as it was before the run, or as the run writes it, whole
#   empty / zeros   a frame of no bytes, or of zero bytes only (its data never reached the disk)
#   partial         anything else: a frame cut short, or holding other files' bytes
#   missing         no frame at the name
# A rerun of 7,200 frames is cut every 0.3 s while it runs (a journal commit forced half-way,
# as any other program's fsync on that disk does) and a few times after it exits 0; a fresh run
# with --manifest is cut too: every `written` row must name a whole frame.
# ext4 without a journal has nothing that orders its own metadata: a cut can tear an inode-table
# block, and with metadata checksums the inode (and the frame's name) is then refused whatever
# the program did. Each cut of it is checked with `e2fsck -p` first, as a boot does (its status
# shown; 4 and up, -fy after it), and losses in a cut the file system had to repair are reported
# as its own, apart from the program's.
#   sudo bash tools/power_cut.sh [SYSTEM...] [-- VARIANT...]
#     SYSTEM:  ext4 ext4-writeback ext4-sbdefaults ext4-nojournal xfs btrfs   (default: all)
#     VARIANT: bmp jpeg jobs4 manifest jpeg8 png8 manifest-jpeg8              (default: all)
#   CUT_EVERY=0.3 HOURS=2 INTERVAL=1 (7,200 frames) may be set in the environment.
set -euo pipefail
cd "$(dirname "$0")/.."
[ "$(id -u)" -eq 0 ] || { echo "power_cut.sh: needs root (loop devices, mounts)" >&2; exit 1; }
bash tools/setup.sh
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" >/dev/null
systems=()
variants=()
while [ $# -gt 0 ] && [ "$1" != -- ]; do systems+=("$1"); shift; done
[ "${1:-}" = -- ] && shift
variants=("$@")
[ ${#systems[@]} -gt 0 ] || systems=(ext4 ext4-writeback ext4-sbdefaults ext4-nojournal xfs btrfs)
[ ${#variants[@]} -gt 0 ] || variants=(bmp jpeg jobs4 manifest jpeg8 png8 manifest-jpeg8)
cut_every=${CUT_EVERY:-0.3}
hours=${HOURS:-2}
interval=${INTERVAL:-1}

work=$(mktemp -d /var/tmp/power-cut.XXXXXX)
mounts=()
loops=()
cleanup() {
  set +e
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do umount "${mounts[i]}" 2>/dev/null; done
  for l in "${loops[@]}"; do losetup -d "$l" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
# A copy: a rebuild meanwhile changes nothing under the script.
cp build/default/app/dayframes "$work/dayframes"
program=$work/dayframes

# The images' own disk: an xfs with reflinks, in a sparse file.
truncate -s 200G "$work/host.img"
mkfs.xfs -q -m reflink=1 "$work/host.img"
mkdir "$work/host"
mount -o loop "$work/host.img" "$work/host"
mounts+=("$work/host")
host=$work/host

run() {  # OUTPUT [OPTION...]
  local out=$1
  shift
  "$program" --date 2024-03-15 --start 10 --end $((10 + hours)) --interval "$interval" \
    --output "$out" "$@" -y >/dev/null 2>"$work/run.err" && return
  local status=$?
  grep '^dayframes:' "$work/run.err" >>"$work/errors"
  return $status
}

# The options of a variant's first run (old) and of its rerun (new): other bytes, same names.
old_options() {
  case $1 in
    jpeg | jpeg8 | manifest-jpeg8) echo --format=jpeg --quality=50 ;;
    png8) echo --format=png --depth=24 ;;
    *) echo --depth=24 ;;
  esac
}
new_options() {
  case $1 in
    jpeg) echo --format=jpeg --quality=90 ;;
    jpeg8 | manifest-jpeg8) echo --format=jpeg --quality=90 --jobs=8 ;;
    png8) echo --format=png --depth=32 --jobs=8 ;;
    jobs4) echo --depth=32 --jobs=4 ;;
    *) echo --depth=32 ;;
  esac
}

# The digest of every frame of a tree, as "relative-path digest" lines.
digests() {
  (cd "$1" && find . -type f ! -name '.*' -printf '%P\0' | sort -z | xargs -0 -r md5sum) |
    awk '{print $2, $1}'
}

# Reference digests of a variant's old and new frames, written on the host's own disk.
references() {  # VARIANT
  local v=$1
  [ -f "$work/ref-$v.old" ] && return
  rm -rf "$work/ref"
  # shellcheck disable=SC2046
  run "$work/ref" $(old_options "$v")
  digests "$work/ref" >"$work/ref-$v.old"
  rm -rf "$work/ref"
  # shellcheck disable=SC2046
  run "$work/ref" $(new_options "$v")
  digests "$work/ref" >"$work/ref-$v.new"
  rm -rf "$work/ref"
}

make_disk() {  # SYSTEM IMAGE: formats it; prints the mount options
  local fs=$1 image=$2
  rm -f "$image"
  truncate -s 8G "$image"
  case $fs in
    ext4 | ext4-writeback) mkfs.ext4 -q "$image" ;;
    ext4-sbdefaults)
      mkfs.ext4 -q "$image"
      # Defaults kept in the super block: a mount shows none of them among its options.
      tune2fs -o journal_data_writeback "$image" >/dev/null
      tune2fs -E mount_opts=noauto_da_alloc "$image" >/dev/null
      ;;
    ext4-nojournal) mkfs.ext4 -q -O ^has_journal "$image" ;;
    xfs) mkfs.xfs -q "$image" ;;
    btrfs) mkfs.btrfs -q "$image" >/dev/null ;;
    *) echo "power_cut.sh: unknown file system $fs" >&2; exit 2 ;;
  esac
  case $fs in
    ext4-writeback) echo data=writeback ;;
    *) echo defaults ;;
  esac
}

attach() {  # IMAGE MOUNTPOINT OPTIONS: through a loop device without direct I/O
  local dev
  dev=$(losetup --find --show --direct-io=off "$1") || exit 1
  loops+=("$dev")
  mkdir -p "$2"
  mount -o "$3" "$dev" "$2" || exit 1
  mounts+=("$2")
}
detach() {  # MOUNTPOINT
  local dev
  dev=$(findmnt -n -o SOURCE "$1")
  umount "$1"
  mounts=("${mounts[@]/$1/}")
  losetup -d "$dev"
  loops=("${loops[@]/$dev/}")
}

# Takes cuts of IMAGE while PID runs and at the given seconds after it ends; forces one journal
# commit on DISK after the first second. Cut files: $host/cuts/NNN.img, their labels in
# $host/cuts/labels.
cut_while() {  # IMAGE DISK PID DURING AFTER...: DURING 0 takes none while it runs
  local image=$1 disk=$2 pid=$3 during=$4
  shift 4
  rm -rf "$host/cuts"
  mkdir "$host/cuts"
  local n=0 start forced=0
  [ "$during" = 1 ] || n=900
  start=$(date +%s%N)
  while [ "$during" = 1 ] && kill -0 "$pid" 2>/dev/null; do
    sleep "$cut_every"
    kill -0 "$pid" 2>/dev/null || break
    n=$((n + 1))
    cp --reflink=always "$image" "$host/cuts/$(printf %03d $n).img" || exit 1
    printf '%03d during %5.1f s\n' $n "$(( ($(date +%s%N) - start) / 1000000 ))e-3" \
      >>"$host/cuts/labels"
    if [ $forced -eq 0 ] && [ $(( $(date +%s%N) - start )) -gt 1000000000 ]; then
      dd if=/dev/zero of="$disk/.commit" bs=4k count=1 conv=fsync status=none
      forced=1
    fi
  done
  local status=0
  wait "$pid" || status=$?
  local before=0
  for after in "$@"; do
    sleep "$(awk -v a="$after" -v b="$before" 'BEGIN{print a-b}')"
    before=$after
    n=$((n + 1))
    cp --reflink=always "$image" "$host/cuts/$(printf %03d $n).img" || exit 1
    printf '%03d after %5.1f s\n' $n "$after" >>"$host/cuts/labels"
  done
  return $status
}

# One cut: OLD and NEW reference digests ("-" for none), the tree's folder in the cut, and a
# manifest in it or "-". Prints the counts; fails when a whole frame was lost or a row is ahead.
check_cut() {
  python3 - "$@" <<'PY'
import hashlib, os, sys
old_ref, new_ref, tree, manifest = sys.argv[1:5]
def load(p):
    return {} if p == "-" else dict(l.split() for l in open(p))
old, new = load(old_ref), load(new_ref)
names = sorted(set(old) | set(new))
c = dict.fromkeys(["old", "new", "empty", "zeros", "partial", "missing"], 0)
state = {}
for rel in names:
    path = os.path.join(tree, rel)
    try:
        data = open(path, "rb").read()
    except OSError:
        c["missing"] += 1
        state[rel] = "missing"
        continue
    digest = hashlib.md5(data).hexdigest()
    kind = ("old" if old.get(rel) == digest else "new" if new.get(rel) == digest else
            "empty" if not data else "zeros" if data.count(0) == len(data) else "partial")
    c[kind] += 1
    state[rel] = kind
hidden = sum(n.startswith(".") for _, _, ns in os.walk(tree) for n in ns if n != ".commit")
line = " ".join(f"{k} {v}" for k, v in c.items()) + f" hidden {hidden}"
bad = old and (c["empty"] or c["zeros"] or c["partial"] or c["missing"])
if manifest != "-":
    rows = ahead = 0
    torn = False
    try:
        text = open(manifest, "rb").read()
    except OSError:
        text = b""
    torn = bool(text) and not text.endswith(b"\r\n")
    for row in text.split(b"\r\n")[1:]:
        fields = row.decode(errors="replace").split(",")
        if len(fields) == 4 and fields[3] == "written":
            rows += 1
            ahead += state.get(fields[0], "missing") != "new"
    line += f" | rows {rows} ahead {ahead} torn {int(torn)}"
    bad = bad or ahead
print(line)
sys.exit(1 if bad else 0)
PY
}

# Each cut checked on a mount of its own, several at once; the lines in the cuts' order.
check_one() {  # N LABEL OLD NEW SUBFOLDER MANIFEST OPTIONS WHEN SECONDS
  local n=$1 label=$2 old=$3 new=$4 sub=$5 manifest=$6 options=$7 when=$8 seconds=$9
  local mnt=$work/cut.$n dev m=- status=0
  dev=$(losetup --find --show --direct-io=off "$host/cuts/$n.img") || return 1
  mkdir -p "$mnt"
  local fsck=""
  if [ "$fs" = ext4-nojournal ]; then
    # As a boot would: 0 clean, 1 repaired, 4 and up left for a person (then -fy, to read on).
    local code=0
    e2fsck -p "$dev" >/dev/null 2>&1 || code=$?
    [ "$code" -lt 4 ] || e2fsck -fy "$dev" >/dev/null 2>&1 || true
    fsck=$code
  fi
  # Cuts of one xfs share its UUID, which xfs refuses twice at once.
  [ "$fs" != xfs ] || options=$options,nouuid
  mount -o "$options" "$dev" "$mnt" || { losetup -d "$dev"; return 1; }
  [ "$manifest" = - ] || m=$mnt/$manifest
  {
    printf '%-16s %-8s cut %s %-6s %5s s: ' "$fs" "$label" "$n" "$when" "$seconds"
    [ -z "$fsck" ] || printf 'e2fsck -p %s: ' "$fsck"
    if ! check_cut "$old" "$new" "$mnt/$sub" "$m"; then
      # After a repair, the losses are the file system's own, reported apart.
      if [ -n "$fsck" ] && [ "$fsck" != 0 ]; then
        echo "    the file system's losses (e2fsck had to repair it), not the program's"
      else
        status=1
      fi
    fi
  } >"$host/cuts/$n.out"
  umount "$mnt"
  losetup -d "$dev"
  rm -f "$host/cuts/$n.img"
  return $status
}

check_cuts() {  # LABEL OLD NEW SUBFOLDER MANIFEST OPTIONS
  local failed=0 pids=() n when seconds
  while read -r n when seconds _; do
    check_one "$n" "$@" "$when" "$seconds" &
    pids+=($!)
    if [ ${#pids[@]} -ge "${CHECKS:-8}" ]; then
      wait "${pids[0]}" || failed=1
      pids=("${pids[@]:1}")
    fi
  done <"$host/cuts/labels"
  for p in "${pids[@]}"; do wait "$p" || failed=1; done
  cat "$host"/cuts/*.out
  rm -f "$host"/cuts/*.out
  return $failed
}

failed=0
for fs in "${systems[@]}"; do
  for v in "${variants[@]}"; do
    references "$v"
    image=$host/$fs.img
    options=$(make_disk "$fs" "$image")
    disk=$work/disk
    attach "$image" "$disk" "$options"
    # shellcheck disable=SC2046
    run "$disk" $(old_options "$v")
    sync
    manifest=-
    extra=()
    if [ "$v" = manifest ] || [ "$v" = manifest-jpeg8 ]; then
      manifest=manifest.csv
      extra=(--manifest="$disk/manifest.csv")
    fi
    # shellcheck disable=SC2046
    run "$disk" $(new_options "$v") "${extra[@]}" &
    status=0
    cut_while "$image" "$disk" $! 1 0.5 1 2 3 || status=$?
    [ $status -eq 0 ] || { echo "$fs $v: the rerun exited $status" >&2; failed=1; }
    if [ "$v" = manifest ]; then
      # A fresh run with its manifest, cut 2 s after it ends.
      mkdir "$disk/fresh"
      sync
      run "$disk/fresh" --depth=32 --manifest="$disk/fresh.csv" &
      mv "$host/cuts" "$host/cuts-rerun"
      cut_while "$image" "$disk" $! 0 2 || { echo "$fs fresh: exit $?" >&2; failed=1; }
      mv "$host/cuts" "$host/cuts-fresh"
      mv "$host/cuts-rerun" "$host/cuts"
    fi
    detach "$disk"
    check_cuts "$v" "$work/ref-$v.old" "$work/ref-$v.new" . "$manifest" "$options" || failed=1
    if [ -d "$host/cuts-fresh" ]; then
      rm -rf "$host/cuts"
      mv "$host/cuts-fresh" "$host/cuts"
      check_cuts fresh - "$work/ref-$v.new" fresh fresh.csv "$options" || failed=1
    fi
    rm -rf "$host/cuts" "$image"
  done
done
if [ -s "$work/errors" ]; then
  echo "errors of the runs:" >&2
  sort "$work/errors" | uniq -c >&2
fi
exit "$failed"
