#!/usr/bin/env python3
"""Random whole runs of both programs, for a bounded time.

Usage: soak.py --zolta BIN --praxen BIN [--seconds N] [--seed S] [--jobs J] [--timeout T]
       soak.py --zolta BIN --praxen BIN --replay RUN_SEED [--show]

Each run is made from its own seed: the program, its arguments, the files in a fresh folder
(problem files made and mutated from the examples, names that exist, devices) and the keys
(answers, file names, problem rows, editing keys, Ctrl-C, junk). Most runs go through pipes
(stream mode); some go through a pseudo-terminal (terminal mode). Every run must end by itself
within the timeout with exit code 0, 1 or 2 (or, for praxen given Ctrl-C, by SIGINT) and without
a sanitizer report. A failing run is
printed with its seed, arguments, files and keys, and the command that replays it.

Some runs (--kill-share) are kills instead: a program writing its largest report over an
existing file (or to a new name) is ended by SIGKILL, SIGTERM, SIGHUP or SIGINT at a random moment
of its run. The output must hold its old text or the whole report, never a part; no partial
temporary may be left, and a whole one (a SIGKILL between its naming and the rename) must be
gone after the next write of that name.
"""

import argparse
import fcntl
import os
import random
import select
import shutil
import signal
import struct
import subprocess
import sys
import tempfile
import termios
import threading
import time
from concurrent.futures import ThreadPoolExecutor

sys.dont_write_bytecode = True  # no cache files in the source tree

SOURCE_DIR = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
EXAMPLES = os.path.join(SOURCE_DIR, "examples")
SANITIZER_EXIT = 86
SANITIZER_MARKS = (b"ERROR: AddressSanitizer", b"ERROR: LeakSanitizer", b"runtime error:",
                   b"UndefinedBehaviorSanitizer", b"SUMMARY: ")
NOBODY = 65534

# A stand-in print spooler: the programs find lp and lpstat in PATH, so no run reaches a real
# printer. SOAK_PRINTER says how it behaves: ready, refusing (lp fails) or absent.
LPSTAT = """#!/bin/sh
[ "$SOAK_PRINTER" = absent ] && exit 1
case "$1" in
  -d) echo "system default destination: soak" ;;
  -p) echo "printer soak is idle.  enabled since today" ;;
  -a) echo "soak accepting requests since today" ;;
esac
"""
LP = """#!/bin/sh
cat >/dev/null
[ "$SOAK_PRINTER" = refusing ] && { echo "lp: soak is not accepting jobs" >&2; exit 1; }
echo "request id is soak-1 (1 file(s))"
"""

# ------------------------------------------------------------------ what a run is made of

NUMBERS = ["1", "2", "-3", "0", "0.5", ".25", "12.5", "1000000", "1E5", "1.0E-30", "3.0E38",
           "9" * 40, "0.0000001", "-0", "7.", "1,5", "2..3", "1E", "E5", "+4", "--1", "0x1F"]
NAMES = ["X", "Y", "Z", "A1", "B.2", "LONGNAME", "x", "y", "\u00e4", "END", "LOPPU", "INACCURACY",
         "E3X", "N" * 40]
EXISTING = ["in1.txt", "in2.dat", "mat.txt", "sub/in3.txt", "example.txt", "matrices.txt"]


def number(rng):
    if rng.random() < 0.8:
        return rng.choice(NUMBERS[:10])
    return rng.choice(NUMBERS)


def equation(rng):
    terms = []
    for k in range(rng.randint(1, 6)):
        sign = "" if k == 0 and rng.random() < 0.7 else rng.choice([" + ", " - ", "+", "-"])
        coefficient = "" if rng.random() < 0.4 else number(rng)
        terms.append(sign + coefficient + rng.choice(NAMES))
    line = "".join(terms) + rng.choice([" = ", "=", " == ", " "]) + number(rng)
    if rng.random() < 0.1:
        line += "  !" + "c" * rng.randint(0, 140)
    return line


