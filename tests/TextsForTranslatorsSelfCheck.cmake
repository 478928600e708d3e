# The lifting of texts for the translators takes every plain text constant whole (split over
# lines, with semicolons and escaped quotes in it), leaves the marked ones and the comments to
# lupdate, and stops at a constant it cannot read rather than letting it go missing. Run with
# -DSCRIPT=<cmake/TextsForTranslators.cmake> -DWORK_DIR=<a folder of its own>.
cmake_minimum_required(VERSION 3.25)
file(REMOVE_RECURSE "${WORK_DIR}")
file(MAKE_DIRECTORY "${WORK_DIR}")
file(WRITE "${WORK_DIR}/Texts.h" [[
namespace texts {
// inline constexpr std::string_view kInAComment = "Only a comment";
inline constexpr std::string_view kPlain = "A plain text; with a semicolon";
inline constexpr std::string_view kSplit =
    "The first half, "
    "and the second.";
inline constexpr std::string_view kQuoted = "Say \"Unlock…\" first";
inline constexpr std::string_view kMarked = QT_TRANSLATE_NOOP("Fotolode", "Marked where it is written");
inline constexpr std::string_view kCoreMarked =
    FOTOLODE_TEXT("Fotolode", "Marked in the core");
inline constexpr std::string_view kOther = kPlain;
}
]])
execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${WORK_DIR}/Lifted.cpp -DCONTEXT=Fotolode
                        -DHEADERS=${WORK_DIR}/Texts.h -P ${SCRIPT}
                RESULT_VARIABLE status ERROR_VARIABLE errors)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "a readable header was refused: ${errors}")
endif()
file(READ "${WORK_DIR}/Lifted.cpp" lifted)
foreach(expected IN ITEMS
        [[QT_TRANSLATE_NOOP("Fotolode", "A plain text; with a semicolon");]]
        [[QT_TRANSLATE_NOOP("Fotolode", "The first half, " "and the second.");]]
        [[QT_TRANSLATE_NOOP("Fotolode", "Say \"Unlock…\" first");]])
  string(FIND "${lifted}" "${expected}" at)
  if(at EQUAL -1)
    message(FATAL_ERROR "not lifted: ${expected}\n--- got:\n${lifted}")
  endif()
endforeach()
foreach(unexpected IN ITEMS "Only a comment" "Marked where it is written" "Marked in the core" "kOther")
  string(FIND "${lifted}" "${unexpected}" at)
  if(NOT at EQUAL -1)
    message(FATAL_ERROR "lifted what it should leave: ${unexpected}\n--- got:\n${lifted}")
  endif()
endforeach()

file(WRITE "${WORK_DIR}/Odd.h" [[
inline constexpr std::string_view kFine = "Fine";
inline constexpr std::string_view kOdd = std::string_view("Built in a way the lifting cannot read");
]])
execute_process(COMMAND ${CMAKE_COMMAND} -DOUTPUT=${WORK_DIR}/Odd.cpp -DCONTEXT=Fotolode
                        -DHEADERS=${WORK_DIR}/Odd.h -P ${SCRIPT}
                RESULT_VARIABLE status OUTPUT_QUIET ERROR_QUIET)
if(status EQUAL 0)
  message(FATAL_ERROR "a constant that cannot be read went missing without a word")
endif()
