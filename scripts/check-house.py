#!/usr/bin/env python3
"""Checks the shape of the source tree; prints what breaks it and exits 1.

- No circle between units. A unit is a header and its source (query.h and
  query.cpp are one unit). Unit A uses unit B when a file of A includes B's
  header, and when A names a function that a header A includes declares but
  B defines (a header whose functions live in several sources); Universal
  Ctags reads the declarations and definitions.
- No file in src/ longer than the limit.
- Firebird's client API only in src/db/: no header outside it reaches a
  Firebird header, directly or through other headers, and no file outside it
  names a Firebird call, constant or interface.

Usage: scripts/check-house.py [SOURCE_ROOT]
"""

import json
import os
import re
import shutil
import subprocess
import sys

ROOT = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), '..'))
TREES = ['src', 'bench', 'fuzz', 'tests']
# Folders a bare include is looked up in, besides the including file's own.
INCLUDE_DIRS = ['src', 'tests/support', 'tests/support/server', 'bench/support']
MAX_LINES = 800
FIREBIRD_HEADER = re.compile(r'#\s*include\s*[<"](firebird/|ibase\.h|iberror\.h)')
FIREBIRD_NAME = re.compile(r'\b(isc_\w+|fb_\w+|Firebird::\w+)')
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)
SOURCE_ENDINGS = ('.h', '.cpp')


def rel(path):
    return os.path.relpath(path, ROOT)


def source_files():
    for tree in TREES:
        for folder, dirs, files in os.walk(os.path.join(ROOT, tree)):
            dirs[:] = [d for d in dirs if not d.startswith(('build', '.'))]
            for name in files:
                if name.endswith(SOURCE_ENDINGS):
                    yield os.path.join(folder, name)


def resolve(including, name):
    for folder in [os.path.dirname(including)] + [os.path.join(ROOT, d) for d in INCLUDE_DIRS]:
        candidate = os.path.normpath(os.path.join(folder, name))
        if os.path.isfile(candidate):
            return candidate
    return None  # generated (ui_*.h) or a system header


def unit(path):
    return os.path.splitext(rel(path))[0]


def strip_comments(text):
    text = re.sub(r'/\*.*?\*/', '', text, flags=re.S)
    return re.sub(r'//[^\n]*', '', text)


def call_edges(texts, includes):
    """Edges from a file to the source that defines what it calls through a
    header that is not that source's own."""
    if not shutil.which('ctags'):
        print('ctags not found: calls through shared headers are not counted')
        return []
    run = subprocess.run(['ctags', '--output-format=json', '--languages=C++', '--language-force=C++',
                          '--kinds-C++=fp', '--fields=+nKs', '-f', '-'] + sorted(texts),
                         capture_output=True, text=True, check=True)
    declared, defined = {}, {}
    for line in run.stdout.splitlines():
        tag = json.loads(line)
        if tag.get('_type') != 'tag':
            continue
        key = (tag.get('scope', ''), tag['name'])
        path = os.path.normpath(tag['path'] if os.path.isabs(tag['path']) else os.path.join(ROOT, tag['path']))
        if tag['kind'] == 'prototype' and path.endswith('.h'):
            declared.setdefault(path, set()).add(key)
        elif tag['kind'] == 'function' and path.endswith('.cpp'):
            defined.setdefault(key, set()).add(path)
    edges = []
    for path, headers in includes.items():
        words = None
        for header in headers:
            for key in declared.get(header, ()):
                for source in defined.get(key, ()):
                    if unit(source) in (unit(header), unit(path)):
                        continue
                    if words is None:
                        words = set(re.findall(r'\w+', strip_comments(texts[path])))
                    if key[1] in words:
                        edges.append((path, source))
    return edges


def find_circles(edges):
    """Tarjan's strongly connected components, iteratively."""
    index, low, on_stack, stack, circles = {}, {}, set(), [], []
    counter = 0
    for start in sorted(edges):
        if start in index:
            continue
        work = [(start, iter(sorted(edges[start])))]
        index[start] = low[start] = counter
        counter += 1
        stack.append(start)
        on_stack.add(start)
        while work:
            node, children = work[-1]
            advanced = False
            for child in children:
                if child not in index:
                    index[child] = low[child] = counter
                    counter += 1
                    stack.append(child)
                    on_stack.add(child)
                    work.append((child, iter(sorted(edges.get(child, ())))))
                    advanced = True
                    break
                if child in on_stack:
                    low[node] = min(low[node], index[child])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                component = []
                while True:
                    member = stack.pop()
                    on_stack.discard(member)
                    component.append(member)
                    if member == node:
                        break
                if len(component) > 1:
                    circles.append(sorted(component))
    return circles


def main():
    faults = []
    includes = {}
    texts = {}
    for path in source_files():
        with open(path, encoding='utf-8', errors='replace') as f:
            texts[path] = f.read()
        includes[path] = [r for r in (resolve(path, n) for n in INCLUDE.findall(texts[path])) if r]

    edges = {}
    for path, targets in includes.items():
        edges.setdefault(unit(path), set())
        for target in targets:
            if unit(target) != unit(path):
                edges[unit(path)].add(unit(target))
    for path, source in call_edges(texts, includes):
        edges[unit(path)].add(unit(source))
    for circle in find_circles(edges):
        ties = [f'{a} -> {b}' for a in circle for b in sorted(edges[a]) if b in circle]
        faults.append('circle: ' + ', '.join(circle) + '\n    ' + '\n    '.join(ties))

    for path, text in texts.items():
        if rel(path).startswith('src/'):
            lines = text.count('\n')
            if lines > MAX_LINES:
                faults.append(f'{rel(path)}: {lines} lines, more than {MAX_LINES}')

    reaches = {}

    def reaches_firebird(path, seen=()):
        if path in reaches:
            return reaches[path]
        if FIREBIRD_HEADER.search(texts[path]):
            reaches[path] = [path]
            return reaches[path]
        reaches[path] = None
        for target in includes[path]:
            if target not in seen and target in texts:
                chain = reaches_firebird(target, seen + (path,))
                if chain:
                    reaches[path] = [path] + chain
                    break
        return reaches[path]

    for path, text in texts.items():
        name = rel(path)
        if not name.startswith('src/') or name.startswith('src/db/'):
            continue
        if path.endswith('.h'):
            chain = reaches_firebird(path)
            if chain:
                faults.append(f'{name} reaches a Firebird header: ' + ' -> '.join(rel(p) for p in chain))
        used = sorted(set(FIREBIRD_NAME.findall(strip_comments(text))))
        if used:
            faults.append(f'{name} names the client API outside src/db: ' + ', '.join(used))

    for fault in faults:
        print(fault)
    print(f'{len(texts)} files read; ' + (f'{len(faults)} faults' if faults else 'the house is in order'))
    return 1 if faults else 0


if __name__ == '__main__':
    sys.exit(main())