def zolta_problem(rng):
    lines = []
    if rng.random() < 0.6:
        lines.append("!!" + rng.choice(["Soak", "", "Header  with  blanks", "\u00c5\u00e4\u00f6"]))
    for _ in range(rng.randint(0, 34)):
        line = equation(rng)
        if rng.random() < 0.05:
            cut = rng.randint(0, len(line))
            line = line[:cut] + rng.choice(["&", "*"]) + "\n" + line[cut:]
        lines.append(line)
    if rng.random() < 0.85:
        lines.append(rng.choice(["END", "end", "LOPPU", " END  !done"]))
    return "\n".join(lines) + "\n"


def matrix_rows(rng, rows, columns):
    lines = []
    for _ in range(rows):
        items = [number(rng) for _ in range(columns)]
        lines.append(rng.choice([" ", "  ", ", ", "\t"]).join(items))
    return lines


def praxen_problem(rng):
    n, m, p = rng.randint(0, 27), rng.randint(1, 27), rng.randint(1, 27)
    if rng.random() < 0.7:
        n, m, p = rng.randint(1, 6), rng.randint(1, 8), rng.randint(1, 8)
    lines = ["!soak"] + matrix_rows(rng, n, m) + ["END"]
    lines += matrix_rows(rng, m if rng.random() < 0.8 else rng.randint(0, 9), p)
    if rng.random() < 0.85:
        lines.append("END")
    return "\n".join(lines) + "\n"


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randint(1, 8)):
        kind = rng.random()
        at = rng.randint(0, len(data))
        if kind < 0.3 and data:
            data[min(at, len(data) - 1)] = rng.randint(0, 255)
        elif kind < 0.5:
            data[at:at] = bytes(rng.choice([b"\x1a", b"\r\n", b"&\n", b"\xff\xfe", b"\xc3",
                                            b"\xe2\x95\x90", b"x" * 200, b"\n" * 3]))
        elif kind < 0.7:
            del data[at:at + rng.randint(1, 40)]
        else:
            data[at:at] = data[rng.randint(0, len(data)):][:rng.randint(0, 300)]
    return bytes(data)


def problem_file(rng, program):
    examples = sorted(os.listdir(EXAMPLES))
    if rng.random() < 0.2 and examples:
        with open(os.path.join(EXAMPLES, rng.choice(examples)), "rb") as f:
            data = f.read()
    else:
        data = (zolta_problem(rng) if program == "zolta" else praxen_problem(rng)).encode()
        if rng.random() < 0.1:
            data = data.replace(b"\n", b"\r\n")
    if rng.random() < 0.3:
        data = mutate(rng, data)
    if rng.random() < 0.03:
        data = bytes(rng.randint(0, 255) for _ in range(rng.randint(0, 3000)))
    return data


def file_name(rng):
    choice = rng.random()
    if choice < 0.45:
        return rng.choice(EXISTING)
    if choice < 0.7:
        return rng.choice(["out.txt", "report.lst", "new.dat", "OUT.TXT", "a b.txt", "sub/out.txt",
                           "\u00e4\u00f6.txt", "ro.txt", "dir"])
    if choice < 0.82:
        return rng.choice(["NUL", "nul", "CON", "PRN", "prn", "LPT1", "LPT2"])
    return rng.choice(["", "?", "*.*", "*.txt", "s*", "a*b", "x" * 300, "A:in1.txt", "in1.txt.",
                       "missing.txt", ".", "in1.txt ", "0", "C:", "\u00e4" * 140, "name?x"])


def junk(rng):
    alphabet = "ABCXYZaxyz0123456789 .,=+-*&!?_\u00e4\u00c5"
    return "".join(rng.choice(alphabet) for _ in range(rng.randint(0, 90)))


