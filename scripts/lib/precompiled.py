"""Precompiled images that the source checks make once and share between their jobs and runs."""
import fcntl
import os
import subprocess


def precompile_once(header, text, image, identity, build, environment=None, cwd=None):
    """Writes `text` to `header` and runs `build` (a command reading it and writing `image` with a
    depfile beside it), unless the image is fresh: made for the same `identity` and newer than all it
    read. Parallel callers take a lock beside the header, so the image is made once for all of them.
    Returns the image, or None where the header does not compile."""
    stamp = header.with_suffix(".cmd")
    depfile = header.with_suffix(".d")
    header.parent.mkdir(parents=True, exist_ok=True)
    with open(header.with_suffix(".lock"), "w") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if not header.exists() or header.read_text() != text:
            header.write_text(text)
        if fresh(image, stamp, depfile, identity):
            return image
        image.unlink(missing_ok=True)
        result = subprocess.run(build + ["-MD", "-MF", str(depfile), "-o", str(image)], capture_output=True,
                                text=True, env=environment, cwd=cwd)
        if result.returncode != 0:
            image.unlink(missing_ok=True)
            return None
        stamp.write_text(identity)
    return image


def fresh(image, stamp, depfile, identity):
    try:
        if stamp.read_text() != identity:
            return False
        made = image.stat().st_mtime
        inputs = depfile.read_text().replace("\\\n", " ").split(":", 1)[1].split()
        return all(os.stat(path).st_mtime <= made for path in inputs)
    except (OSError, IndexError):
        return False


def signature(flags):
    """The flags a precompiled image must share with a unit that loads it: all but local folders."""
    words, skip = [], False
    for word in flags:
        if skip:
            skip = False
        elif word == "-I":
            skip = True
        elif not word.startswith("-I"):
            words.append(word)
    return tuple(words)
