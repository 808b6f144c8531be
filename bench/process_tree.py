# SPDX-License-Identifier: MIT
"""What a process tree holds and uses, read from /proc (root: the physical page numbers of
/proc/PID/pagemap are zero for anyone else)."""
import array
import os

PAGE = os.sysconf("SC_PAGE_SIZE")
TICKS = os.sysconf("SC_CLK_TCK")
_PRESENT = 1 << 63
_SWAPPED = 1 << 62
_PFN = (1 << 55) - 1


def _stat_fields(pid):
    """Fields 3 onwards of /proc/PID/stat (the command name may hold spaces)."""
    with open(f"/proc/{pid}/stat") as f:
        text = f.read()
    return text[text.rindex(")") + 2:].split()


def tree(root):
    """root and all its living descendants."""
    children = {}
    for entry in os.listdir("/proc"):
        if entry.isdigit():
            try:
                children.setdefault(int(_stat_fields(entry)[1]), []).append(int(entry))
            except (OSError, ValueError, IndexError):
                pass
    found, todo = [], [root]
    while todo:
        pid = todo.pop()
        found.append(pid)
        todo.extend(children.get(pid, []))
    return found


def cpu_ticks(pids):
    """{pid: user + system clock ticks of all its threads so far} for the pids still alive."""
    ticks = {}
    for pid in pids:
        try:
            fields = _stat_fields(pid)
            ticks[pid] = int(fields[11]) + int(fields[12])
        except (OSError, ValueError, IndexError):
            pass
    return ticks


def cpu_seconds_between(before, after):
    """CPU seconds the tree used between two cpu_ticks snapshots (a process that ended in between
    is missing from the second and counts nothing)."""
    return sum(t - before.get(pid, 0) for pid, t in after.items()) / TICKS


def _resident_ranges(pid):
    """(start, end) of the mappings of pid that have resident pages, from /proc/PID/smaps."""
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            head = line.split(None, 1)[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
                current = (start, end)
            elif head == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def physical_pages(pids):
    """(distinct physical pages resident in any of pids, pages swapped out) — a page shared by
    several processes of the tree counts once, and pages shared with processes outside it count too."""
    frames, swapped = set(), 0
    for pid in pids:
        try:
            ranges = _resident_ranges(pid)
            with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
                for start, end in ranges:
                    pagemap.seek(start // PAGE * 8)
                    entries = array.array("Q")
                    entries.frombytes(pagemap.read((end - start) // PAGE * 8))
                    frames.update(e & _PFN for e in entries if e & _PRESENT)
                    swapped += sum(1 for e in entries if e & _SWAPPED)
        except (OSError, ValueError):
            pass  # a process that ended meanwhile
    return len(frames), swapped


def mib(pages):
    return pages * PAGE / (1 << 20)
