"""The guest under QEMU, and the programs this machine runs beside it.

The guest's console is its second UART, joined to QEMU's standard input and output; its
first UART (ttyS0) is a pseudo-terminal of this machine. `Guest.run` sends one command line
to the guest's init, which answers with the command's output, errors and exit status.
"""

import ctypes
import hashlib
import os
import re
import signal
import subprocess
import threading
import time

PR_SET_PDEATHSIG = 1
SEND_ATTEMPTS = 3  # a command damaged on the console is sent this often before giving up


def _die_with_parent():
    """In a child before exec: the kernel ends it when this process ends, however it ends."""
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_PDEATHSIG, signal.SIGKILL)


def start_process(argv, **kwargs):
    """A child in a session of its own, ended with this process at the latest."""
    return subprocess.Popen(argv, preexec_fn=_die_with_parent, start_new_session=True, **kwargs)


def stop_process(process, grace=3.0):
    """Ends `process` (SIGTERM, then SIGKILL after `grace` seconds) and reaps it."""
    if process is None or process.poll() is not None:
        return
    try:
        process.terminate()
        process.wait(timeout=grace)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait(timeout=10)


class GuestError(Exception):
    pass


class Answer:
    def __init__(self, status, out, err, seconds):
        self.status = status
        self.out = out
        self.err = err
        self.seconds = seconds

    def __repr__(self):
        return "status %d, %.2f s\n--- out\n%s--- err\n%s" % (
            self.status, self.seconds, self.out, self.err)


class Guest:
    def __init__(self, kernel, initramfs, run_dir, accel="tcg"):
        self.run_dir = run_dir
        self.console_log = open(os.path.join(run_dir, "console.log"), "wb")
        self.qemu_log = open(os.path.join(run_dir, "qemu.log"), "wb")
        self._buffer = b""
        self._stderr = b""
        self._lock = threading.Condition()
        self._number = 0
        self.resent = 0  # commands sent again after the console damaged them
        self.line_pty = None
        argv = [
            "qemu-system-x86_64", "-accel", accel, "-cpu", "max" if accel == "tcg" else "host",
            "-m", "384", "-smp", "1",
            "-nodefaults", "-no-user-config", "-display", "none", "-no-reboot",
            "-kernel", kernel, "-initrd", initramfs,
            "-append", "console=ttyS1 quiet loglevel=1 panic=-1 rdinit=/init",
            "-chardev", "pty,id=line", "-serial", "chardev:line",
            "-chardev", "stdio,id=con,signal=off", "-serial", "chardev:con",
            "-pidfile", os.path.join(run_dir, "qemu.pid"),
        ]
        self.process = start_process(argv, stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     stderr=subprocess.PIPE)
        self._readers = [
            threading.Thread(target=self._read_console, daemon=True),
            threading.Thread(target=self._read_stderr, daemon=True),
        ]
        for reader in self._readers:
            reader.start()

    def _read_console(self):
        while True:
            data = os.read(self.process.stdout.fileno(), 65536)
            with self._lock:
                if not data:
                    self._buffer += b"\n@@GONE\n"
                    self._lock.notify_all()
                    return
                self._buffer += data
                self._note_line_pty(self._buffer)
                self._lock.notify_all()
            self.console_log.write(data)
            self.console_log.flush()

    def _note_line_pty(self, text):
        """QEMU names the pseudo-terminal it made for the line on its first output."""
        if self.line_pty is None:
            found = re.search(rb"char device redirected to (/dev/pts/\d+) \(label line\)", text)
            if found:
                self.line_pty = found.group(1).decode()

    def _read_stderr(self):
        while True:
            data = os.read(self.process.stderr.fileno(), 65536)
            if not data:
                return
            self.qemu_log.write(data)
            self.qemu_log.flush()
            with self._lock:
                self._stderr += data
                self._note_line_pty(self._stderr)
                self._lock.notify_all()

    def _wait_for(self, pattern, seconds):
        """The match of `pattern` in the console output; what came before it is dropped."""
        deadline = time.monotonic() + seconds
        with self._lock:
            while True:
                found = re.search(pattern, self._buffer, re.S)
                if found:
                    self._buffer = self._buffer[found.end():]
                    return found
                if b"\n@@GONE\n" in self._buffer:
                    raise GuestError("QEMU ended; see %s" % self.qemu_log.name)
                left = deadline - time.monotonic()
                if left <= 0:
                    raise GuestError("no answer from the guest within %d s" % seconds)
                self._lock.wait(left)

    def wait_ready(self, seconds):
        found = self._wait_for(rb"^(.*?)@@READY\r?\n", seconds)
        with self._lock:
            if self.line_pty is None:
                raise GuestError("QEMU did not say where the line's pseudo-terminal is")
        failed = re.findall(rb"@@ insmod (\S+) failed", found.group(1))
        if failed:
            raise GuestError("modules not loaded: " + b", ".join(failed).decode())

    def _send(self, command):
        """Writes `command` to the guest's console with its digest (see guest-init.sh)."""
        digest = hashlib.md5(command.encode()).hexdigest()
        self.process.stdin.write(("%s %s\n" % (digest, command)).encode())
        self.process.stdin.flush()

    def run(self, command, seconds=60):
        """Runs `command` with the guest's sh; its Answer. A command that reached the guest
        damaged is sent again. Raises GuestError on no answer."""
        assert "\n" not in command
        started = time.monotonic()
        n = self._number + 1
        for _ in range(SEND_ATTEMPTS):
            self._send(command)
            found = self._wait_for(
                rb"\n@@BAD\n|\n@@%d OUT\n(.*?)\n@@%d ERR\n(.*?)\n@@%d RC (\d+)\n" % (n, n, n),
                seconds)
            if found.group(3) is not None:
                self._number = n
                return Answer(int(found.group(3)), found.group(1).decode(errors="replace"),
                              found.group(2).decode(errors="replace"),
                              time.monotonic() - started)
            self.resent += 1
        raise GuestError("the guest's console damaged %r %d times" % (command, SEND_ATTEMPTS))

    def power_off(self, seconds=20):
        """Asks the guest to power off; ends QEMU if it does not. Harmless when gone."""
        if self.process.poll() is None:
            try:
                self._send("poweroff -f")
            except OSError:
                pass
            try:
                self.process.wait(timeout=seconds)
            except subprocess.TimeoutExpired:
                pass
        stop_process(self.process)
        for reader in self._readers:
            reader.join(timeout=5)
        self.console_log.close()
        self.qemu_log.close()
