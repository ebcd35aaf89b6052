#!/usr/bin/env python3
"""vx20 on the kernel's own serial drivers: the cases, all in one boot of the guest.

The 8250 UART: the guest's ttyS0 (COM1) is a pseudo-terminal of this machine on which this
machine's vx20-box plays the box. USB CDC-ACM: inside the guest, the gadget's ttyGS0 (the
box's side, vx20-box there) and the cdc_acm port ttyACM0 (the PC's side). Every case checks
the files byte for byte, the exit status and the texts; a table of the cases, their times and
results ends the run. Exit status 0 when every case passed.
"""

import argparse
import os
import re
import signal
import sys
import termios
import time
import traceback

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from guest import Guest, GuestError, start_process, stop_process  # noqa: E402

PACED_BAUD = 115200
BOX_CABLE = "/dev/serial/by-id/usb-Vx20Lab_BoxCable_B0X22-if00"
PORT_GONE_REASON = "end of file: the line hung up (device gone or closed)"
OWN_SPEED_NOTE = ("the port runs at its own speed of 9600 baud: its driver does not change the "
                  "speed, so 115200 baud was not set")
# After a pulled cable vx20 must end within this time and use at most this much CPU time.
PULL_END_LIMIT_S = 1.0
PULL_CPU_LIMIT_S = 0.1
# A download reads each header until this time-out: a wait of the protocol itself.
HEADER_WAIT_S = 1.0
# A paced transfer in all may take this much longer than its wire time and the protocol's
# waits (the box's pauses between partitions, the start).
PACED_SLACK_S = 3.0
# vx20's own time between the paced packets, as a share of their time on the wire.
OWN_SHARE_LIMIT = 0.1
KVM_BOOT_LIMIT_S = 30


class CaseFailed(Exception):
    pass


def expect(condition, what):
    if not condition:
        raise CaseFailed(what)


def expect_equal(got, wanted, what):
    if got != wanted:
        raise CaseFailed("%s: got %r, wanted %r" % (what, got, wanted))


def frame_sizes(path):
    """The sizes of the frames in a partition file: STX, a byte, a 12-bit length, L + 9."""
    data = open(path, "rb").read()
    sizes = []
    at = 0
    while at < len(data):
        length = ((data[at + 2] & 0x0F) << 8) | data[at + 3]
        sizes.append(length + 9)
        at += length + 9
    return sizes


class Results:
    """What a program in the guest said and how it ended."""

    def __init__(self, out, err, status):
        self.out = out
        self.err = err
        self.status = status

    def __repr__(self):
        return "status %s\n--- out\n%s--- err\n%s" % (self.status, self.out, self.err)


