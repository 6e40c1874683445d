#!/usr/bin/env python3
"""Writes the factory presets (presets/factory/<Category>/<Name>.zelvora) as a C++ source file.

Each file is stored zlib-compressed (the XML is very repetitive: about a twentieth of its size),
with its path below the preset folder and, as plain text, its PresetInfo element (so that the
library can be described without unpacking and parsing every preset), in the order of the
paths. The output is written only when its text changes, so an unchanged library rebuilds
nothing.

Usage: embed_factory_presets.py PRESET_DIR OUTPUT.cpp
"""
import os
import re
import sys
import zlib


def cpp_string(text):
    """A UTF-8 string literal for any text, line breaks and quotes included."""
    escaped = text.replace("\\", "\\\\").replace('"', '\\"').replace("\r", "\\r").replace("\n", "\\n")
    return 'u8"%s"' % escaped


def main():
    preset_dir, output = sys.argv[1], sys.argv[2]
    paths = []
    for folder, _, names in os.walk(preset_dir):
        for name in names:
            if name.endswith(".zelvora"):
                paths.append(os.path.relpath(os.path.join(folder, name), preset_dir).replace(os.sep, "/"))
    paths.sort()

    arrays, table = [], []
    for index, path in enumerate(paths):
        with open(os.path.join(preset_dir, path), "rb") as f:
            data = f.read()
        packed = zlib.compress(data, 9)
        found = re.search(rb"<PresetInfo\b[^>]*?/>", data, re.S)
        info = found.group(0).decode("utf-8") if found else ""
        lines = ",\n    ".join(",".join(str(b) for b in packed[i:i + 32]) for i in range(0, len(packed), 32))
        arrays.append("const unsigned char preset%d[] = {\n    %s\n};" % (index, lines))
        table.append('    { %s, preset%d, sizeof (preset%d), %d, %s },' % (cpp_string(path), index, index, len(data), cpp_string(info)))

    if not table:
        table.append('    { "", nullptr, 0, 0, "" },')

    text = """// Generated from presets/factory by tools/presets/embed_factory_presets.py: do not edit.
#include "presets/FactoryPresetData.h"

namespace
{
%s

const FactoryPresetData::File files[] = {
%s
};
}

const FactoryPresetData::File* FactoryPresetData::begin() { return files; }
int FactoryPresetData::size() { return %d; }
""" % ("\n".join(arrays), "\n".join(table), len(paths))

    try:
        with open(output, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    with open(output, "w", encoding="utf-8") as f:
        f.write(text)


if __name__ == "__main__":
    main()
