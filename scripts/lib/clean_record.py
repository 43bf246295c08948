"""Records of what a source check found clean, by a key of what the result depends on.

A check skips what either record holds: the one kept in the repository (a fresh clone pays only
for what changed since it was written) and the keys found clean on this machine
(ZR_CHECK_CACHE_DIR, ~/.cache/zelk-rovozizoro-checks).
"""
import hashlib
import os
import pathlib
import shutil
import subprocess
import threading


def check_cache_root():
    return pathlib.Path(os.environ.get("ZR_CHECK_CACHE_DIR") or os.path.join(
        os.environ.get("XDG_CACHE_HOME") or os.path.expanduser("~/.cache"), "zelk-rovozizoro-checks"))


def read_keys(path):
    """The keys of a record, in its order: the first field of each line that is not a comment."""
    try:
        lines = path.read_text().splitlines()
    except OSError:
        return []
    return [line.split("\t")[0] for line in lines if line and not line.startswith("#")]


def write_whole(path, text):
    """Another tree's run may write it at the same time: the last whole file wins."""
    path.parent.mkdir(parents=True, exist_ok=True)
    written = path.with_name(f"{path.name}.new.{os.getpid()}")
    written.write_text(text)
    written.replace(path)


class BuildReads:
    """What each object of the build read, from ninja's dependency record (`ninja -t deps`), and
    the contents of those files. A file is named by its place in the checkout or the build tree
    (@root/..., @build/...), and the build's own files are hashed with those folders' names taken
    out: where the checkout lies is no part of a key."""

    def __init__(self, flags, root):
        self.build, self.root, self.configured_root = str(flags.build), str(root), flags.configured_root
        # The build folder as the build names it (inside the source mount, where it was configured).
        self.configured_build = self.configured_root + self.build[len(self.root):] \
            if self.build.startswith(self.root + "/") else self.build
        self.folders = ((self.build, "@build"), (self.configured_build, "@build"), (self.root, "@root"),
                        (self.configured_root, "@root"))
        self.reads, self.gch_reads = {}, {}
        ninja = shutil.which("ninja") or shutil.which("ninja-build")
        listed = subprocess.run([ninja, "-C", self.build, "-t", "deps"], capture_output=True, text=True) \
            if ninja else None
        current = None
        for line in listed.stdout.splitlines() if listed and listed.returncode == 0 else []:
            if not line.strip():
                current = None
            elif not line[0].isspace():
                name, _, state = line.partition(": #deps")
                # A stale record is of an older source: what it read then says nothing now.
                current = [] if "(VALID)" in state else None
                self.reads[name] = current
            elif current is not None:
                current.append(self.place(os.path.join(self.build, line.strip())))
        # What the images of the precompiled headers read, by the header they precompile.
        for name, reads in self.reads.items():
            if name.endswith(".gch") and reads:
                for header in reads:
                    if not header.startswith("@build/"):
                        self.gch_reads.setdefault(header, set()).update(reads)
        self.guard, self.digests = threading.Lock(), {}

    def place(self, path):
        text = os.path.normpath(path)
        if text.startswith(self.configured_root + "/"):
            text = self.root + text[len(self.configured_root):]
        for folder, name in ((self.build, "@build"), (self.root, "@root")):
            if text.startswith(folder + "/"):
                return name + text[len(folder):]
        return text

    def path(self, place):
        for name, folder in (("@build/", self.build + "/"), ("@root/", self.root + "/")):
            if place.startswith(name):
                return folder + place[len(name):]
        return place

    def local(self, text):
        """Words and contents with the build's and the checkout's folders named alike anywhere."""
        for folder, name in self.folders:
            text = text.replace(folder, name)
        return text

    def digest(self, place):
        # An outside header (Qt's, the standard library's, the kernel's) counts by its place alone:
        # a package's security update rewrites it in place and changes nothing a check finds in our
        # code, yet would check everything again on each new machine; a new release of a library
        # or of the compiler moves or adds headers, and the keys hold the compiler's version.
        if not place.startswith("@"):
            return "outside"
        with self.guard:
            if place in self.digests:
                return self.digests[place]
        try:
            content = pathlib.Path(self.path(place)).read_bytes()
        except OSError:
            digest = None
        else:
            if place.startswith("@build/"):
                for folder, name in self.folders:
                    content = content.replace(folder.encode(), name.encode())
            digest = hashlib.sha256(content).hexdigest()
        with self.guard:
            self.digests[place] = digest
        return digest
