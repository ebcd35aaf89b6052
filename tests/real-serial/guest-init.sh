#!/bin/busybox sh
# The guest's first process: mounts what the programs need, loads the USB modules in their
# order and then serves the host on the console (the second UART), one command a line.
#
# Each line is "MD5 COMMAND", MD5 the command's digest: the console may drop a byte now and
# then, and a command cut short must not run. For a whole command it runs `sh -c COMMAND`
# and answers with
#   @@N OUT, the command's standard output, @@N ERR, its standard error, @@N RC STATUS
# where N counts the commands run; for any other line it answers @@BAD and runs nothing.
# Every marker stands on a line of its own after a line break.
/bin/busybox --install -s /bin
export PATH=/bin:/usr/bin
mount -t proc proc /proc
mount -t sysfs sysfs /sys
mount -t devtmpfs devtmpfs /dev
mount -t tmpfs tmpfs /tmp
# Kernel messages would mix with the answers on the console.
echo 1 >/proc/sys/kernel/printk

console=/dev/ttyS1
stty -F "$console" raw -echo

# Dependencies first; cdc-acm is the PC's side of the USB line, the others make the gadget.
for module in usb-common usbcore udc-core dummy_hcd configfs libcomposite u_serial usb_f_acm \
    cdc-acm; do
    insmod "/modules/$module.ko" || echo "@@ insmod $module failed" >"$console"
done

number=0
echo "@@READY" >"$console"
while IFS= read -r line <"$console"; do
    command=${line#* }
    if [ "$(printf '%s' "$command" | md5sum)" != "${line%% *}  -" ]; then
        printf '\n@@BAD\n' >"$console"
        continue
    fi
    number=$((number + 1))
    sh -c "$command" >/tmp/.out 2>/tmp/.err </dev/null
    status=$?
    {
        printf '\n@@%d OUT\n' "$number"
        cat /tmp/.out
        printf '\n@@%d ERR\n' "$number"
        cat /tmp/.err
        printf '\n@@%d RC %d\n' "$number" "$status"
    } >"$console"
done
poweroff -f
