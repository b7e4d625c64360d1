#!/usr/bin/env bash
# Boots the emulated 32-bit machine (made by make_root.sh in MACHINE) on the
# job in IO: IO is the machine's shared folder, where IO/job.sh runs from;
# what it leaves there comes back (job.log, job.status and what the job
# writes). The root image is booted with a snapshot: every run starts from
# the same machine, and nothing it writes stays.
#   run_machine.sh MACHINE IO
set -euo pipefail
machine=$1
io=$2
rm -f "$io/job.status" "$io/job.log"
threads=$(nproc 2>/dev/null || echo 2)
timeout 1800 qemu-system-i386 -accel tcg,thread=multi -cpu max,smap=off -smp "$threads" -m 3G \
  -nographic -no-reboot -serial file:"$io/console.log" -monitor none \
  -kernel "$machine/boot/vmlinuz" -initrd "$machine/boot/initrd.gz" \
  -append "console=ttyS0 quiet panic=-1 rdinit=/init" \
  -drive file="$machine/root.img",format=raw,if=virtio,snapshot=on \
  -virtfs local,path="$io",mount_tag=io,security_model=passthrough,id=io >/dev/null 2>&1 || true
if [ ! -f "$io/job.status" ]; then
  echo "the emulated machine ended without finishing its job; its console said:"
  tail -20 "$io/console.log" 2>/dev/null || true
  exit 1
fi
exit "$(cat "$io/job.status")"
