# Turns translation data files into one C++ source of constant tables. Run by the build
# (cmake -P); never at run time.
#
#   -DINPUTS=<file>|<file>...  data files, in the order their rows are taken
#   -DTABLES=<name>|<name>...  the table names a file may name
#   -DNAMESPACE=<ns>           namespace of the generated functions
#   -DHEADER=<include path>    header declaring the row types and functions
#   -DOUTPUT=<file>            the C++ source written
#
# Data file format (UTF-8, one row per line):
#   # a comment                 ignored (a line without a tab), as are blank lines
#   @table <name>               names the table the following rows go to (required
#                               before the first row)
#   @screen <Class> [<Class>…]  the following rows are the named screens' own wordings
#                               (table "screens"): where one English text needs another
#                               Arabic on those screens than the shared tables give it
#   English<TAB>Arabic          a text row
#   Title<TAB>English<TAB>Arabic  a page-help row (table page_info); the Arabic may be empty
# Inside a field, \n stands for a line break, \t for a tab and \\ for a backslash.
# A text has one Arabic across all text tables of a folder, and a title one help: a key
# repeated with the same translation is left out, a repeat with another translation stops
# the build naming both rows. A screen's own table may differ from the shared ones, not
# within itself.

cmake_minimum_required(VERSION 3.25)

string(ASCII 1 _semi)
string(ASCII 2 _lbr)
string(ASCII 3 _rbr)

string(REPLACE "|" ";" INPUTS "${INPUTS}")
string(REPLACE "|" ";" TABLES "${TABLES}")

foreach(t IN LISTS TABLES)
  set(_body_${t} "")
  set(_count_${t} 0)
endforeach()

function(_l10n_field_check value where)
  string(REPLACE "\\\\" "" _stripped "${value}")
  if(_stripped MATCHES "\\\\([^nt]|$)")
    message(FATAL_ERROR "${where}: a backslash must be followed by n, t or another backslash")
  endif()
endfunction()

# Back to the real characters, as the text of a C++ u"" literal.
function(_l10n_literal out value)
  string(REPLACE "\"" "\\\"" value "${value}")
  string(REPLACE "${_semi}" ";" value "${value}")
  string(REPLACE "${_lbr}" "[" value "${value}")
  string(REPLACE "${_rbr}" "]" value "${value}")
  set(${out} "u\"${value}\"" PARENT_SCOPE)
endfunction()

