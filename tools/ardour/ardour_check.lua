-- One step of the Ardour check (tools/ardour/README.md), run by ardour_check.sh in a process of
-- its own, since Ardour 7.3's headless session is not reliable across several engine restarts or
-- exports in one process:
--   ardour7-lua ardour_check.lua prepare "" WORK UID        the preset files the sessions load
--   ardour7-lua ardour_check.lua build FORMAT WORK          the session, saved
--   ardour7-lua ardour_check.lua export FORMAT WORK Q       export from quarter note Q, measure it
--   ardour7-lua ardour_check.lua record FORMAT WORK         roll with the third track recording
--   ardour7-lua ardour_check.lua presets "" WORK FORMAT...  what Ardour lists and shows, saved
--   ardour7-lua ardour_check.lua reopen "" WORK FORMAT...   that session reopened
-- FORMAT is vst3 or lv2; UID is the VST3's class ID as Ardour's scanner found it; WORK holds the
-- sessions. Each step prints one line per check and exits non-zero when one fails.
local here = debug.getinfo(1, "S").source:match("^@(.*)/[^/]*$") or "."
local lib = dofile(here .. "/check_lib.lua")

local step, format, work = arg[1], arg[2], arg[3]
local settle = 300000 -- microseconds for the message thread to catch up between steps
local exportSeconds = 20
local recordSeconds = 10
local ticksPerBeat = 1920 -- Ardour's musical time
-- A step and the region's note of its beat start within this many samples; steps lie a quarter
-- note apart within as many.
local stepTolerance = 2

local types = { vst3 = ARDOUR.PluginType.VST3, lv2 = ARDOUR.PluginType.LV2 }
local tracks = { seq = "Sequencer", region = "Region", record = "Record" }

AudioEngine:set_backend("None (Dummy)", "", "")

local function session_dir(f) return lib.plain_path(work .. "/sessions/" .. f) end

local function plugin_id(f)
	return f == "lv2" and lib.pluginUri or lib.vst3Name
end

local function new_plugin(f, preset)
	local proc = ARDOUR.LuaAPI.new_plugin(Session, plugin_id(f), types[f], preset or "")
	assert(not proc:isnil(), "ZELVORA (" .. f .. ") is not found")
	return proc
end

local function midi_track(name)
	local list = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, name,
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	return list:front()
end

local function track(name)
	local r = Session:route_by_name(name)
	assert(not r:isnil(), "no track " .. name)
	return r
end

local function first_plugin(route)
	local proc = route:nth_plugin(0)
	assert(not proc:isnil(), route:name() .. " has no plug-in")
	return proc
end

-- The session: the sequencer's track and the region's track side by side (left and right of the
-- master), and a MIDI track recording the first one's MIDI output.
local function build()
	local dir = session_dir(format)
	os.execute("rm -rf '" .. dir .. "'")
	assert(create_session(dir, "check", lib.rate), "cannot create the session")

	local tm = Temporal.TempoMap.fetch_writable()
	tm:set_tempo(Temporal.Tempo(lib.bpm, lib.bpm, 4), Temporal.timepos_t(0))
	Temporal.TempoMap.update(tm)

	local seq = midi_track(tracks.seq)
	seq:add_processor_by_index(new_plugin(format, "zelvora-check-seq"), 0, nil, true)
	local region = midi_track(tracks.region)
	local record = midi_track(tracks.record)

	-- The region: a note on every quarter, as long as the export; made (as an empty bounce)
	-- before the track has its instrument, which Ardour would bounce through.
	local t = region:to_track()
	local r = t:bounce_range(0, lib.rate * (exportSeconds + 2), ARDOUR.InterThreadInfo(), t:main_outs(), false, "quarters")
	local model = r:to_midiregion():midi_source(0):model()
	local cmd = model:new_note_diff_command("quarters")
	for q = 0, math.floor((exportSeconds + 2) * lib.rate / lib.quarter) do
		cmd:add(ARDOUR.LuaAPI.new_noteptr(1, Temporal.Beats(q, 0), Temporal.Beats(0, 384), lib.note, 100))
	end
	model:apply_command(Session, cmd)
	t:playlist():add_region(r, Temporal.timepos_t(0), 1, false)
	region:add_processor_by_index(new_plugin(format, "zelvora-check-free"), 0, nil, true)
	ARDOUR.LuaAPI.usleep(settle)

	-- Left: the sequencer; right: the region.
	local master = Session:master_out()
	for i, route in ipairs({ seq, region }) do
		route:output():disconnect_all(nil)
		route:output():audio(0):connect(master:input():audio(i - 1):name())
	end

	-- The sequencer's MIDI output into the recording track.
	local midiOut = seq:output():midi(0)
	lib.check(format, "MIDI output port", not midiOut:isnil(), midiOut:isnil() and "none" or midiOut:name())
	if not midiOut:isnil() then
		record:input():disconnect_all(nil)
		record:input():midi(0):connect(midiOut:name())
	end
	Session:save_state("", false, false, false, false, false)
	close_session()