ESCAPES = ["\x1b[A", "\x1b[B", "\x1b[C", "\x1b[D", "\x1b[H", "\x1b[F", "\x1b[2~", "\x1b[3~",
           "\x1b[5~", "\x1bOP", "\x1b[24~", "\x7f", "\x08", "\x01", "\x05", "\x02", "\x06"]


def key_token(rng, program):
    choice = rng.random()
    if choice < 0.2:
        return rng.choice(["Y", "N", "y", "n", "", "", "?", "yes", "J"])
    if choice < 0.45:
        return file_name(rng)
    if choice < 0.65:
        if program == "zolta":
            return equation(rng) if rng.random() < 0.85 else rng.choice(["END", "LOPPU"])
        return " ".join(number(rng) for _ in range(rng.randint(1, 7))) if rng.random() < 0.85 else "END"
    if choice < 0.75:
        return str(rng.choice([0, 1, 2, 3, 5, 25, 26, 30, 31, 99, -1]))
    if choice < 0.85:
        return "".join(rng.choice(ESCAPES) for _ in range(rng.randint(1, 4))) + junk(rng)[:5]
    if choice < 0.9:
        return rng.choice(["\x03", "\x03\x1b", "\x1b", "\x1b\x1b"])
    return junk(rng)


def guided_start(rng, program):
    """The answers a user gives first, so that many runs get as far as a solution or a product."""
    if program == "zolta":
        if rng.random() < 0.5:
            return [rng.choice(["Y", "y", ""]), rng.choice(EXISTING[:4] + ["example.txt"]),
                    file_name(rng)]
        rows = zolta_problem(rng).splitlines()
        return ["N"] + rows + [file_name(rng)]
    return praxen_problem(rng).splitlines() + [file_name(rng)]


def arguments(rng, program):
    if program == "zolta":
        if rng.random() < 0.85:
            return []  # zolta takes no names: any argument gives its usage lines or help
        return rng.choice([["?"], ["/?"], ["--help"], ["--version"], ["x"], ["in1.txt"], ["-"]])
    if rng.random() < 0.4:
        return []
    count = rng.choice([1, 2, 2, 2, 3])
    return [file_name(rng) for _ in range(count)]


class Run:
    """One run, made entirely from its seed."""

    def __init__(self, seed):
        rng = random.Random(seed)
        self.seed = seed
        self.program = rng.choice(["zolta", "praxen"])
        self.terminal = rng.random() < 0.08
        self.args = arguments(rng, self.program)
        self.files = {}
        for name in ["in1.txt", "in2.dat", "sub/in3.txt"]:
            self.files[name] = problem_file(rng, self.program)
        self.files["mat.txt"] = problem_file(rng, "praxen")
        self.files["example.txt"] = problem_file(rng, "zolta")
        self.files["matrices.txt"] = problem_file(rng, "praxen")
        if rng.random() < 0.3:
            self.files["out.txt"] = b"old contents\n"
        self.readonly = rng.random() < 0.3
        self.printer = rng.choice(["ready", "ready", "refusing", "absent"])
        tokens = [key_token(rng, self.program) for _ in range(rng.randint(0, 70))]
        if rng.random() < 0.6:
            tokens = guided_start(rng, self.program) + tokens
        line_end = rng.choice(["\n", "\n", "\r", "\r\n"])
        self.keys = (line_end.join(tokens) + (line_end if rng.random() < 0.8 else "")).encode()
        if self.terminal:
            self.keys = self.keys.replace(b"\n", b"\r")[:400]

    def describe(self):
        lines = [f"run seed {self.seed}: {self.program} {self.args!r} "
                 f"({'terminal' if self.terminal else 'stream'} mode, printer {self.printer}"
                 f"{', read-only ro.txt' if self.readonly else ''})"]
        for name, data in sorted(self.files.items()):
            lines.append(f"  file {name}: {data[:600]!r}{' ...' if len(data) > 600 else ''}")
        lines.append(f"  keys: {self.keys!r}")
        return "\n".join(lines)



