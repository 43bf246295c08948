#!/usr/bin/env python3
"""Writes the application's linker script: the linker's own default script (its --verbose output,
on standard input) with the listed functions placed first in .text, and their read-only data first
in .rodata. The ordered functions stay in
the one .text section, where debuggers and profilers look for code.

Usage: startup-order-script.py <order list> <output script>  < "ld --verbose" output
"""
import sys

order_list, output = sys.argv[1:]
verbose = sys.stdin.read().splitlines()
rules = [i for i, line in enumerate(verbose) if line.startswith('=' * 40)]
if len(rules) < 2:
    sys.exit('the linker printed no default script')
script = '\n'.join(verbose[rules[0] + 1:rules[1]]) + '\n'

# Static initialisers first (they all run at start-up), then each group of the list: a comment line
# between names starts the next group.
groups, group = [['.text.startup', '.text.startup.*']], []
for line in open(order_list):
    name = line.strip()
    if name.startswith('#'):
        if group:
            groups.append(group)
            group = []
    elif name:
        group.append('.text.' + name)
if group:
    groups.append(group)

marker = '  .text           :\n  {\n'
if script.count(marker) != 1:
    sys.exit('the default script has no single .text statement to extend')
placed = ''.join('    *(' + ' '.join(g) + ')\n' for g in groups)
script = script.replace(marker, marker + placed)

# Their constants and jump tables (.rodata.<function>) come first in .rodata, in the same order.
rodata = '  .rodata         : { *(.rodata .rodata.* .gnu.linkonce.r.*) }\n'
if script.count(rodata) != 1:
    sys.exit('the default script has no single .rodata statement to extend')
tables = ''.join(' *(' + ' '.join('.rodata.' + n[len('.text.'):] for n in g) + ')'
                 for g in groups[1:])
script = script.replace(rodata, '  .rodata         : {' + tables + ' *(.rodata .rodata.* .gnu.linkonce.r.*) }\n')

try:
    current = open(output).read()
except OSError:
    current = None
if current != script:  # unchanged scripts keep their time: no needless relink
    with open(output, 'w') as f:
        f.write(script)
