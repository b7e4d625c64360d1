#!/bin/sh
# The job in the emulated machine: io/job.sh runs (its files come out of the
# shared folder, io/, onto the machine's own disks first: programs run from
# the shared folder are read wrongly under Wine); what it leaves in io/ goes
# back; then the machine powers off.
export PATH=/usr/sbin:/usr/bin:/sbin:/bin
mount -t proc proc /proc
mount -t sysfs sys /sys
mount -t devtmpfs dev /dev
mount -t tmpfs -o size=2g tmpfs /tmp
mount -t tmpfs tmpfs /run
echo 1 > /proc/sys/kernel/sysrq
mkdir -p /tmp/home
( cd /tmp && HOME=/tmp/home sh /io/job.sh >/io/job.log 2>&1; echo $? >/io/job.status )
sync
echo o > /proc/sysrq-trigger
sleep 10
