# Fails when a lower layer of the application includes a higher one:
#   app/navigation, app/widgets and app/core/widgets never include app/screens/;
#   app/navigation and app/core/widgets never include app/widgets/.
# Run as: cmake -DROOT=<source dir> -P check_layering.cmake

if(NOT ROOT)
  message(FATAL_ERROR "check_layering: pass -DROOT=<source dir>")
endif()

# Each rule: "<folder below ROOT>|<forbidden include prefix>".
set(rules
  "app/navigation|app/screens/"
  "app/navigation|app/widgets/"
  "app/widgets|app/screens/"
  "app/core/widgets|app/screens/"
  "app/core/widgets|app/widgets/")

set(violations "")
foreach(rule IN LISTS rules)
  string(REPLACE "|" ";" parts "${rule}")
  list(GET parts 0 folder)
  list(GET parts 1 forbidden)
  if(NOT IS_DIRECTORY "${ROOT}/${folder}")
    message(FATAL_ERROR "check_layering: ${ROOT}/${folder} is missing")
  endif()
  file(GLOB_RECURSE sources "${ROOT}/${folder}/*.h" "${ROOT}/${folder}/*.cpp")
  foreach(f IN LISTS sources)
    file(STRINGS "${f}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[\"<]${forbidden}")
    foreach(line IN LISTS lines)
      file(RELATIVE_PATH rel "${ROOT}" "${f}")
      string(STRIP "${line}" line)
      list(APPEND violations "${rel}: ${line} (${folder} may not include ${forbidden})")
    endforeach()
  endforeach()
endforeach()

if(violations)
  list(JOIN violations "\n  " text)
  message(FATAL_ERROR "Layering broken:\n  ${text}")
endif()
message(STATUS "Layering holds")
