# blib_module(TARGET [DEPS ...]) makes one static library of a folder. Its sources are listed in the folder's
# *.cmake files, one per piece of work (`target_sources(${BLIB_MODULE} PRIVATE A.cpp B.cpp)`), so that
# several people can add to one folder without touching the same list.
function(blib_module target)
  cmake_parse_arguments(M "" "" "DEPS" ${ARGN})
  add_library(${target} STATIC)
  set(BLIB_MODULE ${target})
  file(GLOB parts ${CMAKE_CURRENT_SOURCE_DIR}/*.cmake)
  list(SORT parts)
  foreach(part ${parts})
    include(${part})
  endforeach()
  get_target_property(srcs ${target} SOURCES)
  if(NOT srcs)
    # A folder that has no code yet still gives a library, so that others can link it already.
    file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp "// ${target} has no sources yet\n")
    target_sources(${target} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/empty.cpp)
  endif()
  target_link_libraries(${target} PUBLIC ${M_DEPS})
endfunction()
