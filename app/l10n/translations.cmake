# Build-time translation tables: every *.tsv file in app/l10n/ (tables first, second,
# third, the screens' own wordings, page_info) and in app/core/l10n/ (tables core,
# page_info) is turned into C++ constant tables by generate_tables.cmake. A new data file
# is picked up at the next configure (the glob re-runs on its own). The tables are made
# once at configure too, so a text given two translations stops the configure step.

set(QUILLORA_L10N_GENERATOR "${CMAKE_CURRENT_LIST_DIR}/generate_tables.cmake")

function(quillora_translation_tables target namespace header folder tables out_name)
  file(GLOB data CONFIGURE_DEPENDS "${folder}/*.tsv")
  list(SORT data)
  set(out "${CMAKE_CURRENT_BINARY_DIR}/generated/l10n/${out_name}")
  string(REPLACE ";" "|" data_arg "${data}")
  string(REPLACE ";" "|" tables_arg "${tables}")
  execute_process(COMMAND "${CMAKE_COMMAND}" "-DINPUTS=${data_arg}" "-DTABLES=${tables_arg}"
            "-DNAMESPACE=${namespace}" "-DHEADER=${header}" "-DOUTPUT=${out}"
            -P "${QUILLORA_L10N_GENERATOR}"
    RESULT_VARIABLE generated ERROR_VARIABLE why)
  if(NOT generated EQUAL 0)
    message(FATAL_ERROR "Translation tables of ${folder}:\n${why}")
  endif()
  add_custom_command(OUTPUT "${out}"
    COMMAND "${CMAKE_COMMAND}" "-DINPUTS=${data_arg}" "-DTABLES=${tables_arg}"
            "-DNAMESPACE=${namespace}" "-DHEADER=${header}" "-DOUTPUT=${out}"
            -P "${QUILLORA_L10N_GENERATOR}"
    DEPENDS ${data} "${QUILLORA_L10N_GENERATOR}"
    COMMENT "Generating translation tables ${out_name}"
    VERBATIM)
  target_sources(${target} PRIVATE "${out}")
  set_source_files_properties("${out}" TARGET_DIRECTORY ${target}
    PROPERTIES GENERATED ON SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
endfunction()

quillora_translation_tables(app_base app::l10n "app/l10n/tables.h"
  "${PROJECT_SOURCE_DIR}/app/l10n" "first;second;third;screens;page_info" app_tables.cpp)
quillora_translation_tables(app_base core::l10n "app/l10n/tables.h"
  "${PROJECT_SOURCE_DIR}/app/core/l10n" "core;page_info" core_tables.cpp)
