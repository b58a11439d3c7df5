#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""make_tree.py DIR FOLDERS FILES_PER_FOLDER: a tree of small files for the
scan benchmark, 30 % of them with media extensions, in FOLDERS folders
(ten top-level folders holding the rest)."""
import os
import sys

root, folders, per_folder = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
media = [".mp3", ".wav", ".avi"]
other = [".txt", ".jpg", ".doc", ".png", ".pdf", ".log", ".ini"]
tops = 10
paths = [os.path.join(root, f"top{t:02d}") for t in range(tops)]
for n in range(folders - tops):
    paths.append(os.path.join(paths[n % tops], f"folder{n:04d}"))
for folder in paths:
    os.makedirs(folder, exist_ok=True)
    for i in range(per_folder):
        ext = media[i % 3] if i % 10 < 3 else other[i % 7]
        with open(os.path.join(folder, f"file{i:03d}{ext}"), "wb") as f:
            f.write(b"0123456789abcdef")
