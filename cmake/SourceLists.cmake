# Each library folder names its sources in its CMakeLists.txt, sorted, one per line. A .cpp that reaches a
# folder without being named there (after a merge, say) would silently be left out of the build, so
# configuring stops and says where to add it.
function(blib_check_listed target)
  get_target_property(listed ${target} SOURCES)
  get_target_property(target_dir ${target} SOURCE_DIR)
  set(named "")
  foreach(src IN LISTS listed)
    if(NOT IS_ABSOLUTE ${src})
      set(src ${target_dir}/${src})
    endif()
    list(APPEND named ${src})
  endforeach()
  file(GLOB present ${CMAKE_CURRENT_SOURCE_DIR}/*.cpp)
  foreach(src IN LISTS present)
    if(NOT src IN_LIST named)
      file(RELATIVE_PATH file ${PROJECT_SOURCE_DIR} ${src})
      file(RELATIVE_PATH list ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "${file} is in no source list: add it to the list of ${target} in ${list}")
    endif()
  endforeach()
endfunction()

# The game's folders were once libraries of their own (blib_game_battle, ...); a test, benchmark or fuzz
# target written against those names would otherwise fail at link time with a missing -lblib_game_battle.
function(blib_check_libs)
  foreach(lib IN LISTS ARGN)
    if(lib MATCHES "^blib_game_[a-z]+$")
      file(RELATIVE_PATH list ${PROJECT_SOURCE_DIR} ${CMAKE_CURRENT_LIST_FILE})
      message(FATAL_ERROR "${list} links ${lib}: the game's folders are one library now, link blib_game")
    endif()
  endforeach()
endfunction()
