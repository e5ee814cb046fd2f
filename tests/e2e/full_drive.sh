#!/usr/bin/env bash
# full_drive.sh mount|unmount FOLDER: puts a small tmpfs (256 KiB) at FOLDER,
# or takes it away, for the test of a disk that fills up during a batch.
# Mounting needs root; where it is refused, that test is skipped.
set -u
action=$1
folder=$2
case $action in
  mount)
    mkdir -p "$folder"
    if mountpoint -q "$folder"; then umount "$folder"; fi
    if ! mount -t tmpfs -o size=256k,mode=0777 quorvane-full-drive "$folder" 2>/dev/null; then
      echo "full_drive: cannot mount a tmpfs at $folder; the disk-full test will be skipped"
    fi
    ;;
  unmount)
    if mountpoint -q "$folder"; then umount "$folder"; fi
    ;;
  *)
    echo "usage: $0 mount|unmount FOLDER" >&2
    exit 2
    ;;
esac
exit 0
