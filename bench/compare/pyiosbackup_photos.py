#!/usr/bin/env python3
"""Lists a Manifest.mbdb backup's Camera Roll with pyiosbackup, for bench_listing to time beside
fotolode's own listing:

    FOTOLODE_COMPARE_WITH="python3 bench/compare/pyiosbackup_photos.py" bench_listing mbdb

Needs pyiosbackup importable (pip install pyiosbackup). Its catalogue reader is used on its own:
the benchmark's backups carry no keybag or device property lists, which its Backup class asks
for, and the catalogue is where its time goes. Each photo is printed with its size and time, as
`fotolode photos` prints it.
"""
import sys
from pathlib import Path

from pyiosbackup.manifest_dbs.mbdb import ManifestDbMbdb

REGULAR_FILE = 0x8000
FILE_TYPE_MASK = 0xE000


def main(backup: Path) -> int:
    catalogue = ManifestDbMbdb.from_path(backup / ManifestDbMbdb.NAME, None, None)
    lines = []
    for entry in catalogue.get_all_entries():
        if entry['domain'] != 'CameraRollDomain' or not entry['relative_path'].startswith('Media/DCIM/'):
            continue
        if entry['mode'] & FILE_TYPE_MASK != REGULAR_FILE:
            continue
        lines.append(f"{entry['relative_path']}\t{entry['size']}\t{entry['last_modified'].isoformat()}")
    lines.append(f'{len(lines)} photos')
    sys.stdout.write('\n'.join(lines) + '\n')
    return 0


if __name__ == '__main__':
    sys.exit(main(Path(sys.argv[1])))