class Run:
    def __init__(self, args):
        self.args = args
        self.bin = os.path.join(args.build, "bin")
        self.images = os.path.join(args.root, "images")
        self.guest = None
        self.holder = None
        self.table = []
        self.host_boxes = 0
        self.live_boxes = []

    # --- the guest -------------------------------------------------------------------

    def sh(self, line, seconds=60):
        """Runs `line` in the guest with the helpers; its Answer."""
        return self.guest.run(". /helpers.sh; " + line, seconds)

    def ok(self, line, seconds=60):
        """Runs `line` in the guest; fails the case unless it succeeds. Its output."""
        answer = self.sh(line, seconds)
        expect(answer.status == 0, "%s: %r" % (line, answer))
        return answer.out

    def results(self, *names):
        """The output, errors and exit status of programs started with `start`."""
        text = self.ok("results " + " ".join(names))
        found = {}
        for name in names:
            match = re.search(r"@@@%s out\n(.*?)\n@@@%s err\n(.*?)\n@@@%s rc (\S+)\n" %
                              (name, name, name), text, re.S)
            expect(match is not None, "no results of %s in %r" % (name, text))
            status = match.group(3)
            found[name] = Results(match.group(1), match.group(2),
                                  int(status) if status.isdigit() else None)
        return found[names[0]] if len(names) == 1 else found

    def same_files(self, pairs):
        """Compares guest files byte for byte: (got, wanted) pairs."""
        answer = self.sh("; ".join("cmp %s %s || echo %s" % (got, wanted, got)
                                   for got, wanted in pairs))
        expect(answer.out == "" and answer.err == "",
               "files differ from what was sent:\n%s%s" % (answer.out, answer.err))

    def same_set(self, got_dat, wanted_dat, partitions=range(1, 6)):
        got = got_dat[:-4]
        wanted = wanted_dat[:-4]
        self.same_files([("%s.ur%d" % (got, n), "%s.ur%d" % (wanted, n)) for n in partitions])

    def index_holds_its_partitions(self, dat):
        """A downloaded .dat lists the five partition files beside it."""
        stem = dat[:-4]
        wanted = "".join("%s.ur%d\n" % (stem, n) for n in range(1, 6))
        expect_equal(self.ok("cat " + dat), wanted, dat)

    # --- this machine's box on the guest's first UART --------------------------------

    def host_box(self, *args):
        self.host_boxes += 1
        log_path = os.path.join(self.args.run, "host-box-%d.log" % self.host_boxes)
        log = open(log_path, "w")
        # Whatever a case before left on the line goes.
        termios.tcflush(self.holder, termios.TCIOFLUSH)
        process = start_process([os.path.join(self.bin, "vx20-box"), args[0], "--device",
                                 self.guest.line_pty] + list(args[1:]),
                                stdout=log, stderr=log)
        process.log_path = log_path
        process.log = log
        self.live_boxes.append(process)
        deadline = time.monotonic() + 10
        while "the box is on" not in open(log_path).read():
            expect(process.poll() is None, "the host's vx20-box ended: " + open(log_path).read())
            expect(time.monotonic() < deadline, "the host's vx20-box did not start")
            time.sleep(0.05)
        return process

    def host_box_end(self, process, seconds=30):
        try:
            status = process.wait(timeout=seconds)
        except Exception:
            stop_process(process)
            raise CaseFailed("the host's vx20-box did not end within %d s" % seconds)
        finally:
            process.log.close()
            self.live_boxes.remove(process)
        return status, open(process.log_path).read()

    # --- running the cases -----------------------------------------------------------

    def clean_up_after_failure(self):
        """A failed case may leave its programs running and holding a port: they go, so
        that the next case starts on a free line."""
        for box in list(self.live_boxes):
            stop_process(box)
            box.log.close()
            self.live_boxes.remove(box)
        self.sh("for pid in /tmp/*.pid; do [ -f ${pid%.pid}.rc ] || kill -KILL $(cat $pid); "
                "done 2>/dev/null; sleep 0.3")

    def case(self, name, body):
        started = time.monotonic()
        try:
            note = body(self) or ""
            result = "pass" + (" (%s)" % note if note else "")
        except CaseFailed as failure:
            result = "FAIL: %s" % failure
            self.clean_up_after_failure()
        except (OSError, ValueError, LookupError, AttributeError, TypeError, NameError):
            # A fault of the case itself: told as a failure, and the run goes on.
            result = "FAIL: " + traceback.format_exc(limit=-1).strip().replace("\n", " / ")
            self.clean_up_after_failure()
        except GuestError:
            self.table.append((name, time.monotonic() - started, "FAIL: " +
                               traceback.format_exc(limit=1).strip().splitlines()[-1]))
            raise
        except KeyboardInterrupt as why:
            self.table.append((name, time.monotonic() - started, "STOPPED (%s)" % why))
            raise
        self.table.append((name, time.monotonic() - started, result))
        print("real-serial: %-36s %6.1f s  %s" % (name, self.table[-1][1], result), flush=True)


# --- UART cases ---------------------------------------------------------------------

