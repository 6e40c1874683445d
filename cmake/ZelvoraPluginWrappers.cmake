# Corrections to what JUCE 7.0.5's plug-in wrappers tell hosts. Each one checks that the text it
# corrects is still there, so a different JUCE fails the configure step instead of silently
# building the uncorrected wrapper.

# The VST3 wrapper, compiled from a corrected copy:
#  - a discrete parameter carries the list flag (JUCE never sets it), so hosts show its labels as
#    a menu instead of a bare slider;
#  - a group whose parameters are spread over the host order is several group nodes with one ID;
#    the unit list names each unit once.
function(zelvora_use_corrected_vst3_wrapper vst3_target)
    set(client_dir "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
    if(NOT JUCE_MODULES_DIR)
        set(client_dir "/usr/share/juce/modules/juce_audio_plugin_client")
    endif()
    set(original "${client_dir}/VST3/juce_VST3_Wrapper.cpp")
    file(READ "${original}" text)

    # The copy lives in the build tree, so its module includes must not be relative.
    string(REPLACE "#include \"../utility/" "#include <juce_audio_plugin_client/utility/" text "${text}")
    string(REGEX REPLACE "<juce_audio_plugin_client/utility/([A-Za-z_]+\\.h)\"" "<juce_audio_plugin_client/utility/\\1>" text "${text}")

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

    set(corrected "${CMAKE_CURRENT_BINARY_DIR}/corrected_wrappers/ZelvoraVST3Wrapper.cpp")
    # Written through a copy so that an unchanged result does not rebuild the wrapper.
    file(WRITE "${corrected}.new" "${text}")
    configure_file("${corrected}.new" "${corrected}" COPYONLY)
    set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS "${original}")

    # The module's own VST3 translation unit only includes the wrapper; compile the copy instead.
    set_source_files_properties("${client_dir}/juce_audio_plugin_client_VST3.cpp" PROPERTIES HEADER_FILE_ONLY TRUE)
    target_sources(${vst3_target} PRIVATE "${corrected}")
endfunction()

function(_zelvora_replace_once var from to)
    string(FIND "${${var}}" "${from}" at)
    if(at EQUAL -1)
        message(FATAL_ERROR "JUCE's VST3 wrapper has changed: cannot find\n${from}")
    endif()
    string(REPLACE "${from}" "${to}" replaced "${${var}}")
    set(${var} "${replaced}" PARENT_SCOPE)
endfunction()

# The LV2 bundle's turtle files, corrected after JUCE's helper has written them
# (tools/lv2/correct_lv2_ttl.py says what and why).
function(zelvora_correct_lv2_ttl lv2_target)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    add_custom_command(TARGET ${lv2_target} POST_BUILD
        COMMAND Python3::Interpreter "${PROJECT_SOURCE_DIR}/tools/lv2/correct_lv2_ttl.py"
                "$<TARGET_FILE_DIR:${lv2_target}>"
        VERBATIM)
endfunction()
