# Fails when a file of the application includes a file of a higher layer (the table of
# folders and ranks in app_layers.cmake, the same rule the configure applies to the
# sources of each library). Among others: app/navigation, app/core/widgets and
# app/widgets never include app/screens/, and app/navigation and app/core/widgets never
# include app/widgets/.
# Run as: cmake -DROOT=<source dir> -P check_layering.cmake

cmake_minimum_required(VERSION 3.25)
if(NOT ROOT)
  message(FATAL_ERROR "check_layering: pass -DROOT=<source dir>")
endif()
include("${CMAKE_CURRENT_LIST_DIR}/app_layers.cmake")

file(GLOB_RECURSE files RELATIVE "${ROOT}" "${ROOT}/app/*.h" "${ROOT}/app/*.cpp")
list(SORT files)
_quillora_app_scan("${ROOT}" "${files}")
quillora_app_report_upward("${_qal_offenders}" "${_qal_stale}" "Layering broken")
list(LENGTH files n)
list(LENGTH _qal_upward pending)
message(STATUS "Layering holds over ${n} files (${pending} upward include(s) still pending)")