def uart_download(port):
    def body(run):
        stem = "/tmp/uart-down-%s" % port.strip("/").replace("/", "-")
        run.ok("mkdir -p %s && start pc vx20 download %s/box.dat --port %s && "
               "await pc 'Turn On Box' 10" % (stem, stem, port))
        box = run.host_box("send", "--image", os.path.join(run.images, "full", "box.dat"))
        run.ok("finish pc 120")
        pc = run.results("pc")
        status, box_log = run.host_box_end(box)
        expect_equal(pc.status, 0, "vx20's exit status, %r" % pc)
        expect_equal(pc.err, "", "vx20's errors")
        expect("\nTransfer Complete\n" in pc.out, "no Transfer Complete: %r" % pc)
        expect_equal(status, 0, "the box's exit status, " + box_log)
        run.same_set(stem + "/box.dat", "/images/full/box.dat")
        run.index_holds_its_partitions(stem + "/box.dat")
    return body


def uart_upload(port):
    def body(run):
        received = os.path.join(run.args.run, "uart-up-%s" % port.strip("/").replace("/", "-"))
        box = run.host_box("receive", "--out", received)
        answer = run.sh("vx20 upload /images/full/box.dat --port %s" % port, 120)
        status, box_log = run.host_box_end(box)
        expect_equal(answer.status, 0, "vx20's exit status, %r" % answer)
        expect_equal(answer.err, "", "vx20's errors")
        expect("Transfer Complete - Do not switch off box until 'BOOT' is displayed" in answer.out,
               "no Transfer Complete: %r" % answer)
        expect_equal(status, 0, "the box's exit status, " + box_log)
        expect("box: every packet's sum held" in box_log, box_log)
        for n in range(1, 6):
            wanted = open(os.path.join(run.images, "full", "box.ur%d" % n), "rb").read()
            got = open(os.path.join(received, "box.ur%d" % n), "rb").read()
            expect(got == wanted, "the box received a different box.ur%d" % n)
    return body


def wire_seconds(image_dir):
    """The time the image's frames take on the line at PACED_BAUD (10 bits a byte)."""
    total = sum(os.path.getsize(os.path.join(image_dir, "box.ur%d" % n)) for n in range(1, 6))
    return total * 10.0 / PACED_BAUD


def data_phase(trace, download):
    """From a trace, the data frames (the long ones) and their requests (ENQ): how many
    frames, their size, the seconds from the first to the last, and the seconds vx20 itself
    took between them (a download: from a frame in to its next ENQ out; an upload: from an
    ENQ in to the frame out)."""
    events = [(float(m.group(1)) / 1000.0, m.group(2), m.group(3), int(m.group(4) or 0))
              for m in re.finditer(r"^ *([0-9.]+) ms (<-|->) @\d+ (\S+)"
                                   r"(?: bytes.*?, frame L=\d+ \((\d+) bytes\))?", trace, re.M)]
    frame_arrow, request_arrow = ("<-", "->") if download else ("->", "<-")
    frames = [e for e in events if e[1] == frame_arrow and e[3] > 1000]
    expect(len(frames) >= 2, "no data frames in the trace:\n" + trace[:2000])
    own = 0.0
    for at, event in enumerate(events[:-1]):
        after = events[at + 1]
        if download and event in frames and after[1] == request_arrow and after[2] == "ENQ":
            own += after[0] - event[0]
        elif not download and event[1] == request_arrow and event[2] == "ENQ" and after in frames:
            own += after[0] - event[0]
    return len(frames), frames[0][3], frames[-1][0] - frames[0][0], own


