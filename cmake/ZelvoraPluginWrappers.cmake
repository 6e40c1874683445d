# Corrections to what JUCE 7.0.5's plug-in wrappers tell hosts. Each one checks that the text it
# corrects is still there, so a different JUCE fails the configure step instead of silently
# building the uncorrected wrapper.

# The VST3 wrapper, compiled from a corrected copy:
#  - a discrete parameter carries the list flag (JUCE never sets it), so hosts show its labels as
#    a menu instead of a bare slider;
#  - a group whose parameters are spread over the host order is several group nodes with one ID;
#    the unit list names each unit once;
#  - after the host sets the controller's component state, the request to re-read the values comes
#    from the message thread afterwards, not from inside the host's call;
#  - parameter values waiting to be reported to the host are taken again after a restored state.
function(zelvora_use_corrected_vst3_wrapper vst3_target)
    _zelvora_read_wrapper(VST3/juce_VST3_Wrapper.cpp original text)

    set(bypass_flag "                info.flags |= Vst::ParameterInfo::kIsBypass;\n")
    set(list_flag "${bypass_flag}
            // Hosts show a parameter as a menu of its step labels only when it is a list.
            if (param.isDiscrete() && info.stepCount > 0 && ! isBypassParameter)
                info.flags |= Vst::ParameterInfo::kIsList;\n")
    _zelvora_replace_once(text "${bypass_flag}" "${list_flag}")

    set(groups "        parameterGroups = audioProcessor->getParameterTree().getSubgroups (true);\n")
    set(unique_groups "        for (auto* group : audioProcessor->getParameterTree().getSubgroups (true))
            if (std::none_of (parameterGroups.begin(), parameterGroups.end(),
                              [group] (auto* g) { return getUnitID (g) == getUnitID (group); }))
                parameterGroups.add (group);\n")
    _zelvora_replace_once(text "${groups}" "${unique_groups}")

    # The controller asks the host to re-read its values after the host gave it the component's
    # state, but later, not from inside the host's call: Ardour 7.3 holds a lock across that call
    # which its restartComponent takes too, and hangs loading a preset.
    _zelvora_replace_once(text [==[        if (auto* handler = getComponentHandler())
            handler->restartComponent (Vst::kParamValuesChanged);

        return Vst::EditController::setComponentState (stream);
]==] [==[        paramValuesRestart.triggerAsyncUpdate();

        return Vst::EditController::setComponentState (stream);
]==])
    _zelvora_replace_once(text [==[    ComponentRestarter componentRestarter { *this };
]==] [==[    ComponentRestarter componentRestarter { *this };

    struct ParamValuesRestart final : public AsyncUpdater
    {
        explicit ParamValuesRestart (JuceVST3EditController& c) : controller (c) {}
        ~ParamValuesRestart() override { cancelPendingUpdate(); }

        void handleAsyncUpdate() override
        {
            if (auto* handler = controller.getComponentHandler())
                handler->restartComponent (Vst::kParamValuesChanged);
        }

        JuceVST3EditController& controller;
    };
    ParamValuesRestart paramValuesRestart { *this };
]==])

    # Values waiting to be reported to the host (changed off the message thread, reported after the
    # next process call) are taken again after a restored state: one from before it (the program
    # Ardour sets before it restores a session) reached the host after the state, and the host
    # set it back, undoing the session's own value.
    _zelvora_replace_once(text [==[    template <typename Callback>
    void forAllChangedParameters (Callback&& callback)
    {
]==] [==[    void retakeChangedParameters()
    {
        cachedParamValues.ifSet ([&] (Steinberg::int32 index, float)
        {
            if (auto* param = getParamForVSTParamID (cachedParamValues.getParamID (index)))
                cachedParamValues.set (index, param->getValue());
        });
    }

    template <typename Callback>
    void forAllChangedParameters (Callback&& callback)
    {
]==])
    _zelvora_replace_once(text [==[        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));
    }
]==] [==[        if (size > 0)
            pluginInstance->setStateInformation (data, static_cast<int> (size));

        comPluginInstance->retakeChangedParameters();
    }
]==])

    _zelvora_compile_corrected_wrapper(${vst3_target} VST3 "${original}" "${text}")
