#!/usr/bin/env python3
"""Corrects the turtle files JUCE 7.0.5's LV2 helper writes into a bundle.

    correct_lv2_ttl.py BUNDLE_DIR

- manifest.ttl declares the plug-in only as lv2:Plugin; hosts that read the category from the
  manifest list it as a generic plug-in. It becomes lv2:InstrumentPlugin as well.
- A group whose parameters are spread over the host order is written once per stretch, with the
  symbols "paramgroup_x", "paramgroup_x_2", ...; they become one group, and every parameter port
  names that one.
- The maintainer's e-mail is written as a bare address, which a reader resolves as a file next to
  the bundle; it becomes a mailto: address. An empty or relative homepage is dropped.

Running it twice changes nothing the second time.
"""
import os
import re
import sys

MARK = "# Corrected by correct_lv2_ttl.py\n"


def correct_manifest(text, plugin_uri):
    return text.replace("<%s>\n\ta lv2:Plugin ;" % plugin_uri,
                        "<%s>\n\ta lv2:InstrumentPlugin, lv2:Plugin ;" % plugin_uri, 1)


def merge_groups(text):
    defined = set(re.findall(r"^plug:(paramgroup_\w+)\n\ta pg:Group", text, flags=re.M))
    duplicates = {}
    for symbol in defined:
        m = re.match(r"(paramgroup_\w+?)_(\d+)$", symbol)
        if m and m.group(1) in defined:
            duplicates[symbol] = m.group(1)
    for symbol, base in duplicates.items():
        text = re.sub(r"^plug:%s\n\ta pg:Group ;.*?\.\n\n" % re.escape(symbol), "", text, flags=re.M | re.S)
        text = re.sub(r"plug:%s\b" % re.escape(symbol), "plug:" + base, text)
    return text


def correct_dsp(text):
    text = merge_groups(text)
    text = re.sub(r"foaf:mbox <([^:>]+@[^>]+)>", r"foaf:mbox <mailto:\1>", text)
    text = re.sub(r"\n\t\tfoaf:homepage <(?![a-z]+://)[^>]*> ;", "", text)
    text = re.sub(r"\n\t\tfoaf:mbox <> ;", "", text)
    return text


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: correct_lv2_ttl.py BUNDLE_DIR")
    bundle = sys.argv[1]
    manifest_path = os.path.join(bundle, "manifest.ttl")
    dsp_path = os.path.join(bundle, "dsp.ttl")
    with open(manifest_path) as f:
        manifest = f.read()
    with open(dsp_path) as f:
        dsp = f.read()
    if manifest.startswith(MARK):
        return
    uri = re.search(r"^<([^>]+)>\n\ta lv2:Plugin ;\n\tlv2:binary", manifest, flags=re.M)
    if uri is None:
        sys.exit("correct_lv2_ttl.py: no plug-in in " + manifest_path)
    with open(dsp_path, "w") as f:
        f.write(MARK + correct_dsp(dsp))
    with open(manifest_path, "w") as f:
        f.write(MARK + correct_manifest(manifest, uri.group(1)))


if __name__ == "__main__":
    main()
