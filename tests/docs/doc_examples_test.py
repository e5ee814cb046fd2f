#!/usr/bin/env python3
"""doc_examples_test.py REPO TRACKS2PLT MANPAGE

Runs the examples that README.md, tracks2plt --help (in English and in
Russian) and the manual page show, and compares the output each shows with
what the commands print, so that no document drifts from the program. An
example is a line "$ COMMAND" (a comment after "#" allowed); the lines right
below it at the same indentation, up to a blank line or the next "$", are
what it prints, standard output and standard error together. A command that
shows nothing must print nothing.

Each document's examples run in order, in bash, in a fresh copy of the same
folder of tracks (the sample, a day with points beyond the pole, a week of
logs, a trip, a file with bytes left over, an empty folder), with tracks2plt first on PATH
and English messages unless the example sets LANG. Exits 1 when an example
prints anything else, naming the document and the example.
"""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile

COMMAND = re.compile(r'^(\s*)\$ (.*)$')


def examples(text):
    """The (command, shown output) pairs of text, in order."""
    lines = text.split('\n')
    found = []
    i = 0
    while i < len(lines):
        match = COMMAND.match(lines[i])
        i += 1
        if not match:
            continue
        indent, command = match.groups()
        shown = []
        while i < len(lines) and lines[i].strip() and not COMMAND.match(lines[i]):
            line = lines[i]
            if not line.startswith(indent) or line[len(indent):len(indent) + 1].isspace():
                break
            shown.append(line[len(indent):])
            i += 1
        found.append((command, shown))
    return found


def manual_text(source):
    """The manual page's text, a line for each of its lines: requests that
    start a paragraph of their own give a blank line, font changes and
    escapes are taken out."""
    lines = []
    for line in source.split('\n'):
        if line.startswith('.'):
            request = line[1:].split(' ')[0]
            if request in ('PP', 'P', 'SH', 'SS', 'TP', 'nf', 'fi', 'RS', 'RE', 'EX', 'EE'):
                lines.append('')
            continue
        line = re.sub(r'\\f(\(..|\[[^]]*\]|.)', '', line)
        line = line.replace('\\-', '-').replace('\\(aq', "'").replace('\\(dq', '"').replace('\\&', '')
        line = line.replace('\\e', '\\').replace('\\(lq', '"').replace('\\(rq', '"')
        lines.append(line)
    return '\n'.join(lines)


def write_track(path, points, tail=b''):
    """A tracks.bin of (latitude, longitude) points in degrees, and tail."""
    os.makedirs(os.path.dirname(path) or '.', exist_ok=True)
    with open(path, 'wb') as out:
        out.write(struct.pack('<II', 1, 0))
        for lat, lon in points:
            out.write(struct.pack('<II', round(lon * 4294967295 / 360), round(lat * 4294967295 / 360)))
        out.write(tail)


def make_tracks(folder, repo):
    """The tracks the documents' examples convert."""
    hike = os.path.join(repo, 'bench', 'hike', 'make_hike.py')
    shutil.copy(os.path.join(repo, 'samples', 'tracks.bin'), os.path.join(folder, 'tracks.bin'))
    # A day whose last three points lie beyond the pole (latitudes above 90),
    # and the next day.
    day = [(55.75 + i * 0.0001, 37.61 + i * 0.0001) for i in range(20)]
    write_track(os.path.join(folder, 'day1', 'tracks.bin'), day + [(95.0, 37.6), (120.0, 37.6), (179.0, 37.6)])
    write_track(os.path.join(folder, 'day2', 'tracks.bin'), [(lat + 0.01, lon) for lat, lon in day])
    for number in range(1, 8):
        path = os.path.join(folder, 'logs', f'2026-06-0{number}', 'tracks.bin')
        os.makedirs(os.path.dirname(path))
        subprocess.run([sys.executable, hike, '3000', path, str(number)], check=True)
    os.makedirs(os.path.join(folder, 'trip'))
    subprocess.run([sys.executable, hike, '20000', os.path.join(folder, 'trip', 'tracks.bin')], check=True)
    # A day of 20,000 steps of about 2 m with one fix 39 km off, point 9001.
    walk = [(55.75 + i * 0.000012, 37.6 + i * 0.00002) for i in range(20000)]
    walk[9000] = (walk[9000][0] + 0.225, walk[9000][1] + 0.48)
    write_track(os.path.join(folder, 'day3', 'tracks.bin'), walk)
    os.makedirs(os.path.join(folder, 'empty'))
    # Three bytes after the last whole record, as a logger unplugged mid-write leaves.
    write_track(os.path.join(folder, 'cut', 'tracks.bin'), day, b'\x11\x22\x33')


def run_document(name, text, repo, tracks2plt, language):
    failures = 0
    found = examples(text)
    if not found:
        print(f'FAIL [{name}] no examples found')
        return 1
    with tempfile.TemporaryDirectory(prefix='quorvane-docs-') as folder:
        make_tracks(folder, repo)
        environment = {key: value for key, value in os.environ.items() if key not in ('LC_ALL', 'LC_MESSAGES')}
        environment['LANG'] = language
        environment['PATH'] = os.path.dirname(os.path.abspath(tracks2plt)) + os.pathsep + environment['PATH']
        for command, shown in found:
            run = subprocess.run(['bash', '-c', command], cwd=folder, env=environment,
                                 stdout=subprocess.PIPE, stderr=subprocess.STDOUT)
            printed = run.stdout.decode('utf-8', 'replace').rstrip('\n')
            # PLT lines end in CR LF, which a document cannot show.
            printed = [line.rstrip('\r') for line in printed.split('\n')] if printed else []
            if printed != shown:
                failures += 1
                print(f'FAIL [{name}] $ {command}')
                print('  shown:   ' + '\n           '.join(shown))
                print('  printed: ' + '\n           '.join(printed))
            else:
                print(f'ok   [{name}] $ {command}')
    return failures


def main():
    repo, tracks2plt, manual = sys.argv[1:4]
    with open(os.path.join(repo, 'README.md'), encoding='utf-8') as readme:
        documents = [('README.md', readme.read(), 'C')]
    for language in ('C', 'ru_RU.UTF-8'):
        helped = subprocess.run([tracks2plt, '--help'], stdout=subprocess.PIPE, check=True,
                                env={**os.environ, 'LANG': language, 'LC_ALL': '', 'LC_MESSAGES': ''})
        documents.append((f'--help, LANG={language}', helped.stdout.decode('utf-8'), language))
    with open(manual, encoding='utf-8') as page:
        documents.append(('the manual page', manual_text(page.read()), 'C'))
    failures = sum(run_document(name, text, repo, tracks2plt, language) for name, text, language in documents)
    print(f'{failures} examples differ' if failures else 'every example prints what its document shows')
    return 1 if failures else 0


if __name__ == '__main__':
    sys.exit(main())
