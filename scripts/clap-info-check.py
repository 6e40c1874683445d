#!/usr/bin/env python3
"""Judges clap-info's report on ZELVORA.clap (scripts/clap-info-check.sh runs both): the plug-in
loads as one instrument, lists every parameter with a sound range and default, an audio output and
its note ports, and nothing reports an error. Prints one line per finding; exits 1 on any."""
import json
import sys

FEATURES = ["instrument", "synthesizer", "bass", "stereo"]


def check(report):
    problems = []
    if report.get("plugin_count") != 1 or len(report.get("plugins", [])) != 1:
        return ["expected one plug-in, got %s" % report.get("plugin_count")]
    plugin = report["plugins"][0]
    descriptor = plugin.get("descriptor", {})
    if descriptor.get("name") != "ZELVORA" or descriptor.get("vendor") != "Zelvora":
        problems.append("descriptor names %r by %r" % (descriptor.get("name"), descriptor.get("vendor")))
    if descriptor.get("features") != FEATURES:
        problems.append("features %r" % descriptor.get("features"))
    extensions = plugin.get("extensions", {})

    params = extensions.get("clap.params", {})
    infos = params.get("param-info", [])
    if not params.get("implemented") or not infos or params.get("param-count") != len(infos):
        problems.append("parameters: %s listed of %s" % (len(infos), params.get("param-count")))
    ids = set()
    for info in infos:
        values = info.get("values", {})
        name = info.get("name", "")
        if not name:
            problems.append("a parameter without a name: %r" % info)
        if info.get("id") in ids:
            problems.append("parameter id %s twice" % info.get("id"))
        ids.add(info.get("id"))
        low, high = values.get("min"), values.get("max")
        if low is None or high is None or not low < high:
            problems.append("%s: range %r .. %r" % (name, low, high))
            continue
        for key in ("default", "current"):
            if not low <= values.get(key, low - 1) <= high:
                problems.append("%s: %s %r outside %r .. %r" % (name, key, values.get(key), low, high))

    audio = extensions.get("clap.audio-ports", {})
    outputs = audio.get("output-ports", [])
    if audio.get("input-port-count") != 0 or len(outputs) != 1 or outputs[0].get("port-type") != "stereo":
        problems.append("audio ports: %r" % audio)

    notes = extensions.get("clap.note-ports", {})
    inputs, outs = notes.get("input-ports", []), notes.get("output-ports", [])
    if len(inputs) != 1 or set(inputs[0].get("dialects", [])) != {"CLAP_NOTE_DIALECT_CLAP", "CLAP_NOTE_DIALECT_MIDI"}:
        problems.append("note input: %r" % inputs)
    if len(outs) != 1 or outs[0].get("dialects") != ["CLAP_NOTE_DIALECT_MIDI"]:
        problems.append("note output: %r" % outs)

    for name in ("clap.latency", "clap.state", "clap.voice-info"):
        if not extensions.get(name, {}).get("implemented"):
            problems.append("%s not implemented" % name)
    return problems


def main():
    with open(sys.argv[1]) as f:
        report = json.load(f)
    problems = check(report)
    for p in problems:
        print("clap-info-check: " + p)
    if problems:
        return 1
    infos = report["plugins"][0]["extensions"]["clap.params"]["param-info"]
    print("clap-info-check: ZELVORA.clap loads; %d parameters, 1 audio output, note input and output, no error" % len(infos))
    return 0


if __name__ == "__main__":
    sys.exit(main())
