# Each layer publishes an include root of its own that holds nothing but a link to its own folder,
# under the name it is included by ("formats/…", "ui/thumbnails/…"). A target then sees the headers
# of the layers it links and no others: an include that runs against the layers fails to compile,
# as well as failing tests/LayerDirection.cmake.
function(fotolode_publish_headers target name folder)
  if(NOT IS_DIRECTORY ${folder})
    message(FATAL_ERROR "${target} publishes ${folder}, which is not a folder")
  endif()
  set(root ${CMAKE_BINARY_DIR}/include-roots/${target})
  set(link ${root}/${name})
  get_filename_component(parent ${link} DIRECTORY)
  file(MAKE_DIRECTORY ${parent})
  file(CREATE_LINK ${folder} ${link} SYMBOLIC)
  target_include_directories(${target} PUBLIC ${root})
endfunction()