class KillRun:
    """A program writing its largest report, ended at a random moment; made from its seed."""

    SIGNALS = [signal.SIGKILL, signal.SIGKILL, signal.SIGKILL, signal.SIGTERM, signal.SIGHUP,
               signal.SIGINT]

    def __init__(self, seed, program=None, old=None):
        rng = random.Random(seed)
        self.seed = seed
        self.program = program or rng.choice(["zolta", "praxen"])
        self.signal = rng.choice(self.SIGNALS)
        self.moment = rng.random() * 1.2  # a share of the run's usual length
        self.old = rng.random() < 0.8 if old is None else old
        if self.program == "zolta":
            self.input_name = "sys30.txt"
            self.args = []
            self.keys = b"y\nsys30.txt\nout.txt\n" + (b"y\n" if self.old else b"") + b"n\n"
        else:
            self.input_name = "matrices25.txt"
            self.args = ["matrices25.txt", "out.txt"]
            self.keys = b"y\n" if self.old else b""

    def describe(self):
        return (f"kill run seed {self.seed}: {self.program} {self.args!r} keys {self.keys!r}, "
                f"{signal.Signals(self.signal).name} at {self.moment:.2f} of a run, "
                f"{'over an old file' if self.old else 'to a new name'}")

    def prepare(self):
        """A fresh folder, open to nobody, with the input and the old output file."""
        folder = tempfile.mkdtemp(prefix="soak-kill-")
        shutil.copy(os.path.join(EXAMPLES, self.input_name), folder)
        if self.old:
            with open(os.path.join(folder, "out.txt"), "wb") as f:
                f.write(OLD_TEXT)
        for name in os.listdir(folder):
            os.chmod(os.path.join(folder, name), 0o666)
        # The old file is the user's own, as usual: replaced by a rename, whole or not at all.
        # (Another owner's file is written in place, where a kill can leave a part, as with ">".)
        if self.old and as_nobody():
            os.chown(os.path.join(folder, "out.txt"), NOBODY, NOBODY)
        os.chmod(folder, 0o777)
        env = {"PATH": "/usr/bin:/bin", "HOME": folder, "TMPDIR": folder, "LANG": "C.UTF-8"}
        return folder, env


OLD_TEXT = b"old contents\n"
REFERENCE_LISTING = [None]  # praxen's listing of matrices25.txt, made by measure_lengths


def whole_report(program, text):
    """Whether a report file is whole: zolta's ends with its last line, praxen's is the listing."""
    if program == "zolta":
        last = text.rstrip(b"\n").rsplit(b"\n", 1)[-1]
        return text.endswith(b"\n") and last.startswith(b"INACCURACY OF THE SOLUTION =")
    return text == REFERENCE_LISTING[0]


def measure_lengths(binaries):
    """How long a whole kill run takes for each program (the mean of three), and praxen's
    listing as the reference of a whole one."""
    lengths = {}
    for program in ("zolta", "praxen"):
        spent = []
        for old in (True, False, True):
            run = KillRun(0, program, old)
            folder, env = run.prepare()
            try:
                start = time.monotonic()
                subprocess.run(as_nobody() + [binaries[program]] + run.args, cwd=folder, env=env,
                               input=run.keys, capture_output=True, timeout=60)
                spent.append(time.monotonic() - start)
                with open(os.path.join(folder, "out.txt"), "rb") as f:
                    report = f.read()
                if program == "praxen":
                    REFERENCE_LISTING[0] = report
                if not whole_report(program, report):
                    raise RuntimeError(f"{program} wrote no whole report for the kill runs")
            finally:
                shutil.rmtree(folder, ignore_errors=True)
        lengths[program] = sum(spent) / len(spent)
    return lengths


