#!/usr/bin/env bash
# fixture.sh setup FOLDER EXE | cleanup FOLDER: what the end-to-end tests need
# around them.
#
# setup puts a small tmpfs (256 KiB) at FOLDER, for the test of a disk that
# fills up during a batch (mounting needs root; where it is refused, that test
# is skipped), and keeps the Wine server of EXE's prefix running between the
# tests: each test is a new Wine process, and the server and services that a
# test's process starts would hold its output open until they end. The server
# ends by itself a minute after its last program.
# cleanup takes the tmpfs away.
set -u
action=$1
folder=$2
case $action in
  setup)
    mkdir -p "$folder"
    if mountpoint -q "$folder"; then umount "$folder"; fi
    if ! mount -t tmpfs -o size=256k,mode=0777 quorvane-full-drive "$folder" 2>/dev/null; then
      echo "fixture: cannot mount a tmpfs at $folder; the disk-full test will be skipped"
    fi
    source "$(dirname "$0")/../../scripts/wine-env.sh"
    wine_env "$3"
    make_wine_prefix
    start_wine_server 60
    ;;
  cleanup)
    if mountpoint -q "$folder"; then umount "$folder"; fi
    ;;
  *)
    echo "usage: $0 setup FOLDER EXE | cleanup FOLDER" >&2
    exit 2
    ;;
esac
exit 0
