#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# read_tags.py FILE: what mutagen, a reader no one here wrote, finds in FILE,
# one "key=value" a line: the container ("kind"), each tag under its
# container's own name (ID3 frame ids, Vorbis comment names, MP4 atoms),
# and each picture as "picture=MIME TYPE SIZE".
import sys

import mutagen
import mutagen.flac
import mutagen.id3
import mutagen.mp4

path = sys.argv[1]
found = mutagen.File(path)
print("kind=" + type(found).__name__)
tags = found.tags
pictures = []
if isinstance(tags, mutagen.id3.ID3):
    print("id3_version=%d.%d" % tags.version[:2])
    for frame in tags.values():
        if frame.FrameID == "APIC":
            pictures.append((frame.mime, frame.type, len(frame.data)))
        elif frame.FrameID == "COMM":
            print("COMM=" + str(frame.text[0]))
        elif frame.FrameID == "TXXX":
            print("TXXX:%s=%s" % (frame.desc, frame.text[0]))
        else:
            print("%s=%s" % (frame.FrameID, frame.text[0]))
elif isinstance(tags, mutagen.mp4.MP4Tags):
    for key, values in tags.items():
        if key == "covr":
            for cover in values:
                mime = "image/png" if cover.imageformat == mutagen.mp4.MP4Cover.FORMAT_PNG else "image/jpeg"
                pictures.append((mime, 3, len(cover)))
        elif key in ("trkn", "disk"):
            print("%s=%d/%d" % (key, values[0][0], values[0][1]))
        elif key.startswith("----"):
            print("%s=%s" % (key, bytes(values[0]).decode()))
        else:
            print("%s=%s" % (key, values[0]))
else:
    for key, value in tags.items():
        if key.lower() == "metadata_block_picture":
            import base64
            picture = mutagen.flac.Picture(base64.b64decode(value[0]))
            pictures.append((picture.mime, picture.type, len(picture.data)))
        else:
            print("%s=%s" % (key.lower(), value[0]))
    for picture in getattr(found, "pictures", []):
        pictures.append((picture.mime, picture.type, len(picture.data)))
for mime, kind, size in pictures:
    print("picture=%s %d %d" % (mime, kind, size))
