#!/usr/bin/env python3
"""skip-reasons.py RESULTS.xml

Prints each test that ctest's JUnit results (--output-junit) count as
skipped, with the reasons its output gives: a test script's "skip: ..." and
"skip [CASE] ..." lines (tests/faults/lib.sh), GoogleTest's message after
"Skipped". ctest itself shows no output of a skipped test.
"""
import re
import sys
import xml.etree.ElementTree as ElementTree


def reasons(output):
    lines = output.splitlines()
    found = []
    for i, line in enumerate(lines):
        case = re.match(r'skip \[(.*?)\] (.*)', line)
        if case:
            found.append(f'{case[1]}: {case[2]}')
        elif line.startswith('skip: '):
            found.append(line[len('skip: '):])
        elif line.endswith(': Skipped') and i + 1 < len(lines) and lines[i + 1].strip():
            found.append(lines[i + 1].strip())
    return found


def main():
    for case in ElementTree.parse(sys.argv[1]).getroot().iter('testcase'):
        if case.find('skipped') is None:
            continue
        said = reasons(case.findtext('system-out') or '') or [case.find('skipped').get('message', 'no reason given')]
        print(f"skipped: {case.get('name')}: {'; '.join(said)}")


if __name__ == '__main__':
    main()