def uart_paced(direction):
    def body(run):
        image = os.path.join(run.images, "paced")
        wire = wire_seconds(image)
        if direction == "download":
            run.ok("mkdir -p /tmp/paced && start pc vx20 download /tmp/paced/box.dat "
                   "--port /dev/ttyS0 --trace /tmp/paced/trace.log && "
                   "await pc 'Turn On Box' 10")
            box = run.host_box("send", "--image", os.path.join(image, "box.dat"), "--pace",
                               str(PACED_BAUD))
            run.ok("hundredths >/tmp/pc.t0")
        else:
            box = run.host_box("receive", "--out", os.path.join(run.args.run, "paced-up"),
                               "--pace", str(PACED_BAUD))
            run.ok("mkdir -p /tmp/paced && hundredths >/tmp/pc.t0 && start pc vx20 upload "
                   "/images/paced/box.dat --port /dev/ttyS0 --trace /tmp/paced/trace.log")
        run.ok("finish pc 120 && echo $(( $(hundredths) - $(cat /tmp/pc.t0) )) >/tmp/pc.took")
        took = int(run.ok("cat /tmp/pc.took")) / 100.0
        pc = run.results("pc")
        status, box_log = run.host_box_end(box)
        expect_equal(pc.status, 0, "vx20's exit status, %r" % pc)
        expect_equal(status, 0, "the box's exit status, " + box_log)
        if direction == "download":
            run.same_set("/tmp/paced/box.dat", "/images/paced/box.dat")
        trace = run.ok("grep ' ms ' /tmp/paced/trace.log")
        with open(os.path.join(run.args.run, "paced-%s.trace" % direction), "w") as kept:
            kept.write(trace)
        # The box holds the pace (QEMU's UART has none): from the first data frame to the
        # last the time is at least the wire's. vx20 keeps up with it: its own time between
        # a packet and the next request is a small part of that. (The box on this machine
        # and QEMU's line may lag under load; that is not vx20's time.)
        frames, size, seconds, own = data_phase(trace, direction == "download")
        on_wire = (frames - 1) * (size + 1) * 10.0 / PACED_BAUD  # a frame and its ENQ
        expect(seconds >= on_wire * 0.97,
               "%d frames in %.2f s, faster than the %.2f s of the wire" % (frames, seconds,
                                                                          on_wire))
        expect(own <= on_wire * OWN_SHARE_LIMIT,
               "vx20 took %.2f s of its own between the %d frames (%.2f s on the wire)" % (
                   own, frames, on_wire))
        # The whole, with the protocol's own waits (a download reads each of the five headers
        # until its 1 s time-out) and the box's pauses between partitions: no stall beyond
        # them, with room for a line that lags under load.
        waits = 5 * HEADER_WAIT_S if direction == "download" else 0.0
        expect(took <= 2 * wire + waits + PACED_SLACK_S,
               "%.2f s in all, far above the %.2f s on the wire and %.0f s of waits" % (
                   took, wire, waits))
        return "data %.2f s for %.2f s on the wire, %.2f s of it vx20's; %.1f s in all" % (
            seconds, on_wire, own, took)
    return body


def uart_no_uart(run):
    answer = run.sh("mkdir -p /tmp/com3 && t0=$(hundredths) && "
                    "vx20 download /tmp/com3/box.dat --port COM3; status=$?; "
                    "echo took $(( $(hundredths) - t0 )); exit $status")
    expect_equal(answer.status, 1, "vx20's exit status")
    expect_equal(answer.err, "Error: Error while receiving COM port state\n"
                 "  COM3 (/dev/ttyS2): Input/output error\n", "vx20's errors")
    took = int(re.search(r"took (\d+)", answer.out).group(1))
    expect(took < 100, "took %d hundredths" % took)
    expect(run.sh("test -e /tmp/com3/box.dat").status != 0, "an index file was written")


def uart_exclusive(run):
    run.ok("mkdir -p /tmp/ex1 /tmp/ex2 && start first vx20 download /tmp/ex1/box.dat "
           "--port /dev/ttyS0 && await first 'Turn On Box' 10")
    answer = run.sh("t0=$(hundredths); vx20 download /tmp/ex2/box.dat --port COM1; status=$?; "
                    "echo took $(( $(hundredths) - t0 )); exit $status")
    run.ok("kill -INT $(cat /tmp/first.pid); finish first 10")
    first = run.results("first")
    expect_equal(answer.status, 1, "the second vx20's exit status")
    expect_equal(answer.err, "Handle Error: Failed to create a handle to COM port\n"
                 "  COM1 (/dev/ttyS0): Device or resource busy\n", "the second vx20's errors")
    took = int(re.search(r"took (\d+)", answer.out).group(1))
    expect(took < 100, "the second vx20 took %d hundredths" % took)
    expect_equal(first.status, 1, "the first vx20's exit status (cancelled)")
    expect("Cancelled by signal" in first.out, "the first was not cancelled: %r" % first)
    expect_equal(first.err, "", "the first vx20's errors")


