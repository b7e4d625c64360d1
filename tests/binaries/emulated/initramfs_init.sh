#!/bin/sh
# The emulated machine's first process: loads the disk and shared-folder
# drivers, mounts the root image (read-only: it is booted with a snapshot)
# and the shared folder, and hands over to the job's init in the root.
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
for module in $(cat /modules/order); do
  insmod /modules/$module.ko || echo "vellumark-emulated: module $module not loaded"
done
for try in 1 2 3 4 5 6 7 8 9 10; do
  [ -b /dev/vda ] && break
  sleep 1
done
mount -t ext4 /dev/vda /root || { echo "vellumark-emulated: cannot mount the root"; echo o > /proc/sysrq-trigger; }
mount -t 9p -o trans=virtio,version=9p2000.L,msize=262144 io /root/io ||
  { echo "vellumark-emulated: cannot mount the shared folder"; echo o > /proc/sysrq-trigger; }
umount /proc /sys /dev 2>/dev/null
exec switch_root /root /sbin/vellumark-init
