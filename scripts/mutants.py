#!/usr/bin/env python3
"""Every limit check of the scanline reader and the decoder must be pinned by a test.

A limit check is an `if (CONDITION) STATEMENT;` in one of CHECKED_FILES whose statement gives
a failure: it returns or assigns Failure::k... (but kNone), the variable `failure`, or
Reported(...). Each is changed one small way at a time: the check deleted (its condition made
false), its condition negated, and each `<`, `<=`, `>`, `>=` of the condition turned into its
twin (`<` into `<=` and the reverse). Each such
mutant is built in its own copy of the tree with the native preset, and the decoder's test
programs run on it: some test must fail. A mutant that does not build does not count; one that
runs past the timeout of a test program counts as killed. The checks that cannot bind in the
native build are listed below with their reasons and left out. Prints the survivors and exits
1 when any exists (or when a listed check no longer exists, or the unchanged tree fails).

Usage: scripts/mutants.py [--jobs N] [--timeout SECONDS] [--list]
"""

import argparse
import os
import re
import shutil
import subprocess
import sys
import time
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
WORK = os.path.join(ROOT, "build-mutants")
CHECKED_FILES = ["hdr/scanline/scanline.cpp", "hdr/scanline/extent.cpp", "hdr/image/image_data.cpp",
                 "hdr/decode/decode.cpp", "hdr/decode/xyz_passes.cpp"]
TARGETS = ["hdr_tests", "hdr_hostile_tests"]
PROGRAMS = ["tests/hdr/hdr_tests", "tests/hdr/hdr_hostile_tests"]
# The quick tests first; the slow comparisons only for a mutant that passes them.
SLOW_TESTS = "Differential.*:Peers.*"

# Checks that no native test can make fire, by file and condition (spaces as written), and why.
CANNOT_BIND = {
    ("hdr/decode/decode.cpp", "pixels * 16 > int64_t{PTRDIFF_MAX}"):
        "32-bit only: natively PTRDIFF_MAX is 2^63 - 1, far above the 2^33 bytes the byte-count"
        " limit leaves; the i686 product's tests pin it",
    ("hdr/decode/decode.cpp", "std::fseek(hdr.file, hdr.data_offset, SEEK_SET) != 0"):
        "a seek to an offset within the first 64 KiB of an open regular file does not fail",
}
RELATIONAL = re.compile(r"(?<=\s)(<=|>=|<|>)(?=\s)")
TWIN = {"<": "<=", "<=": "<", ">": ">=", ">=": ">"}
FAILURE_RESULT = re.compile(r"Failure::k(?!None\b)\w+|\bfailure\b|\bReported\(")


def find_checks(text):
    """(start, condition span) of each `if (...) STATEMENT;` in text that gives a failure."""
    checks = []
    for match in re.finditer(r"\bif \(", text):
        line_start = text.rfind("\n", 0, match.start()) + 1
        if "//" in text[line_start:match.start()]:
            continue
        depth, i = 0, match.end() - 1
        while True:
            depth += {"(": 1, ")": -1}.get(text[i], 0)
            if depth == 0:
                break
            i += 1
        j = i + 1
        while text[j].isspace():
            j += 1
        if text[j] != "{" and FAILURE_RESULT.search(text[j:text.index(";", j)]):
            checks.append((match.start(), (match.end(), i)))
    return checks


def squeeze(s):
    return " ".join(s.split())


def mutants():
    """Every mutant as (name, file, mutated text); the checks left out; stale list entries."""
    result, skipped, seen = [], [], set()
    for path in CHECKED_FILES:
        text = open(os.path.join(ROOT, path)).read()
        for start, (c0, c1) in find_checks(text):
            cond = squeeze(text[c0:c1])
            line = text.count("\n", 0, start) + 1
            where = f"{path}:{line} if ({cond})"
            if (path, cond) in CANNOT_BIND:
                seen.add((path, cond))
                skipped.append((where, CANNOT_BIND[(path, cond)]))
                continue
            result.append((f"{where}: deleted", path, text[:c0] + "false" + text[c1:]))
            result.append((f"{where}: negated", path, text[:c0] + "!(" + text[c0:c1] + ")" +
                           text[c1:]))
            for op in RELATIONAL.finditer(text, c0, c1):
                part = relational_part(text, c0, c1, op)
                twin = TWIN[op.group(1)]
                result.append((f"{where}: {op.group(1)} as {twin} in {part}", path,
                               text[:op.start()] + twin + text[op.end():]))
    stale = [k for k in CANNOT_BIND if k not in seen]
    return result, skipped, stale


def relational_part(text, c0, c1, op):
    """The comparison around op: the operands up to the nearest && or || (or the ends)."""
    cond = text[c0:c1]
    at = op.start() - c0
    left = max(cond.rfind("&&", 0, at), cond.rfind("||", 0, at))
    right = [p for p in (cond.find("&&", at), cond.find("||", at)) if p >= 0]
    part = cond[left + 2 if left >= 0 else 0:min(right) if right else len(cond)]
    return squeeze(part)


