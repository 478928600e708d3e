# The layer check catches each way an include against the layers can be spelled, and lets the
# includes that run down them pass: it runs on a small tree written here, with -DCHECK=<the check>
# and -DWORK_DIR=<a folder of its own>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
set(wrong
    "core/formats/Wrong.cpp|#include \"catalogue/BackupModel.h\""
    "core/formats/Wrong.cpp|#include <items/ImageItem.h>"
    "core/formats/Wrong.cpp|#  include \"catalogue/DeviceModel.h\""
    "core/formats/Wrong.cpp|  # include <catalogue/DeviceModel.h>"
    "core/formats/Wrong.cpp|#include\"catalogue/DeviceModel.h\""
    "core/formats/Wrong.cpp|#include \"../catalogue/DeviceModel.h\""
    "core/formats/Wrong.cpp|# include <QString>"
    "core/platform/Wrong.h|#include \"bundle/ApplicationBundle.h\""
    "bundle/Wrong.cpp|#include <QDir>"
    "bundle/Wrong.cpp|#include \"ui/platform/Alert.h\""
    "tools/relaunch/Wrong.cpp|#include \"ui/main.h\""
    "testkit/Wrong.cpp|#include \"ui/WindowTexts.h\""
    "cli/Wrong.cpp|#include <QCoreApplication>"
    "ui/platform/Wrong.cpp|#include \"ui/WindowTexts.h\""
    "ui/platform/Wrong.cpp|#include \"ui/thumbnails/Thumbnail.h\""
    "ui/thumbnails/Wrong.cpp|# include \"ui/SMAppDelegate.h\"")
set(right
    "core/formats/Right.cpp|#include \"formats/Right.h\""
    "core/formats/Right.cpp|#include <platform/Bytes.h>"
    "core/formats/Right.cpp|#include <sys/stat.h>"
    "core/formats/Right.cpp|#include \"Right.h\""
    "core/catalogue/DeviceModel.h|#include \"../formats/Right.h\""
    "bundle/Right.cpp|#include \"platform/Bytes.h\""
    "ui/platform/Right.cpp|#include <QWidget>"
    "ui/platform/Right.cpp|#include \"formats/SecureBytes.h\""
    "ui/thumbnails/Right.cpp|#include \"ui/thumbnails/Thumbnail.h\""
    "ui/Right.cpp|#include \"ui/platform/Alert.h\""
    "ui/Right.cpp|#include \"bundle/ApplicationBundle.h\"")
foreach(entry IN LISTS wrong right)
  string(REPLACE "|" ";" fields "${entry}")
  list(GET fields 0 file)
  list(GET fields 1 line)
  file(APPEND "${WORK_DIR}/${file}" "${line}\n")
endforeach()
file(WRITE "${WORK_DIR}/core/formats/Right.h" "#pragma once\n")

execute_process(COMMAND ${CMAKE_COMMAND} -DSOURCE_DIR=${WORK_DIR} -P ${CHECK}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
set(problems "")
if(status EQUAL 0)
  string(APPEND problems "the check passed a tree with includes against the layers\n")
endif()
foreach(entry IN LISTS wrong)
  string(REPLACE "|" ": " reported "${entry}")
  string(FIND "${output}" "${reported}\n" at)
  if(at EQUAL -1)
    string(APPEND problems "not reported: ${reported}\n")
  endif()
endforeach()
foreach(entry IN LISTS right)
  string(REPLACE "|" ": " reported "${entry}")
  string(FIND "${output}" "${reported}\n" at)
  if(NOT at EQUAL -1)
    string(APPEND problems "reported, though it runs down the layers: ${reported}\n")
  endif()
endforeach()
if(problems)
  message(FATAL_ERROR "${problems}the check said:\n${output}")
endif()
message(STATUS "the layer check reports every spelling of a wrong include and nothing else")
