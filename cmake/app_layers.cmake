# The layers of the application, lowest first. A file belongs to the longest folder (or
# file stem) below that names it; a file includes only files of its own rank or lower.
# The ranks make three libraries linked downward into `app`: app_base (0-8), app_kit
# (9-10) and app_screens (11-12); the start-up files (13) are `app`'s own.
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

# quillora_app_layer(<path from the source root> <rank var> <folder var>)
function(quillora_app_layer path rank_var folder_var)
  set(best_len -1)
  set(best_rank "")
  set(best_folder "")
  foreach(entry IN LISTS QUILLORA_APP_LAYERS)
    string(FIND "${entry}" "|" bar)
    string(SUBSTRING "${entry}" 0 ${bar} folder)
    math(EXPR after "${bar} + 1")
    string(SUBSTRING "${entry}" ${after} -1 rank)
    string(LENGTH "${folder}" len)
    string(SUBSTRING "${path}" 0 ${len} head)
    if(head STREQUAL folder AND len GREATER best_len)
      string(SUBSTRING "${path}" ${len} 1 next)
      if(next STREQUAL "/" OR next STREQUAL ".")
        set(best_len ${len})
        set(best_rank ${rank})
        set(best_folder ${folder})
      endif()
    endif()
  endforeach()
  set(${rank_var} "${best_rank}" PARENT_SCOPE)
  set(${folder_var} "${best_folder}" PARENT_SCOPE)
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

# quillora_app_upward_includes(<source root> <list of paths from the root> <out var>):
# every include of a higher layer, as "file: include (rank a includes rank b)".
function(quillora_app_upward_includes root files out_var)
  set(found "")
  foreach(rel IN LISTS files)
    quillora_app_layer("${rel}" own_rank own_folder)
    file(STRINGS "${root}/${rel}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*\"app/")
    foreach(line IN LISTS lines)
      string(REGEX REPLACE "^[^\"]*\"(app/[^\"]+)\".*$" "\\1" inc "${line}")
      quillora_app_layer("${inc}" inc_rank inc_folder)
      if(inc_rank GREATER own_rank)
        list(APPEND found "${rel}: ${inc} (${own_folder} may not include ${inc_folder})")
      endif()
    endforeach()
  endforeach()
  set(${out_var} "${found}" PARENT_SCOPE)
endfunction()
