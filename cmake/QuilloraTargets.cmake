# Helpers shared by the layer targets: source collection, precompiled headers and
# unity batches that never mix two folders (so a file-local name only has to be unique
# within its own folder).

set(QUILLORA_PCH "${PROJECT_SOURCE_DIR}/cmake/pch/quillora_pch.h")
# Thirty-two files a batch: each compile first loads the precompiled header (a few seconds)
# and instantiates again the templates its files share, so fewer, larger batches make a
# cold build on a small machine markedly shorter (a folder of seventeen files took 62 s
# in one batch against 72 s in two).
set(QUILLORA_UNITY_BATCH 32)

# quillora_collect_sources(<out-var> <root> [EXCLUDE <regex>...])
# Every .cpp/.h under <root>, sorted, minus paths matching any EXCLUDE regex.
function(quillora_collect_sources out root)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS
       "${root}/*.cpp" "${root}/*.h")
  list(SORT found)
  foreach(rx IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${rx}")
  endforeach()
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# quillora_unity_batches(<target> <sources...>)
# Groups the .cpp files of each folder into batches of QUILLORA_UNITY_BATCH.
function(quillora_unity_batches target)
  if(NOT QUILLORA_UNITY)
    return()
  endif()
  set(cpps ${ARGN})
  list(FILTER cpps INCLUDE REGEX "\\.cpp$")
  set(dirs "")
  foreach(f IN LISTS cpps)
    get_filename_component(d "${f}" DIRECTORY)
    list(APPEND dirs "${d}")
  endforeach()
  list(REMOVE_DUPLICATES dirs)
  foreach(d IN LISTS dirs)
    set(in_dir ${cpps})
    list(FILTER in_dir INCLUDE REGEX "^${d}/[^/]+\\.cpp$")
    file(RELATIVE_PATH rel "${PROJECT_SOURCE_DIR}" "${d}")
    string(MAKE_C_IDENTIFIER "${rel}" gid)
    set(i 0)
    foreach(f IN LISTS in_dir)
      math(EXPR batch "${i} / ${QUILLORA_UNITY_BATCH}")
      set_source_files_properties("${f}" TARGET_DIRECTORY ${target}
                                  PROPERTIES UNITY_GROUP "${gid}_${batch}")
      math(EXPR i "${i} + 1")
    endforeach()
  endforeach()
  set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_MODE GROUP)
endfunction()

function(quillora_pch target)
  target_precompile_headers(${target} PRIVATE "$<$<COMPILE_LANGUAGE:CXX>:${QUILLORA_PCH}>")
endfunction()

function(quillora_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wno-unused-parameter)
endfunction()

# New files arrive by glob. The moc step of a Ninja build does not notice a file that
# joined the target after its first run, so a freshly added Q_OBJECT class would link
# without its meta-object (or a test miss its "<name>.moc"). When the file set of a
# target changes, drop the step's stamp so the next build reruns it.
function(quillora_autogen_tracks_sources target)
  set(files ${ARGN})
  list(SORT files)
  string(SHA1 digest "${files}")
  set(record "${CMAKE_CURRENT_BINARY_DIR}/CMakeFiles/${target}.sources.sha1")
  set(previous "")
  if(EXISTS "${record}")
    file(READ "${record}" previous)
  endif()
  if(NOT previous STREQUAL digest)
    file(WRITE "${record}" "${digest}")
    file(REMOVE "${CMAKE_CURRENT_BINARY_DIR}/${target}_autogen/timestamp")
  endif()
endfunction()