# --- USB cases ----------------------------------------------------------------------

def usb_plug(run):
    run.ok("plug")
    ports = run.ok("vx20 ports")
    every = run.ok("vx20 ports --all")
    for line in (BOX_CABLE + " -> /dev/ttyACM0", "  /dev/ttyACM0\n", "  /dev/ttyS0  (--port COM1)",
                 "  /dev/ttyS1  (--port COM2)"):
        expect(line in ports, "vx20 ports lacks %r:\n%s" % (line, ports))
        expect(line in every, "vx20 ports --all lacks %r:\n%s" % (line, every))
    for name in ("ttyS2", "ttyS3"):
        expect("/dev/%s" % name not in ports, "vx20 ports lists %s:\n%s" % (name, ports))
    for line in ("  /dev/ttyS2  (--port COM3)  [no UART]\n",
                 "  /dev/ttyS3  (--port COM4)  [no UART]\n"):
        expect(line in every, "vx20 ports --all lacks %r:\n%s" % (line, every))
    expect("[no UART]" not in every.split("/dev/ttyS2")[0],
           "a port with a device marked [no UART]:\n" + every)


def usb_download(port, image="full"):
    def body(run):
        stem = "/tmp/usb-down-%s" % port.rsplit("/", 1)[-1]
        run.ok("mkdir -p %s && start pc vx20 download %s/box.dat --port %s && "
               "await pc 'Turn On Box' 10 && "
               "start box vx20-box send --device /dev/ttyGS0 --image /images/%s/box.dat && "
               "finish pc 120 && finish box 30" % (stem, stem, port, image))
        found = run.results("pc", "box")
        pc, box = found["pc"], found["box"]
        expect_equal(pc.status, 0, "vx20's exit status, %r" % pc)
        expect_equal(pc.err, "", "vx20's errors")
        expect("\nTransfer Complete\n" in pc.out, "no Transfer Complete: %r" % pc)
        expect_equal(box.status, 0, "the box's exit status, %r" % box)
        # The gadget's port stays at 9600: the box runs on it all the same, and says so.
        expect("vx20-box: /dev/ttyGS0: " + OWN_SPEED_NOTE in box.out,
               "the box did not note its port's own speed: %r" % box)
        run.same_set(stem + "/box.dat", "/images/%s/box.dat" % image)
        run.index_holds_its_partitions(stem + "/box.dat")
    return body


def usb_upload(port):
    def body(run):
        received = "/tmp/usb-up-%s" % port.rsplit("/", 1)[-1]
        run.ok("start box vx20-box receive --device /dev/ttyGS0 --out %s && "
               "await box 'start the upload' 10" % received)
        answer = run.sh("vx20 upload /images/full/box.dat --port %s" % port, 120)
        run.ok("finish box 30")
        box = run.results("box")
        expect_equal(answer.status, 0, "vx20's exit status, %r" % answer)
        expect_equal(answer.err, "", "vx20's errors")
        expect("Transfer Complete - Do not switch off box until 'BOOT' is displayed" in answer.out,
               "no Transfer Complete: %r" % answer)
        expect_equal(box.status, 0, "the box's exit status, %r" % box)
        expect("box: every packet's sum held" in box.out, box.out)
        run.same_set(received + "/box.dat", "/images/full/box.dat")
    return body