def run(cmd, cwd, timeout=None):
    try:
        done = subprocess.run(cmd, cwd=cwd, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                              timeout=timeout)
        return done.returncode
    except subprocess.TimeoutExpired:
        return "timeout"


class Worker:
    """A copy of the tree with its own native build."""

    def __init__(self, index):
        self.src = os.path.join(WORK, f"w{index}")
        self.build = os.path.join(self.src, "build")

    def prepare(self, files):
        for f in files:
            target = os.path.join(self.src, f)
            os.makedirs(os.path.dirname(target), exist_ok=True)
            if not os.path.exists(target) or open(os.path.join(ROOT, f), "rb").read() != \
                    open(target, "rb").read():
                shutil.copy2(os.path.join(ROOT, f), target)
        if run(["cmake", "--preset", "native"], self.src) != 0:
            sys.exit(f"configuring {self.src} failed")
        return self.compile()

    def compile(self):
        return run(["cmake", "--build", self.build, "-j", "2", "--target"] + TARGETS,
                   self.src) == 0

    def tests_fail(self, timeout):
        """True when some test fails, crashes or runs past the timeout."""
        for filters in (f"-{SLOW_TESTS}", SLOW_TESTS):
            for program in PROGRAMS:
                code = run([os.path.join(self.build, program), "--gtest_brief=1",
                            "--gtest_fail_fast", f"--gtest_filter={filters}"], self.build,
                           timeout)
                if code != 0:
                    return True
        return False

    def try_mutant(self, path, text, timeout):
        """The outcome, and the seconds its build and its tests took."""
        original = open(os.path.join(ROOT, path)).read()
        target = os.path.join(self.src, path)
        open(target, "w").write(text)
        try:
            began = time.monotonic()
            if not self.compile():
                return "did not build", time.monotonic() - began, 0.0
            built = time.monotonic()
            outcome = "killed" if self.tests_fail(timeout) else "SURVIVED"
            return outcome, built - began, time.monotonic() - built
        finally:
            open(target, "w").write(original)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    # Four builds: each compiles the whole test program once before its first mutant, so more
    # of them cost more than they save on a machine of 8 cores, and far more on a busy one.
    parser.add_argument("--jobs", type=int, default=min(os.cpu_count() or 1, 4),
                        help="builds at once, each compiling with 2 jobs")
    parser.add_argument("--timeout", type=float, default=120.0,
                        help="seconds a test program may run on a mutant")
    parser.add_argument("--list", action="store_true", help="only name the mutants")
    args = parser.parse_args()
    began = time.monotonic()

    todo, skipped, stale = mutants()
    if stale:
        sys.exit("listed as unable to bind but not found in the sources: " + repr(stale))
    if args.list:
        print("\n".join(name for name, _, _ in todo))
        return 0
    files = subprocess.run(["git", "ls-files", "-co", "--exclude-standard"], cwd=ROOT,
                           check=True, capture_output=True, text=True).stdout.split("\n")
    files = [f for f in files if f and os.path.isfile(os.path.join(ROOT, f))]
    workers = [Worker(i) for i in range(max(1, min(args.jobs, len(todo))))]
    print(f"mutants: {len(todo)} from {len(CHECKED_FILES)} files, {len(workers)} builds",
          flush=True)
    with ThreadPoolExecutor(len(workers)) as pool:
        if not all(pool.map(lambda w: w.prepare(files), workers)):
            sys.exit("the unchanged tree does not build")
    print(f"builds ready after {time.monotonic() - began:.0f} s", flush=True)
    if workers[0].tests_fail(args.timeout):
        sys.exit("the unchanged tree fails its tests")

    # Each build takes every len(workers)-th mutant, so that it mostly changes one file in a row
    # and recompiles only that one.
    def queue(index):
        return [(mutant[0],) + workers[index].try_mutant(mutant[1], mutant[2], args.timeout)
                for mutant in todo[index::len(workers)]]

    with ThreadPoolExecutor(len(workers)) as pool:
        results = [r for q in pool.map(queue, range(len(workers))) for r in q]
    order = {mutant[0]: i for i, mutant in enumerate(todo)}
    results.sort(key=lambda result: order[result[0]])
    for name, outcome, build, test in results:
        print(f"{outcome:>14}  {name}  (build {build:.0f} s, tests {test:.0f} s)")
    outcomes = [(name, outcome) for name, outcome, _, _ in results]
    survivors = [name for name, outcome in outcomes if outcome == "SURVIVED"]
    print("\nChecks left out, as no native test can make them fire:")
    for where, reason in skipped:
        print(f"  {where}\n      {reason}")
    counts = {o: sum(1 for _, x in outcomes if x == o) for o in ("killed", "did not build")}
    print(f"\n{len(todo)} mutants: {counts['killed']} killed, {counts['did not build']} did not"
          f" build, {len(survivors)} survived; {time.monotonic() - began:.0f} s")
    if survivors:
        print("Survivors:\n  " + "\n  ".join(survivors))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