end

local function open_session()
	assert(load_session(session_dir(format), "check"), "cannot open the session")
	ARDOUR.LuaAPI.usleep(settle)
end

-- Exports the master from quarter note `from` (left: the sequencer, right: the region) and
-- returns the file's path.
local function export(from)
	open_session()
	local start = math.floor(from * lib.quarter + 0.5)
	local folder = session_dir(format) .. "/export-" .. tostring(from):gsub("%.", "_")
	os.execute("rm -rf '" .. lib.plain_path(folder) .. "'")
	lib.mkdir(folder)
	local e = Session:simple_export()
	e:set_folder(folder)
	e:set_range(start, start + exportSeconds * lib.rate)
	assert(e:set_preset(lib.exportPresetId), "the export preset is not found")
	local ok = e:run_export()
	close_session()
	assert(ok, "the export failed")
	local found = io.popen("ls '" .. folder .. "'/*.wav 2>/dev/null"):read("l")
	assert(found, "no WAV file in " .. folder)
	return found
end

-- The export's figures: the sequencer's onsets against the region's (left and right), from
-- quarter note `from`.
local function measure(path, from)
	local channels = lib.read_wav(path)
	local peak, bad = 0.0, 0
	for c = 1, 2 do
		for _, x in ipairs(channels[c]) do
			if x ~= x or math.abs(x) > 4.0 then
				bad = bad + 1
			elseif math.abs(x) > peak then
				peak = math.abs(x)
			end
		end
	end
	local label = string.format("from %g:", from)
	lib.check(format, label .. " clean audio", bad == 0, string.format("%d samples not finite or beyond 4, peak %.3f", bad, peak))

	local steps, notes = lib.onsets(channels[1]), lib.onsets(channels[2])
	-- The region's notes: one on every quarter note from the export's start (the first may be
	-- cut), as many as fit.
	local quarters = math.floor((#channels[2] - 1) / lib.quarter)
	local first = math.ceil(from - 1.0e-9)
	local expected = math.floor(from + exportSeconds * lib.rate / lib.quarter - 1.0e-9) - first + 1
	lib.check(format, label .. " sequencer sounds", #steps >= expected - 1,
		string.format("%d steps, %d region notes (%d quarters)", #steps, #notes, quarters))
	if #steps < 2 or #notes < 2 then
		return
	end

	-- Each step against the region's note of the same beat (the nearest onset): the offset in
	-- samples; the first, at a start, may sound late by the latency (hosts that report their
	-- pre-roll as stopped send it no position to play it early from).
	local offsets, worst = {}, 0
	local j = 1
	for i, t in ipairs(steps) do
		while j < #notes and math.abs(notes[j + 1] - t) < math.abs(notes[j] - t) do
			j = j + 1
		end
		offsets[i] = t - notes[j]
		if i > 1 and math.abs(offsets[i]) > math.abs(worst) then
			worst = offsets[i]
		end
	end
	lib.check(format, label .. " step to region", math.abs(worst) <= stepTolerance,
		string.format("offset %+d (first %+d, then %s)", worst, offsets[1], lib.summary(offsets, 2)))

	local distances, off = {}, 0
	for i = 2, #steps do
		distances[#distances + 1] = steps[i] - steps[i - 1]
		if i > 2 and math.abs(steps[i] - steps[i - 1] - lib.quarter) > off then
			off = math.abs(steps[i] - steps[i - 1] - lib.quarter)
		end
	end
	lib.check(format, label .. " step distances", off <= stepTolerance,
		string.format("%s samples (a quarter note is %d; first %d)", lib.summary(distances, 2), lib.quarter, distances[1]))
end

-- Rolls from 0 with the third track recording the sequencer's MIDI output; returns the recorded
-- notes, each { quarter = its position in quarter notes, note, channel, length }.
local function record()
	open_session()
	local rec = track(tracks.record):to_track()
	-- Only this roll's notes: a recording left from an earlier roll goes.
	local playlist = rec:playlist()
	for r in playlist:region_list():iter() do
		playlist:remove_region(r)
	end
	rec:rec_enable_control():set_value(1, PBD.GroupControlDisposition.NoGroup)
	Session:request_locate(0, false, ARDOUR.LocateTransportDisposition.MustStop, ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(settle)
	Session:maybe_enable_record(false)
	Session:request_roll(ARDOUR.TransportRequestSource.TRS_UI)
	ARDOUR.LuaAPI.usleep(recordSeconds * 1000000)
	Session:request_stop(false, false, ARDOUR.TransportRequestSource.TRS_UI)
	for _ = 1, 100 do
		if not Session:transport_rolling() then
			break
		end
		ARDOUR.LuaAPI.usleep(100000)
	end
	ARDOUR.LuaAPI.usleep(5 * settle)

	local notes = {}
	-- Ardour 7.3 gives musical time to Lua only as text, "beats:ticks".
	local function quarters(beats)
		local sign, b, t = beats:str():match("^(%-?)(%d+):(%d+)$")
		return (sign == "-" and -1 or 1) * (tonumber(b) + tonumber(t) / ticksPerBeat)
	end
	for region in rec:playlist():region_list():iter() do
		local start = region:position():ticks() / ticksPerBeat
		for n in ARDOUR.LuaAPI.note_list(region:to_midiregion():model()):iter() do
			notes[#notes + 1] = { quarter = start + quarters(n:time()), note = n:note(), channel = n:channel() + 1,
				length = quarters(n:length()) }
		end
	end
	table.sort(notes, function(a, b) return a.quarter < b.quarter end)
	Session:save_state("", false, false, false, false, false)
	close_session()
	return notes
end

-- The plug-in's controls by the name Ardour shows, each with its descriptor.
local function controls(proc)
	local plugin, auto, list = proc:to_insert():plugin(0), proc:to_automatable(), {}
	for p in auto:all_automatable_params():iter() do
		-- Ardour names its own controls of a plug-in (an LV2's free-wheeling and enable ports)
		-- "hidden".
		local control = auto:automation_control(p, false)
		if p:type() == ARDOUR.AutomationType.PluginAutomation and control:name() ~= "hidden" then
			local _, pd = plugin:get_parameter_descriptor(p:id(), ARDOUR.ParameterDescriptor())
			list[#list + 1] = { name = control:name(), control = control, desc = pd[2] }
		end
	end
	return list
end

-- The factory presets each format lists, in the plug-in's order: the LV2 bundle's, and the
-- VST3's programs as Ardour lists them for an instance (its preset files are listed apart).
local function listed_presets(f, plugin)
	local factory, files = {}, {}
	local info = plugin:get_info()
	local prefix = lib.pluginUri .. ":preset"
	for p in info:get_presets(false):iter() do
		local index = p.uri:sub(1, #prefix) == prefix and tonumber(p.uri:sub(#prefix + 1)) or nil
		if f == "lv2" and index then
			factory[#factory + 1] = { index = index, label = p.label, record = p }
		else
			files[#files + 1] = p.label
		end
	end
	table.sort(factory, function(a, b) return a.index < b.index end)
	if f == "vst3" then
		for i = 0, 9999 do
			local p = plugin:preset_by_uri(string.format("VST3-P:%s:%04d", info.unique_id, i))
			if not p then
				break
			end
			factory[#factory + 1] = { index = i, label = p.label, record = p }
		end
	end
	return factory, files
end

-- What Ardour lists and shows: the presets of each format and one of them loaded, and every
-- choice parameter with its named values (the LV2 gives Ardour the names as scale points).
local function presets(formats)
	local dir = session_dir("presets")
	os.execute("rm -rf '" .. dir .. "'")
	assert(create_session(dir, "presets", lib.rate), "cannot create the session")
	local procs = {}
	for i, f in ipairs({ "lv2", "vst3" }) do
		local t = midi_track("Presets " .. i)
		procs[f] = new_plugin(f)
		t:add_processor_by_index(procs[f], 0, nil, true)
	end
	ARDOUR.LuaAPI.usleep(settle)

	local lists = {}
	for _, f in ipairs(formats) do
		local plugin = procs[f]:to_insert():plugin(0)
		local factory, files = listed_presets(f, plugin)
		lists[f] = factory
		local names = {}
		for i, p in ipairs(factory) do
			if i <= 3 or i == #factory then
				names[#names + 1] = '"' .. p.label .. '"'
			elseif i == 4 then
				names[#names + 1] = "..."
			end
		end
		lib.check(f, "presets listed", #factory > 0, string.format("%d factory presets: %s", #factory, table.concat(names, ", ")))
		lib.info(f, "preset files listed", string.format("%d (%s)%s", #files, table.concat(files, ", "),
			f == "vst3" and "; Ardour 7.3 lists a VST3's programs only for an inserted instance, its preset files also before" or ""))

		-- The second preset (the first is the plain one) on a fresh instance moves its controls.
		local pick = factory[math.min(2, #factory)]
		if pick then
			local before = {}
			for _, c in ipairs(controls(procs[f])) do
				before[c.name] = c.control:get_value()
			end
			local loaded = plugin:load_preset(pick.record)
			ARDOUR.LuaAPI.usleep(3 * settle)
			local moved = 0
			for _, c in ipairs(controls(procs[f])) do
				if before[c.name] ~= c.control:get_value() then
					moved = moved + 1
				end
			end
			lib.check(f, "preset loads", loaded and moved > 0,
				string.format('"%s": %s, %d controls moved', pick.label, loaded and "loaded" or "refused", moved))
		end
	end
	-- A change through the host on top, kept for the reopened session to show again.
	local kept = {}
	for _, f in ipairs(formats) do
		for _, c in ipairs(controls(procs[f])) do
			if c.name == "Cutoff" then
				c.control:set_value(f == "lv2" and 1234 or 0.5, PBD.GroupControlDisposition.NoGroup)
			end
		end
	end
	ARDOUR.LuaAPI.usleep(settle)
	for _, f in ipairs(formats) do
		for _, c in ipairs(controls(procs[f])) do
			kept[#kept + 1] = string.format("%s\t%s\t%.9g", f, c.name, c.control:get_value())
		end
	end
	lib.write_file(dir .. "/shown.txt", table.concat(kept, "\n") .. "\n")
	Session:save_state("", false, false, false, false, false)

	if lists.lv2 and lists.vst3 then
		local same = #lists.lv2 == #lists.vst3
		for i = 1, math.min(#lists.lv2, #lists.vst3) do
			same = same and lists.lv2[i].label == lists.vst3[i].label
		end
		lib.check("both", "same presets, same order", same, string.format("LV2 %d, VST3 %d", #lists.lv2, #lists.vst3))
	end

	-- Choices: the LV2's enumerations name every value; the VST3's same parameters as Ardour 7.3
	-- shows them.
	local choices = {}
	for _, c in ipairs(controls(procs.lv2)) do
		local labels = {}
		if c.desc.enumeration then
			for label, value in pairs(ARDOUR.LuaAPI.desc_scale_points(c.desc)) do
				labels[#labels + 1] = { label = label, value = value }
			end
		end
		if #labels >= 2 then
			table.sort(labels, function(a, b) return a.value < b.value end)
			choices[#choices + 1] = { name = c.name, labels = labels }
		end
	end
	local vst3 = {}
	for _, c in ipairs(controls(procs.vst3)) do
		vst3[c.name] = c
	end
	for _, f in ipairs(formats) do
		local named, menus, steps, example = 0, 0, 0, nil
		for _, choice in ipairs(choices) do
			local texts = {}
			for _, l in ipairs(choice.labels) do
				texts[#texts + 1] = l.label
			end
			if f == "lv2" then
				local numeric = false
				for _, t in ipairs(texts) do
					numeric = numeric or tonumber(t) ~= nil or t == ""
				end
				named = named + (numeric and 0 or 1)
				menus = menus + 1
			else
				-- Two values step as a switch.
				local c = vst3[choice.name]
				if c and (c.desc.rangesteps == #choice.labels or (#choice.labels == 2 and c.desc.toggled)) then
					steps = steps + 1
				end
				if c and c.desc.enumeration then
					menus = menus + 1
				end
			end
			if choice.name == "Osc1 Wave" then
				example = string.format('"%s": %s', choice.name, table.concat(texts, ", "))
				if f == "vst3" and vst3[choice.name] then
					local d = vst3[choice.name].desc
					example = string.format('"%s": a slider %g..%g in %d steps, menu %s', choice.name, d.lower, d.upper, d.rangesteps,
						d.enumeration and "yes" or "no")
				end
			end
		end
		if f == "lv2" then
			lib.check(f, "choices shown by name", #choices > 0 and named == #choices,
				string.format("%d of %d as menus of their names; %s", named, #choices, example or ""))
		else
			lib.check(f, "choices step by value", #choices > 0 and steps == #choices,
				string.format("%d of %d step through exactly their values, %d as menus; %s", steps, #choices, menus, example or ""))
			lib.info(f, "choice names", "Ardour 7.3 makes no menu of a VST3 parameter's named values (it reads the list flag"
				.. " but builds no scale points, so its descriptor drops the enumeration) and shows the name"
				.. " the plug-in gives for the value as the slider's text")
		end
	end
	close_session()
end

-- The session of `presets`, reopened in a new process: every control shows what it showed
-- when the session was saved (a preset and a change through the host on top).
local function reopen(formats)
	local dir = session_dir("presets")
	assert(load_session(dir, "presets"), "cannot reopen the session")
	ARDOUR.LuaAPI.usleep(3 * settle)
	local shown = {}
	for i, f in ipairs({ "lv2", "vst3" }) do
		shown[f] = {}
		for _, c in ipairs(controls(first_plugin(track("Presets " .. i)))) do
			shown[f][c.name] = c.control:get_value()
		end
	end
	local total, differ, first = {}, {}, {}
	for line in io.lines(dir .. "/shown.txt") do
		local f, name, value = line:match("^(%w+)\t(.-)\t(.+)$")
		total[f] = (total[f] or 0) + 1
		local now = shown[f][name]
		if now == nil or math.abs(now - tonumber(value)) > 1.0e-6 * math.max(1.0, math.abs(tonumber(value))) then
			differ[f] = (differ[f] or 0) + 1
			first[f] = first[f] or string.format("; %s was %s, shows %s", name, value, tostring(now))
		end
	end
	for _, f in ipairs(formats) do
		lib.check(f, "reopened session shows", (total[f] or 0) > 0 and (differ[f] or 0) == 0,
			string.format("%d of %d controls as saved%s", (total[f] or 0) - (differ[f] or 0), total[f] or 0, first[f] or ""))
	end
	close_session()
end

-- The presets the check's tracks load, in each format's own kind of preset file, and the export
-- settings; written before any Ardour process looks for them.
local function prepare(classId)
	lib.write_export_preset(os.getenv("HOME"))
	local presets = { { label = "zelvora-check-seq", state = lib.session_document(true) },
		{ label = "zelvora-check-free", state = lib.session_document(false) } }
	for _, p in ipairs(presets) do
		lib.write_vst3_preset(os.getenv("HOME"), classId, p.label, p.state)
	end
	lib.write_lv2_presets(work .. "/lv2/zelvora-check.lv2", presets)
end

if step == "prepare" then
	prepare(arg[4])
	AudioEngine:stop(false)
	os.exit(0)
end

if step == "build" then
	build()
elseif step == "presets" then
	local formats = {}
	for i = 4, #arg do
		formats[#formats + 1] = arg[i]
	end
	presets(formats)
elseif step == "reopen" then
	local formats = {}
	for i = 4, #arg do
		formats[#formats + 1] = arg[i]
	end
	reopen(formats)
elseif step == "record" then
	local notes = record()
	-- Every step of the roll, the first included, on the output's channel, on its beat.
	local expected = math.floor(recordSeconds * lib.rate / lib.quarter) - 1
	local channels, worst, onBeat = {}, 0.0, 0
	for _, n in ipairs(notes) do
		channels[n.channel] = true
		local late = (n.quarter - math.floor(n.quarter + 0.5)) * lib.quarter
		worst = math.max(worst, math.abs(late))
		if math.abs(late) <= stepTolerance then
			onBeat = onBeat + 1
		end
	end
	local first = notes[1] and notes[1].quarter or -1
	local list = {}
	for c in pairs(channels) do
		list[#list + 1] = tostring(c)
	end
	lib.check(format, "recorded notes", #notes >= expected and first >= 0 and first < 0.5 and #list == 1 and channels[1],
		string.format("%d notes in a roll of %d s (at least %d steps), first at quarter note %.4f, channel %s",
			#notes, recordSeconds, expected, first, table.concat(list, ",")))
	lib.check(format, "recorded on the beat", onBeat >= #notes - 1 and #notes > 0,
		string.format("%d of %d within %d samples of their beat (largest %.0f; the first may be as late as it sounds)",
			onBeat, #notes, stepTolerance, worst))
elseif step == "export" then
	local from = tonumber(arg[4])
	measure(export(from), from)
else
	error("unknown step " .. tostring(step))
end

-- The engine stops before the process exits: its thread still ran while the exit tore down
-- Ardour's libraries (a use after free that valgrind shows, and a crash now and then).
AudioEngine:stop(false)
os.exit(lib.failures() == 0 and 0 or 1)
