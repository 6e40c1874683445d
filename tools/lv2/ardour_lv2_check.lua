-- What Ardour shows of the LV2 ZELVORA, run headless:
--   export LV2_PATH=<absolute folder holding ZELVORA.lv2>
--   ardour7-lua tools/lv2/ardour_lv2_check.lua
--   ZELVORA_ARDOUR_STEP=reopen ardour7-lua tools/lv2/ardour_lv2_check.lua
-- The first run makes a session in $ZELVORA_ARDOUR_DIR (default /tmp/zelvora-ardour-check,
-- replaced) with one MIDI track playing ZELVORA and prints the controls Ardour shows after insert,
-- after a change through the host and after loading the "Twang Bass" preset, then saves it. The
-- second reopens it (in a new process: Ardour 7.3 can crash restarting its engine in the same
-- one), prints the controls again, changes one through the host and saves again.

local dir = os.getenv("ZELVORA_ARDOUR_DIR") or "/tmp/zelvora-ardour-check"
local name = "zelvora-check"
-- Each shown control by its label and its identifier (a patch property is named after it).
local watched = { { "Cutoff", "cutoff" }, { "Resonance", "resonance" }, { "Osc1 Wave", "osc1Wave" },
	{ "Filter Type", "filterType" }, { "BPM", "bpm" }, { "Master Volume", "masterVolume" },
	{ "Mono low band", "monoLowBand" } }
local settle = 300000 -- microseconds of processing between steps

local reopen = os.getenv("ZELVORA_ARDOUR_STEP") == "reopen"
if not reopen then
	-- The folder is removed through the shell: accept only a plain path, so the variable cannot
	-- add a command or quote its way out.
	if not dir:match("^/[%w%-_./]+$") or dir:match("%.%.") or dir == "/" then
		error("ZELVORA_ARDOUR_DIR must be a plain absolute path (letters, digits, - _ . /): " .. dir)
	end
	os.execute("rm -rf '" .. dir .. "'")
end
AudioEngine:set_backend("None (Dummy)", "", "")

local function find_plugin()
	for r in Session:get_routes():iter() do
		local proc = r:nth_plugin(0)
		if not proc:isnil() then
			return proc
		end
	end
	return nil
end

-- The control Ardour shows for a parameter: a port control takes the port's name, a patch
-- property control "property-" and the property's address.
local function control(proc, entry)
	local auto = proc:to_automatable()
	for p in auto:all_automatable_params():iter() do
		local c = auto:automation_control(p, false)
		if c:name() == entry[1] or c:name() == "property-urn:zelvora:zelvora:" .. entry[2] then
			return c, p
		end
	end
	return nil
end

local function count_controls(proc)
	local n = 0
	for _ in proc:to_automatable():all_automatable_params():iter() do
		n = n + 1
	end
	return n
end

local function show(when)
	local proc = find_plugin()
	assert(proc, "no plug-in on any track")
	local line = {}
	for _, entry in ipairs(watched) do
		local c = control(proc, entry)
		line[#line + 1] = string.format("%s=%s", entry[1], c and string.format("%g", c:get_value()) or "absent")
	end
	print(string.format("[%s] %d controls: %s", when, count_controls(proc), table.concat(line, ", ")))
end

if not reopen then
	assert(create_session(dir, name, 48000), "cannot create the session")
	local tracks = Session:new_midi_track(ARDOUR.ChanCount(ARDOUR.DataType("midi"), 1),
		ARDOUR.ChanCount(ARDOUR.DataType("audio"), 2), true, ARDOUR.PluginInfo(), nil, nil, 1, "Bass",
		ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true)
	local proc = ARDOUR.LuaAPI.new_plugin(Session, "urn:zelvora:zelvora", ARDOUR.PluginType.LV2, "")
	assert(not proc:isnil(), "ZELVORA is not found: is LV2_PATH set?")
	tracks:front():add_processor_by_index(proc, 0, nil, true)
	ARDOUR.LuaAPI.usleep(settle)
	show("after insert")

	-- How Ardour offers a choice: a menu of its labels, or a bare number.
	local wave, param = control(proc, watched[3])
	if wave and param:type() == ARDOUR.AutomationType.PluginAutomation then
		local _, pd = proc:to_insert():plugin(0):get_parameter_descriptor(param:id(), ARDOUR.ParameterDescriptor())
		local labels = {}
		for label, value in pairs(ARDOUR.LuaAPI.desc_scale_points(pd[2])) do
			labels[#labels + 1] = string.format("%g %s", value, label)
		end
		table.sort(labels)
		print(string.format("[Osc1 Wave choices] enumeration=%s: %s", tostring(pd[2].enumeration), table.concat(labels, ", ")))
	elseif wave then
		print("[Osc1 Wave choices] a patch property: no descriptor from the plug-in's ports")
	end

	local cutoff = control(proc, watched[1])
	if cutoff then
		cutoff:set_value(1234, PBD.GroupControlDisposition.NoGroup)
		ARDOUR.LuaAPI.usleep(settle)
	end
	show("host set Cutoff 1234")

	local plugin = proc:to_insert():plugin(0)
	local preset = plugin:preset_by_label("Twang Bass")
	if preset and preset.valid then
		plugin:load_preset(preset)
		ARDOUR.LuaAPI.usleep(settle)
		show("preset Twang Bass")
	else
		print("[preset Twang Bass] not listed")
	end
else
	assert(load_session(dir, name), "cannot reopen the session")
	ARDOUR.LuaAPI.usleep(settle)
	show("after reopen")

	local wave = control(find_plugin(), watched[3])
	if wave then
		wave:set_value(1, PBD.GroupControlDisposition.NoGroup)
		ARDOUR.LuaAPI.usleep(settle)
	end
	show("host set Osc1 Wave 1 (Saw)")
end

Session:save_state("", false, false, false, false, false)
close_session()