def kill_check(run, binaries, lengths, timeout):
    """(None or what went wrong, the temporaries the kill left, whether the signal ended the
    run). A temporary may stay only when the kill came between its naming and its rename: it
    then holds the whole report, and the next write of the same name removes it."""
    folder, env = run.prepare()
    command = as_nobody() + [binaries[run.program]] + run.args
    try:
        proc = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.PIPE,
                                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                start_new_session=True)
        proc.stdin.write(run.keys)
        proc.stdin.close()
        time.sleep(run.moment * lengths[run.program])
        try:
            os.kill(proc.pid, run.signal)
        except ProcessLookupError:
            pass
        try:
            code = proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            return f"no end within {timeout} s after the kill", 0, False
        killed = code == -run.signal
        left = sorted(set(os.listdir(folder)) - {run.input_name, "out.txt"})
        output = read_or_none(os.path.join(folder, "out.txt"))
        if output is not None and not (run.old and output == OLD_TEXT) and \
                not whole_report(run.program, output):
            return f"a part of a report in out.txt ({len(output)} bytes)", len(left), killed
        for name in left:
            if not whole_report(run.program, read_or_none(os.path.join(folder, name)) or b""):
                return f"a partial temporary left behind: {name}", len(left), killed
        if left:
            # The next write of the name, unkilled, takes them away.
            keys = run.keys if output is None else KillRun(run.seed, run.program, True).keys
            subprocess.run(command, cwd=folder, env=env, input=keys, capture_output=True,
                           timeout=timeout)
            still = sorted(set(os.listdir(folder)) - {run.input_name, "out.txt"})
            if still:
                return f"left behind, also after the next write: {still!r}", len(left), killed
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return None, len(left), killed


def read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


# ------------------------------------------------------------------ running one

