#!/usr/bin/env python3
"""Runs the commands the README and the man page give, as they are written, on a fresh home on the
test display, and checks that each does what the text around it says: the removal line exits 0
before and after a first run and leaves nothing of the application, `scripts/run --unregister`
exits 0, and the launcher's options, routes and files act as described. The launcher's name in
the texts (`zurivedizoduvu`, `build/release/src/App/zurivedizoduvu`) stands for this build's.
With ZR_WITH_COMPOSITOR=1 it runs under xcompmgr."""
import os
import pathlib
import re
import shutil
import subprocess
import sys
import tempfile
import time

source = pathlib.Path(__file__).resolve().parents[2]
build = pathlib.Path(sys.argv[1])
launcher = build / 'src/App/zurivedizoduvu'
readme = (source / 'README.md').read_text(encoding='utf-8')
manual = subprocess.run(['man', '-l', str(source / 'resources/man/zurivedizoduvu.1')], capture_output=True,
                        text=True, env={'MANWIDTH': '200', 'PATH': '/usr/bin:/bin'}).stdout
failures = []


started = time.monotonic()


def step(what):
    print(f'{time.monotonic() - started:6.1f} s  {what}', flush=True)


def fail(what):
    failures.append(what)
    print('FAIL:', what, flush=True)


def fresh_home(scratch, name):
    home = pathlib.Path(scratch) / name
    (home / 'run').mkdir(parents=True)
    os.chmod(home / 'run', 0o700)
    env = {k: v for k, v in os.environ.items() if not k.startswith('XDG_') and k != 'HOME'}
    env.update(HOME=str(home), XDG_RUNTIME_DIR=str(home / 'run'), ZR_TRAY_HOST_WAIT_MS='0',
               PATH=f'{launcher.parent}:{os.environ["PATH"]}')
    return home, env


def shell(command, env, timeout=60):
    """A command as the text writes it, the launcher's path made this build's."""
    command = command.replace('build/release/src/App/zurivedizoduvu', str(launcher))
    return subprocess.run(['bash', '-c', command], env=env, capture_output=True, text=True, timeout=timeout,
                          cwd=source)


def log_text(home):
    folder = home / '.local/state/ZuriVedizoduvu'
    return ''.join(p.read_text(errors='replace') for p in sorted(folder.glob('zelk_*.txt')))


def wait_for(condition, timeout, app=None):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if condition():
            return True
        if app is not None and app.poll() is not None:
            return condition()
        time.sleep(0.1)
    return condition()


def visible_windows(name):
    done = subprocess.run(['xdotool', 'search', '--onlyvisible', '--name', name], capture_output=True, text=True)
    return done.stdout.split()


def block_after(text, marker):
    """The indented command block of the README that starts with `marker`, its lines joined."""
    at = text.index('    ' + marker)
    lines = []
    for line in text[at:].splitlines():
        if not line.startswith('    '):
            break
        lines.append(line.strip())
    return ' '.join(lines).replace('\\ ', '')


