#!/usr/bin/env bash
# Builds the emulated 32-bit machine that runs the Windows test host under
# Wine where this machine's kernel runs no 32-bit code: a Debian i386 root
# with Wine, a kernel and a small initramfs, and the root as an ext4 image.
# Nothing i386 runs on this machine while it is built. Built once in DIR and
# reused: it is not built again while DIR/ready exists.
#   make_root.sh DIR
set -euo pipefail
dir=$1
[ -f "$dir/ready" ] && exit 0
mkdir -p "$dir"
exec 9>"$dir/.lock"
flock 9
[ -f "$dir/ready" ] && exit 0
for tool in debootstrap qemu-system-i386 mke2fs cpio; do
  command -v "$tool" >/dev/null || { echo "$tool is missing (Debian: debootstrap qemu-system-x86 e2fsprogs cpio)"; exit 1; }
done
mirror=$(sed -n 's/^URIs: *//p' /etc/apt/sources.list.d/debian.sources 2>/dev/null | head -1)
mirror=${mirror:-http://deb.debian.org/debian}
root=$dir/root
rm -rf "$root" "$dir/boot"
echo "emulated machine: the i386 root (debootstrap, first stage only)"
debootstrap --arch=i386 --variant=minbase --foreign --include=wine,wine32,libwine,busybox bookworm "$root" "$mirror" \
  >"$dir/debootstrap.log" 2>&1 || { tail -5 "$dir/debootstrap.log"; exit 1; }
# What the second stage would unpack and configure, done from here: every
# package unpacked, and the maintainer scripts' few steps that Wine needs.
for deb in "$root"/var/cache/apt/archives/*.deb; do
  dpkg-deb --fsys-tarfile "$deb" | tar -x -C "$root" --keep-directory-symlink
done
rm -f "$root"/var/cache/apt/archives/*.deb
cp "$root/usr/share/base-passwd/passwd.master" "$root/etc/passwd"
cp "$root/usr/share/base-passwd/group.master" "$root/etc/group"
for stable in "$root"/usr/bin/*-stable; do
  name=$(basename "$stable" -stable)
  ln -sf "$(basename "$stable")" "$root/usr/bin/$name"
done
for mingw_arch in i686 x86_64; do
  wine_arch=$mingw_arch
  [ "$mingw_arch" = i686 ] && wine_arch=i386
  for in in "$root"/usr/$mingw_arch-w64-mingw32/lib/zlib*.dll; do
    out=$root/usr/lib/i386-linux-gnu/wine/$wine_arch-windows/$(basename "$in")
    { head -c 64 "$in"; printf 'Wine builtin DLL'; head -c 16 /dev/zero; tail -c +97 "$in"; } >"$out"
  done
done
rm -rf "$root/proc" "$root/sys" "$root/dev"
mkdir -p "$root/proc" "$root/sys" "$root/dev" "$root/tmp" "$root/io" "$root/run"
chmod 1777 "$root/tmp"
install -m 755 "$(dirname "$0")/guest_init.sh" "$root/sbin/vellumark-init"

echo "emulated machine: the kernel and the initramfs"
mkdir -p "$dir/boot/kernel" "$dir/boot/busybox" "$dir/boot/initramfs"
kernel_package=$(apt-cache depends linux-image-686:i386 | sed -n 's/.*Depends: \(linux-image-[^ ]*\)/\1/p' | head -1)
(cd "$dir/boot" && apt-get download "$kernel_package" "busybox-static:i386" >/dev/null)
dpkg -x "$dir"/boot/linux-image-*.deb "$dir/boot/kernel"
dpkg -x "$dir"/boot/busybox-static_*.deb "$dir/boot/busybox"
cp "$dir"/boot/kernel/boot/vmlinuz-* "$dir/boot/vmlinuz"
modules=$(ls -d "$dir"/boot/kernel/lib/modules/*)
initramfs=$dir/boot/initramfs
mkdir -p "$initramfs/bin" "$initramfs/modules" "$initramfs/root" "$initramfs/proc" "$initramfs/sys" "$initramfs/dev"
cp "$dir/boot/busybox/bin/busybox" "$initramfs/bin/busybox"
for name in sh mount umount insmod mkdir switch_root sleep cat echo ls; do
  ln -sf busybox "$initramfs/bin/$name"
done
# The modules the root disk and the shared folder need, each after those it
# depends on (as its own "depends=" says).
: >"$initramfs/modules/order"
add_module() {
  local module=$1 found
  grep -qx "$module" "$initramfs/modules/order" && return 0
  found=$(find "$modules" -name "$module.ko" -o -name "$module.ko.xz" | head -1)
  [ -n "$found" ] || return 0  # built into the kernel
  case "$found" in
    *.xz) xz -dc "$found" >"$initramfs/modules/$module.ko" ;;
    *) cp "$found" "$initramfs/modules/$module.ko" ;;
  esac
  local depends
  depends=$(strings "$initramfs/modules/$module.ko" | sed -n 's/^depends=//p' | head -1 | tr ',' ' ')
  for dependency in $depends; do
    add_module "$dependency"
  done
  echo "$module" >>"$initramfs/modules/order"
}
for module in virtio_pci virtio_blk crc32c_generic ext4 9pnet_virtio 9p; do
  add_module "$module"
done
install -m 755 "$(dirname "$0")/initramfs_init.sh" "$initramfs/init"
(cd "$initramfs" && find . | cpio -o -H newc --quiet | gzip -1 >"$dir/boot/initrd.gz")

echo "emulated machine: the root image"
size=$(( $(du -sm "$root" | cut -f1) + 1024 ))
rm -f "$dir/root.img"
mke2fs -q -t ext4 -d "$root" "$dir/root.img" "${size}M"
rm -rf "$root" "$dir/boot/kernel" "$dir/boot/busybox" "$dir/boot/initramfs" "$dir"/boot/*.deb
touch "$dir/ready"