def usb_port_of_its_own_speed(run):
    """vx20 on the gadget's side, which cannot change its speed: used, and said so."""
    run.ok("mkdir -p /tmp/gs && start pc vx20 download /tmp/gs/box.dat --port /dev/ttyGS0 "
           "--trace /tmp/gs/trace.log && await pc 'Turn On Box' 10 && "
           "start box vx20-box send --device /dev/ttyACM0 --image /images/full/box.dat && "
           "finish pc 120 && finish box 30")
    found = run.results("pc", "box")
    pc, box = found["pc"], found["box"]
    expect_equal(pc.status, 0, "vx20's exit status, %r" % pc)
    expect_equal(pc.err, "", "vx20's errors")
    expect("\nNote: /dev/ttyGS0: %s\n" % OWN_SPEED_NOTE in pc.out,
           "no note of the port's own speed: %r" % pc)
    trace = run.ok("head -n 1 /tmp/gs/trace.log")
    expect(trace.endswith("open /dev/ttyGS0 at 115200 baud: ok; %s\n" % OWN_SPEED_NOTE),
           "the trace's open line: %r" % trace)
    expect_equal(box.status, 0, "the box's exit status, %r" % box)
    run.same_set("/tmp/gs/box.dat", "/images/full/box.dat")


def pull_figures(text):
    match = re.search(r"pull: ended after (\d+) hundredths, cpu ticks after (\d+)", text)
    expect(match is not None, "no pull: " + text)
    return int(match.group(1)) / 100.0, int(match.group(2)) / 100.0


def check_pulled_pc(run, pc, took, cpu):
    expect_equal(pc.status, 1, "vx20's exit status, %r" % pc)
    expect_equal(pc.err, "Error: Error - Cannot read port\n\nRestart program and try again\n"
                 "  /dev/ttyACM0: %s\n" % PORT_GONE_REASON, "vx20's errors")
    expect(took <= PULL_END_LIMIT_S, "vx20 ended %.2f s after the pull" % took)
    expect(cpu <= PULL_CPU_LIMIT_S, "vx20 used %.2f s of CPU time after the pull" % cpu)


def replug(run):
    """Plugged back: the box of the pulled cable has gone or is ended first."""
    run.ok("kill $(cat /tmp/box.pid) 2>/dev/null; finish box 10; unplug && plug")


def usb_pull_download(run):
    # The CPU meter first: a busy loop must show on it, or a quiet vx20 proves nothing.
    busy = int(run.ok("start spin sh -c 'while :; do :; done' && sleep 0.5 && "
                      "cpu_ticks $(cat /tmp/spin.pid); kill $(cat /tmp/spin.pid); finish spin 5"))
    expect(busy >= 20, "a busy loop used only %d ticks in half a second" % busy)
    # Flash Database is only a header and Channel Database is whole by the time Resource
    # has three packets in.
    sizes = frame_sizes(os.path.join(run.images, "pull", "box.ur3"))
    run.ok("mkdir -p /tmp/pd && start pc vx20 download /tmp/pd/box.dat --port /dev/ttyACM0 && "
           "await pc 'Turn On Box' 10 && "
           "start box vx20-box send --device /dev/ttyGS0 --image /images/pull/box.dat "
           "--pace %d" % PACED_BAUD)
    pulled = run.ok("pull_when pc '[ $(stat -c %%s /tmp/pd/box.ur3 2>/dev/null || echo 0) "
                    "-ge %d ]' && finish pc 10" % sum(sizes[:4]), 60)
    took, cpu = pull_figures(pulled)
    pc = run.results("pc")
    replug(run)
    check_pulled_pc(run, pc, took, cpu)
    # The partitions that were complete are whole; the one in progress holds exactly the
    # packets vx20 received, and the summary says how many.
    run.same_set("/tmp/pd/box.dat", "/images/pull/box.dat", partitions=(1, 2))
    match = re.search(r"  Resource: (\d+) of 16", pc.out)
    expect(match is not None, "no Resource line in the summary: %r" % pc)
    received = int(match.group(1))
    expect(received >= 3, "only %d Resource packets before the pull" % received)
    whole = sum(sizes[:1 + received])
    run.ok("head -c %d /images/pull/box.ur3 >/tmp/pd/wanted.ur3" % whole)
    run.same_files([("/tmp/pd/box.ur3", "/tmp/pd/wanted.ur3")])
    for n in (4, 5):
        expect(run.sh("test -e /tmp/pd/box.ur%d" % n).status != 0,
               "box.ur%d exists after a transfer pulled in Resource" % n)
    return "ended %.2f s after the pull, %.2f s CPU; %d Resource packets kept" % (
        took, cpu, received)


