-- Plain helpers for ardour_check.lua: the sessions ZELVORA is given (as preset files each format
-- can load), export settings, reading an exported WAV, onsets and the check lines.
local lib = {}

lib.rate = 48000
lib.bpm = 128
lib.quarter = 22500          -- samples per quarter note at 128 BPM and 48 kHz
lib.note = 57                -- every pad and every region note
lib.pluginUri = "urn:zelvora:zelvora"
lib.vst3Name = "ZELVORA"
lib.vendor = "Zelvora"

-- Checks print one line each; any failure makes the step exit non-zero.
local failures = 0
function lib.check(format, what, ok, figure)
	print(string.format("[%s] %-26s %s  %s", format, what, ok and "ok  " or "FAIL", figure))
	io.stdout:flush()
	if not ok then
		failures = failures + 1
	end
	return ok
end

function lib.info(format, what, text)
	print(string.format("[%s] %-26s      %s", format, what, text))
	io.stdout:flush()
end

function lib.failures() return failures end

function lib.read_file(path)
	local f = assert(io.open(path, "rb"))
	local data = f:read("a")
	f:close()
	return data
end

function lib.write_file(path, data)
	local f = assert(io.open(path, "wb"))
	f:write(data)
	f:close()
end

-- Paths the scripts create, remove or write under: plain absolute paths only, so that no
-- variable can add a shell command or quote its way out.
function lib.plain_path(path)
	if not path:match("^/[%w%-_./]+$") or path:match("%.%.") or path == "/" then
		error("not a plain absolute path (letters, digits, - _ . /): " .. path)
	end
	return path
end

function lib.mkdir(path)
	os.execute("mkdir -p '" .. lib.plain_path(path) .. "'")
end

