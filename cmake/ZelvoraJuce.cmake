# One static library holds every JUCE module we use, compiled once and shared by
# the engine, the plug-in, the renderer, the tests and the bench.
# Debian's JUCE links the system image/zlib libraries instead of bundling them.
pkg_check_modules(ZELVORA_SYSLIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)

set(ZELVORA_JUCE_DEFINITIONS
    JUCE_USE_OGGVORBIS=0
    JUCE_USE_FLAC=0
    JUCE_USE_MP3AUDIOFORMAT=0
    JUCE_USE_LAME_AUDIO_FORMAT=0
    JUCE_USE_CURL=0
    JUCE_WEB_BROWSER=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_SILENCE_XCODE_15_LINKER_WARNING=1)

# zelvora_make_juce_lib(<target> [defs...]) builds the shared JUCE library.
function(zelvora_make_juce_lib target)
    add_library(${target} STATIC)
    target_link_libraries(${target}
        PRIVATE
            juce::juce_audio_utils
            juce::juce_audio_processors
            juce::juce_audio_formats
            juce::juce_audio_devices
            juce::juce_dsp
            juce::juce_gui_extra
        PUBLIC
            juce::juce_recommended_config_flags
            PkgConfig::ZELVORA_SYSLIBS)
    target_compile_definitions(${target} PUBLIC ${ZELVORA_JUCE_DEFINITIONS} ${ARGN})
    # Hand the modules' include paths and defines to everything that links this library,
    # without handing over their sources.
    target_include_directories(${target} INTERFACE
        $<TARGET_PROPERTY:${target},INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} INTERFACE
        $<TARGET_PROPERTY:${target},COMPILE_DEFINITIONS>)
    set_target_properties(${target} PROPERTIES
        POSITION_INDEPENDENT_CODE TRUE
        VISIBILITY_INLINES_HIDDEN TRUE
        C_VISIBILITY_PRESET hidden
        CXX_VISIBILITY_PRESET hidden)
endfunction()

zelvora_make_juce_lib(zelvora_juce)