def usb_pull_upload(run):
    run.ok("rm -rf /tmp/pu /tmp/send && cp -r /images/pull /tmp/send && "
           "start box vx20-box receive --device /dev/ttyGS0 --out /tmp/pu --pace %d && "
           "await box 'start the upload' 10 && "
           "start pc vx20 upload /tmp/send/box.dat --port /dev/ttyACM0" % PACED_BAUD)
    pulled = run.ok("pull_when pc 'grep -q \"Resource: 4/16\" /tmp/pc.out' && finish pc 10", 60)
    took, cpu = pull_figures(pulled)
    pc = run.results("pc")
    run.ok("finish box 15")
    box = run.results("box")
    replug(run)
    check_pulled_pc(run, pc, took, cpu)
    # The box kept what it received: the partitions before whole, Resource's packets that
    # arrived whole. The files sent are as they were.
    match = re.search(r"  Resource: (\d+) of 16 data packets", box.out)
    expect(match is not None, "the box received no Resource: %r" % box)
    arrived = int(match.group(1))
    expect(arrived >= 4, "the box has only %d Resource packets" % arrived)
    run.same_set("/tmp/pu/box.dat", "/images/pull/box.dat", partitions=(1, 2))
    sizes = frame_sizes(os.path.join(run.images, "pull", "box.ur3"))
    run.ok("head -c %d /images/pull/box.ur3 >/tmp/pu/wanted.ur3" % sum(sizes[:1 + arrived]))
    run.same_files([("/tmp/pu/box.ur3", "/tmp/pu/wanted.ur3")])
    run.same_set("/tmp/send/box.dat", "/images/pull/box.dat")
    return "ended %.2f s after the pull, %.2f s CPU; the box kept %d Resource packets" % (
        took, cpu, arrived)


def usb_absent(run):
    run.ok("unplug")
    answer = run.sh("mkdir -p /tmp/gone && t0=$(hundredths) && "
                    "vx20 download /tmp/gone/box.dat --port /dev/ttyACM0; status=$?; "
                    "echo took $(( $(hundredths) - t0 )); exit $status")
    expect_equal(answer.status, 1, "vx20's exit status")
    expect_equal(answer.err, "Handle Error: Failed to create a handle to COM port\n"
                 "  /dev/ttyACM0: No such file or directory\n", "vx20's errors")
    took = int(re.search(r"took (\d+)", answer.out).group(1))
    expect(took < 100, "took %d hundredths" % took)


CASES = [
    ("uart: download on /dev/ttyS0", uart_download("/dev/ttyS0")),
    ("uart: upload on /dev/ttyS0", uart_upload("/dev/ttyS0")),
    ("uart: download on COM1", uart_download("COM1")),
    ("uart: upload on COM1", uart_upload("COM1")),
    ("uart: paced download", uart_paced("download")),
    ("uart: paced upload", uart_paced("upload")),
    ("uart: COM3 without a UART", uart_no_uart),
    ("uart: second vx20 on ttyS0", uart_exclusive),
    ("usb: plugged in, vx20 ports", usb_plug),
    ("usb: download on ttyACM0", usb_download("/dev/ttyACM0")),
    ("usb: upload on ttyACM0", usb_upload("/dev/ttyACM0")),
    ("usb: download on the by-id name", usb_download(BOX_CABLE)),
    ("usb: upload on the by-id name", usb_upload(BOX_CABLE)),
    ("usb: vx20 on ttyGS0 (own speed)", usb_port_of_its_own_speed),
    ("usb: pulled during a download", usb_pull_download),
    ("usb: pulled during an upload", usb_pull_upload),
    ("usb: download after re-plugging", usb_download("/dev/ttyACM0")),
    ("usb: ttyACM0 with nothing plugged", usb_absent),
]