foreach(file IN LISTS INPUTS)
  if(file STREQUAL "")
    continue()
  endif()
  file(READ "${file}" content)
  # A byte-order mark, carriage returns and the characters CMake lists treat specially.
  string(ASCII 239 187 191 _bom)
  string(FIND "${content}" "${_bom}" _bom_at)
  if(_bom_at EQUAL 0)
    string(SUBSTRING "${content}" 3 -1 content)
  endif()
  string(REPLACE "\r" "" content "${content}")
  string(REPLACE ";" "${_semi}" content "${content}")
  string(REPLACE "[" "${_lbr}" content "${content}")
  string(REPLACE "]" "${_rbr}" content "${content}")
  string(REPLACE "\n" ";" lines "${content}")
  set(table "")
  set(lineno 0)
  foreach(line IN LISTS lines)
    math(EXPR lineno "${lineno} + 1")
    set(where "${file}:${lineno}")
    # A row whose English starts with a number ("# kg sea bass") begins with "#" too:
    # a comment holds no tab.
    if(line STREQUAL "" OR (line MATCHES "^#" AND NOT line MATCHES "\t"))
      continue()
    endif()
    if(line MATCHES "^@table[ \t]+([A-Za-z_]+)[ \t]*$")
      set(table "${CMAKE_MATCH_1}")
      if(NOT table IN_LIST TABLES OR table STREQUAL "screens")
        message(FATAL_ERROR "${where}: unknown table '${table}' (this folder's tables: ${TABLES})")
      endif()
      continue()
    endif()
    if(line MATCHES "^@screen[ \t]+([A-Za-z_][A-Za-z0-9_ \t]*)$")
      if(NOT "screens" IN_LIST TABLES)
        message(FATAL_ERROR "${where}: this folder's tables (${TABLES}) hold no screen's own wordings")
      endif()
      set(table "screens")
      string(STRIP "${CMAKE_MATCH_1}" _names)
      string(REGEX REPLACE "[ \t]+" ";" screens "${_names}")
      continue()
    endif()
    if(table STREQUAL "")
      message(FATAL_ERROR "${where}: a row before the file's '@table <name>' line")
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(LENGTH fields n)
    if(table STREQUAL "page_info")
      if(NOT n EQUAL 3)
        message(FATAL_ERROR "${where}: a page-help row has three fields (title, English, Arabic), found ${n}")
      endif()
    elseif(NOT n EQUAL 2)
      message(FATAL_ERROR "${where}: a text row has two fields (English, Arabic), found ${n}")
    endif()
    list(GET fields 0 key)
    if(key STREQUAL "")
      message(FATAL_ERROR "${where}: empty key")
    endif()
    foreach(f IN LISTS fields)
      _l10n_field_check("${f}" "${where}")
    endforeach()
    list(SUBLIST fields 1 -1 rest)
    set(row "")
    foreach(f IN LISTS fields)
      _l10n_literal(lit "${f}")
      if(row STREQUAL "")
        set(row "${lit}")
      else()
        string(APPEND row ", ${lit}")
      endif()
    endforeach()
    # Where a key's one meaning is kept: every shared text table together, page help on
    # its own, each screen's own table on its own.
    if(table STREQUAL "page_info")
      set(spaces "help")
    elseif(table STREQUAL "screens")
      set(spaces "")
      foreach(s IN LISTS screens)
        list(APPEND spaces "screen_${s}")
      endforeach()
    else()
      set(spaces "text")
    endif()
    foreach(space IN LISTS spaces)
      string(MD5 h "${space}|${key}")
      if(DEFINED _seen_${h})
        if(NOT _seen_${h} STREQUAL rest)
          message(FATAL_ERROR "${where}: '${key}' already stands at ${_where_${h}} with another translation. "
            "Give it one wording, or put the wording one screen needs under '@screen <Class>'.")
        endif()
        continue()
      endif()
      set(_seen_${h} "${rest}")
      set(_where_${h} "${where}")
      if(table STREQUAL "screens")
        string(REGEX REPLACE "^screen_" "" s "${space}")
        string(APPEND _body_${table} "    {u\"${s}\", ${row}},\n")
      else()
        string(APPEND _body_${table} "    {${row}},\n")
      endif()
      math(EXPR _count_${table} "${_count_${table}} + 1")
    endforeach()
  endforeach()
endforeach()

set(out "// Generated by app/l10n/generate_tables.cmake from the translation data files.\n")
string(APPEND out "// Do not edit; edit the data files.\n\n#include \"${HEADER}\"\n\n#include <array>\n\n")
string(APPEND out "namespace ${NAMESPACE} {\n\nnamespace {\n")
foreach(t IN LISTS TABLES)
  if(t STREQUAL "page_info")
    set(type "::app::l10n::HelpRow")
  elseif(t STREQUAL "screens")
    set(type "::app::l10n::ScreenRow")
  else()
    set(type "::app::l10n::TextRow")
  endif()
  string(APPEND out "constexpr std::array<${type}, ${_count_${t}}> k_${t}{{\n${_body_${t}}}};\n")
endforeach()
string(APPEND out "} // namespace\n\n")
foreach(t IN LISTS TABLES)
  if(t STREQUAL "page_info")
    string(APPEND out "std::span<const ::app::l10n::HelpRow> pageInfoRows() { return k_${t}; }\n")
  elseif(t STREQUAL "screens")
    string(APPEND out "std::span<const ::app::l10n::ScreenRow> screenRows() { return k_${t}; }\n")
  else()
    string(APPEND out "std::span<const ::app::l10n::TextRow> ${t}Rows() { return k_${t}; }\n")
  endif()
endforeach()
string(APPEND out "\n} // namespace ${NAMESPACE}\n")

# Only touch the output when it changed, so an unrelated data edit rebuilds one file.
if(EXISTS "${OUTPUT}")
  file(READ "${OUTPUT}" previous)
  if(previous STREQUAL out)
    return()
  endif()
endif()
file(WRITE "${OUTPUT}" "${out}")
