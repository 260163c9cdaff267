#!/usr/bin/env bash
# qvdef drives on real volumes, where udev made no /dev/disk links: FAT32,
# FAT16, ext4, NTFS and exFAT images on loop devices, mounted in a private
# mount namespace. FAT goes through the kernel when it has vfat, else
# through FUSE (fusefat, as fuseblk); NTFS and exFAT through their FUSE
# drivers, as most desktops mount them. Each drive must show the label,
# serial number and file-system name Windows would show.
# Usage: drives_on_loop_devices.sh QVDEF
# Exit 77 (skipped) when not root or without usable loop devices.
set -euo pipefail

qvdef="$(realpath "$1")"
export PATH="$PATH:/usr/sbin:/sbin"

skip() {
  echo "SKIPPED: $*"
  exit 77
}
[[ $(id -u) -eq 0 ]] || skip "needs root to attach loop devices and mount them"
compgen -G '/dev/loop[0-9]*' >/dev/null || [[ -e /dev/loop-control ]] || skip "this machine has no loop devices"

for tool in losetup unshare mount umount mkfs.vfat mkfs.ext4 mkntfs ntfs-3g mkfs.exfat tune.exfat \
  mount.exfat-fuse; do
  command -v "$tool" >/dev/null || {
    echo "FAIL: $tool is missing (scripts/setup.sh test installs it)"
    exit 1
  }
done

work="$(mktemp -d /tmp/qv-loop.XXXXXX)"
loops=()
cleanup() {
  for dev in "${loops[@]}"; do losetup -d "$dev" 2>/dev/null || true; done
  rm -rf "$work"
}
trap cleanup EXIT

image() { # NAME MEGABYTES
  truncate -s "$2M" "$work/$1.img"
  echo "$work/$1.img"
}
mkfs.vfat -F 32 -n BACKUPKEY -i 0A1B2C3D "$(image fat32 40)" >/dev/null
mkfs.vfat -F 16 -n SMALLKEY -i 5E6F7A8B "$(image fat16 16)" >/dev/null
mkfs.ext4 -q -F -L "Disque données" -U 1b4e28ba-2fa1-11d2-883f-0016d3cca427 "$(image ext4 8)"
mkntfs -q -F -f -L "Archives NTFS" "$(image ntfs 16)" >/dev/null 2>&1
# mkntfs draws the 64-bit serial: set a known one at offset 72 of the boot
# sector. mkfs.exfat draws its own too; tune.exfat sets it.
printf '\357\315\253\211\147\105\043\001' | dd of="$work/ntfs.img" bs=1 seek=72 conv=notrunc status=none
mkfs.exfat -L EXKEY "$(image exfat 16)" >/dev/null
tune.exfat -I 0x12ab34cd "$work/exfat.img" >/dev/null

# Other test runs may take loop devices at the same moment: a device found
# free can be gone by the time it is set up.
attach() { # IMAGE
  local attempt dev
  for attempt in 1 2 3 4 5; do
    if dev="$(losetup --find --show "$1" 2>"$work/losetup.err")"; then
      loops+=("$dev")
      return 0
    fi
    sleep 0.3
  done
  return 1
}
for name in fat32 fat16 ext4 ntfs exfat; do
  attach "$work/$name.img" || skip "loop devices cannot be attached here: $(cat "$work/losetup.err")"
done

mnt="$work/mnt"
mkdir -p "$mnt"/{a-fat32,b-fat16,c-ext4,d-ntfs,e-exfat} "$work/home"
export QV_QVDEF="$qvdef" QV_WORK="$work" QV_MNT="$mnt"
export QV_FAT32="${loops[0]}" QV_FAT16="${loops[1]}" QV_EXT4="${loops[2]}" QV_NTFS="${loops[3]}"
export QV_EXFAT="${loops[4]}"
# The mounts live and die with the namespace; the FUSE daemons would keep
# it alive, so they are unmounted on the way out.
unshare --mount --propagation private bash -c '
  set -euo pipefail
  unmount_all() {
    for dir in "$QV_MNT"/*; do umount "$dir" 2>/dev/null || umount -l "$dir" 2>/dev/null || true; done
  }
  trap unmount_all EXIT
  mount_fat() { # DEVICE FOLDER
    if mount -t vfat "$1" "$2" 2>/dev/null; then
      echo "FAT $1: kernel vfat"
    else
      command -v fusefat >/dev/null || { echo "FAIL: no vfat in the kernel and no fusefat"; exit 1; }
      fusefat -o rw+,blkdev,fsname="$1" "$1" "$2" >/dev/null 2>"$QV_WORK/fusefat.log" ||
        { cat "$QV_WORK/fusefat.log"; exit 1; }
      echo "FAT $1: fusefat"
    fi
  }
  mount_fat "$QV_FAT32" "$QV_MNT/a-fat32"
  mount_fat "$QV_FAT16" "$QV_MNT/b-fat16"
  mount -t ext4 "$QV_EXT4" "$QV_MNT/c-ext4"
  ntfs-3g "$QV_NTFS" "$QV_MNT/d-ntfs"
  mount.exfat-fuse "$QV_EXFAT" "$QV_MNT/e-exfat" >/dev/null
  grep " $QV_MNT/" /proc/self/mountinfo | cut -d" " -f3,5,9-10
  HOME="$QV_WORK/home" XDG_CONFIG_HOME="$QV_WORK/home" QV_DRIVES="$QV_WORK/no-drive-map" \
    "$QV_QVDEF" drives >"$QV_WORK/drives.txt"
'

echo "qvdef drives:"
cat "$work/drives.txt"
failures=0
expect() { # FOLDER "TYPE FILESYSTEM LABEL SERIAL"
  local line got
  line="$(grep -F " $mnt/$1" "$work/drives.txt" | grep -E " $mnt/$1\$" || true)"
  # The columns are padded with blanks; one blank between fields is enough
  # to compare, labels keep their single inner blanks.
  got="$(printf '%s' "${line#*:\\}" | tr -s ' ' | sed 's/^ //')"
  if [[ "$got" != "$2 $mnt/$1" ]]; then
    echo "FAIL $1: expected \"$2 $mnt/$1\", got \"$got\""
    failures=$((failures + 1))
  fi
}
expect a-fat32 "fixed FAT32 BACKUPKEY 0A1B-2C3D"
expect b-fat16 "fixed FAT SMALLKEY 5E6F-7A8B"
expect c-ext4 "fixed ext4 Disque données D3CC-A427"
expect d-ntfs "fixed NTFS Archives NTFS 89AB-CDEF"
expect e-exfat "fixed exFAT EXKEY 12AB-34CD"
if ((failures)); then
  exit 1
fi
echo "all five volumes as Windows names them"