def kvm_usable():
    """KVM only where the processor offers it: on a nested machine without it the guest
    hangs early in its boot."""
    try:
        flags = open("/proc/cpuinfo").read()
    except OSError:
        return False
    return os.access("/dev/kvm", os.R_OK | os.W_OK) and re.search(r"\b(vmx|svm)\b", flags)


def boot(args):
    """The guest, ready for commands: under KVM where it comes up in time, else under TCG."""
    for accel in (["kvm"] if kvm_usable() else []) + ["tcg"]:
        guest = Guest(args.kernel, args.initramfs, args.run, accel)
        try:
            guest.wait_ready(KVM_BOOT_LIMIT_S if accel == "kvm" else args.boot_limit)
            return guest, accel
        except GuestError as error:
            guest.power_off(seconds=1)
            if accel == "tcg":
                raise
            print("real-serial: no boot under KVM (%s); TCG then" % error, flush=True)
        except BaseException:
            guest.power_off(seconds=1)
            raise
    raise GuestError("no accelerator")


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--build", required=True)
    parser.add_argument("--kernel", required=True)
    parser.add_argument("--initramfs", required=True)
    parser.add_argument("--root", required=True, help="the guest's root as built")
    parser.add_argument("--run", required=True, help="a folder for logs")
    parser.add_argument("--boot-limit", type=int, default=180)
    parser.add_argument("--limit", type=int, default=600, help="seconds for the whole run")
    args = parser.parse_args()

    # Stopped from outside (a time limit, Ctrl-C): power the guest off on the way out.
    def stop(signum, _frame):
        # Once: the way out (the guest powered off, the table) must not be cut short by the
        # same stop coming again from the process group or the calling script.
        for other in (signal.SIGTERM, signal.SIGHUP, signal.SIGALRM, signal.SIGINT):
            signal.signal(other, signal.SIG_IGN)
        raise KeyboardInterrupt("time limit" if signum == signal.SIGALRM else "signal %d" % signum)
    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGHUP, stop)
    signal.signal(signal.SIGALRM, stop)
    signal.alarm(args.limit)

    run = Run(args)
    started = time.monotonic()
    failed = False
    stopped = False
    try:
        run.guest, accel = boot(args)
        booted = time.monotonic() - started
        run.table.append(("boot", booted, "pass (%s)" % accel))
        print("real-serial: %-36s %6.1f s  pass (%s)" % ("boot", booted, accel), flush=True)
        # Held for the whole run, so that QEMU sees this side of the line as connected.
        run.holder = os.open(run.guest.line_pty, os.O_RDWR | os.O_NOCTTY | os.O_NONBLOCK)
        for name, body in CASES:
            run.case(name, body)
    except GuestError as error:
        failed = True
        print("real-serial: the guest failed: %s" % error, flush=True)
    except KeyboardInterrupt as why:
        failed = stopped = True
        print("real-serial: stopped (%s)" % (why or "Ctrl-C"), flush=True)
    finally:
        for box in run.live_boxes:
            stop_process(box)
        signal.alarm(0)
        if run.guest is not None:
            # A stopped run may have left the guest's shell busy with a command; QEMU is
            # then ended after a short wait.
            run.guest.power_off(seconds=2 if stopped else 20)
        if run.holder is not None:
            os.close(run.holder)
    total = time.monotonic() - started
    ran = {name for name, _, _ in run.table}
    print("\n| case | seconds | result |\n|---|---:|---|")
    for name, seconds, result in run.table:
        print("| %s | %.1f | %s |" % (name, seconds, result))
    for name, _ in CASES:
        if name not in ran:
            print("| %s | - | not run |" % name)
    print("| all, boot to power-off | %.1f | |" % total)
    if run.guest is not None and run.guest.resent:
        print("(%d commands reached the guest's console damaged and were sent again)" %
              run.guest.resent)
    failed = failed or any(not result.startswith("pass") for _, _, result in run.table)
    failed = failed or len(ran) < len(CASES) + 1
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
