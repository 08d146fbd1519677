-- Drives the DAW's headless interpreter for the DAW round-trip test.
--   create <folder> <format> <uri-or-name>
--     records a test signal, inserts the plug-in, sets its parameters,
--     renders the track and saves the session.
--   list <folder> <format> <uri-or-name>
--     starts the engine and lists the plug-ins (lets a fresh setup index them);
--     fails unless the plug-in is among them.
--   reopen <folder> <format> <uri-or-name>
--     loads the saved session, prints the plug-in's controls and renders again
--     at once, as a user who exports right after opening a project: the type
--     saved must play from the render's first sample.
-- One render per process: the DAW can crash when one process renders twice.
-- Control values are printed as "control <name> <value>", file paths as
-- "render <path>" and "dry <path>", for the driver to check.

local mode, folder, format, pluginId = arg[1], arg[2], arg[3], arg[4]
local name = "roundtrip"
local rate = 48000
local signalSeconds = 3

-- What the test sets: both switches to a non-default step (the type to FET),
-- the knobs off their defaults.
local settings = {
    { "onBypass", 1.0 },
    { "compressorType", 0.5 },
    { "linkOn", 1.0 },
    { "compressor", 0.7 },
    { "release", 0.3 },
    { "level", 0.6 },
}

local function fail (message)
    print ("FAIL: " .. message)
    os.exit (1)
end

local function startEngine (device)
    local backend = AudioEngine:set_backend ("None (Dummy)", "", "")
    if backend:isnil() then fail ("no Dummy audio backend") end
    backend:set_device_name (device)
    backend:set_sample_rate (rate)
    if AudioEngine:start (false) ~= 0 then fail ("the audio engine does not start") end
end

local function wait (seconds)
    ARDOUR.LuaAPI.usleep (math.floor (seconds * 1000000))
end

local function isListed ()
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.type == ARDOUR.PluginType[format] and (info.name == pluginId or info.unique_id == pluginId) then
            return true
        end
    end
    return false
end

-- name -> { set = function (value), get = function () -> value, kind }, over the
-- host controls that a user of the DAW's generic controls and automation lanes
-- sees: the plug-in's control input ports (the VST3's parameters, an LV2's
-- lv2:ControlPort inputs), found by their labels. Where an LV2 has no port for a
-- parameter, its patch property of the same name stands in, so that the sound
-- checks still run with the settings applied.
local function controlsOf (proc)
    local controls = {}
    local automatable = proc:to_automatable()
    local plugin = proc:to_insert():plugin (0)

    local function add (name, control, kind)
        if controls[name] then return end
        controls[name] = {
            set = function (v) control:set_value (v, PBD.GroupControlDisposition.NoGroup) end,
            get = function () return control:get_value() end,
            kind = kind,
        }
    end

    for i = 0, plugin:parameter_count() - 1 do
        if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
            local control = automatable:automation_control (Evoral.Parameter (ARDOUR.AutomationType.PluginAutomation, 0, i), false)
            if not control:isnil() then add (plugin:parameter_label (i), control, "port") end
        end
    end

    if format == "LV2" then
        for p in automatable:all_automatable_params():iter() do
            local control = automatable:automation_control (p, false)
            local short = control:name():match (":([%w_]+)$")
            if short then add (short, control, "property") end
        end
    end

    for _, s in ipairs (settings) do
        if not controls[s[1]] then fail ("the plug-in shows no control " .. s[1]) end
    end
    return controls
end

local function printControls (controls, prefix)
    for _, s in ipairs (settings) do
        print (string.format ("%s %s %.6f %s", prefix or "control", s[1], controls[s[1]].get(), controls[s[1]].kind))
    end
end

-- Renders the track through its processors (the plug-in included) into new
-- files in the session, and prints the left channel's path as "render <path>".
-- A bounce rather than the DAW's export: the export corrupts the DAW's heap in
-- about one process in five, with no plug-in loaded at all, and the process then
-- crashes at its end or even while saving.
local function renderTrack (track, label)
    local length = 0
    for region in track:playlist():region_list():iter() do
        length = math.max (length, region:position():samples() + region:length():samples())
    end
    local region = track:bounce_range (0, length, ARDOUR.InterThreadInfo(), track:main_outs(), false, label)
    if region:isnil() then fail ("the render failed") end
    print ("render " .. region:source (0):to_filesource():path())
end

-- The recording, as "dry <path>" (left channel), to compare the render with.
local function printDrySignal (track)
    for region in track:playlist():region_list():iter() do
        print ("dry " .. region:source (0):to_filesource():path())
    end
end

if mode == "create" then
    -- The Dummy backend's generator feeds the recording: a sweep whose level
    -- swells, so that the compressor has something to act on.
    startEngine ("Sine Sweep Swell")
    create_session (folder, name, rate)

    local track = Session:new_audio_track (2, 2, nil, 1, "Signal", ARDOUR.PresentationInfo.max_order, ARDOUR.TrackMode.Normal, true):front()
    track:rec_enable_control():set_value (1, PBD.GroupControlDisposition.NoGroup)
    Session:maybe_enable_record (false)
    Session:request_roll (ARDOUR.TransportRequestSource.TRS_UI)
    wait (signalSeconds)
    Session:request_stop (false, false, ARDOUR.TransportRequestSource.TRS_UI)
    wait (0.5)
    track:rec_enable_control():set_value (0, PBD.GroupControlDisposition.NoGroup)
    Session:disable_record (false, false)

    if track:playlist():n_regions() ~= 1 then fail ("the test signal was not recorded") end

    -- From now on the plug-in hears only the recording, in both processes.
    track:input():disconnect_all (nil)
    track:monitoring_control():set_value (ARDOUR.MonitorChoice.MonitorDisk, PBD.GroupControlDisposition.NoGroup)

    -- Listing the plug-ins also makes the DAW read its VST3 scan cache.
    if not isListed() then fail ("the DAW does not list the " .. format .. " plug-in " .. pluginId) end
    local proc = ARDOUR.LuaAPI.new_plugin (Session, pluginId, ARDOUR.PluginType[format], "")
    if proc:isnil() then fail ("the DAW does not find the " .. format .. " plug-in " .. pluginId) end
    track:add_processor_by_index (proc, 0, nil, true)

    local controls = controlsOf (proc)
    -- What the host shows before anything is set: the plug-in's defaults.
    printControls (controls, "start")
    for _, s in ipairs (settings) do controls[s[1]].set (s[2]) end
    -- The plug-in takes a type change after a short debounce (50 ms of the
    -- audio the running engine plays it).
    wait (0.5)
    printControls (controls)

    printDrySignal (track)
    renderTrack (track, "rendered-first")
    Session:save_state ("", false, false, false, false, false)
    print ("done")
elseif mode == "reopen" then
    startEngine ("Silence")
    load_session (folder, name)

    local track = Session:route_by_name ("Signal"):to_track()
    local proc = track:nth_plugin (0)
    if proc:isnil() then fail ("the reopened session has lost the plug-in") end

    printControls (controlsOf (proc))
    renderTrack (track, "rendered-reopened")
    print ("done")
elseif mode == "list" then
    startEngine ("Silence")
    if not isListed() then fail ("the DAW does not list the " .. format .. " plug-in " .. pluginId .. " yet") end
    print ("listed")
else
    fail ("unknown mode " .. tostring (mode))
end
