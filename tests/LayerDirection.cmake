# Fails when a file includes a header of a layer it may not use, however the include is spelled
# (quotes or angle brackets, spaces around the '#', a path that climbs out with ".."), or when a
# layer without a toolkit includes Qt. Run with -DSOURCE_DIR=<the repository root>.
#
# The layers, each with the layers it may include (its own among them):
#   core:   platform <- formats <- items <- catalogue, no Qt
#   bundle: platform, no Qt; the relaunch tool: bundle and platform, no Qt
#   testkit and cli: the whole core, no Qt
#   ui/platform and ui/thumbnails: the core and Qt, neither each other nor the window above them
#   ui: everything
cmake_minimum_required(VERSION 3.25)
if(NOT IS_DIRECTORY "${SOURCE_DIR}")
  message(FATAL_ERROR "SOURCE_DIR '${SOURCE_DIR}' is not a folder")
endif()

set(core_layers platform formats items catalogue)
set(allowed_platform platform)
set(allowed_formats platform formats)
set(allowed_items platform formats items)
set(allowed_catalogue ${core_layers})
set(allowed_bundle platform bundle)
set(allowed_relaunch platform bundle relaunch)
set(allowed_testkit ${core_layers} testkit)
set(allowed_cli ${core_layers} cli)
set(allowed_ui_platform ${core_layers} ui_platform Qt)
set(allowed_ui_thumbnails ${core_layers} ui_thumbnails Qt)
set(allowed_ui ${core_layers} bundle ui_platform ui_thumbnails ui Qt)

# The folder each layer lives in, the most specific first.
set(folders core/platform core/formats core/items core/catalogue bundle tools/relaunch testkit cli ui/platform
            ui/thumbnails ui)
set(layers platform formats items catalogue bundle relaunch testkit cli ui_platform ui_thumbnails ui)

# The layer of a path below the repository root, or nothing when it lies in none.
function(layer_of_path path result)
  set(layer "")
  foreach(folder layer_name IN ZIP_LISTS folders layers)
    if(path MATCHES "^${folder}/")
      set(layer ${layer_name})
      break()
    endif()
  endforeach()
  set(${result} "${layer}" PARENT_SCOPE)
endfunction()

# The layer an include names, as the compiler would find it: first beside the including file
# (where a quoted ".." path leads), then by the folder it starts with.
function(layer_of_include source header result)
  set(layer "")
  get_filename_component(beside "${source}" DIRECTORY)
  if(header MATCHES "^Q[A-Za-z]*(/|$)")
    set(layer Qt)
  elseif(EXISTS "${beside}/${header}" AND NOT IS_DIRECTORY "${beside}/${header}")
    get_filename_component(found "${beside}/${header}" ABSOLUTE)
    file(RELATIVE_PATH found "${SOURCE_DIR}" "${found}")
    layer_of_path("${found}" layer)
  elseif(header MATCHES "^(platform|formats|items|catalogue|bundle)/")
    set(layer ${CMAKE_MATCH_1})
  elseif(header MATCHES "^ui/(platform|thumbnails)/")
    set(layer ui_${CMAKE_MATCH_1})
  elseif(header MATCHES "^ui/")
    set(layer ui)
  endif()
  set(${result} "${layer}" PARENT_SCOPE)
endfunction()

set(failures "")
set(checked 0)
set(sources "")
foreach(folder IN LISTS folders)
  file(GLOB_RECURSE found RELATIVE "${SOURCE_DIR}" "${SOURCE_DIR}/${folder}/*.h" "${SOURCE_DIR}/${folder}/*.hpp"
       "${SOURCE_DIR}/${folder}/*.cpp")
  list(APPEND sources ${found})
endforeach()
list(REMOVE_DUPLICATES sources)
foreach(relative ${sources})
  layer_of_path("${relative}" layer)
  if(NOT layer)
    continue()
  endif()
  math(EXPR checked "${checked} + 1")
  set(source "${SOURCE_DIR}/${relative}")
  file(STRINGS "${source}" lines REGEX "^[ \t]*#[ \t]*include[ \t]*[<\"]")
  foreach(line ${lines})
    if(NOT line MATCHES "^[ \t]*#[ \t]*include[ \t]*[<\"]([^>\"]+)[>\"]")
      continue()
    endif()
    layer_of_include("${source}" "${CMAKE_MATCH_1}" included)
    if(included AND NOT included IN_LIST allowed_${layer})
      string(APPEND failures "${relative}: ${line}\n")
    endif()
  endforeach()
endforeach()

if(failures)
  # Printed as they are, one a line, for a person and for the check's own test to read.
  message(NOTICE "includes that run against the layers:\n${failures}")
  message(FATAL_ERROR "some includes run against the layers")
endif()
if(checked EQUAL 0)
  message(FATAL_ERROR "no source found to check under ${SOURCE_DIR}")
endif()
message(STATUS "every include of the ${checked} files checked runs down the layers")