compositor = None
if os.environ.get('ZR_WITH_COMPOSITOR') == '1':
    compositor = subprocess.Popen(['xcompmgr'], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

with tempfile.TemporaryDirectory() as scratch:
    step('the removal line on a fresh home')
    # The removal line, on a home the application never ran in: nothing to remove is no failure.
    removal = block_after(readme, 'rm -rf ~/.config/com.zelk.screenshot')
    home, env = fresh_home(scratch, 'first')
    done = shell(removal, env)
    if done.returncode:
        fail(f'the removal line exits {done.returncode} on a fresh home: {done.stderr.strip()}')
    cache = re.search(r'`(rm -rf ~/\.cache/ccache)`', readme)
    if not cache:
        fail('the README names no command that removes the compiler cache')
    elif shell(cache.group(1), env).returncode:
        fail('the compiler cache line fails on a fresh home')
    done = shell('scripts/run --unregister', env)
    if done.returncode or 'Removed' not in done.stdout:
        fail(f'scripts/run --unregister exits {done.returncode}: {done.stderr.strip()}')

    step("the launcher's options")
    # The launcher's options as "Using it" and the man page describe them: nothing started.
    for command, code, where, words in [
            ('build/release/src/App/zurivedizoduvu --help', 0, 'stdout', 'Usage: zurivedizoduvu'),
            ('zurivedizoduvu -h', 0, 'stdout', 'open/annotate (an empty editor'),
            ('zurivedizoduvu --version', 0, 'stdout', 'zurivedizoduvu '),
            ('zurivedizoduvu --no-such-option', 2, 'stderr', 'Usage: zurivedizoduvu'),
            ('zurivedizoduvu --check-screen-capture-granted', 0, 'stdout', '')]:
        done = shell(command, env)
        if done.returncode != code or words not in getattr(done, where):
            fail(f'`{command}` exits {done.returncode}, {where}: {getattr(done, where)[:200]!r}')
    if any(home.rglob('*.txt')):
        fail('an option wrote a log: ' + ', '.join(str(p) for p in home.rglob('*.txt')))
    for text, name in [(readme, 'README'), (manual, 'man page')]:
        for command in ['--help', '--version', '--check-screen-capture-granted']:
            if command not in text:
                fail(f'the {name} no longer names {command}')

    step('a first run')
    # A first run: the application starts as the README has it, and the commands reach it.
    app = subprocess.Popen([str(launcher)], env=env, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    try:
        if not wait_for(lambda: 'App launch sequence started' in log_text(home), 60, app):
            fail('the application did not start: ' + log_text(home)[-2000:])
        saved = home / 'Desktop/Zelk Rovozizoro'
        step('the first area capture')
        # "Using it": a first area capture is edited in place; Enter copies it and writes no file.
        if shell('zurivedizoduvu zurivedizoduvu://capture/area', env).returncode or not wait_for(
                lambda: 'Inline area annotate overlay shown' in log_text(home), 30, app):
            fail('capture/area showed no in-place overlay: ' + log_text(home)[-2000:])
        else:
            for gesture in [['mousemove', '300', '300'], ['mousedown', '1'], ['mousemove', '500', '420'],
                         ['mouseup', '1']]:
                subprocess.run(['xdotool', *gesture], check=False)
            subprocess.run(['xdotool', 'key', 'Return'], check=False)

            def copied():
                done = subprocess.run(['xclip', '-selection', 'clipboard', '-t', 'TARGETS', '-o'],
                                      capture_output=True, text=True, timeout=10)
                return 'image/png' in done.stdout
            if not wait_for(copied, 30, app):
                fail('Enter on the first area capture put no image on the clipboard: ' + log_text(home)[-2000:])
            if any(saved.glob('*')) or any((home / 'Desktop').glob('*.png')):
                fail('the first area capture wrote a file')
        step('the full-screen route')
        # "Using it": the full-screen route writes a PNG into the export folder on the desktop.
        example = re.search(r'`(build/release/src/App/zurivedizoduvu zurivedizoduvu://capture/fullscreen)`', readme)
        if not example:
            fail('the README has no full-screen example by the launcher\'s path')
        else:
            done = shell(example.group(1), env)
            if done.returncode or not wait_for(lambda: any(saved.glob('*.png')), 30, app):
                fail(f'the full-screen example wrote nothing into {saved}: {log_text(home)[-2000:]}')
        if 'zurivedizoduvu zurivedizoduvu://capture/fullscreen' not in manual:
            fail('the man page lost its full-screen example')
        step('an image handed to the launcher')
        # The man page's other example: an image opens in the annotation editor.
        pictures = home / 'Pictures'
        pictures.mkdir()
        for png in saved.glob('*.png'):
            shutil.copy(png, pictures / 'shot.png')
        if 'zurivedizoduvu ~/Pictures/shot.png' not in manual:
            fail('the man page lost its image example')
        elif shell('zurivedizoduvu ~/Pictures/shot.png', env).returncode or not wait_for(
                lambda: visible_windows('^shot'), 30, app):
            fail('the image example opened no editor: ' + log_text(home)[-2000:])
        step('open/annotate')
        # open/annotate takes no file, as the man page now says: an empty editor, the query ignored.
        before = log_text(home).count('Handling deeplink {action=openAnnotate}')
        if shell('zurivedizoduvu "zurivedizoduvu://open/annotate?file=$HOME/Pictures/shot.png"', env).returncode or \
                not wait_for(lambda: log_text(home).count('Handling deeplink {action=openAnnotate}') > before, 30, app):
            fail('open/annotate was not handled')
        if 'An empty annotation editor' not in manual:
            fail('the man page still offers open/annotate a file')
        step('settings routes')
        # Every route the man page and the usage name is one the application takes.
        usage = shell('zurivedizoduvu --help', env).stdout
        for route, name in [('settings/tray', 'Tray'), ('settings/menubar', 'Tray'), ('settings/advanced', 'Advanced')]:
            if route.split('/')[1] not in manual or route.split('/')[1] not in usage:
                fail(f'{route} is not named in both texts')
            if shell(f'zurivedizoduvu zurivedizoduvu://{route}', env).returncode or not wait_for(
                    lambda: visible_windows(f'^{name} — Zelk Rovozizoro'), 30, app):
                fail(f'zurivedizoduvu://{route} opened no {name} pane')
        # The desktop file's actions, which keep working without the URL scheme.
        if '`zurivedizoduvu --dock-action=capture-area`' not in readme:
            fail('the README no longer names the desktop file\'s actions')
        # The settings window shows the Advanced pane now: the action opens General.
        if shell('zurivedizoduvu --dock-action=settings', env).returncode or not wait_for(
                lambda: visible_windows('^General — Zelk Rovozizoro'), 30, app):
            fail('--dock-action=settings opened no General pane: ' + log_text(home)[-2000:])
        if 'Ignored unsupported deeplink' in log_text(home):
            fail('a documented route was refused: ' + log_text(home)[-2000:])
        for line in log_text(home).splitlines():
            if 'Handling deeplink' in line or 'Capture saved' in line:
                print('   ', line.split('] ', 1)[-1][:120], flush=True)
    finally:
        app.terminate()
        try:
            app.wait(20)
        except subprocess.TimeoutExpired:
            app.kill()
            app.wait()

    step('the removal line after a run')
    # The removal line after that run takes every folder the application made (and the file dialog's
    # settings, where a dialog was shown), and exits 0.
    made = [p for p in ['.config/com.zelk.screenshot', '.config/zelk-screenshot', '.local/share/Zelk Rovozizoro',
                        '.cache/zurivedizoduvu', '.local/state/ZuriVedizoduvu'] if (home / p).exists()]
    if len(made) < 3:
        fail(f'the first run made only {made}')
    if (home / '.config/QtProject.conf').exists():
        made.append('.config/QtProject.conf')
    done = shell(removal, env)
    if done.returncode:
        fail(f'the removal line exits {done.returncode} after a run: {done.stderr.strip()}')
    for p in made:
        if (home / p).exists():
            fail(f'the removal line left ~/{p}')

if compositor:
    compositor.terminate()
    compositor.wait()
if failures:
    sys.exit(f'{len(failures)} documented command(s) do not do what the text says')
print('documented commands: as written')
