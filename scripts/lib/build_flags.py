"""The compile flags of a configured build tree, per file of src.

The unity batches of compile_commands.json carry each target's flags; tests/Source writes which
target owns which file (source-libraries.tsv). A file gets the flags of the target listing it,
else of the target owning its folder, else those of platform_foundation. The precompiled header
and the compile's own input and output are left out: the checks name what they compile.
"""
import collections
import json
import os
import pathlib
import re
import shlex
import subprocess

TARGET_OF_OUTPUT = re.compile(r"CMakeFiles/([^/]+)\.dir/")
UNITY_MEMBER = re.compile(r'^#include "([^"]+\.(?:cpp|cc|cxx))"', re.M)
FALLBACK_TARGET = "platform_foundation"


class BuildFlags:
    def __init__(self, build_dir, root):
        self.build = pathlib.Path(build_dir).resolve()
        self.root = pathlib.Path(root).resolve()
        cache = (self.build / "CMakeCache.txt").read_text(errors="replace")
        configured = re.search(r"^CMAKE_HOME_DIRECTORY:INTERNAL=(.*)$", cache, re.M)
        # A tree configured inside the shared source mount (scripts/lib/source-mount.sh) names that
        # path; read by hand from the checkout itself, its paths are mapped back.
        self.configured_root = configured.group(1) if configured else str(self.root)
        # The build compiles through ccache where it is installed (CMakeLists.txt): so do the checks.
        launcher = re.search(r"^CCACHE_PROGRAM:[A-Z]+=(.+)$", cache, re.M)
        self.launcher = [launcher.group(1)] if launcher and os.path.exists(launcher.group(1)) else []
        self.targets = {}
        self.precompiled = {}
        # The include that loads each target's precompiled image (CMake's wrapper of its header).
        self.precompiled_include = {}
        # Sources the build compiles apart, with definitions of their own (a module loader's).
        self.own = {}
        # The object the build writes of each source compiled apart and of each batch (by its
        # first member), as the build names it: its dependency record is kept under that name.
        self.objects = {}
        entries = json.loads((self.build / "compile_commands.json").read_text())
        for entry in entries:
            if "/Unity/unity_" not in entry["file"] and TARGET_OF_OUTPUT.search(self._output(entry)):
                own = self._local(pathlib.Path(self._map(entry["file"])))
                self.own[own] = self._flags(entry)[:2]
                self.objects[own] = self._output(entry)
        for entry in sorted(entries, key=self._preference):
            match = TARGET_OF_OUTPUT.search(self._output(entry))
            if not match or match.group(1) in self.targets:
                continue
            flags, precompiled, wrapper = self._flags(entry)
            self.targets[match.group(1)], self.precompiled[match.group(1)] = flags, precompiled
            self.precompiled_include[match.group(1)] = wrapper
        # The sources each unity batch of the build compiles as one unit, by their local paths.
        self.batches = []
        for entry in entries:
            if "/Unity/unity_" not in entry["file"]:
                continue
            try:
                text = pathlib.Path(self._map(entry["file"])).read_text()
            except OSError:
                continue
            members = [self._local(pathlib.Path(self._map(name))) for name in UNITY_MEMBER.findall(text)]
            if members:
                self.batches.append(members)
                self.objects[tuple(members)] = self._output(entry)
        self.owner_of_file = {}
        self.owner_of_folder = collections.defaultdict(list)
        listing = self.build / "tests" / "Source" / "source-libraries.tsv"
        for line in listing.read_text().splitlines():
            name, folder, files = (line.split("\t") + ["", "", ""])[:3]
            if name not in self.targets:
                continue
            folder = self._local(pathlib.Path(folder) if os.path.isabs(folder) else self.root / folder)
            self.owner_of_folder[folder].append(name)
            for file in filter(None, files.split(";")):
                if "$<" in file:
                    continue
                path = pathlib.Path(file)
                path = self._local(path if path.is_absolute() else folder / path)
                self.owner_of_file.setdefault(path, name)

    @staticmethod
    def _output(entry):
        output = re.search(r"(?:^|\s)-o\s+(\S+)", entry.get("command", ""))
        return entry.get("output") or (output.group(1) if output else "")

    @staticmethod
    def _preference(entry):
        # A unity batch or a source using the precompiled header carries the target's flags alone;
        # a source compiled apart may add definitions of its own.
        command = entry.get("command", "")
        return (0 if "/Unity/unity_" in entry["file"] else 1 if "cmake_pch.hxx" in command else 2, entry["file"])

    def _local(self, path):
        text = os.path.normpath(str(path))
        if self.configured_root != str(self.root) and text.startswith(self.configured_root + "/"):
            text = str(self.root) + text[len(self.configured_root):]
        return pathlib.Path(text)

    def _map(self, argument):
        if self.configured_root == str(self.root):
            return argument
        return argument.replace(self.configured_root + "/", str(self.root) + "/")

    def _flags(self, entry):
        words = entry["arguments"] if "arguments" in entry else shlex.split(entry["command"])
        flags, skip, precompiled, wrapper = [], False, None, None
        for index, word in enumerate(words):
            if skip:
                skip = False
                continue
            if index == 0:
                flags.append(word)
            elif word in ("-o", "-MF", "-MT", "-MQ"):
                skip = True
            elif word == "-include" and index + 1 < len(words) and "cmake_pch" in words[index + 1]:
                skip = True
                precompiled = self._pch_source(words[index + 1])
                wrapper = self._map(words[index + 1])
            elif word in ("-c", "-Winvalid-pch", "-MD", "-MMD") or word == entry["file"]:
                continue
            else:
                flags.append(self._map(word))
        return flags, precompiled, wrapper

    def _pch_source(self, wrapper):
        # CMake's wrapper includes the listed header by its absolute path.
        try:
            text = pathlib.Path(self._map(wrapper)).read_text()
        except OSError:
            return None
        included = re.findall(r'^#include\s+"([^"]+)"', text, re.M)
        return self._map(included[-1]) if included else None

    def owner(self, path):
        path = self._local(pathlib.Path(path).resolve())
        if path in self.owner_of_file:
            return self.owner_of_file[path]
        for folder in path.parents:
            if folder in self.owner_of_folder:
                return sorted(self.owner_of_folder[folder])[0]
            if folder == self.root:
                break
        return FALLBACK_TARGET

    def flags_for(self, path):
        """The compiler and its flags for a file, without an input or output."""
        own = self.own.get(self._local(pathlib.Path(path).resolve()))
        return list(own[0] if own else self.targets[self.owner(path)])

    def precompiled_include_of(self, path):
        """The wrapper the build includes for the target's precompiled image (a source compiled
        apart with flags of its own: None), as the build's own compile of the file would."""
        if self._local(pathlib.Path(path).resolve()) in self.own:
            return None
        return self.precompiled_include.get(self.owner(path))

    def precompiled_header_of(self, path):
        """The header the file's target precompiles (cmake/pch.h, ...), or None."""
        own = self.own.get(self._local(pathlib.Path(path).resolve()))
        return own[1] if own else self.precompiled.get(self.owner(path))


def changed_against_main(root, pathspecs):
    """Files of the pathspecs that differ from where the branch left main (and untracked ones)."""
    def git(*arguments):
        return subprocess.run(["git", "-C", str(root), *arguments], capture_output=True, text=True)

    base = None
    for ref in ("main", "origin/main"):
        found = git("merge-base", "HEAD", ref)
        if found.returncode == 0:
            base = found.stdout.strip()
            break
    if base is None:
        return None
    changed = git("diff", "--name-only", "--diff-filter=d", base, "--", *pathspecs).stdout.split()
    changed += git("ls-files", "--others", "--exclude-standard", "--", *pathspecs).stdout.split()
    return sorted({root / name for name in changed})


def run_parallel(jobs, items, work):
    """work(item) for each item on `jobs` threads (each runs a process), in the items' order."""
    from concurrent.futures import ThreadPoolExecutor
    with ThreadPoolExecutor(max_workers=max(1, jobs)) as pool:
        return list(pool.map(work, items))


def job_count():
    requested = os.environ.get("ZR_CHECK_JOBS")
    if requested and requested.isdigit() and int(requested) > 0:
        return int(requested)
    return len(os.sched_getaffinity(0))
