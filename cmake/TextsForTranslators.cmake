# Writes OUTPUT, a C++ file for lupdate alone, in which every text constant of the HEADERS that is
# given a plain string literal ("inline constexpr std::string_view kName = "…";") appears marked for
# the translators in the context CONTEXT, so that a text written without its mark still reaches the
# template. Marked texts (QT_TRANSLATE_NOOP in the window, FOTOLODE_TEXT in the core, which knows
# nothing of Qt) are left to lupdate. A constant this script cannot read stops the build rather
# than going missing.
# Run with -DOUTPUT=… -DCONTEXT=… -DHEADERS=a.h|b.h
cmake_minimum_required(VERSION 3.25)

string(REPLACE "|" ";" HEADERS "${HEADERS}")
# A semicolon would split CMake's lists: each stands in as a byte no header holds.
string(ASCII 1 semicolon)
set(literal "\"([^\"\\\\]|\\\\.)*\"")
set(space "[ \t\r\n]*")
set(lines "// Written by the build for lupdate from the headers below; never compiled.\n")
foreach(header IN LISTS HEADERS)
  file(READ "${header}" text)
  string(REPLACE ";" "${semicolon}" text "${text}")
  # Comments may quote texts; they are no constants. (No text holds "//".)
  string(REGEX REPLACE "//[^\n]*" "" text "${text}")
  string(REGEX MATCHALL "std::string_view k[A-Za-z0-9_]+ =" declared "${text}")
  string(REGEX MATCHALL "std::string_view k[A-Za-z0-9_]+ =${space}(${literal}${space})+${semicolon}" plain "${text}")
  # The window's marks, and the core's own (FOTOLODE_TEXT), which lupdate reads as the same.
  string(REGEX MATCHALL "std::string_view k[A-Za-z0-9_]+ =${space}(QT_TRANSLATE_NOOP|FOTOLODE_TEXT)\\(" marked
         "${text}")
  string(REGEX MATCHALL "std::string_view k[A-Za-z0-9_]+ =${space}[A-Za-z_:][A-Za-z0-9_:]*${space}${semicolon}" named
         "${text}")
  list(LENGTH declared expected)
  list(LENGTH plain plainCount)
  list(LENGTH marked markedCount)
  list(LENGTH named namedCount)
  math(EXPR found "${plainCount} + ${markedCount} + ${namedCount}")
  if(NOT found EQUAL expected)
    message(FATAL_ERROR "${header}: ${expected} text constants, of which only ${found} could be read")
  endif()
  string(APPEND lines "// ${header}\n")
  foreach(constant IN LISTS plain)
    string(REGEX MATCH "^std::string_view (k[A-Za-z0-9_]+)" name "${constant}")
    set(name "${CMAKE_MATCH_1}")
    string(REGEX REPLACE "^std::string_view k[A-Za-z0-9_]+ =${space}" "" value "${constant}")
    string(REGEX REPLACE "${space}${semicolon}$" "" value "${value}")
    string(REGEX REPLACE "\"[ \t\r\n]+\"" "\" \"" value "${value}")
    string(REPLACE "${semicolon}" ";" value "${value}")
    string(APPEND lines "QT_TRANSLATE_NOOP(\"${CONTEXT}\", ${value});  // ${name}\n")
  endforeach()
endforeach()
file(WRITE "${OUTPUT}.new" "${lines}")
file(COPY_FILE "${OUTPUT}.new" "${OUTPUT}" ONLY_IF_DIFFERENT)
file(REMOVE "${OUTPUT}.new")
