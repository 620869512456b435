# The layers of the application, lowest first. A file belongs to the longest folder (or
# file stem) below that names it; a file includes only files of its own rank or lower.
# The ranks make three libraries linked downward into `app`: app_base (0-8), app_kit
# (9-10) and app_screens (11-12); the start-up files (13) are `app`'s own.

# The functions below work in script mode too (the layering test, a count of what is left).
cmake_policy(VERSION 3.25)

set(QUILLORA_APP_LAYERS
  "app/l10n|0"
  "app/utils|1"
  "app/theme|1"
  "app/config|2"
  "app/state|2"
  "app/core/l10n|2"
  "app/core/theme|2"
  "app/core/utils|3"
  "app/auth|3"
  "app/data|4"
  "app/domain|5"
  "app/demo|6"
  "app/app_state|7"
  "app/core/app_state|7"
  "app/services|8"
  "app/navigation|9"
  "app/core/widgets|9"
  "app/widgets|10"
  "app/core/screens|11"
  "app/reports|11"
  "app/dashboards|11"
  "app/screens|12"
  "app|13")

# _quillora_app_rank_paths(<paths from the source root>): sets _qal_rank_<path> and
# _qal_folder_<path> in the caller's scope for every path, by one filter of the whole list
# per layer (longest folder first), not a loop over the layers per path.
function(_quillora_app_rank_paths paths)
  set(by_length "")
  foreach(entry IN LISTS QUILLORA_APP_LAYERS)
    string(FIND "${entry}" "|" bar)
    math(EXPR key "1000 + ${bar}")
    list(APPEND by_length "${key}|${entry}")
  endforeach()
  list(SORT by_length ORDER DESCENDING)
  set(left ${paths})
  foreach(entry IN LISTS by_length)
    string(REGEX MATCH "^[0-9]+\\|([^|]+)\\|([0-9]+)$" _ "${entry}")
    set(folder "${CMAKE_MATCH_1}")
    set(rank "${CMAKE_MATCH_2}")
    string(REGEX REPLACE "([.+])" "\\\\\\1" pattern "${folder}")
    set(hit ${left})
    list(FILTER hit INCLUDE REGEX "^${pattern}[/.]")
    list(FILTER left EXCLUDE REGEX "^${pattern}[/.]")
    foreach(p IN LISTS hit)
      set(_qal_rank_${p} ${rank} PARENT_SCOPE)
      set(_qal_folder_${p} ${folder} PARENT_SCOPE)
    endforeach()
  endforeach()
endfunction()

# quillora_app_layer(<path from the source root> <rank var> <folder var>)
function(quillora_app_layer path rank_var folder_var)
  _quillora_app_rank_paths("${path}")
  set(${rank_var} "${_qal_rank_${path}}" PARENT_SCOPE)
  set(${folder_var} "${_qal_folder_${path}}" PARENT_SCOPE)
endfunction()

# The library of a rank.
function(quillora_app_layer_target rank out_var)
  if(rank LESS_EQUAL 8)
    set(${out_var} app_base PARENT_SCOPE)
  elseif(rank LESS_EQUAL 10)
    set(${out_var} app_kit PARENT_SCOPE)
  elseif(rank LESS_EQUAL 12)
    set(${out_var} app_screens PARENT_SCOPE)
  else()
    set(${out_var} app PARENT_SCOPE)
  endif()
endfunction()

# Files that still include a higher layer while the code they reach moves down. Each is
# excused from the check and built in the library of the highest layer it includes (with
# its own header or source), so everything links meanwhile. Transitional: empty
# it as the includes go; an entry that no longer includes upward is reported at configure.
set(QUILLORA_APP_LAYER_PENDING)