-- The plug-in's state as its hosts store it: the session document in JUCE's binary envelope.
-- `seq`: SEQ with "DAW" on and the four quarter-note pads; otherwise FREE, the same sound.
function lib.session_document(seq)
	-- A square wave: its first sample is already loud, so a note's onset is exact whatever its phase.
	local params = { { "modLevel", 1 }, { "masterVolume", 100 }, { "cutoff", 20000 }, { "gain", -6 },
		{ "phaseMemory", 1 }, { "osc1Wave", 2 } }
	local x = { '<?xml version="1.0" encoding="UTF-8"?>', '<ZelvoraState version="4"><PARAMS>' }
	for _, p in ipairs(params) do
		x[#x + 1] = string.format('<PARAM id="%s" value="%g"/>', p[1], p[2])
	end
	x[#x + 1] = string.format('</PARAMS><Sequencer bpm="%d" noteDivision="2" noteInputMode="%d" dawSync="%d"'
		.. ' midiOut="1" midiOutChannel="1"><Bank index="0">', lib.bpm, seq and 1 or 0, seq and 1 or 0)
	for step = 0, 12, 4 do
		x[#x + 1] = string.format('<Step index="%d" note="%d" toggled="1" behavior="0" velocity="100"'
			.. ' attack="0" release="0"/>', step, lib.note)
	end
	x[#x + 1] = "</Bank></Sequencer></ZelvoraState>"
	local xml = table.concat(x)
	return string.pack("<I4I4", 0x21324356, #xml + 1) .. xml .. "\0"
end

-- JUCE's own base64 (MemoryBlock::toBase64Encoding), in which JUCE's LV2 wrapper keeps the state.
local juceBase64 = ".ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+"
function lib.juce_base64(data)
	local out = { tostring(#data), "." }
	local acc, bits = 0, 0
	for i = 1, #data do
		acc = acc | (data:byte(i) << bits)
		bits = bits + 8
		while bits >= 6 do
			local v = acc & 63
			out[#out + 1] = juceBase64:sub(v + 1, v + 1)
			acc, bits = acc >> 6, bits - 6
		end
	end
	if bits > 0 then
		out[#out + 1] = juceBase64:sub(acc + 1, acc + 1)
	end
	return table.concat(out)
end

-- A VST3 preset file holding the component state, where Ardour looks for a user's presets.
function lib.write_vst3_preset(home, classId, label, state)
	local dir = home .. "/.vst3/presets/" .. lib.vendor .. "/" .. lib.vst3Name
	lib.mkdir(dir)
	local headerSize = 4 + 4 + 32 + 8
	local header = "VST3" .. string.pack("<i4", 1) .. classId .. string.pack("<i8", headerSize + #state)
	local list = "List" .. string.pack("<i4", 1) .. "Comp" .. string.pack("<i8i8", headerSize, #state)
	lib.write_file(dir .. "/" .. label .. ".vstpreset", header .. state .. list)
end

-- An LV2 preset bundle holding the state, in a folder on LV2_PATH.
function lib.write_lv2_presets(bundle, presets)
	lib.mkdir(bundle)
	local manifest = { "@prefix lv2: <http://lv2plug.in/ns/lv2core#> .",
		"@prefix pset: <http://lv2plug.in/ns/ext/presets#> .",
		"@prefix rdfs: <http://www.w3.org/2000/01/rdf-schema#> .", "" }
	local body = { manifest[1], manifest[2], manifest[3], "@prefix state: <http://lv2plug.in/ns/ext/state#> .", "" }
	for i, p in ipairs(presets) do
		local uri = string.format("<urn:zelvora:ardour-check:%d>", i)
		manifest[#manifest + 1] = string.format("%s a pset:Preset ; lv2:appliesTo <%s> ; rdfs:seeAlso <presets.ttl> .",
			uri, lib.pluginUri)
		body[#body + 1] = string.format('%s a pset:Preset ; lv2:appliesTo <%s> ; rdfs:label "%s" ;\n'
			.. '\tstate:state [ <%s:StateString> "%s" ] .', uri, lib.pluginUri, p.label, lib.pluginUri,
			lib.juce_base64(p.state))
	end
	lib.write_file(bundle .. "/manifest.ttl", table.concat(manifest, "\n") .. "\n")
	lib.write_file(bundle .. "/presets.ttl", table.concat(body, "\n") .. "\n")
end

-- An export preset for 32-bit float WAV at the session's rate (Ardour's own format of that kind).
lib.exportPresetId = "5f0d7c53-2b0e-4d1a-9a55-7e3c4f6a1b20"
function lib.write_export_preset(home)
	local dir = home .. "/.config/ardour7/export"
	lib.mkdir(dir)
	lib.write_file(dir .. "/zelvora-check.preset", [[<?xml version="1.0" encoding="UTF-8"?>
<ExportPreset id="]] .. lib.exportPresetId .. [[" name="zelvora-check">
  <ExportFormat id="20b4ab09-6452-4cb3-bd66-b921cdbd2942"/>
  <ExportFilename>
    <Folder relative="1" path="export"/>
    <Field name="label" enabled="1"/>
    <Field name="session" enabled="0"/>
    <Field name="snapshot" enabled="0"/>
    <Field name="timespan" enabled="0"/>
    <Field name="revision" enabled="0"/>
    <Field name="time" enabled="0" value="T_None"/>
    <Field name="date" enabled="0" value="D_None"/>
  </ExportFilename>
</ExportPreset>
]])
end

-- The channels of a float or integer PCM WAV file, as tables of samples.
function lib.read_wav(path)
	local data = lib.read_file(path)
	assert(data:sub(1, 4) == "RIFF" and data:sub(9, 12) == "WAVE", path .. " is not a WAV file")
	local pos, fmt, channels, bits, pcm = 13, nil, nil, nil, nil
	while pos + 8 <= #data do
		local id, size = data:sub(pos, pos + 3), string.unpack("<I4", data, pos + 4)
		if id == "fmt " then
			fmt, channels = string.unpack("<I2I2", data, pos + 8)
			bits = string.unpack("<I2", data, pos + 22)
		elseif id == "data" then
			pcm = { first = pos + 8, size = size }
		end
		pos = pos + 8 + size + (size % 2)
	end
	assert(fmt and pcm, path .. ": no format or data")
	local bytes = bits // 8
	local code = (fmt == 3 or (fmt == 65534 and bits == 32)) and "<f" or ("<i" .. bytes)
	local scale = code == "<f" and 1.0 or 1.0 / (1 << (bits - 1))
	local out = {}
	for c = 1, channels do
		out[c] = {}
	end
	local frames = pcm.size // (bytes * channels)
	local at = pcm.first
	for i = 1, frames do
		for c = 1, channels do
			out[c][i] = string.unpack(code, data, at) * scale
			at = at + bytes
		end
	end
	return out
end

-- "v1 v2 ..." for a short list, "min..max (n values)" for a long one.
function lib.summary(values, from)
	local min, max = math.huge, -math.huge
	for i = from or 1, #values do
		min, max = math.min(min, values[i]), math.max(max, values[i])
	end
	if min == math.huge then
		return "none"
	end
	return min == max and string.format("all %d", min) or string.format("%d..%d", min, max)
end

-- Samples (from 0) where a channel rises above a small level after at least 10 ms of quiet. A
-- note fades in over its first samples, and an edge of the square wave there dips it: the level
-- is low enough to be crossed at the note's first sample (the pauses between notes are silent).
function lib.onsets(x)
	local level, quietSamples = 1.0e-4, 480
	local found, quiet = {}, quietSamples
	for i = 1, #x do
		if math.abs(x[i]) > level then
			if quiet >= quietSamples then
				found[#found + 1] = i - 1
			end
			quiet = 0
		else
			quiet = quiet + 1
		end
	end
	return found
end

return lib
