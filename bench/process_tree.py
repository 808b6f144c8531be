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
    """(start, end, name) of the mappings of pid that have resident pages, from /proc/PID/smaps; the
    name is the mapped file's or a bracketed kind such as [heap], "[anon]" for none."""
    ranges, current = [], None
    with open(f"/proc/{pid}/smaps") as f:
        for line in f:
            parts = line.split(None, 5)
            head = parts[0]
            if "-" in head and not head.endswith(":"):
                start, end = (int(x, 16) for x in head.split("-"))
                current = (start, end, parts[5].strip() if len(parts) > 5 else "[anon]")
            elif head == "Rss:" and current and int(line.split()[1]) > 0:
                ranges.append(current)
    return ranges


def _frames(pid):
    """(mapping name, frame) of every resident page of pid, and the number of pages swapped out."""
    found, swapped = [], 0
    with open(f"/proc/{pid}/pagemap", "rb") as pagemap:
        for start, end, name in _resident_ranges(pid):
            pagemap.seek(start // PAGE * 8)
            entries = array.array("Q")
            entries.frombytes(pagemap.read((end - start) // PAGE * 8))
            found.extend((name, e & _PFN) for e in entries if e & _PRESENT)
            swapped += sum(1 for e in entries if e & _SWAPPED)
    return found, swapped


def physical_pages(pids):
    """(distinct physical pages resident in any of pids, pages swapped out) — a page shared by
    several processes of the tree counts once, and pages shared with processes outside it count too."""
    frames, swapped = set(), 0
    for pid in pids:
        try:
            found, lost = _frames(pid)
        except (OSError, ValueError):
            continue  # a process that ended meanwhile
        frames.update(frame for _, frame in found)
        swapped += lost
    return len(frames), swapped


def pages_by_mapping(pids):
    """{(process kind, mapping name): distinct pages}: each physical page counts once, for the first
    process of pids (in order) and mapping it is found in. The first pid is named "main", the others
    by the engine's --type= argument (renderer, gpu-process, zygote, utility), else their command name."""
    seen, counts = set(), {}
    for index, pid in enumerate(pids):
        try:
            kind = "main" if index == 0 else _kind(pid)
            found, _ = _frames(pid)
        except (OSError, ValueError):
            continue
        for name, frame in found:
            if frame not in seen:
                seen.add(frame)
                counts[(kind, name)] = counts.get((kind, name), 0) + 1
    return counts


def threads_by_name(pids):
    """{(process kind, thread name): threads} of pids, kinds as in pages_by_mapping. The web engine
    names its threads by pool (ThreadPoolForeg..., CompositorTileW...), so a pool sized by the processor
    count shows as one name with many threads."""
    counts = {}
    for index, pid in enumerate(pids):
        try:
            kind = "main" if index == 0 else _kind(pid)
            names = []
            for task in os.listdir(f"/proc/{pid}/task"):
                with open(f"/proc/{pid}/task/{task}/comm") as f:
                    names.append(f.read().strip())
        except (OSError, ValueError):
            continue
        for name in names:
            counts[(kind, name)] = counts.get((kind, name), 0) + 1
    return counts


def _kind(pid):
    with open(f"/proc/{pid}/cmdline", "rb") as f:
        args = f.read().decode(errors="replace").replace("\0", " ").split()
    for arg in args:
        if arg.startswith("--type="):
            return arg[len("--type="):]
    return os.path.basename(args[0]) if args else "?"


def mib(pages):
    return pages * PAGE / (1 << 20)
