# The scan of cmake/app_layers.cmake over a small tree of its own: which includes it
# reports as upward (the longest folder, or file stem, decides a path's layer), and in
# which library it puts the files of the pending list.
# Run as: cmake -DROOT=<source dir> -DWORK=<scratch folder> -P layer_cases.cmake

cmake_minimum_required(VERSION 3.25)
include("${ROOT}/cmake/app_layers.cmake")

# "file|the line that includes|upward or -"
set(cases
  "app/utils/a.cpp|#include \"app/widgets/b.h\"|upward"
  "app/utils/c.cpp|  #  include <app/screens/hr/d.h>|upward"
  "app/utils/e.cpp|#include \"app/l10n/f.h\"|-"
  "app/core/utils/g.cpp|#include \"app/core/l10n/h.h\"|-"
  "app/core/l10n/i.cpp|#include \"app/core/utils/j.h\"|upward"
  "app/demo/k.cpp|#include \"app/app_state.h\"|upward"
  "app/services/l.cpp|#include \"app/core/app_state.h\"|-"
  "app/data/m.cpp|#include \"app/app_state_view.h\"|upward"
  "app/core/widgets/n.cpp|#include \"app/core/screens/o.h\"|upward"
  "app/core/widgets/p.cpp|#include \"app/widgets/q.h\"|upward"
  "app/navigation/r.cpp|#include \"app/widgets/s.h\"|upward"
  "app/widgets/t.cpp|#include \"app/core/widgets/u.h\"|-"
  "app/widgets/v.cpp|#include \"app/screens/w.h\"|upward"
  "app/reports/x.cpp|#include \"app/dashboards/y.h\"|-"
  "app/screens/z.cpp|#include \"app/main.h\"|upward"
  "app/main.cpp|#include \"app/screens/z.h\"|-"
  "app/domain/hr/aa.cpp|#include \"app/demo/bb.h\"|upward"
  "app/domain/hr/cc.cpp|#include \"app/data/dd.h\"|-"
  "app/services/ee.cpp|// #include \"app/screens/ff.h\"|-")

file(REMOVE_RECURSE "${WORK}")
set(files "")
set(expected "")
foreach(c IN LISTS cases)
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 rel)
  list(GET parts 1 line)
  list(GET parts 2 want)
  file(WRITE "${WORK}/${rel}" "${line}\n")
  list(APPEND files "${rel}")
  if(want STREQUAL "upward")
    list(APPEND expected "${rel}")
  endif()
endforeach()

set(QUILLORA_APP_LAYER_PENDING "")
quillora_app_upward_includes("${WORK}" "${files}" upward)
set(reported "")
foreach(u IN LISTS upward)
  string(REGEX REPLACE ":.*" "" rel "${u}")
  list(APPEND reported "${rel}")
endforeach()
set(failures "")
foreach(rel IN LISTS files)
  set(want OFF)
  set(got OFF)
  if(rel IN_LIST expected)
    set(want ON)
  endif()
  if(rel IN_LIST reported)
    set(got ON)
  endif()
  if(NOT want STREQUAL got)
    list(APPEND failures "${rel}: upward expected ${want}, reported ${got}")
  endif()
endforeach()

# A pending service that includes a screen is excused and built with the screens, its
# own source with it, and a pending widget's source takes its header along; one that no
# longer includes upward is named as stale.
file(WRITE "${WORK}/app/services/pdf.h" "#include \"app/screens/hr/model.h\"\n")
file(WRITE "${WORK}/app/services/pdf.cpp" "#include \"app/services/pdf.h\"\n")
file(WRITE "${WORK}/app/widgets/shell.h" "#include <QWidget>\n")
file(WRITE "${WORK}/app/widgets/shell.cpp" "#include \"app/dashboards/banner.h\"\n")
file(WRITE "${WORK}/app/utils/clean.cpp" "#include \"app/l10n/f.h\"\n")
set(QUILLORA_APP_LAYER_PENDING app/services/pdf.h app/widgets/shell.cpp app/utils/clean.cpp)
set(tree app/services/pdf.h app/services/pdf.cpp app/widgets/shell.h app/widgets/shell.cpp
         app/utils/clean.cpp app/widgets/t.cpp)
set(paths ${tree})
list(TRANSFORM paths PREPEND "${WORK}/")
quillora_app_sources_by_target("${WORK}" "${paths}" IN)
foreach(want IN ITEMS "app_screens|app/services/pdf.h" "app_screens|app/services/pdf.cpp"
                      "app_screens|app/widgets/shell.h" "app_screens|app/widgets/shell.cpp"
                      "app_base|app/utils/clean.cpp" "app_kit|app/widgets/t.cpp")
  string(REPLACE "|" ";" parts "${want}")
  list(GET parts 0 target)
  list(GET parts 1 rel)
  if(NOT "${WORK}/${rel}" IN_LIST IN_${target})
    list(APPEND failures "${rel}: expected in ${target}")
  endif()
endforeach()
_quillora_app_scan("${WORK}" "${tree};app/widgets/v.cpp")
if(NOT _qal_stale STREQUAL "app/utils/clean.cpp")
  list(APPEND failures "stale pending files: expected app/utils/clean.cpp, got '${_qal_stale}'")
endif()
if(NOT _qal_offenders STREQUAL "app/widgets/v.cpp: app/screens/w.h (app/widgets may not include app/screens)")
  list(APPEND failures "offenders beside the pending list: got '${_qal_offenders}'")
endif()

file(REMOVE_RECURSE "${WORK}")
if(failures)
  list(JOIN failures "\n  " text)
  message(FATAL_ERROR "The layer scan is wrong:\n  ${text}")
endif()
list(LENGTH cases n)
message(STATUS "The layer scan holds over ${n} cases")