# _quillora_app_scan(<source root> <paths from the root>): reads the includes of every
# file once and ranks every path seen at once, so a tree of some nine hundred files scans
# in well under a second. Sets, in the
# caller's scope:
#   _qal_upward     "file: include (folder may not include folder)" for every upward include
#   _qal_offenders  the same, less those of the files of the pending list
#   _qal_place    "file|rank" per file: its own rank, or for a file of the pending list
#                 the highest rank it includes (a source and its header go together)
#   _qal_stale    pending files that include nothing higher (or are gone)
function(_quillora_app_scan root files)
  set(seen ${files})
  foreach(rel IN LISTS files)
    file(STRINGS "${root}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]app/")
    string(REGEX REPLACE "[^;]*[\"<](app/[^\">]+)[\">][^;]*" "\\1" lines "${lines}")
    set(inc_${rel} ${lines})
    list(APPEND seen ${lines})
  endforeach()
  list(REMOVE_DUPLICATES seen)
  _quillora_app_rank_paths("${seen}")

  set(upward "")
  set(offenders "")
  set(stale "")
  foreach(rel IN LISTS files)
    set(own ${_qal_rank_${rel}})
    set(place_${rel} ${own})
    set(pending OFF)
    if(rel IN_LIST QUILLORA_APP_LAYER_PENDING)
      set(pending ON)
    endif()
    set(raised OFF)
    foreach(inc IN LISTS inc_${rel})
      if(_qal_rank_${inc} GREATER own)
        set(line "${rel}: ${inc} (${_qal_folder_${rel}} may not include ${_qal_folder_${inc}})")
        list(APPEND upward "${line}")
        if(pending)
          set(raised ON)
          if(_qal_rank_${inc} GREATER place_${rel})
            set(place_${rel} ${_qal_rank_${inc}})
          endif()
        else()
          list(APPEND offenders "${line}")
        endif()
      endif()
    endforeach()
    if(pending AND NOT raised)
      list(APPEND stale "${rel}")
    endif()
  endforeach()
  foreach(rel IN LISTS QUILLORA_APP_LAYER_PENDING)
    if(NOT EXISTS "${root}/${rel}")
      list(APPEND stale "${rel}")
    endif()
  endforeach()

  # A source and its own header stay together, in the higher of their places.
  foreach(rel IN LISTS files)
    if(rel MATCHES "^(.*)\\.cpp$")
      set(header "${CMAKE_MATCH_1}.h")
      if(DEFINED place_${header})
        if(place_${header} GREATER place_${rel})
          set(place_${rel} ${place_${header}})
        else()
          set(place_${header} ${place_${rel}})
        endif()
      endif()
    endif()
  endforeach()
  set(place "")
  foreach(rel IN LISTS files)
    list(APPEND place "${rel}|${place_${rel}}")
  endforeach()
  set(_qal_upward "${upward}" PARENT_SCOPE)
  set(_qal_offenders "${offenders}" PARENT_SCOPE)
  set(_qal_place "${place}" PARENT_SCOPE)
  set(_qal_stale "${stale}" PARENT_SCOPE)
endfunction()

# quillora_app_upward_includes(<source root> <list of paths from the root> <out var>):
# every include of a higher layer, as "file: include (folder a may not include folder b)",
# those of the pending list too (a count of what is left).
function(quillora_app_upward_includes root files out_var)
  _quillora_app_scan("${root}" "${files}")
  set(${out_var} "${_qal_upward}" PARENT_SCOPE)
endfunction()

# quillora_app_report_upward(<upward includes> <stale pending files> <what>): stops the configure (or
# the script) when the list is not empty, naming every offender; warns of pending entries
# that have nothing left to excuse.
function(quillora_app_report_upward upward stale what)
  if(stale)
    list(JOIN stale "\n  " text)
    message(WARNING "These files no longer include a higher layer (or are gone); "
      "drop them from QUILLORA_APP_LAYER_PENDING in cmake/app_layers.cmake:\n  ${text}")
  endif()
  if(upward)
    list(LENGTH upward n)
    list(JOIN upward "\n  " text)
    message(FATAL_ERROR "${what}: ${n} include(s) of a higher layer (a file includes only "
      "its own layer or a lower one, see QUILLORA_APP_LAYERS in cmake/app_layers.cmake):\n  ${text}")
  endif()
endfunction()

# quillora_app_sources_by_target(<source root> <absolute paths> <prefix>): checks that no
# file includes a higher layer (stops the configure otherwise) and sets <prefix>_app_base,
# <prefix>_app_kit, <prefix>_app_screens and <prefix>_app to the files of each library.
function(quillora_app_sources_by_target root files prefix)
  set(rels "")
  foreach(f IN LISTS files)
    file(RELATIVE_PATH rel "${root}" "${f}")
    list(APPEND rels "${rel}")
  endforeach()
  _quillora_app_scan("${root}" "${rels}")
  quillora_app_report_upward("${_qal_offenders}" "${_qal_stale}" "The application's layers")
  foreach(t IN ITEMS app_base app_kit app_screens app)
    set(out_${t} "")
  endforeach()
  foreach(entry IN LISTS _qal_place)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} rel)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${entry}" ${after} -1 rank)
    quillora_app_layer_target(${rank} t)
    list(APPEND out_${t} "${root}/${rel}")
  endforeach()
  foreach(t IN ITEMS app_base app_kit app_screens app)
    set(${prefix}_${t} ${out_${t}} PARENT_SCOPE)
  endforeach()
endfunction()
