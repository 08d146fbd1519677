-- Drives the DAW's headless interpreter for the DAW round-trip test.
--   create <folder> <format> <uri-or-name> <render.wav>
--     records a test signal, inserts the plug-in, sets its parameters,
--     renders the session and saves it.
--   list <folder> <format> <id> <unused>
--     starts the engine and lists the plug-ins (lets a fresh setup index them).
--   reopen <folder> <format> <uri-or-name> <render.wav>
--     loads the saved session, prints the plug-in's controls and renders again.
-- One render per process: the DAW can crash when one process renders twice.
-- Control values are printed as "control <name> <value>" for the driver to check.

local mode, folder, format, pluginId, render = arg[1], arg[2], arg[3], arg[4], arg[5]
local name = "roundtrip"
local rate = 48000
local signalSeconds = 3

-- What the test sets: both switches to a non-default step, the knobs off their defaults.
local settings = {
    { "onBypass", 1.0 },
    { "compressorType", 1.0 },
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

-- name -> function (value) / function () -> value, over the plug-in's host controls.
-- The VST3 shows the parameters as plug-in parameters, the LV2 as control ports
-- (automation controls named after the port).
local function controlsOf (proc)
    local controls = {}

    if format == "VST3" then
        local plugin = proc:to_insert():plugin (0)
        for i = 0, plugin:parameter_count() - 1 do
            if plugin:parameter_is_control (i) and plugin:parameter_is_input (i) then
                local index = i
                controls[plugin:parameter_label (i)] = {
                    set = function (v) ARDOUR.LuaAPI.set_processor_param (proc, index, v) end,
                    get = function () return ARDOUR.LuaAPI.get_processor_param (proc, index, true) end,
                }
            end
        end
    else
        local automatable = proc:to_automatable()
        for p in automatable:all_automatable_params():iter() do
            local control = automatable:automation_control (p, false)
            local short = control:name():match ("([%w_]+)$")
            if short then
                controls[short] = {
                    set = function (v) control:set_value (v, PBD.GroupControlDisposition.NoGroup) end,
                    get = function () return control:get_value() end,
                }
            end
        end
    end

    for _, s in ipairs (settings) do
        if not controls[s[1]] then fail ("the plug-in shows no control " .. s[1]) end
    end
    return controls
end

local function printControls (controls, prefix)
    for _, s in ipairs (settings) do
        print (string.format ("%s %s %.6f", prefix or "control", s[1], controls[s[1]].get()))
    end
end

local function renderSession (track)
    local length = 0
    for region in track:playlist():region_list():iter() do
        length = math.max (length, region:position():samples() + region:length():samples())
    end
    local export = Session:simple_export()
    export:set_folder (render:match ("^(.*)/[^/]*$"))
    export:set_name (render:match ("([^/]*)%.wav$"))
    export:set_range (0, length)
    if not export:set_preset ("5b1c6d1e-3f0a-4a52-9d5c-7e2f0c7a1d01") then fail ("no render preset") end
    if not export:run_export() then fail ("the render failed") end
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
    local listed = false
    for info in ARDOUR.LuaAPI.list_plugins():iter() do
        if info.type == ARDOUR.PluginType[format] and (info.name == pluginId or info.unique_id == pluginId) then
            listed = true
        end
    end
    if not listed then fail ("the DAW does not list the " .. format .. " plug-in " .. pluginId) end
    local proc = ARDOUR.LuaAPI.new_plugin (Session, pluginId, ARDOUR.PluginType[format], "")
    if proc:isnil() then fail ("the DAW does not find the " .. format .. " plug-in " .. pluginId) end
    track:add_processor_by_index (proc, 0, nil, true)

    local controls = controlsOf (proc)
    -- What a new instance's controls show before anything is set.
    printControls (controls, "start")
    for _, s in ipairs (settings) do controls[s[1]].set (s[2]) end
    -- The plug-in takes a type change after a short debounce.
    wait (0.5)
    printControls (controls)

    Session:goto_start (false)
    wait (0.2)
    renderSession (track)
    Session:save_state ("", false, false, false, false, false)
    print ("done")
elseif mode == "reopen" then
    startEngine ("Silence")
    load_session (folder, name)
    wait (0.5)

    local track = Session:route_by_name ("Signal"):to_track()
    local proc = track:nth_plugin (0)
    if proc:isnil() then fail ("the reopened session has lost the plug-in") end

    printControls (controlsOf (proc))
    renderSession (track)
    print ("done")
elseif mode == "list" then
    startEngine ("Silence")
    for info in ARDOUR.LuaAPI.list_plugins():iter() do print ("plug-in", info.type, info.name) end
else
    fail ("unknown mode " .. tostring (mode))
end
