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
    # Every language the application ships names the entry, and its actions as the catalogue does.
    text = desktop.read_text(encoding='utf-8')
    source = pathlib.Path(__file__).resolve().parents[2] / 'resources/localization/translations'
    action_keys = {'capture-area': 'action.capture-area', 'scrolling-capture': 'action.scrolling-capture',
                   'record-screen': 'menu.record-screen', 'image-to-text': 'action.capture-text-ocr',
                   'settings': 'menu.preferences'}
    groups = {}
    for block in text.split('\n[Desktop Action ')[1:]:
        name, _, body = block.partition(']\n')
        groups[name] = dict(line.split('=', 1) for line in body.splitlines() if '=' in line)
    for language, file in [('de', 'de'), ('es', 'es'), ('fr', 'fr'), ('ja', 'ja'), ('ko', 'ko'), ('ru', 'ru'),
                           ('vi', 'vi'), ('zh_CN', 'zh-Hans'), ('zh_TW', 'zh-Hant')]:
        for key in ['GenericName', 'Comment', 'Keywords']:
            if f'\n{key}[{language}]=' not in text:
                failures.append(f'the desktop file has no {key}[{language}]')
        catalogue = dict(line.split('\t', 1) for line in (source / f'{file}.tsv').read_text(encoding='utf-8').splitlines()
                         if '\t' in line and not line.startswith('#'))
        for action, key in action_keys.items():
            shown = groups.get(action, {}).get(f'Name[{language}]')
            if shown != catalogue.get(key):
                failures.append(f'the {action} action reads {shown!r} in {language}, the catalogue {catalogue.get(key)!r}')

    page = share / 'man/man1/zurivedizoduvu.1'
    shown = subprocess.run(['man', '--warnings', '-l', str(page)], capture_output=True, text=True,
                           env={'MANWIDTH': '100', 'PATH': '/usr/bin:/bin'})
    out = shown.stdout
    if shown.returncode or shown.stderr.strip():
        failures.append(f'man -l:\n{shown.stderr.strip()}')
    for section in ['NAME', 'SYNOPSIS', 'ROUTES', 'FILES', 'capture/fullscreen', '--help', '--version', 'config.toml']:
        if section not in out:
            failures.append(f'the man page says nothing of {section}')

    # The files the application opens (as --help says): the desktop file offers each of them and the
    # man page names each.
    opened = {'PNG': 'image/png', 'JPEG': 'image/jpeg', 'WebP': 'image/webp', 'GIF': 'image/gif',
              'MP4': 'video/mp4', 'QuickTime': 'video/quicktime', 'Matroska': 'video/x-matroska',
              'WebM': 'video/webm'}
    offered = next((line.split('=', 1)[1].split(';') for line in text.splitlines()
                    if line.startswith('MimeType=')), [])
    said = ' '.join(out.split())
    for kind, mime in opened.items():
        if mime not in offered:
            failures.append(f'the desktop file does not offer {mime}')
        if kind not in said:
            failures.append(f'the man page does not say that a {kind} file opens')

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
