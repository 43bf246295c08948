#!/usr/bin/env python3
"""Installs what the desktop reads into a scratch prefix and checks it as a packager would: the
AppStream metadata, the desktop file and the man page pass their validators, and the icon is there
as SVG and as PNGs of 48, 64, 128 and 256 pixels."""
import pathlib
import struct
import subprocess
import sys
import tempfile

build = pathlib.Path(sys.argv[1])
failures = []


def run(*command):
    done = subprocess.run(command, capture_output=True, text=True)
    return done.returncode, (done.stdout + done.stderr).strip()


with tempfile.TemporaryDirectory() as scratch:
    prefix = pathlib.Path(scratch)
    code, out = run('cmake', '--install', str(build), '--prefix', str(prefix), '--component', 'desktop-metadata')
    if code:
        sys.exit(f'cmake --install failed:\n{out}')
    share = prefix / 'share'

    code, out = run('appstreamcli', 'validate', '--no-net', '--pedantic',
                    str(share / 'metainfo/com.zelk.zurivedizoduvu.metainfo.xml'))
    if code:
        failures.append(f'appstreamcli validate:\n{out}')

    desktop = share / 'applications/zurivedizoduvu.desktop'
    code, out = run('desktop-file-validate', str(desktop))
    if code or out:
        failures.append(f'desktop-file-validate:\n{out}')
    # Every language the application ships names the entry and its actions.
    text = desktop.read_text(encoding='utf-8')
    for language in ['de', 'es', 'fr', 'ja', 'ko', 'ru', 'vi', 'zh_CN', 'zh_TW']:
        for key in ['GenericName', 'Comment', 'Keywords']:
            if f'\n{key}[{language}]=' not in text:
                failures.append(f'the desktop file has no {key}[{language}]')
        if text.count(f'\nName[{language}]=') != 5:
            failures.append(f'the desktop file\'s actions lack Name[{language}]')

    page = share / 'man/man1/zurivedizoduvu.1'
    shown = subprocess.run(['man', '--warnings', '-l', str(page)], capture_output=True, text=True,
                           env={'MANWIDTH': '100', 'PATH': '/usr/bin:/bin'})
    out = shown.stdout
    if shown.returncode or shown.stderr.strip():
        failures.append(f'man -l:\n{shown.stderr.strip()}')
    for section in ['NAME', 'SYNOPSIS', 'ROUTES', 'FILES', 'capture/fullscreen', '--help', '--version', 'config.toml']:
        if section not in out:
            failures.append(f'the man page says nothing of {section}')

    if not (share / 'icons/hicolor/scalable/apps/zurivedizoduvu.svg').is_file():
        failures.append('no scalable icon')
    for side in [48, 64, 128, 256]:
        png = share / f'icons/hicolor/{side}x{side}/apps/zurivedizoduvu.png'
        if not png.is_file():
            failures.append(f'no {side}x{side} icon')
            continue
        head = png.read_bytes()[:24]
        if head[:8] != b'\x89PNG\r\n\x1a\n' or struct.unpack('>II', head[16:24]) != (side, side):
            failures.append(f'{png.name} at {side} is no {side}x{side} PNG')

if failures:
    sys.exit('\n'.join(failures))
print('desktop metadata: valid')
