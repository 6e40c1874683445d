# The factory presets (presets/factory/<Category>/<Name>.zelvora) compiled into `target` as
# data (tools/presets/embed_factory_presets.py): no install step, the same on every machine. The
# reader (src/presets/FactoryLibrary.cpp) takes category and name from each file's path.
function(zelvora_embed_factory_presets target preset_dir)
    find_package(Python3 REQUIRED COMPONENTS Interpreter)
    file(GLOB_RECURSE presets CONFIGURE_DEPENDS "${preset_dir}/*.zelvora")
    set(script "${PROJECT_SOURCE_DIR}/tools/presets/embed_factory_presets.py")
    set(output "${CMAKE_CURRENT_BINARY_DIR}/FactoryPresetData.cpp")
    add_custom_command(OUTPUT "${output}"
        COMMAND Python3::Interpreter "${script}" "${preset_dir}" "${output}"
        DEPENDS ${presets} "${script}"
        COMMENT "Embedding the factory presets"
        VERBATIM)
    target_sources(${target} PRIVATE "${output}")
endfunction()