endfunction()

function(_zelvora_read_wrapper path original_var text_var)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    if(NOT JUCE_MODULES_DIR)
        set(client_dir "/usr/share/juce/modules/juce_audio_plugin_client")
    endif()
    file(READ "${client_dir}/${path}" text)
    # JUCE ships these files with CRLF line ends; the texts below are matched with LF.
    string(REPLACE "\r" "" text "${text}")
    set(${original_var} "${client_dir}/${path}" PARENT_SCOPE)
    set(${text_var} "${text}" PARENT_SCOPE)
endfunction()

function(_zelvora_replace_once var from to)
    string(FIND "${${var}}" "${from}" first)
    string(FIND "${${var}}" "${from}" last REVERSE)
    if(first EQUAL -1 OR NOT first EQUAL last)
        message(FATAL_ERROR "A JUCE plug-in wrapper has changed: cannot find exactly one\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${${var}}")
    set(${var} "${replaced}" PARENT_SCOPE)
endfunction()

# The copy lives in the build tree, so its module includes must not be relative; the module's own
# translation unit for the format only includes the wrapper, so the copy is compiled instead.
function(_zelvora_compile_corrected_wrapper target format original text)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    if(NOT JUCE_MODULES_DIR)
        set(client_dir "/usr/share/juce/modules/juce_audio_plugin_client")
    endif()
    string(REPLACE "#include \"../utility/" "#include <juce_audio_plugin_client/utility/" text "${text}")
    string(REGEX REPLACE "<juce_audio_plugin_client/utility/([A-Za-z_]+\\.h)\"" "<juce_audio_plugin_client/utility/\\1>" text "${text}")
    set(corrected "${CMAKE_CURRENT_BINARY_DIR}/corrected_wrappers/Zelvora${format}Wrapper.cpp")
    # Written through a copy so that an unchanged result does not rebuild the wrapper.
    file(WRITE "${corrected}.new" "${text}")
    configure_file("${corrected}.new" "${corrected}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")
    set_source_files_properties("${client_dir}/juce_audio_plugin_client_${format}.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${target} PRIVATE "${corrected}")
endfunction()

# The LV2 wrapper, compiled from a corrected copy (tools/lv2/Lv2ParameterPorts.h, Lv2PortTurtle.h
# and Lv2HostPosition.h hold the new code): every parameter is an input control port after JUCE's own
# ports instead of a patch property, since hosts such as Ardour never learn a patch property's
# value from the plug-in and show 0 for it. A port is applied only when its value changes, the
# first run after a program load takes the ports as they are, and after a state restore a port
# that the host sets back to the value it had when the state was saved (kept in the state) is not
# applied either: a host's stale or stored port values never undo the plug-in's own state. The plug-in no longer sends patch:Set messages;
# the window tells the host of the values it changes through the UI's port writes. Each factory
# preset also lists its port values (presets.ttl), so hosts that apply presets through the ports
# show the preset's values. The play head keeps the host's last time:Position report running between
# reports, as hosts send one only when the transport changes.
function(zelvora_use_corrected_lv2_wrapper lv2_target)
    _zelvora_read_wrapper(LV2/juce_LV2_Client.cpp original text)
    set(tools "${PROJECT_SOURCE_DIR}/tools/lv2")

    _zelvora_replace_once(text [==[#include <fstream>
]==] "#include <fstream>

#include \"${tools}/Lv2HostPosition.h\"
#include \"${tools}/Lv2ParameterPorts.h\"
#include \"${tools}/Lv2PortTurtle.h\"
")

    # The play head: a host's time:Position report runs on between reports (hosts send one only
    # when the transport changes), and the position is read from time:bar and time:barBeat too.
    _zelvora_replace_once(text [==[    void invalidate() { info = nullopt; }
]==] [==[    void startBlock (int numSamples) noexcept { position.startBlock (numSamples); }
]==])
    _zelvora_replace_once(text [==[        const LV2_Atom* atomBeatsPerMinute = nullptr;
]==] [==[        const LV2_Atom* atomBeatsPerMinute = nullptr;
        const LV2_Atom* atomBarBeat        = nullptr;
]==])
    _zelvora_replace_once(text [==[                                        { mLV2_TIME__beatsPerMinute,    &atomBeatsPerMinute },
]==] [==[                                        { mLV2_TIME__beatsPerMinute,    &atomBeatsPerMinute },
                                        { mLV2_TIME__barBeat,           &atomBarBeat },
]==])
    _zelvora_replace_once(text [==[        info.emplace();

        // Carla always seems to give us an integral 'beat' even though I'd expect
        // it to be a floating-point value

        const auto numerator   = parser.parseNumericAtom<float>   (atomBeatsPerBar);
        const auto denominator = parser.parseNumericAtom<int32_t> (atomBeatUnit);

        if (numerator.hasValue() && denominator.hasValue())
            info->setTimeSignature (TimeSignature { (int) *numerator, (int) *denominator });

        info->setBpm (parser.parseNumericAtom<float> (atomBeatsPerMinute));
        info->setPpqPosition (parser.parseNumericAtom<double> (atomBeat));
        info->setIsPlaying (parser.parseNumericAtom<float> (atomSpeed).orFallback (0.0f) != 0.0f);
        info->setBarCount (parser.parseNumericAtom<int64_t> (atomBar));

        if (const auto parsed = parser.parseNumericAtom<int64_t> (atomFrame))
        {
            info->setTimeInSamples (*parsed);
            info->setTimeInSeconds ((double) *parsed / sampleRate);
        }
    }

    Optional<PositionInfo> getPosition() const override
    {
        return info;
    }
]==] [==[        zelvora_lv2::Lv2PositionReport report;
        report.frame = parser.parseNumericAtom<int64_t> (atomFrame);
        report.speed = parser.parseNumericAtom<double> (atomSpeed);
        report.bar = parser.parseNumericAtom<int64_t> (atomBar);
        report.barBeat = parser.parseNumericAtom<double> (atomBarBeat);
        report.beat = parser.parseNumericAtom<double> (atomBeat);
        report.beatUnit = parser.parseNumericAtom<int> (atomBeatUnit);
        report.beatsPerBar = parser.parseNumericAtom<double> (atomBeatsPerBar);
        report.beatsPerMinute = parser.parseNumericAtom<double> (atomBeatsPerMinute);
        position.report (static_cast<int> (event->time.frames), report);
    }

    Optional<PositionInfo> getPosition() const override
    {
        return position.getBlockStart();
    }
]==])
    _zelvora_replace_once(text [==[    Optional<PositionInfo> info;
    double sampleRate;
]==] [==[    double sampleRate;
    zelvora_lv2::Lv2HostPosition position { sampleRate };
]==])
    _zelvora_replace_once(text [==[    X (LV2_TIME__bar)
]==] [==[    X (LV2_TIME__bar)
    X (LV2_TIME__barBeat)
]==])

    _zelvora_replace_once(text [==[enum class PortKind { seqInput, seqOutput, latencyOutput, freeWheelingInput, enabledInput };]==]
                               [==[enum class PortKind { seqInput, seqOutput, latencyOutput, freeWheelingInput, enabledInput, firstParameterInput };]==])

    # manifest.ttl: each factory preset also names its port values, in presets.ttl.
    _zelvora_replace_once(text [==[                  "\tstate:state [ <" << JucePluginLV2UriProgram << "> \"" << i << "\"^^xsd:int ; ] .\n"
                  "\n";
        }

        return Result::ok();
]==] [==[                  "\tstate:state [ <" << JucePluginLV2UriProgram << "> \"" << i << "\"^^xsd:int ; ] ;\n"
                  "\trdfs:seeAlso <presets.ttl> .\n"
                  "\n";
        }

        if (const auto result = zelvora_lv2::writePresetPorts (proc, libraryPath.getSiblingFile ("presets.ttl"),
                                                               [] (int i) { return getPresetUri (i); },
                                                               [] (const AudioProcessorParameter& p) { return ParameterStorage::getIri (p); });
            ! result)
            return result;

        return Result::ok();
]==])

    # Ports: connected, read every run, adopted after a restore.
    _zelvora_replace_once(text [==[        ports.connect ((int) port, data);
]==] [==[        if (! parameterPorts.connect ((int) port - ports.indices.getPortIndexFor (PortKind::firstParameterInput), data))
            ports.connect ((int) port, data);
]==])
    _zelvora_replace_once(text [==[        playHead.invalidate();
]==] [==[        playHead.startBlock (static_cast<int> (numSteps));
        parameterPorts.readPorts();
]==])
    _zelvora_replace_once(text [==[            processor->setCurrentProgram (programIndex);
]==] [==[            processor->setCurrentProgram (programIndex);
            parameterPorts.adoptOnNextRun();
]==])
    _zelvora_replace_once(text [==[        processor->setStateInformation (block.getData(), (int) block.getSize());
]==] [==[        processor->setStateInformation (block.getData(), (int) block.getSize());

        size_t seenSize = 0;
        uint32_t seenType = 0, seenFlags = 0;
        const auto* seen = retrieveFn (handle, map (String (JucePlugin_LV2URI) + uriSeparator + "PortValues"), &seenSize, &seenType, &seenFlags);

        if (seen != nullptr && seenType == mLV2_ATOM__String)
        {
            const auto* chars = static_cast<const char*> (seen);
            parameterPorts.adoptSavedValues (String::fromUTF8 (chars, (int) strnlen (chars, seenSize)));
        }
        else
            parameterPorts.adoptOnNextRun();
]==])
    # The state also keeps the port values the plug-in had seen when it was saved.
    _zelvora_replace_once(text [==[                 mLV2_ATOM__String,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

        return LV2_STATE_SUCCESS;
]==] [==[                 mLV2_ATOM__String,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

        const auto seen = parameterPorts.seenValuesAsText();
        storeFn (handle,
                 map (String (JucePlugin_LV2URI) + uriSeparator + "PortValues"),
                 seen.toRawUTF8(),
                 seen.getNumBytesAsUTF8() + 1,
                 mLV2_ATOM__String,
                 LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE);

        return LV2_STATE_SUCCESS;
]==])
    _zelvora_replace_once(text [==[    void deactivate() {}
]==] [==[    void deactivate() {}

    zelvora_lv2::Lv2ParameterPorts& getParameterPorts() noexcept { return parameterPorts; }
    int getFirstParameterPortIndex() const noexcept { return ports.indices.getPortIndexFor (PortKind::firstParameterInput); }
]==])
    _zelvora_replace_once(text [==[    lv2_shared::PatchSetHelper patchSetHelper { mapFeature, JucePlugin_LV2URI };
]==] [==[    lv2_shared::PatchSetHelper patchSetHelper { mapFeature, JucePlugin_LV2URI };
    zelvora_lv2::Lv2ParameterPorts parameterPorts { *processor };
]==])

    # No patch:Set for parameters: hosts know them as ports.
    _zelvora_replace_once(text [==[        parameters.forEachChangedParameter ([&] (const AudioProcessorParameter& param,
                                                 LV2_URID paramUrid,
                                                 const ParameterStorage::Options& options)
        {
            const auto sendTouched = [&] (bool state)
            {
                // TODO Implement begin/end change gesture support once it's supported by LV2
                ignoreUnused (state);
            };

            if (options.gestureBegin)
                sendTouched (true);

            if (options.parameterValue)
            {
                lv2_atom_forge_frame_time (forge, 0);

                lv2_shared::ObjectFrame object { forge, (uint32_t) 0, patchSetHelper.mLV2_PATCH__Set };

                lv2_atom_forge_key (forge, patchSetHelper.mLV2_PATCH__property);
                lv2_atom_forge_urid (forge, paramUrid);

                lv2_atom_forge_key (forge, patchSetHelper.mLV2_PATCH__value);
                lv2_atom_forge_float (forge, [&]
                {
                    if (auto* rangedParam = dynamic_cast<const RangedAudioParameter*> (&param))
                        return rangedParam->convertFrom0to1 (rangedParam->getValue());

                    return param.getValue();
                }());
            }

            if (options.gestureEnd)
                sendTouched (false);
        });
]==] "")

    # dsp.ttl: the parameters as ports with their groups; no patch properties.
    _zelvora_replace_once(text [==[        visitAllParameters (groupsAndSymbols, parameterVisitor);
]==] [==[        ignoreUnused (parameterVisitor);
        std::map<const AudioProcessorParameter*, String> groupSymbolOf;
        visitAllParameters (groupsAndSymbols, [&] (const String& symbol, const AudioProcessorParameter& param)
        {
            groupSymbolOf[&param] = symbol;
        });
]==])
    _zelvora_replace_once(text [==[        if (legacyParameters.size() != 0)
        {
            for (const auto header : { "writable", "readable" })
            {
                os << "\tpatch:" << header;

                bool isFirst = true;

                for (const auto* param : legacyParameters)
                {
                    os << (isFirst ? "" : " ,") << "\n\t\tplug:" << ParameterStorage::getIri (*param);
                    isFirst = false;
                }

                os << " ;\n";
            }
        }
]==] "")
    _zelvora_replace_once(text [==[              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t] ;\n"
              "\topts:supportedOption\n"]==] [==[              "\t\tlv2:portProperty lv2:toggled , lv2:connectionOptional , pprop:notOnGUI ;\n"
              "\t]";

        zelvora_lv2::writeParameterPorts (os, proc.getParameters(), indices.getPortIndexFor (PortKind::firstParameterInput),
                                          groupSymbolOf, [] (const AudioProcessorParameter& p) { return ParameterStorage::getIri (p); });

        os << " ;\n"
              "\topts:supportedOption\n"]==])

    # The window: a value it changes reaches the host as a port write.
    _zelvora_replace_once(text [==[    void portEvent (uint32_t, uint32_t, uint32_t, const void*) {}
]==] [==[    void portEvent (uint32_t port, uint32_t size, uint32_t format, const void* buffer)
    {
        if (format == 0 && size == sizeof (float) && buffer != nullptr)
            plugin->getParameterPorts().hostReported ((int) port - plugin->getFirstParameterPortIndex(),
                                                      *static_cast<const float*> (buffer));
    }
]==])
    _zelvora_replace_once(text [==[        messageThread->processPendingEvents();
       #endif
]==] [==[        messageThread->processPendingEvents();
       #endif

        const auto first = (uint32_t) plugin->getFirstParameterPortIndex();
        plugin->getParameterPorts().writePluginChanges ([&] (int index, float value)
        {
            write (first + (uint32_t) index, sizeof (float), 0, &value);
        });
]==])

    _zelvora_compile_corrected_wrapper(${lv2_target} LV2 "${original}" "${text}")
endfunction()

# The LV2 bundle's turtle files, corrected after JUCE's helper has written them
# (tools/lv2/correct_lv2_ttl.py says what and why). The wrapper's copy is made here too.
function(zelvora_correct_lv2_ttl lv2_target)
    zelvora_use_corrected_lv2_wrapper(${lv2_target})
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(TARGET ${lv2_target} POST_BUILD
        COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/lv2/correct_lv2_ttl.py"
                "$<TARGET_FILE_DIR:${lv2_target}>"
        VERBATIM)
endfunction()
