# Shell functions for the cases, sourced by each command the host sends (". /helpers.sh").
# Programs run in the background write /tmp/NAME.out, .err, .pid and, once ended, .rc.

# start NAME PROGRAM ARGS...: runs the program in the background.
start() {
    local name=$1
    shift
    rm -f "/tmp/$name.out" "/tmp/$name.err" "/tmp/$name.rc" "/tmp/$name.pid"
    (
        # exec keeps the process id, so .pid names the program itself.
        sh -c 'echo $$ >"$0.pid"; exec "$@"' "/tmp/$name" "$@" \
            >"/tmp/$name.out" 2>"/tmp/$name.err" </dev/null
        echo $? >"/tmp/$name.rc"
    ) &
    while [ ! -s "/tmp/$name.pid" ]; do sleep 0.01; done
}

# await NAME TEXT SECONDS: waits until NAME's output holds TEXT; fails when NAME ended or the
# time ran out first.
await() {
    local tenths=$(($3 * 10))
    while ! grep -q "$2" "/tmp/$1.out" 2>/dev/null; do
        [ -f "/tmp/$1.rc" ] && return 1
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || return 1
        sleep 0.1
    done
}

# finish NAME SECONDS: waits until NAME has ended; ends it (status 124) when it takes longer.
finish() {
    local tenths=$(($2 * 10))
    while [ ! -f "/tmp/$1.rc" ]; do
        tenths=$((tenths - 1))
        if [ "$tenths" -le 0 ]; then
            kill -KILL "$(cat "/tmp/$1.pid")" 2>/dev/null
            sleep 0.2
            echo 124 >"/tmp/$1.rc"
            return 1
        fi
        sleep 0.1
    done
}

# results NAME...: the output, errors and exit status of each, for the host to read.
results() {
    local name
    for name in "$@"; do
        printf '@@@%s out\n' "$name"
        cat "/tmp/$name.out"
        printf '\n@@@%s err\n' "$name"
        cat "/tmp/$name.err"
        printf '\n@@@%s rc %s\n' "$name" "$(cat "/tmp/$name.rc" 2>/dev/null || echo none)"
    done
}

# seconds: the time since boot, in hundredths of a second.
hundredths() {
    local up rest
    read -r up rest </proc/uptime
    echo "${up%.*}${up#*.}"
}

# cpu_ticks PID: user and system time the process has used, in clock ticks (1/100 s).
cpu_ticks() {
    local stat
    stat=$(cat "/proc/$1/stat" 2>/dev/null) || return 1
    # Fields after the command name, which is in parentheses and may hold spaces.
    # shellcheck disable=SC2086 # split into fields on purpose
    set -- ${stat##*") "}
    echo $((${12} + ${13}))
}

# pull_when NAME CONDITION: once the shell command CONDITION succeeds while NAME runs, takes
# the USB device off the bus as a pulled cable does, then follows NAME to its end. Prints
# how long that took and how much CPU time NAME used after the pull.
pull_when() {
    local pid before after pulled ended ticks
    pid=$(cat "/tmp/$1.pid")
    until eval "$2"; do
        if [ -f "/tmp/$1.rc" ]; then
            echo "pull: $1 ended before $2"
            return 1
        fi
        sleep 0.02
    done
    before=$(cpu_ticks "$pid")
    pulled=$(hundredths)
    echo disconnect >/sys/class/udc/dummy_udc.0/soft_connect
    after=$before
    while ticks=$(cpu_ticks "$pid"); do
        after=$ticks
        [ $(($(hundredths) - pulled)) -lt 1000 ] || break
        sleep 0.02
    done
    ended=$(hundredths)
    echo "pull: ended after $((ended - pulled)) hundredths, cpu ticks after $((after - before))"
}

# The USB cable: the gadget's serial function (ttyGS0, the box's side) on the dummy
# controller, which the host's cdc_acm driver sees as ttyACM0 (the PC's side).
usb_strings='iManufacturer=Vx20Lab iProduct=BoxCable iSerialNumber=B0X22'

# The stable name udev gives a USB serial port: usb-<manufacturer>_<product>_<serial>-if<NN>,
# white space made underscores. No udev runs here, so it is made from sysfs the same way.
make_by_id() {
    local device usb name
    device=$(readlink -f "/sys/class/tty/$1/device")
    usb=${device%/*}
    name=$(cat "$usb/manufacturer")_$(cat "$usb/product")_$(cat "$usb/serial")
    name=$(echo "$name" | tr ' \t' '__')
    mkdir -p /dev/serial/by-id
    ln -sf "../../$1" "/dev/serial/by-id/usb-${name}-if$(cat "$device/bInterfaceNumber")"
}

plug() {
    # shellcheck disable=SC2086 # one module parameter a word
    insmod /modules/g_serial.ko $usb_strings || return 1
    local tenths=50
    while [ ! -e /dev/ttyACM0 ] || [ ! -e /dev/ttyGS0 ]; do
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || {
            echo "plug: no ttyACM0 and ttyGS0 after 5 s"
            return 1
        }
        sleep 0.1
    done
    make_by_id ttyACM0
}

unplug() {
    rm -rf /dev/serial
    rmmod g_serial || return 1
    local tenths=50
    while [ -e /dev/ttyACM0 ] || [ -e /dev/ttyGS0 ]; do
        tenths=$((tenths - 1))
        [ "$tenths" -gt 0 ] || {
            echo "unplug: ttyACM0 or ttyGS0 still there after 5 s"
            return 1
        }
        sleep 0.1
    done
}