def prepare(run, folder, tools):
    for name, data in run.files.items():
        path = os.path.join(folder, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
    os.makedirs(os.path.join(folder, "dir"), exist_ok=True)
    if run.readonly:
        with open(os.path.join(folder, "ro.txt"), "wb") as f:
            f.write(b"X = 1\nEND\n")
        os.chmod(os.path.join(folder, "ro.txt"), 0o444)
    for directory, subdirs, names in os.walk(folder):
        os.chmod(directory, 0o777)
    env = {"PATH": tools + ":/usr/bin:/bin", "HOME": folder, "TMPDIR": folder, "LANG": "C.UTF-8",
           "SOAK_PRINTER": run.printer,
           "ASAN_OPTIONS": f"exitcode={SANITIZER_EXIT}:detect_leaks=1",
           "UBSAN_OPTIONS": f"halt_on_error=1:print_stacktrace=1:exitcode={SANITIZER_EXIT}"}
    if run.terminal:
        env["TERM"] = "xterm"
    return env


def as_nobody():
    """Runs as root drop to nobody, so that no run can write outside its folder."""
    if os.geteuid() == 0 and shutil.which("setpriv"):
        return ["setpriv", f"--reuid={NOBODY}", f"--regid={NOBODY}", "--clear-groups"]
    return []


def run_stream(command, folder, env, keys, timeout):
    proc = subprocess.Popen(command, cwd=folder, env=env, stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=subprocess.PIPE, start_new_session=True)
    try:
        _, stderr = proc.communicate(keys, timeout=timeout)
    except subprocess.TimeoutExpired:
        os.killpg(proc.pid, signal.SIGKILL)  # the whole group, so no child keeps the pipes open
        _, stderr = proc.communicate()
        return None, stderr
    return proc.returncode, stderr


def run_terminal(command, folder, env, keys, timeout):
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    # No interrupt character from the line discipline: the console reads Ctrl-C as a key once it
    # has the terminal, and keys sent before that (or after it gave the terminal back) must not
    # kill the program while it starts or ends.
    attributes = termios.tcgetattr(slave)
    attributes[3] &= ~termios.ISIG
    termios.tcsetattr(slave, termios.TCSANOW, attributes)
    # setsid --ctty: a session of its own with the terminal as its controlling terminal, so
    # the terminal's interrupt key reaches the program as from a shell.
    proc = subprocess.Popen(["setsid", "--ctty"] + command, cwd=folder, env=env, stdin=slave,
                            stdout=slave, stderr=subprocess.PIPE)
    os.close(slave)
    stderr = []
    reader = threading.Thread(target=lambda: stderr.append(proc.stderr.read()), daemon=True)
    reader.start()
    deadline = time.monotonic() + timeout
    # The keys, then slowly Ctrl-C and Esc (a confirmed abort) and 0 (which leaves the directory
    # browser, whose plain mask prompt takes no abort), until the run has ended.
    pending = [keys] + [b"\x03", b"\x1b", b"0\r", b"\r"] * 30
    next_send = time.monotonic()
    try:
        while proc.poll() is None and time.monotonic() < deadline:
            ready, _, _ = select.select([master], [], [], 0.03)
            if ready:
                try:
                    os.read(master, 65536)
                except OSError:
                    pass
            if pending and time.monotonic() >= next_send:
                try:
                    os.write(master, pending.pop(0))
                except OSError:
                    pass
                next_send = time.monotonic() + 0.08
        if proc.poll() is None:
            os.killpg(proc.pid, signal.SIGKILL)
            proc.wait()
            reader.join(2)
            return None, b"".join(stderr)
    finally:
        os.close(master)
    reader.join(5)
    return proc.returncode, b"".join(stderr)


def check(run, binaries, tools, timeout):
    """None when the run passed, else what went wrong."""
    folder = tempfile.mkdtemp(prefix="soak-")
    try:
        env = prepare(run, folder, tools)
        command = as_nobody() + [binaries[run.program]] + run.args
        runner = run_terminal if run.terminal else run_stream
        code, stderr = runner(command, folder, env, run.keys, timeout)
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    if code is None:
        return f"no end within {timeout} s", stderr
    if any(mark in stderr for mark in SANITIZER_MARKS) or code == SANITIZER_EXIT:
        return f"sanitizer report (exit code {code})", stderr
    # Ctrl-C at a plain line read ends praxen by SIGINT, as the interrupt key of a terminal does.
    # Terminal runs all end with Ctrl-C and Esc sent until the program has gone.
    interrupted = (code == -signal.SIGINT and run.program == "praxen" and
                   (run.terminal or b"\x03" in run.keys))
    if code not in (0, 1, 2) and not interrupted:
        return f"exit code {code}", stderr
    return None


def preflight(binaries):
    """Both programs start as the runs start them (the information screen), or the soak is void."""
    folder = tempfile.mkdtemp(prefix="soak-")
    try:
        os.chmod(folder, 0o777)
        for program, binary in sorted(binaries.items()):
            proc = subprocess.run(as_nobody() + [binary, "?"], cwd=folder, input=b"",
                                  capture_output=True, timeout=60)
            if proc.returncode != 0 or program.upper().encode() not in proc.stdout:
                print(f"soak: {binary} does not start as the runs need it (exit code "
                      f"{proc.returncode}): {proc.stderr.decode(errors='replace')[:500]}")
                return False
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    return True


def make_tools():
    tools = tempfile.mkdtemp(prefix="soak-tools-")
    for name, text in (("lpstat", LPSTAT), ("lp", LP)):
        path = os.path.join(tools, name)
        with open(path, "w") as f:
            f.write(text)
        os.chmod(path, 0o755)
    os.chmod(tools, 0o755)
    return tools


def reachable_copies(programs, folder):
    """The runs go as nobody, who may not reach a build folder inside a private one (a CI checkout
    under a mode-700 temporary folder): the programs are copied into the soak's own folder."""
    copies = {}
    for program, binary in programs.items():
        copy = os.path.join(folder, program)
        shutil.copy2(binary, copy)
        os.chmod(copy, 0o755)
        copies[program] = copy
    return copies


def report(run, failure, args):
    what, stderr = failure
    print(f"FAILED: {what}")
    print(run.describe())
    if stderr:
        print("  standard error:\n    " + stderr.decode(errors="replace")[-4000:].replace("\n", "\n    "))
    print(f"  replay: {sys.executable} {os.path.abspath(__file__)} --zolta {args.zolta} "
          f"--praxen {args.praxen} --replay {run.seed}", flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--zolta", required=True)
    parser.add_argument("--praxen", required=True)
    parser.add_argument("--seconds", type=float, default=60)
    parser.add_argument("--seed", type=int, default=None)
    parser.add_argument("--jobs", type=int, default=2)
    parser.add_argument("--timeout", type=float, default=30)
    parser.add_argument("--replay", type=int, default=None, help="run the one run of this seed")
    parser.add_argument("--show", action="store_true", help="with --replay: print the run too")
    parser.add_argument("--kill-share", type=float, default=0.1,
                        help="the share of runs that are kills during a write")
    parser.add_argument("--replay-kill", type=int, default=None,
                        help="run the one kill run of this seed")
    args = parser.parse_args()
    tools = make_tools()
    binaries = reachable_copies({"zolta": args.zolta, "praxen": args.praxen}, tools)
    if not preflight(binaries):
        shutil.rmtree(tools, ignore_errors=True)
        return 1
    try:
        lengths = measure_lengths(binaries)
        if args.replay_kill is not None:
            run = KillRun(args.replay_kill)
            print(run.describe())
            failure, _, _ = kill_check(run, binaries, lengths, args.timeout)
            print(f"FAILED: {failure}" if failure else "passed")
            return 1 if failure else 0
        if args.replay is not None:
            run = Run(args.replay)
            if args.show:
                print(run.describe())
            failure = check(run, binaries, tools, args.timeout)
            if failure:
                report(run, failure, args)
                return 1
            print(f"run seed {args.replay}: passed")
            return 0

        seed = args.seed if args.seed is not None else int(time.time())
        print(f"soak: seed {seed}, {args.seconds:g} s, {args.jobs} jobs (replay all: --seed {seed})",
              flush=True)
        deadline = time.monotonic() + args.seconds
        counter = iter(range(10**9))
        lock = threading.Lock()
        failures = []
        counts = {"stream": 0, "terminal": 0, "kills": 0, "killed": 0, "left": 0}
        kill_failures = []

        def worker():
            while time.monotonic() < deadline and not failures and not kill_failures:
                with lock:
                    run_seed = seed * 1_000_003 + next(counter)
                if random.Random(run_seed ^ 0x6b696c6c).random() < args.kill_share:
                    kill = KillRun(run_seed)
                    failure, left, killed = kill_check(kill, binaries, lengths, args.timeout)
                    with lock:
                        counts["kills"] += 1
                        counts["killed"] += killed
                        counts["left"] += left
                        if failure and not kill_failures:
                            kill_failures.append((kill, failure))
                    continue
                run = Run(run_seed)
                failure = check(run, binaries, tools, args.timeout)
                with lock:
                    counts["terminal" if run.terminal else "stream"] += 1
                    if failure and not failures:
                        failures.append((run, failure))

        with ThreadPoolExecutor(max_workers=args.jobs) as pool:
            for future in [pool.submit(worker) for _ in range(args.jobs)]:
                future.result()
        print(f"soak: {counts['stream']} stream runs, {counts['terminal']} terminal runs")
        print(f"soak: {counts['kills']} kill runs ({counts['killed']} ended by their signal), "
              f"{counts['left']} whole temporaries left by a kill at the rename (removed by the "
              f"next write), 0 partial")
        if kill_failures:
            kill, failure = kill_failures[0]
            print(f"FAILED: {failure}\n{kill.describe()}\n  replay: {sys.executable} "
                  f"{os.path.abspath(__file__)} --zolta {args.zolta} --praxen {args.praxen} "
                  f"--replay-kill {kill.seed}", flush=True)
            return 1
        if failures:
            report(*failures[0], args)
            return 1
        return 0
    finally:
        shutil.rmtree(tools, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
