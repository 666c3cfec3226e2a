"""The processes below a process, read from /proc."""

from pathlib import Path


def descendants(pid):
    """Every process started below `pid`, by process id: children first,
    each thread's children included."""
    found, pending = [], [pid]
    while pending:
        for task in Path(f"/proc/{pending.pop()}/task").glob("*"):
            try:
                children = [int(child) for child in (task / "children").read_text().split()]
            except OSError:
                continue
            found += children
            pending += children
    return found
